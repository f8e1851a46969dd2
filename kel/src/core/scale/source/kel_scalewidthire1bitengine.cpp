/*
 * Repeats each pixel of a 1-bit row n times by table lookup. Eight pixels widen to 8 * n bits,
 * exactly n bytes, so initiate() builds a table of 256 entries of n bytes each. execute() reads
 * the source row into the front of the output row and expands it in place from the end.
 * terminate() frees the table.
 */
#include "kel/src/core/scale/public/kel_scalewidthire1bitengine.h"

#include <cstring>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthIRE1BitEngine::initiate()";

// Sets bits [first, first + count) of a zeroed bit string, most significant bit first.
void set_bits(unsigned char* bits, std::uint64_t first, std::uint64_t count) {
    // Single bits up to a byte boundary, then whole bytes, then the remainder. For first = 3 and
    // count = 10, five bits finish byte 0, no whole byte follows and the last five bits open byte
    // 1.
    while (count > 0 && first % 8 != 0) {
        bits[first / 8] |= static_cast<unsigned char>(0x80u >> (first % 8));
        ++first;
        --count;
    }
    std::memset(bits + first / 8, 0xFF, count / 8);
    first += count / 8 * 8;
    for (std::uint64_t k = 0; k < count % 8; ++k) {
        bits[first / 8] |= static_cast<unsigned char>(0x80u >> k);
    }
}

}  // namespace

bool KEL_ScaleWidthIRE1BitEngine::check_src_condition(const KEL_Header* header) const {
    return header->encode_type() == KEL_EncodeType::raw() && header->bits == 1 &&
           header->channels == 1;
}

bool KEL_ScaleWidthIRE1BitEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                           KEL_DstBuffer* dst, unsigned long n) {
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (n == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // The output width, its row and the table are checked products: a wrapped one would give
    // a row or a table that the widening overruns.
    std::uint64_t width = 0;
    std::uint64_t dst_line_bytes = 0;
    std::uint64_t table_bytes = 0;
    if (!kel_scale_product(manager(), n, header->width, {initiate_name, __FILE__, __LINE__},
                           width) ||
        !kel_scale_row_bytes(manager(), width, 1, 1, {initiate_name, __FILE__, __LINE__},
                             dst_line_bytes) ||
        !kel_scale_product(manager(), 256, n, {initiate_name, __FILE__, __LINE__}, table_bytes)) {
        return false;
    }
    output_header().width = width;
    factor = n;
    src_width = header->width;
    src_line_bytes = (src_width + 7) / 8;
    // Must start out zeroed, since set_bits only turns bits on.
    expand_table = kel_scale_table<unsigned char>(manager(), table_bytes,
                                                  {initiate_name, __FILE__, __LINE__}, true);
    if (expand_table == nullptr) {
        return false;
    }
    fill_expand_table();
    return src->block_bytes(src_line_bytes) && dst->block_bytes(dst_line_bytes);
}

// Bit b of v, counted from the most significant, becomes the bits b * factor to b * factor +
// factor - 1 of its entry. With factor 3, v = 0x80 gives the bytes E0 00 00.
void KEL_ScaleWidthIRE1BitEngine::fill_expand_table() {
    for (unsigned v = 0; v < 256; ++v) {
        unsigned char* entry = expand_table + v * factor;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((v & (0x80u >> bit)) != 0) {
                set_bits(entry, bit * factor, factor);
            }
        }
    }
}

bool KEL_ScaleWidthIRE1BitEngine::execute() {
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    // The source row fits in the output row because the factor is at least 1. Once it has been
    // copied there, the source can be released before the expansion.
    if (!src()->get(row, nullptr)) {
        return false;
    }
    src()->release();
    // From the end of the row backwards, so that no input byte is overwritten unread.
    std::uint64_t bytes = src_line_bytes;
    const unsigned rest = static_cast<unsigned>(src_width % 8);
    if (rest != 0) {
        // With rest = 3 the mask is 0xFF00 >> 3 = 0x1FE0, cut to 0xE0, which keeps the three
        // leading pixels.
        --bytes;
        // Only the pixels of the last byte: its fill bits become zero output bits.
        const unsigned v = row[bytes] & (0xFF00u >> rest) & 0xFFu;
        // Copies only the bytes these pixels fill, because a full entry could run past the row:
        // factor 3 with 3 pixels is 9 bits, so 2 bytes of the 3.
        std::memmove(row + bytes * factor, expand_table + v * factor, (factor * rest + 7) / 8);
    }
    while (bytes > 0) {
        --bytes;
        // Byte b is written to b * factor and beyond, never below b, so the bytes before it are
        // still intact. Its own value has already been used as the table index when the copy
        // starts.
        std::memmove(row + bytes * factor, expand_table + row[bytes] * factor, factor);
    }
    return dst()->release(dst()->block_bytes());
}

bool KEL_ScaleWidthIRE1BitEngine::skip() { return src()->skip(); }

// The table lives from initiate() to here and belongs to this engine.
bool KEL_ScaleWidthIRE1BitEngine::terminate() {
    manager().deallocate(expand_table);
    expand_table = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
