#include "Listernak/DeviceAccess/LstkStartup.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Listernak/Common/MacUtilities/URLUtilities.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

namespace Lstk {
namespace {

CFBundleRef libraryBundle = nullptr;
CFStringRef helpBookName = nullptr;

// Created by the first Lstk_Initialize; at process exit removed from the registry, then
// destroyed (which closes its file).
struct LoggerHolder {
    std::unique_ptr<LstkLogger> logger;
    ~LoggerHolder() {
        if (logger) LogUtils::RemoveLogger(logger.get());
    }
};
LoggerHolder* loggerHolder = nullptr;

LstkLogger& TheLibraryLogger() {
    static LoggerHolder holder{std::make_unique<LstkLogger>(kCategoryAll, kLevelInfo, false)};
    loggerHolder = &holder;
    return *holder.logger;
}

// The bundle's path with its extension replaced by "plist": the file beside the bundle folder.
std::optional<std::string> LoggerSettingsPath(CFBundleRef bundle) {
    const MacUtilities::AutoCFURL url(CFBundleCopyBundleURL(bundle));
    std::string path;
    if (url.IsNull() || !url.GetFileSystemRepresentation(path, true)) return std::nullopt;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".plist";
}

// The property list in the file (caller owns), or NULL when it is missing or does not parse.
CFPropertyListRef CreatePropertyListFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return nullptr;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    const MacUtilities::AutoCFData data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                     static_cast<CFIndex>(bytes.size())),
        true);
    return CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
}

// Environment first, then the property list beside the bundle, which therefore wins.
void ConfigureLogger(LstkLogger& logger, CFBundleRef bundle) {
    logger.SetupWithEnv("LSTK_LOG_FILE", "LSTK_LOG_LEVEL", "LSTK_LOG_CATEGORY",
                        "LSTK_LOG_TIMESTAMP");
    if (const auto path = LoggerSettingsPath(bundle)) {
        const MacUtilities::AutoCFPropertyList settings(CreatePropertyListFromFile(*path));
        if (!settings.IsNull()) logger.SetupWithPropertyList(settings);
    }
}

}  // namespace

CFBundleRef LstkBundle() { return libraryBundle; }
CFStringRef LstkHelpBookName() { return helpBookName; }
LstkLogger* LibraryLogger() {
    return loggerHolder != nullptr ? loggerHolder->logger.get() : nullptr;
}

}  // namespace Lstk

extern "C" {

uint32_t Lstk_Initialize(void) {
    return Lstk::RunInFrame([]() -> uint32_t {
        Lstk::LstkLogger& logger = Lstk::TheLibraryLogger();
        LogUtils::InitInfrastructure();
        LogUtils::AddLogger(&logger);
        Lstk::libraryBundle = CFBundleGetBundleWithIdentifier(CFSTR(LSTK_BUNDLE_IDENTIFIER));
        if (Lstk::libraryBundle == nullptr) {
            LSTK_LOG(Lstk::kLogSevere, "Lstk_Initialize: can't get bundle (id=%s).\n",
                     LSTK_BUNDLE_IDENTIFIER);
            return LSTKERR_NO_BUNDLE;
        }
        try {
            Lstk::ConfigureLogger(logger, Lstk::libraryBundle);
        } catch (...) {
            // The logger keeps the settings it has so far.
        }
        return LSTKERR_NOERR;
    });
}

uint32_t Lstk_SetHelpFileName(CFStringRef helpFolder) {
    if (Lstk::helpBookName != nullptr) CFRelease(Lstk::helpBookName);
    Lstk::helpBookName = nullptr;
    if (helpFolder == nullptr) return LSTKERR_NOERR;
    Lstk::helpBookName = CFStringCreateCopy(nullptr, helpFolder);
    return Lstk::helpBookName != nullptr ? LSTKERR_NOERR : LSTKERR_MEMORY;
}

}  // extern "C"
