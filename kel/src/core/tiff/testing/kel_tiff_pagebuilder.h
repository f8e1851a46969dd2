#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kel::testing {

// Test only: the bytes of a one-directory TIFF file built tag by tag, for pages no tool would
// write. Layout: header, then the strip data (at offset 8), then the directory and its values.
class PageBuilder {
public:
    static constexpr std::uint32_t kDataOffset = 8;

    explicit PageBuilder(bool big_endian = false) : big_endian_(big_endian) {}

    // An uncompressed 8-bit gray page with its resolution, RowsPerStrip the whole height and
    // its one strip at kDataOffset.
    static PageBuilder gray8(std::uint32_t width, std::uint32_t height, bool big_endian = false);

    PageBuilder& bytes(std::uint16_t tag, const std::vector<std::uint8_t>& values);
    PageBuilder& ascii(std::uint16_t tag, const std::string& text_with_nuls);
    PageBuilder& shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values);
    PageBuilder& longs(std::uint16_t tag, const std::vector<std::uint32_t>& values);
    PageBuilder& rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator);
    // Any type and count, with the value bytes as they stand in the file.
    PageBuilder& entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                       const std::vector<std::uint8_t>& file_bytes);
    PageBuilder& erase(std::uint16_t tag);
    PageBuilder& next_ifd(std::uint32_t offset);

    // Offset of the directory in a file with data_bytes of strip data.
    std::uint32_t directory_offset(std::size_t data_bytes) const;
    // The file; the strip data are data_bytes of a counting pattern.
    std::vector<std::uint8_t> build(std::size_t data_bytes = 0) const;

    // Values in this file's byte order.
    std::vector<std::uint8_t> u16(std::uint16_t value) const;
    std::vector<std::uint8_t> u32(std::uint32_t value) const;

private:
    struct Entry {
        std::uint16_t type;
        std::uint32_t count;
        std::vector<std::uint8_t> bytes;
    };

    bool big_endian_;
    std::map<std::uint16_t, Entry> entries_;
    std::uint32_t next_ifd_ = 0;
};

}  // namespace kel::testing
