/*
 * Decides by level and category whether a message is written, and sends it to the log file or
 * standard error. StartLog stores the message's code, and PrintfLog and WriteLog test that stored
 * code, so StartLog must come first for each message. Settings from the environment and from a
 * property list go through the same parsers and the same setters.
 */
#include "Listernak/DeviceAccess/ZRScannerLogger.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "Listernak/Common/MacUtilities/CFWrappers.h"

namespace Lstk {
namespace {

// A name as it may appear in a setting, with the number it stands for.
struct NamedValue {
    std::string_view name;
    int value;
};

// Names are compared whole and with case, so the order of entries does not matter.
constexpr NamedValue kLevels[] = {
    {"NONE", 255},        {"SEVERE", 200},      {"WARNING", 180},     {"INFO", 160},
    {"CONFIG", 140},      {"DEBUG", 100},       {"DEBUG_FINER", 90},  {"DEBUG_FINER2", 80},
    {"DEBUG_FINER3", 70}, {"DEBUG_FINER4", 60}, {"DEBUG_FINER5", 50}, {"DEBUG_FINER6", 40},
    {"TRACE", 20},
};

constexpr NamedValue kCategories[] = {
    {"LOWLEVEL", kCategoryLowLevel},       {"DEVICE", kCategoryDevice},
    {"IMPORT", kCategoryImport},           {"GADFILE", kCategoryGADFile},
    {"GBKFILE", kCategoryGBKFile},         {"ALL", kCategoryAll},
    {"APPLICATION", kCategoryApplication}, {"FULL", kCategoryFull},
};

// The leading decimal integer of the text, 0 when it has none.
int LeadingInteger(const std::string& text) {
    // strtol skips leading blanks and stops at the first character that is no digit: "42abc" gives
    // 42. Base 10 means that "0x700" gives 0.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(value);
}

template <std::size_t N>
int NamedOrNumber(const NamedValue (&table)[N], std::string_view text) {
    for (const NamedValue& entry : table) {
        if (entry.name == text) return entry.value;
    }
    // The view may be a piece of a longer text, so it is copied to get the terminator strtol
    // needs.
    return LeadingInteger(std::string(text));
}

// A property-list setting: a string through the parser, a number as its integer, a boolean as
// 0 or 1; none for any other type.
std::optional<int> SettingValue(CFTypeRef value, int (*parse)(const std::string&)) {
    // A missing key arrives as null, which CFGetTypeID must not be given; the setting then stays
    // as it is.
    if (value == nullptr) return std::nullopt;
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        // The temporary buffer lives until the return expression ends, so the parser's string is
        // built before the bytes go.
        return parse(
            MacUtilities::CStringBuffer(static_cast<CFStringRef>(value), kCFStringEncodingUTF8)
                .c_str());
    }
    if (type == CFNumberGetTypeID()) {
        SInt64 number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number);
        return static_cast<int>(number);
    }
    if (type == CFBooleanGetTypeID()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value));
    return std::nullopt;
}

}  // namespace

ZRScannerLogger::ZRScannerLogger(int categoryMask, int levelThreshold, bool timeStamps)
    : categoryMask_(categoryMask), levelThreshold_(levelThreshold), timeStamps_(timeStamps) {}

bool ZRScannerLogger::IsEnable(int code) const {
    // A code holds its level in the low 8 bits and its categories above, so the mask moves up by
    // 8. Mask 0xF00 becomes 0xF0000, which meets code 0xF00A0, whose level 0xA0 is 160. The
    // arithmetic is unsigned because 0xFFFFFF shifted this way no longer fits an int.
    const unsigned categories = static_cast<unsigned>(categoryMask_) << 8;
    return (code & 0xFF) >= levelThreshold_ && (categories & static_cast<unsigned>(code)) != 0;
}

FILE* ZRScannerLogger::GetFile() const { return file_.Get() != nullptr ? file_.Get() : stderr; }

void ZRScannerLogger::StartLog(int code) {
    // Stored even when the message is filtered out; otherwise its text would be judged by the
    // previous message's code.
    currentCode_ = code;
    if (IsEnable() && timeStamps_) {
        std::fprintf(GetFile(), "%s ", LogUtils::GetTimeStamp().c_str());
    }
}

void ZRScannerLogger::PrintfLog(const char* format, va_list arguments) {
    if (!IsEnable()) return;
    std::vfprintf(GetFile(), format, arguments);
    // Flushing after each write hands the text to the system at once, so it is not lost in the
    // buffer if the process ends abruptly.
    std::fflush(GetFile());
}

void ZRScannerLogger::WriteLog(const char* bytes, std::size_t length) {
    if (!IsEnable()) return;
    std::fwrite(bytes, 1, length, GetFile());
    std::fflush(GetFile());
}

void ZRScannerLogger::SetLevel(int level) {
    std::fprintf(stderr, "ScannerLogger::SetLevel: %d\n", level);
    levelThreshold_ = level;
}

void ZRScannerLogger::SetCategory(int mask) {
    std::fprintf(stderr, "ScannerLogger::SetCategory: %08x\n", static_cast<unsigned>(mask));
    categoryMask_ = mask;
}

void ZRScannerLogger::ShowTimeStamp(bool on) {
    std::fprintf(stderr, "ScannerLogger::ShowTimeStamp: %d\n", on ? 1 : 0);
    timeStamps_ = on;
}

void ZRScannerLogger::SetFile(const std::string& path) {
    std::fprintf(stderr, "ScannerLogger::SetFile: \"%s\"\n", path.c_str());
    // The same path with an open file keeps the stream. After a failed open the file is null, so
    // the same path is tried again. Paths are compared as text, so another spelling reopens the
    // file.
    if (file_.Get() != nullptr && path == filePath_) return;
    // The old file closes before the new one opens, which is why a failure falls back to standard
    // error and not to the earlier file.
    file_.Close();
    filePath_.clear();
    // Appending, created when missing; not inherited by the tools the library starts.
    if (file_.Open(path.c_str(), "ae")) {
        filePath_ = path;
    } else {
        std::fprintf(stderr, "ScannerLogger::SetFile: open \"%s\" failed.\n", path.c_str());
    }
}

void ZRScannerLogger::SetupWithEnv(const char* fileVariable, const char* levelVariable,
                                   const char* categoryVariable, const char* timeStampVariable) {
    const auto variable = [](const char* name) -> const char* {
        return name == nullptr ? nullptr : std::getenv(name);
    };
    // A variable set to empty text still counts as set: an empty level parses to 0, which lets
    // every level through.
    if (const char* file = variable(fileVariable)) SetFile(file);
    if (const char* level = variable(levelVariable)) SetLevel(ParserLevel(level));
    if (const char* category = variable(categoryVariable)) SetCategory(ParseCategory(category));
    if (const char* stamp = variable(timeStampVariable)) ShowTimeStamp(ParseBoolean(stamp) != 0);
}

void ZRScannerLogger::SetupWithPropertyList(CFPropertyListRef list) {
    // A property list may have another root type, and the dictionary calls below need a real
    // dictionary.
    if (list == nullptr || CFGetTypeID(list) != CFDictionaryGetTypeID()) return;
    const auto dictionary = static_cast<CFDictionaryRef>(list);
    // The values stay owned by the dictionary, so nothing is released here.
    const CFTypeRef file = CFDictionaryGetValue(dictionary, CFSTR("LogFile"));
    if (file != nullptr && CFGetTypeID(file) == CFStringGetTypeID()) {
        SetFile(MacUtilities::CStringBuffer(static_cast<CFStringRef>(file), kCFStringEncodingUTF8)
                    .c_str());
    }
    // The condition tests whether a value was found, not whether it is nonzero, so a level of 0 is
    // applied.
    if (const auto level =
            SettingValue(CFDictionaryGetValue(dictionary, CFSTR("LogLevel")), ParserLevel)) {
        SetLevel(*level);
    }
    if (const auto mask =
            SettingValue(CFDictionaryGetValue(dictionary, CFSTR("LogCategory")), ParseCategory)) {
        SetCategory(*mask);
    }
    if (const auto stamp =
            SettingValue(CFDictionaryGetValue(dictionary, CFSTR("LogTimeStamp")), ParseBoolean)) {
        ShowTimeStamp(*stamp != 0);
    }
}

int ZRScannerLogger::ParserLevel(const std::string& text) { return NamedOrNumber(kLevels, text); }

int ZRScannerLogger::ParseCategory(const std::string& text) {
    int mask = 0;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a comma, substr takes the whole rest as the last piece.
        // "LOWLEVEL,256,APPLICATION" gives 0x1 | 0x100 | 0x10000 = 0x10101. An empty or unknown
        // piece adds 0.
        mask |= NamedOrNumber(kCategories, rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return mask;
}

int ZRScannerLogger::ParseBoolean(const std::string& text) {
    // "false" and "no" need no entry, since they have no leading integer and give 0.
    if (text == "true" || text == "yes" || text == "on") return 1;
    return LeadingInteger(text);
}

}  // namespace Lstk
