/*
 * Merges 1-bit planes into one row of packed pixels, with the planes' bits side by side in each
 * pixel. Initiation accepts unsigned 1-bit, single-channel sources and sizes the row pointer
 * array; execution then has merge_row() call the interleave on the rows. Three or four planes go
 * eight pixels at a time through a lookup table, and other plane counts, like leftover pixels, go
 * bit by bit.
 */
#include "kel/src/core/channel/public/kel_mergechannel1bitengine.h"

#include <array>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

// Bit x of a byte (first pixel in the top bit) moved to bit 8 * Planes - 1 - Planes * x:
// the places of plane 0 in Planes output bytes; plane j's follow one bit further each.
template <unsigned Planes>
constexpr std::array<std::uint32_t, 256> spread_table() {
    // With three planes, pixel 0 goes to bit 23 and pixel 7 to bit 2, which leaves room to shift
    // right by up to 2 for the later planes without losing a bit.
    std::array<std::uint32_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned x = 0; x < 8; ++x) {
            if ((b & (0x80u >> x)) != 0) {
                table[b] |= std::uint32_t{1} << (8 * Planes - 1 - Planes * x);
            }
        }
    }
    return table;
}

template <unsigned Planes>
constexpr std::array<std::uint32_t, 256> spread = spread_table<Planes>();

}  // namespace

const unsigned char KEL_MergeChannel1bitEngine::mask_[8] = {0x80, 0x40, 0x20, 0x10,
                                                            0x08, 0x04, 0x02, 0x01};

bool KEL_MergeChannel1bitEngine::check_src_condition() const {
    if (src_hdr(0)->data_type() != KEL_DataType::u_integer_id || src_hdr(0)->bits != 1) {
        return false;
    }
    for (unsigned int j = 0; j < src_size(); ++j) {
        if (src_hdr(j)->channels != 1) {
            return false;
        }
    }
    return true;
}

bool KEL_MergeChannel1bitEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                          const KEL_Vector<KEL_SrcBuffer*>& srcs,
                                          KEL_DstBuffer* dst, const KEL_ColorType* color) {
    if (!KEL_MergeChannelEngine::initiate(headers, srcs, dst, color)) {
        return false;
    }
    if (!check_src_condition()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_MergeChannel1bitEngine::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    // One row pointer per source, null to begin with; a failed resize makes the initiation fail.
    return rows_.resize(src_size(), nullptr);
}

bool KEL_MergeChannel1bitEngine::execute() {
    return merge_row(
        rows_.data(), true,
        [this](const unsigned char* const* rows, unsigned char* out) { interleave(rows, out); });
}

void KEL_MergeChannel1bitEngine::interleave(const unsigned char* const* rows,
                                            unsigned char* out) const {
    if (src_size() == 3) {
        interleave_grouped<3>(rows, out);
    } else if (src_size() == 4) {
        interleave_grouped<4>(rows, out);
    } else {
        interleave_bits(rows, out, 0);
    }
}

template <unsigned Planes>
void KEL_MergeChannel1bitEngine::interleave_grouped(const unsigned char* const* rows,
                                                    unsigned char* out) const {
    // Local copies: the output bytes could otherwise alias the row pointers for the compiler.
    const unsigned char* planes[Planes];
    for (unsigned j = 0; j < Planes; ++j) {
        planes[j] = rows[j];
    }
    const std::uint64_t groups = width_ / 8;
    for (std::uint64_t g = 0; g < groups; ++g) {
        std::uint32_t word = 0;
        for (unsigned j = 0; j < Planes; ++j) {
            // For three planes with bytes 0x80, 0x80 and 0, the word becomes 0x800000 | 0x400000 =
            // 0xC00000, so the output bytes are 0xC0, 0, 0.
            word |= spread<Planes>[planes[j][g]] >> j;
        }
        for (unsigned k = 0; k < Planes; ++k) {
            // The first pixel sits in the word's top bits, so the bytes go out from the highest
            // down, whatever the byte order of the machine.
            out[g * Planes + k] = static_cast<unsigned char>(word >> (8 * (Planes - 1 - k)));
        }
    }
    // Up to seven pixels are left. They start on a whole output byte, since eight pixels fill
    // exactly Planes bytes.
    interleave_bits(rows, out, groups * 8);
}

void KEL_MergeChannel1bitEngine::interleave_bits(const unsigned char* const* rows,
                                                 unsigned char* out, std::uint64_t from) const {
    const unsigned n = src_size();
    for (std::uint64_t x = from; x < width_; ++x) {
        const unsigned char mask = mask_[x & 7];
        for (unsigned j = 0; j < n; ++j) {
            if ((rows[j][x >> 3] & mask) != 0) {
                // Output bit k counts from the top bit of the row's first byte. With three planes,
                // pixel 9 of plane 1 is k = 28: byte 3, mask 0x08. Bits are only ever set, so the
                // bytes written here must be zero beforehand.
                const std::uint64_t k = x * n + j;
                out[k >> 3] |= mask_[k & 7];
            }
        }
    }
}

}  // namespace kel
