// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"

#include <cups/ppd.h>

#include <climits>
#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/PPDTextEncoding.h"
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"
#include "platform/text/Text.h"

namespace trav {
namespace {

// Finds PPD attributes by name prefix and turns their values into numbers, keywords and resource
// names. The readers share one linear scan, reached through the lookup that ignores its spec
// argument, so the first match in file order decides. A missing attribute is not an error: it
// comes back as null, false, -1 or 0, depending on the function. The resource name functions work
// on text alone and need no PPD.
bool startsWith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// As "%d" of sscanf at `text`: white space, a sign, digits (saturating); none without a digit.
std::optional<int> scanInt(const char* text) {
    while (isSpace(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    if (!isDigit(*text)) return std::nullopt;
    long long value = 0;
    for (; isDigit(*text); ++text) {
        // Stops adding digits once the value has passed INT_MAX, so the long long cannot overflow:
        // the largest it reaches is 2147483647 * 10 + 9. The clamps below then give the int limit.
        if (value <= INT_MAX) value = value * 10 + (*text - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

ppd_attr_s* ppdFindAttr_ALT(ppd_file_s* ppd, const char* name, const char* spec) {
    (void)spec;
    return ppdFindAttr_ALT_SPEC(ppd, name, "");
}

ppd_attr_s* ppdFindAttr_ALT_SPEC(ppd_file_s* ppd, const char* name, const char* spec) {
    if (ppd == nullptr || name == nullptr || ppd->attrs == nullptr) return nullptr;
    for (int i = 0; i < ppd->num_attrs; ++i) {
        ppd_attr_t* attr = ppd->attrs[i];
        // A prefix match, so a short name also finds a longer one that comes earlier in the file:
        // "ZRColor" would stop at "ZRColorMode". A null spec drops the second test.
        if (attr != nullptr && startsWith(attr->name, name) &&
            (spec == nullptr || startsWith(attr->spec, spec))) {
            return attr;
        }
    }
    return nullptr;
}

bool CheckIfPPDKeywordSupported(ppd_file_s* ppd, const char* name, const char* prefix) {
    const ppd_attr_t* attr = ppdFindAttr_ALT(ppd, name, nullptr);
    return attr != nullptr && prefix != nullptr && startsWith(attr->value, prefix);
}

void FixPPDKeywordAccordingToType(ppd_file_s* ppd, const char* keyword, char* out,
                                  std::size_t capacity) {
    if (keyword == nullptr || out == nullptr || capacity == 0) return;
    // One byte is held back for the terminator: with a capacity of 4, "ZRFoo" is copied as "ZRF".
    const std::size_t length = std::min(std::strlen(keyword), capacity - 1);
    std::memcpy(out, keyword, length);
    out[length] = '\0';
    const ppd_attr_t* maker = ppdFindAttr_ALT(ppd, "Manufacturer", nullptr);
    // The maker must equal the vendor value exactly, case included; just the keyword's prefix is
    // compared without case.
    if (maker == nullptr || maker->value == nullptr || KVendorPPDValue != maker->value) return;
    // The length is the one after cutting, so the prefix is rewritten only where it was copied
    // whole: "zrColor" becomes "ZRColor", with its length unchanged.
    if (length >= KVendorPPDPrefix.size() &&
        strncasecmp(out, KVendorPPDPrefix.data(), KVendorPPDPrefix.size()) == 0) {
        std::memcpy(out, KVendorPPDPrefix.data(), KVendorPPDPrefix.size());
    }
}

int GetSelvanePWMiniIntValueFromPPD(ppd_file_s* ppd, const char* name) {
    const ppd_attr_t* attr = ppdFindAttr_ALT(ppd, name, nullptr);
    if (attr == nullptr || attr->value == nullptr) return -1;
    // Tries a number at each position in turn, so leading text is passed over: "abc-5" gives -5
    // and "10-20" gives 10.
    for (const char* at = attr->value; *at != '\0'; ++at) {
        if (const auto value = scanInt(at)) return *value;
    }
    return -1;
}

int getIntFromString(const char* text, int length) {
    if (text == nullptr) return 0;
    long long value = 0;
    for (int i = 0; i < length && text[i] != '\0'; ++i) {
        // Other characters are skipped and do not end the number: "1a2" gives 12.
        if (isDigit(text[i]) && value <= INT_MAX) value = value * 10 + (text[i] - '0');
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int GetMBMaxNumberFromPPD(ppd_file_s* ppd, const char* name) {
    const ppd_attr_t* attr = ppdFindAttr_ALT(ppd, name, nullptr);
    if (attr == nullptr || attr->value == nullptr) return 0;
    PPDTextEncoding encoding;
    GetCFStringEncodingFromPPD(ppd, &encoding);
    std::optional<std::string> text = convertText(attr->value, "UTF-8", iconvName(encoding));
    if (!text) return 0;
    if (text->size() > 255) text->resize(255);
    // The three bytes are counted after the conversion, and non-digits use them up too: "1234"
    // gives 123, "x10" gives 10.
    return getIntFromString(text->c_str(), 3);
}

std::string GetAppResourceName(std::string_view value, int part) {
    constexpr std::size_t kPartLimit = 254;
    const std::size_t hyphen = value.find('-');
    std::string_view piece;
    // Only the first hyphen divides: "a-b-c" gives "a" for part 0 and "b-c" for part 1.
    if (part == 0) {
        piece = value.substr(0, hyphen);
    } else if (part == 1 && hyphen != std::string_view::npos) {
        piece = value.substr(hyphen + 1);
    }
    return std::string(piece.substr(0, kPartLimit));
}

std::string GetAppResourceNameNS(std::string_view value, int part) {
    return GetAppResourceName(value, part);
}

std::optional<std::string> GetAppFullResourceName(std::string_view name, int part,
                                                  std::string_view prefix0,
                                                  std::string_view prefix1) {
    std::string full;
    if (part == 0) full = prefix0;
    if (part == 1) full = prefix1;
    full += name;
    // Tested on the joined text, so a prefix that is not UTF-8 gives none as well.
    if (!platform::text::isValidUtf8(full)) return std::nullopt;
    return TruncateToCharacters(full, 255);
}

}  // namespace trav
