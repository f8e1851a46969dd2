// URLs after RFC 3986: text outside the URL character set (spaces, control characters, other
// bytes) makes no URL, which keeps such text out of request lines.
#include <unistd.h>

#include <cstring>

#include "platform/cf/CFStringObject.h"
#include "platform/cf/CFURLObject.h"

// Either reference may still be null, as newURL deletes an object whose setup failed halfway.
CFURLObject::~CFURLObject() {
    if (base != nullptr) CFRelease(base);
    if (string != nullptr) CFRelease(string);
}

bool CFURLObject::equals(const Object& other) const {
    const auto& o = static_cast<const CFURLObject&>(other);
    return text == o.text && CFEqual(base, o.base);
}

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a digit that isHex accepted. Setting bit 0x20 folds upper case to lower, so 'F' gives
// 15.
int hexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

bool isUrlCharacter(unsigned char c) {
    // strchr also finds the terminating zero of its list, so this is true for c == 0;
    // isValidUrlText therefore tests for zero first.
    return isUnreserved(c) || std::strchr(":/?#[]@!$&'()*+,;=%", c) != nullptr;
}

// The URL character set, with well-formed escapes.
bool isValidUrlText(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0 || !isUrlCharacter(c)) return false;
        // Both digits must lie within the text, so a trailing "%4" is refused.
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) {
            return false;
        }
    }
    return true;
}

// A scheme starts with a letter and goes on with letters, digits, "+", "-" or "." up to the first
// colon. In "a/b:c" the slash comes before the colon, so there is no scheme and the text counts as
// relative.
std::optional<std::string> schemeOf(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
            return std::nullopt;
        }
    }
    return std::string(text.substr(0, colon));
}

// Splits an absolute URL into scheme, authority and path.
void parse(CFURLObject& url) {
    std::string_view rest(url.absolute);
    if (auto scheme = schemeOf(rest)) {
        url.scheme = *scheme;
        rest.remove_prefix(scheme->size() + 1);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto end = rest.find_first_of("/?#");
        url.authority = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    url.path = std::string(rest.substr(0, rest.find_first_of("?#")));
}

// RFC 3986 reference resolution, enough for the paths used here.
std::string resolve(std::string_view reference, const CFURLObject& base) {
    if (schemeOf(reference)) return std::string(reference);
    std::string prefix = base.scheme + ":";
    if (reference.starts_with("//")) return prefix + std::string(reference);
    if (base.authority) prefix += "//" + *base.authority;
    if (reference.starts_with("/")) return prefix + std::string(reference);
    const auto slash = base.path.rfind('/');
    const std::string folder = slash == std::string::npos ? "/" : base.path.substr(0, slash + 1);
    return prefix + folder + std::string(reference);
}

// Returns a finished URL or throws, never null. It does not check the text, so callers must pass
// text that is already validated or escaped. The object is held by a raw pointer, hence the
// explicit deletes on the failure paths.
CFURLObject* newURL(std::string text, CFURLRef base) {
    auto* url = new CFURLObject;
    try {
        url->text = std::move(text);
        const CFURLObject* b = cfimpl::url(base);
        url->absolute = (b != nullptr && !schemeOf(url->text)) ? resolve(url->text, *b) : url->text;
    } catch (...) {
        delete url;
        throw;
    }
    url->string = cfimpl::newStringFromUtf8(url->text);
    if (url->string == nullptr) {
        delete url;
        throw std::bad_alloc();
    }
    // A valid base is retained even when the text has a scheme and was not resolved against it, so
    // CFURLGetBaseURL still reports it.
    if (cfimpl::url(base) != nullptr) url->base = static_cast<CFURLRef>(CFRetain(base));
    // Has to come after absolute is set, as the parts are cut from it.
    parse(*url);
    return url;
}

// Escapes a plain path for use in a URL. "%" becomes "%25", so a name such as "50%" decodes back
// to itself, and "?" and "#" are escaped because parse would end the path there. "/" stays as the
// separator.
std::string percentEncodePath(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        // The unsigned value keeps the table index in range for bytes above 0x7F: 0xC3 becomes
        // "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || std::strchr("/!$&'()*+,;=:@", c) != nullptr) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// Refuses unpaired surrogates before converting, so the lossy conversion at the end only sees text
// made of whole pairs.
std::optional<std::string> utf8Of(CFStringRef string) {
    const CFStringObject* s = cfimpl::string(string);
    if (s == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < s->text.size(); ++i) {
        // A lone surrogate has no UTF-8 form.
        const char16_t u = s->text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= s->text.size() || s->text[i + 1] < 0xDC00 || s->text[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            // Steps over the low half of a valid pair, which the next round would otherwise take
            // for a lone surrogate.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        }
    }
    return cfimpl::utf8FromUtf16Lossy(s->text);
}

CFStringRef newString(const std::string& utf8) { return cfimpl::newStringFromUtf8(utf8); }

}  // namespace

namespace cfimpl {

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        // "%C3" gives 12 * 16 + 3 = 195, one byte of the result.
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    // Checked on the whole result because one character may span several escapes: "%C3%A9" is
    // valid only as a pair, while "%FF" fails.
    if (!utf16FromUtf8(out)) return std::nullopt;
    return out;
}

std::optional<std::string> filePath(const CFURLObject& url) {
    if (url.scheme != "file") return std::nullopt;
    auto decoded = percentDecode(url.path);
    // A decoded "%00" would end the path early for system calls that take C strings, so such a URL
    // has no file path.
    if (!decoded || decoded->empty() || decoded->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return cfimpl::withoutTrailingSlash(*decoded);
}

CFURLRef newFileURL(const std::string& absolutePath, bool isDirectory) {
    std::string path = absolutePath;
    if (isDirectory && !path.ends_with("/")) path += '/';
    return newURL("file://" + percentEncodePath(path), nullptr);
}

}  // namespace cfimpl

using cfimpl::guarded;

extern "C" {

CFTypeID CFURLGetTypeID(void) { return cfimpl::kURLType; }

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef base) {
    return guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        auto utf8 = utf8Of(text);
        if (!utf8 || !isValidUrlText(*utf8)) return nullptr;
        return newURL(std::move(*utf8), base);
    });
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle style,
                                       Boolean isDirectory) {
    if (style != kCFURLPOSIXPathStyle) return nullptr;
    return guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        auto utf8 = utf8Of(path);
        if (!utf8 || utf8->empty() || utf8->find('\0') != std::string::npos) return nullptr;
        // A relative path is joined to the working directory now, so a later change of directory
        // does not affect the URL. The separator is left out when the directory is "/", which
        // would otherwise give "//x".
        if (!utf8->starts_with("/")) {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd) == nullptr) return nullptr;
            *utf8 = cfimpl::withoutTrailingSlash(cwd) + (std::strcmp(cwd, "/") == 0 ? "" : "/") + *utf8;
        }
        return cfimpl::newFileURL(*utf8, isDirectory);
    });
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* path, CFIndex length,
                                                 Boolean isDirectory) {
    if (path == nullptr || length <= 0) return nullptr;
    CFStringRef text = CFStringCreateWithBytes(nullptr, path, length, kCFStringEncodingUTF8, false);
    if (text == nullptr) return nullptr;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, isDirectory);
    // The text was needed only to build the URL, and it is released whether or not that succeeded.
    CFRelease(text);
    return url;
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef component,
                                               Boolean isDirectory) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr) return nullptr;
    return guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        auto name = utf8Of(component);
        if (!name) return nullptr;
        std::string text = u->absolute.substr(0, u->absolute.find_first_of("?#", u->scheme.size()));
        if (!text.ends_with("/")) text += '/';
        text += percentEncodePath(*name);
        if (isDirectory && !text.ends_with("/")) text += '/';
        return newURL(std::move(text), nullptr);
    });
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr) return nullptr;
    return guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        // Trailing slashes go first, so "/a/b/" loses "b" and becomes "/a/", not "/a/b/" again.
        // For "/" the result stays "/". Query and fragment are dropped, as the text is rebuilt
        // from scheme, authority and path.
        std::string path = cfimpl::withoutTrailingSlash(u->path);
        const auto slash = path.rfind('/');
        path = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
        std::string text = u->scheme + ":";
        if (u->authority) text += "//" + *u->authority;
        return newURL(text + path, nullptr);
    });
}

CFStringRef CFURLGetString(CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    // Not retained for the caller, unlike the results of the Copy functions: the string belongs to
    // the URL and lives as long as it does. The same goes for the base below.
    return u == nullptr ? nullptr : u->string;
}

CFURLRef CFURLGetBaseURL(CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    return u == nullptr ? nullptr : u->base;
}

CFStringRef CFURLCopyScheme(CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr || u->scheme.empty()) return nullptr;
    return guarded<CFStringRef>(nullptr, [&] { return newString(u->scheme); });
}

CFStringRef CFURLCopyNetLocation(CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr || !u->authority || u->authority->empty()) return nullptr;
    return guarded<CFStringRef>(nullptr, [&] { return newString(*u->authority); });
}

CFStringRef CFURLCopyHostName(CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr || !u->authority) return nullptr;
    return guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        std::string_view host(*u->authority);
        // User information ends at the last "@": "u:p@h:80" leaves "h:80".
        if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
        // An IPv6 address is full of colons, so it is taken from between its brackets and not cut
        // at the first colon: "[::1]:80" gives "::1".
        if (host.starts_with("[")) {
            const auto close = host.find(']');
            if (close == std::string_view::npos) return nullptr;
            host = host.substr(1, close - 1);
        } else {
            host = host.substr(0, host.find(':'));
        }
        if (host.empty()) return nullptr;
        auto decoded = cfimpl::percentDecode(host);
        return decoded ? newString(*decoded) : nullptr;
    });
}

SInt32 CFURLGetPortNumber(CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr || !u->authority) return -1;
    std::string_view host(*u->authority);
    if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    const auto close = host.rfind(']');
    // The search starts at the closing bracket, if there is one, so colons within an IPv6 address
    // are passed over: "[::1]:8080" gives 8080. A colon with nothing after it gives -1.
    const auto colon = host.find(':', close == std::string_view::npos ? 0 : close);
    if (colon == std::string_view::npos || colon + 1 >= host.size()) return -1;
    SInt32 port = 0;
    for (const char c : host.substr(colon + 1)) {
        // The range test precedes the multiplication, so port never exceeds 655359 and cannot
        // overflow however many digits follow. A value such as 70000, reached on the last digit,
        // is caught by the return.
        if (c < '0' || c > '9' || port > 65535) return -1;
        port = port * 10 + (c - '0');
    }
    return port > 65535 ? -1 : port;
}

CFStringRef CFURLCopyPath(CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr) return nullptr;
    // Handed out as written, escapes included; CFURLCopyFileSystemPath is the decoding
    // counterpart.
    return guarded<CFStringRef>(nullptr, [&] { return newString(u->path); });
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr) return nullptr;
    return guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        // Split first, decoded afterwards, so an escaped "%2F" is not mistaken for a separator.
        // "/a/b%20c/" gives "b c" and the root gives "/".
        const std::string path = cfimpl::withoutTrailingSlash(u->path);
        const auto slash = path.rfind('/');
        const std::string last = (slash == std::string::npos || path == "/") ? path
                                                                            : path.substr(slash + 1);
        auto decoded = cfimpl::percentDecode(last);
        return decoded ? newString(*decoded) : nullptr;
    });
}

Boolean CFURLHasDirectoryPath(CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    return u != nullptr && u->path.ends_with("/");
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr || style != kCFURLPOSIXPathStyle) return nullptr;
    return guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        auto decoded = cfimpl::percentDecode(u->path);
        if (!decoded || decoded->empty()) return nullptr;
        return newString(cfimpl::withoutTrailingSlash(*decoded));
    });
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer,
                                         CFIndex maximumLength) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr || buffer == nullptr || maximumLength <= 0) return false;
    return guarded(false, [&] {
        auto path = cfimpl::filePath(*u);
        // The >= leaves room for the terminating zero: a path of 10 bytes needs a buffer of 11. On
        // failure the buffer is left untouched.
        if (!path || static_cast<CFIndex>(path->size()) >= maximumLength) return false;
        std::memcpy(buffer, path->c_str(), path->size() + 1);
        return true;
    });
}

}  // extern "C"
