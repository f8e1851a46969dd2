/*
 * Gives the record packers bounded access to their byte images, so a bad offset leads to a neutral
 * result instead of a stray read or write.
 */
#include "FWKCTVCommon/Classes/PABParser/MRVPABImage.h"

#include <algorithm>
#include <cstring>

#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"

namespace mrv_pab {

std::uint16_t getBig16(std::span<const std::uint8_t> image, std::size_t offset) {
    // An offset out of range reads as 0, which callers cannot tell from a stored 0.
    if (offset + 2 > image.size()) return 0;
    return static_cast<std::uint16_t>((image[offset] << 8) | image[offset + 1]);
}

void putBig16(std::span<std::uint8_t> image, std::size_t offset, std::int32_t value) {
    if (offset + 2 > image.size()) return;
    // Only the low 16 bits are kept, so 65537 is stored as 1.
    image[offset] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    image[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

std::size_t utf8PrefixLength(std::string_view text, std::size_t limit) {
    // Without a NUL, find returns npos, and min turns that into the full size.
    const std::size_t end = std::min(text.find('\0'), text.size());
    if (end <= limit) return end;
    // This is the first byte to be dropped. With a limit of 32 and a 2-byte character at 31 and
    // 32, the cut moves back to 31.
    std::size_t cut = limit;
    // Step back over continuation bytes to the lead byte of the character that crosses.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

void writeText(std::span<std::uint8_t> image, std::size_t offset, std::size_t capacity,
               const Text& text) {
    if (!text || text->empty() || offset + capacity > image.size()) return;
    const std::size_t length = utf8PrefixLength(*text, capacity);
    std::memcpy(image.data() + offset, text->data(), length);
}

Text readText(std::span<const std::uint8_t> image, std::size_t offset, std::size_t capacity) {
    if (offset + capacity > image.size()) return std::nullopt;
    return comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::stringWithUTF8Character_withLen(
        image.data() + offset, capacity);
}

void loadImage(std::span<std::uint8_t> image, std::span<const std::uint8_t> data) {
    std::fill(image.begin(), image.end(), 0);
    const std::size_t count = std::min(image.size(), data.size());
    // An empty span may have a null data pointer, which memcpy must not be given.
    if (count > 0) std::memcpy(image.data(), data.data(), count);
}

}  // namespace mrv_pab
