// Process-wide logger state and the text forms shared by the logger's sources. Not for callers.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock/Clock.h"

struct LoggerState {
    // One lock serialises every writer and guards everything below.
    std::mutex mutex;
    bool loaded = false;
    std::int32_t categoryMask = 0x1;  // LOWLEVEL
    std::int32_t threshold = 255;     // NONE
    bool timeStamp = true;
    std::optional<std::string> logFilePath;
    bool rawImageProcessExport = false;
    bool rawDeviceExport = false;
    std::optional<std::string> rawExportFolder;
};

LoggerState& loggerState();
// The settings of a process that reads none; the caller holds the lock.
void resetState(LoggerState& s);

std::int32_t logCategoryValue(std::string_view name);
std::int32_t logLevelValue(std::string_view name);

// "yyyy-MM-dd HH:mm:ss.SSS" (calendar year).
std::string formatLogTimeStamp(const platform::LocalTime& t);
// "yyyyMMdd", the date in the log file name.
std::string formatLogFileDate(const platform::LocalTime& t);
// "yyyy_MM_dd", the raw-export folder of a day.
std::string formatRawFolderDate(const platform::LocalTime& t);
// "HH_mm_ss_SSS", the base name of a raw-export file.
std::string formatRawFileTime(const platform::LocalTime& t);

// Path helpers for the settings and log file names: the extension is what follows the last dot
// of the last component (not a leading dot); trailing slashes are ignored.
std::string pathWithoutExtension(const std::string& path);
std::string pathExtension(const std::string& path);
std::string appendPathComponent(const std::string& folder, const std::string& component);
