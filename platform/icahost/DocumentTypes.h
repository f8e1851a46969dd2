// Document types by their type identifiers, and each one's preferred file-name extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kUTTypeTIFF = "public.tiff";

// None for a type the table does not know.
std::optional<std::string> preferredFilenameExtensionForType(std::string_view typeIdentifier);
