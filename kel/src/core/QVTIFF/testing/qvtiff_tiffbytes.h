#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qvtiff_testing {

// Hand-built TIFF bytes in one byte order, for fixtures that no tool would write.
class TiffBytes {
public:
    explicit TiffBytes(bool big_endian) : big_endian_(big_endian) {}

    // "II" or "MM", version 42 and the first directory offset.
    TiffBytes& header(std::uint32_t first_ifd = 8);
    TiffBytes& u16(std::uint16_t value);
    TiffBytes& u32(std::uint32_t value);
    TiffBytes& raw(std::initializer_list<std::uint8_t> bytes);
    // A 12-byte entry whose value field holds field in the file's order.
    TiffBytes& entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                     std::uint32_t field);
    TiffBytes& zeros(std::size_t n);

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    bool big_endian_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace qvtiff_testing
