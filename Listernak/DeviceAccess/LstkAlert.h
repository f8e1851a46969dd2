// The library's texts from the default string table of its bundle, and its alert panel.
#pragma once

#include <cstdint>
#include <string>

namespace Lstk {

// The text of the key in the bundle's default table; the key itself when it is missing or no
// bundle has been found yet.
std::string LocalizedText(const char* key);

// The format's first integer conversion filled with the value, "%%" as one "%". Localised
// formats are filled this way, never handed to printf.
std::string FillInteger(const std::string& format, std::int32_t value);

// An application-modal alert: the title (may be null) as its message, the text (may be null)
// shown unchanged, an "IDOK" button and, when asked, an "IDCANCEL" one. True when the default
// button ended it.
bool RunAlert(const char* title, const char* message, bool withCancel);

}  // namespace Lstk
