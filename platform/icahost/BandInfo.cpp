#include "platform/icahost/BandInfo.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/paths/InstallPaths.h"

namespace {

using AddBandInfo = decltype(&ICDAddBandInfoToNotificationDictionary);

// The function of the library at `path`, opened at the first use that finds it and kept open
// for the process; a library that is not there yet is looked for again at the next use.
AddBandInfo hostFunction(const std::string& path) {
    static std::mutex mutex;
    static std::string openedPath;
    static AddBandInfo add = nullptr;
    std::lock_guard lock(mutex);
    if (add != nullptr && path == openedPath) return add;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto* found = reinterpret_cast<AddBandInfo>(
        dlsym(library, "ICDAddBandInfoToNotificationDictionary"));
    if (!found) {
        dlclose(library);
        return nullptr;
    }
    openedPath = path;
    add = found;
    return add;
}

}  // namespace

bool addBandInfoThroughHostFramework(platform::PlistValue& dict, const ICDBandInfo& band) {
    const AddBandInfo add = hostFunction(platform::paths::icaDevicesFrameworkPath());
    return add && add(&dict, band.width, band.height, band.bitsPerPixel, band.bitsPerComponent,
                      band.components, 0, band.pixelType, band.bytesPerRow, band.startRow,
                      band.rows, band.dataSize, band.data) == 0;
}
