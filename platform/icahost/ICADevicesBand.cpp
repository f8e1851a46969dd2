// The host framework's band function, built as a library of its own.
#include "platform/icahost/BandInfo.h"

// C linkage keeps the exported name unmangled, which is what lets hostFunction find it with dlsym.
// The unnamed parameter is the reserved one and is ignored.
extern "C" OSErr ICDAddBandInfoToNotificationDictionary(
    platform::PlistValue* dict, std::uint32_t width, std::uint32_t height,
    std::uint32_t bitsPerPixel, std::uint32_t bitsPerComponent, std::uint32_t components,
    std::uint32_t, std::uint32_t pixelType, std::uint32_t bytesPerRow, std::uint32_t startRow,
    std::uint32_t rows, std::uint32_t dataSize, const void* data) {
    // Checked before the first write, so a refused call leaves the dictionary as it was. Null data
    // is accepted when dataSize is 0.
    if (!dict || !dict->asDictionary() || (dataSize > 0 && !data)) return -50;
    using platform::PlistValue;
    const std::pair<const char*, std::uint32_t> numbers[] = {
        {"ICAImageWidth", width},
        {"ICAImageHeight", height},
        {"ICAImageBitsPerPixel", bitsPerPixel},
        {"ICAImageBitsPerComponent", bitsPerComponent},
        {"ICAImageComponents", components},
        {"ICAImagePixelType", pixelType},
        {"ICAImageBytesPerRow", bytesPerRow},
        {"ICAImageStartRow", startRow},
        {"ICAImageNumberOfRows", rows},
        {"ICAImageDataSize", dataSize}};
    for (const auto& [key, value] : numbers) dict->set(key, PlistValue::integer(value));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // With no data, ICAImageDataSize is still written as 0 but ICAImageData is not set.
    if (dataSize > 0)
        dict->set("ICAImageData", PlistValue::data(PlistValue::Data(bytes, bytes + dataSize)));
    return 0;
}
