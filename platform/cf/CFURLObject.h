// URLs: the text as given, its absolute form against the base, and that form's parts.
#pragma once

#include <optional>
#include <string>

#include "platform/cf/CFObject.h"

struct CFURLObject final : cfimpl::Object {
    std::string text;      // as given (ASCII)
    std::string absolute;  // resolved against the base
    CFURLRef base = nullptr;
    CFStringRef string = nullptr;  // the text, handed out by CFURLGetString
    std::string scheme;
    std::optional<std::string> authority;  // after "//", up to the path
    std::string path;                      // escaped, as written
    ~CFURLObject() override;
    CFTypeID typeID() const override { return cfimpl::kURLType; }
    bool equals(const Object& other) const override;
    std::string describe() const override { return text; }
};

namespace cfimpl {
inline const CFURLObject* url(CFTypeRef ref) { return as<CFURLObject>(ref, kURLType); }
// Percent-decodes; none for a malformed escape or a decoded text that is not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);
// The decoded POSIX path of a file URL; none for other URLs.
std::optional<std::string> filePath(const CFURLObject& url);
// The path without its trailing "/" characters; "/" stays "/".
inline std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
// A file URL of an absolute path; a folder's path ends in "/".
CFURLRef newFileURL(const std::string& absolutePath, bool isDirectory);
}  // namespace cfimpl
