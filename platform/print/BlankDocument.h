// A one-page blank PDF for the dialog to print when it is given no document.
#pragma once

#include <optional>
#include <string>

namespace platform::print {

// Writes the document into the user's private temporary folder; its path, none on failure.
std::optional<std::string> writeBlankDocument();

}  // namespace platform::print
