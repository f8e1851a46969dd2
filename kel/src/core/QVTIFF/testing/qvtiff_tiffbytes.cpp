/*
 * Builds TIFF bytes by hand for tests, appending each number in the byte order chosen for the
 * whole object. Calls return the object itself, so a file can be written as one chain, and wider
 * numbers are composed from narrower ones down to raw bytes.
 */
#include "kel/src/core/QVTIFF/testing/qvtiff_tiffbytes.h"

namespace qvtiff_testing {

// Appends the 8-byte file header: the order mark MM or II, the number 42 and the offset of the
// first directory.
TiffBytes& TiffBytes::header(std::uint32_t first_ifd) {
    const std::uint8_t mark = big_endian_ ? 0x4D : 0x49;
    raw({mark, mark});
    return u16(42).u32(first_ifd);
}

TiffBytes& TiffBytes::u16(std::uint16_t value) {
    if (big_endian_) return raw({std::uint8_t(value >> 8), std::uint8_t(value)});
    return raw({std::uint8_t(value), std::uint8_t(value >> 8)});
}

TiffBytes& TiffBytes::u32(std::uint32_t value) {
    // The order of the halves must follow that of the bytes: 0x01020304 becomes 01 02 03 04 in
    // big-endian and 04 03 02 01 in little-endian.
    if (big_endian_) return u16(std::uint16_t(value >> 16)).u16(std::uint16_t(value));
    return u16(std::uint16_t(value)).u16(std::uint16_t(value >> 16));
}

TiffBytes& TiffBytes::raw(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
}

// Appends one 12-byte entry. The field is written as a 32-bit number, so an inline 16-bit value of
// 7 has to be passed as 0x00070000 in big-endian.
TiffBytes& TiffBytes::entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                            std::uint32_t field) {
    return u16(tag).u16(type).u32(count).u32(field);
}

TiffBytes& TiffBytes::zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}

}  // namespace qvtiff_testing
