// The interface library's logger: filters messages by level and category and writes them to
// its log file, or to standard error without one, optionally behind a time stamp. Configured
// from environment variables and from a property list.
#pragma once

#include <string>

#include "Listernak/Common/MacUtilities/POSIXHolders.h"
#include "Listernak/DeviceAccess/LogUtils.h"
#include "platform/cf/CFRuntime.h"

namespace Lstk {

// Levels: a message passes when its level is at least the threshold.
enum LogLevel : int {
    kLevelNone = 255,
    kLevelSevere = 200,
    kLevelWarning = 180,
    kLevelInfo = 160,
    kLevelConfig = 140,
    kLevelDebug = 100,
    kLevelTrace = 20,
};

// Category masks, before the shift by 8.
enum LogCategory : int {
    kCategoryLowLevel = 0x1,
    kCategoryDevice = 0x100,
    kCategoryImport = 0x200,
    kCategoryGADFile = 0x400,
    kCategoryGBKFile = 0x800,
    kCategoryAll = 0xF00,
    kCategoryApplication = 0x10000,
    kCategoryFull = 0xFFFFFF,
};

class ZRScannerLogger : public LogUtils::Logger {
public:
    ZRScannerLogger(int categoryMask, int levelThreshold, bool timeStamps);
    ZRScannerLogger(const ZRScannerLogger&) = delete;
    ZRScannerLogger& operator=(const ZRScannerLogger&) = delete;
    ~ZRScannerLogger() override = default;

    // Level reached and category enabled; no level passes regardless of the category.
    bool IsEnable(int code) const override;
    bool IsEnable() const { return IsEnable(currentCode_); }
    void StartLog(int code) override;
    void PrintfLog(const char* format, va_list arguments) override;
    void WriteLog(const char* bytes, std::size_t length) override;
    FILE* GetFile() const;

    // Each announces the new value on standard error, then stores it.
    void SetLevel(int level);
    void SetCategory(int mask);
    void ShowTimeStamp(bool on);
    // Appends to the file at the path, used as given; a failed open leaves standard error.
    void SetFile(const std::string& path);

    // A null name or an unset variable leaves that setting as it is.
    void SetupWithEnv(const char* fileVariable, const char* levelVariable,
                      const char* categoryVariable, const char* timeStampVariable);
    // "LogFile", "LogLevel", "LogCategory", "LogTimeStamp" of a dictionary; anything else is
    // ignored.
    void SetupWithPropertyList(CFPropertyListRef list);

    // A name gives its value; any other text its leading decimal integer (0 when none).
    static int ParserLevel(const std::string& text);
    // Comma-separated names or numbers, OR-ed together.
    static int ParseCategory(const std::string& text);
    // "true", "yes", "on" give 1; any other text its leading decimal integer.
    static int ParseBoolean(const std::string& text);

    int CategoryMask() const { return categoryMask_; }
    int LevelThreshold() const { return levelThreshold_; }
    bool TimeStamps() const { return timeStamps_; }

private:
    int categoryMask_;
    int levelThreshold_;
    bool timeStamps_;
    int currentCode_ = 0;
    MacUtilities::AutoFILE file_;
    std::string filePath_;
};

}  // namespace Lstk
