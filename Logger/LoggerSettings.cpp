// Loading the settings property list and the raw-export folder.
#include <filesystem>
#include <vector>

#include "Logger/Logger.h"
#include "Logger/LoggerState.h"
#include "platform/bundle/Bundle.h"
#include "platform/clock/Clock.h"
#include "platform/plist/PlistValue.h"

namespace fs = std::filesystem;

namespace {

// Oldest and newest day (counted back from today) of the raw-export folders removed at start.
constexpr int kRawCleanupFirstDay = 2;
// Both ends are inclusive, so the loop below visits ten days. The folders of today and yesterday
// stay, and so does one twelve days old or older.
constexpr int kRawCleanupLastDay = 11;

bool hasLoggerPrefix(const std::string& identifier) {
    return identifier.starts_with(kLogBundleIdentifierPrefix);
}

// The settings file lies beside the bundle: ".../F/X.app" -> ".../F/X.plist".
std::optional<platform::PlistValue> readSettingsBeside(const std::string& bundlePath) {
    if (bundlePath.empty()) return std::nullopt;
    const std::string base = pathWithoutExtension(bundlePath);
    if (base.empty()) return std::nullopt;
    const std::string candidate = base + ".plist";
    if (!fileExist(candidate)) return std::nullopt;
    std::optional<platform::PlistValue> settings = platform::PlistValue::readFile(candidate);
    // An unreadable file, a root that is not a dictionary and an empty dictionary all count as no
    // settings, so findSettings goes on to the next bundle.
    if (!settings || settings->asDictionary() == nullptr || settings->asDictionary()->empty()) {
        return std::nullopt;
    }
    return settings;
}

// The main bundle is asked first, then the loaded frameworks in the order they are listed. The
// first usable file wins whole; settings of two bundles are not merged.
std::optional<platform::PlistValue> findSettings() {
    if (const std::optional<platform::BundleInfo> main = platform::mainBundle();
        main && hasLoggerPrefix(main->identifier)) {
        if (auto settings = readSettingsBeside(main->path)) return settings;
    }
    for (const platform::BundleInfo& framework : platform::loadedFrameworks()) {
        if (!hasLoggerPrefix(framework.identifier)) continue;
        if (auto settings = readSettingsBeside(framework.path)) return settings;
    }
    return std::nullopt;
}

// A missing key and a value of another type both come back as an empty string, so callers test for
// empty alone.
std::string stringSetting(const platform::PlistValue& settings, std::string_view key) {
    const platform::PlistValue* v = settings.find(key);
    const std::string* s = v != nullptr ? v->asString() : nullptr;
    return s != nullptr ? *s : std::string();
}

// A boolean switch; a number counts as true when non-zero.
std::optional<bool> boolSetting(const platform::PlistValue& settings, std::string_view key) {
    const platform::PlistValue* v = settings.find(key);
    // Absent is kept apart from false: the caller then leaves the default from resetState in
    // place.
    if (v == nullptr) return std::nullopt;
    if (auto b = v->asBoolean()) return b;
    if (auto i = v->asInteger()) return *i != 0;
    if (auto r = v->asReal()) return *r != 0.0;
    return std::nullopt;
}

void prepareRawExportFolder(LoggerState& s, const std::string& root) {
    const platform::Clock& clock = platform::clock();
    const platform::WallTime now = clock.now();
    std::error_code ec;
    for (int n = kRawCleanupFirstDay; n <= kRawCleanupLastDay; ++n) {
        // Steps back in whole days of 86400 seconds. With today at 2027-01-05, n = 2 names
        // 2027_01_03 and n = 11 names 2026_12_25.
        const platform::WallTime day{now.seconds - static_cast<std::int64_t>(n) * 86400, 0};
        // The error_code overloads keep file system failures from throwing out of the load. A day
        // without a folder is no error.
        fs::remove_all(appendPathComponent(root, formatRawFolderDate(clock.toLocal(day))), ec);
    }
    const std::string today = appendPathComponent(root, formatRawFolderDate(clock.toLocal(now)));
    if (!fs::is_directory(today, ec)) fs::create_directories(today, ec);
    s.rawExportFolder = today;
}

// Runs once per process under the logger's lock, so that no thread filters against settings
// that are only half read.
void loadSettings(LoggerState& s) {
    // Defaults come first, because the steps below assign a field only when its key is present.
    resetState(s);
    const std::optional<platform::PlistValue> settings = findSettings();
    if (!settings) return;

    const std::string categories = stringSetting(*settings, "LogCategory");
    std::size_t start = 0;
    // "DEVICE,,IMPORT" gives items starting at 0, 7 and 8; the empty one at 7 is skipped. The last
    // item ends at size(), which moves start past the end and stops the loop.
    while (!categories.empty() && start <= categories.size()) {
        std::size_t comma = categories.find(',', start);
        if (comma == std::string::npos) comma = categories.size();
        const std::string_view item(categories.data() + start, comma - start);
        // Bits are added to the default mask 0x1, so a category list widens the filter and cannot
        // switch that first bit off.
        if (!item.empty()) s.categoryMask |= logCategoryValue(item);
        start = comma + 1;
    }
    const std::string level = stringSetting(*settings, "LogLevel");
    if (!level.empty()) s.threshold = logLevelValue(level);
    if (auto stamp = boolSetting(*settings, "LogTimeStamp")) s.timeStamp = *stamp;

    const std::string logFile = stringSetting(*settings, "LogFile");
    if (!logFile.empty()) {
        const platform::Clock& clock = platform::clock();
        const std::string extension = pathExtension(logFile);
        // The date is fixed here, at load: "logs/scan.log" becomes "logs/scan_20270101.log" and
        // keeps that name after midnight.
        std::string path =
            pathWithoutExtension(logFile) + "_" + formatLogFileDate(clock.toLocal(clock.now()));
        if (!extension.empty()) path += "." + extension;
        s.logFilePath = std::move(path);
    } else {
        // A level without a log file has no effect: the threshold read above is put back to none.
        s.threshold = kLogLevelNone;
    }

    if (auto on = boolSetting(*settings, "RawImageProcessFileExport")) {
        s.rawImageProcessExport = *on;
    }
    if (auto on = boolSetting(*settings, "RawDeviceFileExport")) s.rawDeviceExport = *on;
    // With both switches off the root is not even read, so no old folder is removed and
    // rawExportFolder stays unset.
    if (s.rawImageProcessExport || s.rawDeviceExport) {
        const std::string root = stringSetting(*settings, "RawExportFolder");
        if (!root.empty()) prepareRawExportFolder(s, root);
    }
}

}  // namespace

// Leaves the mutex and the loaded flag alone, so a reset by itself does not cause the settings to
// be read again.
void resetState(LoggerState& s) {
    s.categoryMask = 0x1;
    s.threshold = kLogLevelNone;
    s.timeStamp = true;
    s.logFilePath.reset();
    s.rawImageProcessExport = false;
    s.rawDeviceExport = false;
    s.rawExportFolder.reset();
}

LoggerState& loggerState() {
    // Never destroyed: static destructors of other modules may still log at exit.
    static LoggerState* state = new LoggerState;
    return *state;
}

// Takes the lock itself, and std::mutex is not recursive, so the caller must not hold it. The
// query functions below therefore call this first and lock afterwards.
void initLogDataIfNeed() {
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    if (s.loaded) return;
    // Set whether or not settings are found, so a process without a settings file does not repeat
    // the search on each call.
    s.loaded = true;
    loadSettings(s);
}

bool Log_SupportExportRawSipFile() {
    initLogDataIfNeed();
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    return s.rawExportFolder.has_value() && !s.rawExportFolder->empty() && s.rawImageProcessExport;
}

bool Log_SupportExportRawDeviceFile() {
    initLogDataIfNeed();
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    return s.rawExportFolder.has_value() && !s.rawExportFolder->empty() && s.rawDeviceExport;
}

std::optional<std::string> Log_GetRawFileExportFolder() {
    initLogDataIfNeed();
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    if (!s.rawExportFolder.has_value() || s.rawExportFolder->empty()) return std::nullopt;
    return s.rawExportFolder;
}

// Joins the day folder fixed at load with the current time, as in "2027_01_05/13_14_15_016". The
// result has no extension, and two calls within one millisecond get the same path.
std::optional<std::string> Log_GenerateRawFilePathBaseOnTime() {
    const std::optional<std::string> folder = Log_GetRawFileExportFolder();
    if (!folder) return std::nullopt;
    const platform::Clock& clock = platform::clock();
    return appendPathComponent(*folder, formatRawFileTime(clock.toLocal(clock.now())));
}
