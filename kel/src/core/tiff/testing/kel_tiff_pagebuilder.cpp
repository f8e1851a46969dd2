/*
 * Builds a small TIFF file in memory from tags a test sets one by one. The typed setters turn
 * values into bytes of the chosen byte order and store them by tag; build() then lays out header,
 * strip data, directory and out-of-line values in one pass. Nothing checks that the tags agree
 * with each other or with the data, so a test can describe a broken page on purpose.
 */
#include "kel/src/core/tiff/testing/kel_tiff_pagebuilder.h"

namespace kel::testing {

namespace {

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

// The strip byte count is width * height, so build() needs that many data bytes for the strip to
// end before the directory.
PageBuilder PageBuilder::gray8(std::uint32_t width, std::uint32_t height, bool big_endian) {
    PageBuilder page(big_endian);
    page.longs(256, {width})
        .longs(257, {height})
        .shorts(258, {8})
        .shorts(259, {1})
        .shorts(262, {1})
        .longs(273, {kDataOffset})
        .shorts(277, {1})
        .longs(278, {height})
        .longs(279, {width * height})
        .rational(282, 300, 1)
        .rational(283, 300, 1)
        .shorts(296, {2});
    return page;
}

std::vector<std::uint8_t> PageBuilder::u16(std::uint16_t value) const {
    if (big_endian_)
        return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

std::vector<std::uint8_t> PageBuilder::u32(std::uint32_t value) const {
    std::vector<std::uint8_t> out;
    for (int k = 0; k < 4; ++k) {
        // Big-endian order starts with the top byte (shifts 24, 16, 8, 0), little-endian with the
        // lowest (0, 8, 16, 24).
        const int shift = big_endian_ ? 8 * (3 - k) : 8 * k;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return out;
}

PageBuilder& PageBuilder::entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                                const std::vector<std::uint8_t>& file_bytes) {
    // Setting a tag again replaces its entry, which lets a test start from gray8() and alter one
    // field. The map keeps tags in ascending order, the order a TIFF directory requires.
    entries_[tag] = Entry{type, count, file_bytes};
    return *this;
}

PageBuilder& PageBuilder::bytes(std::uint16_t tag, const std::vector<std::uint8_t>& values) {
    return entry(tag, 1, static_cast<std::uint32_t>(values.size()), values);
}

// The count is the length of the text as given; no terminator is added, so the caller includes the
// NULs it wants.
PageBuilder& PageBuilder::ascii(std::uint16_t tag, const std::string& text_with_nuls) {
    return entry(tag, 2, static_cast<std::uint32_t>(text_with_nuls.size()),
                 std::vector<std::uint8_t>(text_with_nuls.begin(), text_with_nuls.end()));
}

PageBuilder& PageBuilder::shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) {
    std::vector<std::uint8_t> out;
    for (std::uint16_t value : values) append(out, u16(value));
    return entry(tag, 3, static_cast<std::uint32_t>(values.size()), out);
}

PageBuilder& PageBuilder::longs(std::uint16_t tag, const std::vector<std::uint32_t>& values) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t value : values) append(out, u32(value));
    return entry(tag, 4, static_cast<std::uint32_t>(values.size()), out);
}

PageBuilder& PageBuilder::rational(std::uint16_t tag, std::uint32_t numerator,
                                   std::uint32_t denominator) {
    std::vector<std::uint8_t> out = u32(numerator);
    append(out, u32(denominator));
    return entry(tag, 5, 1, out);
}

PageBuilder& PageBuilder::erase(std::uint16_t tag) {
    entries_.erase(tag);
    return *this;
}

PageBuilder& PageBuilder::next_ifd(std::uint32_t offset) {
    next_ifd_ = offset;
    return *this;
}

// Rounds up to an even offset, as TIFF wants directories on word boundaries: 5 data bytes give 8 +
// 5 + 1 = 14.
std::uint32_t PageBuilder::directory_offset(std::size_t data_bytes) const {
    return static_cast<std::uint32_t>(kDataOffset + data_bytes + data_bytes % 2);
}

std::vector<std::uint8_t> PageBuilder::build(std::size_t data_bytes) const {
    std::vector<std::uint8_t> out;
    if (big_endian_) {
        out = {'M', 'M', 0, 42};
    } else {
        out = {'I', 'I', 42, 0};
    }
    const std::uint32_t directory = directory_offset(data_bytes);
    append(out, u32(directory));
    for (std::size_t i = 0; i < data_bytes; ++i) out.push_back(static_cast<std::uint8_t>(i));
    // Adds the zero pad byte when the data length is odd, so the directory lands where the header
    // says.
    out.resize(directory, 0);
    append(out, u16(static_cast<std::uint16_t>(entries_.size())));
    // Out-of-line values begin after the 2-byte entry count, 12 bytes per entry and the 4-byte
    // next-directory offset. For gray8() without data that is 8 + 2 + 144 + 4 = 158, so its two
    // resolutions sit at 158 and 166.
    std::uint32_t values_at = directory + 2 + 12 * static_cast<std::uint32_t>(entries_.size()) + 4;
    std::vector<std::uint8_t> values;
    for (const auto& [tag, entry] : entries_) {
        append(out, u16(tag));
        append(out, u16(entry.type));
        append(out, u32(entry.count));
        if (entry.bytes.size() <= 4) {
            std::vector<std::uint8_t> field = entry.bytes;
            // Short values sit at the front of the 4-byte field in either byte order: the short 8
            // is 08 00 00 00 or 00 08 00 00.
            field.resize(4, 0);
            append(out, field);
        } else {
            append(out, u32(values_at + static_cast<std::uint32_t>(values.size())));
            append(values, entry.bytes);
            // Keeps the next value's offset even, since values_at is even as well.
            if (values.size() % 2 != 0) values.push_back(0);
        }
    }
    append(out, u32(next_ifd_));
    append(out, values);
    return out;
}

}  // namespace kel::testing
