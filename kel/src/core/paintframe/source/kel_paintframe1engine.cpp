/*
 * Paints the frame into rows of packed 1-bit pixels, eight to a byte with the leftmost in the top
 * bit. initiate works out the byte positions and two edge masks once, and process then builds each
 * row from whole-byte fills, one copy and at most two masked bytes.
 */
#include "kel/src/core/paintframe/public/kel_paintframe1engine.h"

#include <algorithm>
#include <cstring>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

// The top n bits of a byte, n from 1 to 7.
std::uint8_t top_bits(unsigned n) { return static_cast<std::uint8_t>(0xFF << (8 - n)); }

}  // namespace

bool KEL_PaintFrame1Engine::check_src_condition(const KEL_Header* header) const {
    return header->data_type() == KEL_DataType::u_integer_id && header->bits == 1 &&
           header->channels == 1;
}

bool KEL_PaintFrame1Engine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst, unsigned long top, unsigned long bottom,
                                     unsigned long left, unsigned long right, unsigned int color) {
    static const char* const name = "KEL_PaintFrame1Engine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    // The base class comes first because it refuses widths that leave no pixel between left and
    // right, which set_masks and the lengths in process depend on.
    if (!KEL_PaintFrameEngine::initiate(header, src, dst, top, bottom, left, right)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    set_masks(color);
    return header->row_bytes(row_bytes_) && dst->block_bytes(row_bytes_);
}

// For ones the masks mark the bits to paint and are ORed in; for zeros they mark the bits to keep
// and are ANDed. With width 20, left 3, right 5 and colour 0, the right edge starts at pixel 15,
// so the masks are 0x1F for byte 0 and 0xFE for byte 1.
void KEL_PaintFrame1Engine::set_masks(unsigned int color) {
    const std::uint64_t first_right = output_header().width - right_;
    const unsigned l = left_ % 8;
    const unsigned r = first_right % 8;
    paint_ones_ = color != 0;
    if (paint_ones_) {
        fill_ = 0xFF;
        left_mask_ = l != 0 ? top_bits(l) : 0x00;
        right_mask_ = r != 0 ? static_cast<std::uint8_t>(0xFF >> r) : 0xFF;
    } else {
        fill_ = 0x00;
        left_mask_ = l != 0 ? static_cast<std::uint8_t>(0xFF >> l) : 0xFF;
        right_mask_ = r != 0 ? top_bits(r) : 0x00;
    }
    left_bytes_ = left_ / 8;
    right_byte_ = first_right / 8;
}

bool KEL_PaintFrame1Engine::process(const unsigned char* src_row, unsigned char* dst_row) {
    const int fill = static_cast<int>(fill_);
    if (in_band(rows())) {
        std::memset(dst_row, fill, row_bytes_);
        return true;
    }
    // With right 0 and a width that is a multiple of 8, right_byte_ equals row_bytes_, one past
    // the row. The limit here and the tests below keep that byte from being touched.
    const std::uint64_t copy_end = std::min(right_byte_ + 1, row_bytes_);
    std::memset(dst_row, fill, left_bytes_);
    std::memcpy(dst_row + left_bytes_, src_row + left_bytes_, copy_end - left_bytes_);
    std::memset(dst_row + copy_end, fill, row_bytes_ - copy_end);
    // The edge bytes were copied whole, so the masks must come after the copy. Both may fall on
    // the same byte, which works because each changes only its own side.
    if (paint_ones_) {
        dst_row[left_bytes_] |= left_mask_;
        if (right_byte_ < row_bytes_) {
            dst_row[right_byte_] |= right_mask_;
        }
    } else {
        dst_row[left_bytes_] &= left_mask_;
        if (right_byte_ < row_bytes_) {
            dst_row[right_byte_] &= right_mask_;
        }
    }
    return true;
}

}  // namespace kel
