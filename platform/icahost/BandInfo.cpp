#include "platform/icahost/BandInfo.h"

#include <dlfcn.h>

#include "platform/paths/InstallPaths.h"

bool addBandInfoThroughHostFramework(platform::PlistValue& dict, const ICDBandInfo& band) {
    void* library =
        dlopen(platform::paths::icaDevicesFrameworkPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto* add = reinterpret_cast<decltype(&ICDAddBandInfoToNotificationDictionary)>(
        dlsym(library, "ICDAddBandInfoToNotificationDictionary"));
    const bool added =
        add && add(&dict, band.width, band.height, band.bitsPerPixel, band.bitsPerComponent,
                   band.components, 0, band.pixelType, band.bytesPerRow, band.startRow, band.rows,
                   band.dataSize, band.data) == 0;
    dlclose(library);
    return added;
}
