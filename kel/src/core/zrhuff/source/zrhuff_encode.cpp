// Category statistics for optimised tables and the row encoders; the accumulator between calls
// holds the 0 to 7 bits of a byte not yet complete.
#include <cstring>

#include "kel/src/core/zrhuff/public/zrhuff.h"
#include "kel/src/core/zrhuff/source/zrhuff_internal.h"

namespace zrhuff {
namespace {

// Appends bits most significant first and stuffs a 0x00 after each 0xFF it writes. It picks up the
// partial byte that the previous call left in the info, so consecutive rows form one unbroken bit
// stream.
class BitWriter {
public:
    BitWriter(zrhuff_encode_info* info, std::uint8_t* out)
        : info_(info),
          out_(out),
          start_(out),
          acc_(info->accumulator >> (8 - info->pending_bits)),
          bits_(info->pending_bits) {}

    // Needs value to fit in length bits, or it would spill over bits already queued. Fewer than 8
    // bits are waiting on entry and a code with its extra bits is at most 31 long, so the 64-bit
    // accumulator has ample room.
    void put(std::uint32_t value, std::uint32_t length) {
        acc_ = (acc_ << length) | value;
        bits_ += static_cast<int>(length);
        while (bits_ >= 8) {
            bits_ -= 8;
            // Bits already written remain higher up in acc_; the cast to 8 bits drops them.
            const std::uint8_t b = static_cast<std::uint8_t>(acc_ >> bits_);
            *out_++ = b;
            if (b == 0xFF) *out_++ = 0x00;
        }
    }

    // Stores the incomplete byte back and tells how many bytes were written.
    std::uint64_t finish() {
        info_->pending_bits = bits_;
        // The waiting bits are stored at the top of the byte, where the constructor expects them:
        // 101 is kept as 0xA0 with pending_bits 3, and 0xA0 >> 5 gives 101 again. They are not
        // counted in the returned length.
        info_->accumulator = static_cast<std::uint8_t>((acc_ << (8 - bits_)) & 0xFF);
        return static_cast<std::uint64_t>(out_ - start_);
    }

private:
    zrhuff_encode_info* info_;
    std::uint8_t* out_;
    std::uint8_t* start_;
    std::uint64_t acc_;
    int bits_;
};

// The code of d's category followed by its extra bits (d - 1 when negative).
inline void put_difference(BitWriter& w, const zrhuff_encode_info* info, int table,
                           std::uint16_t word) {
    const int c = category_of(word);
    const std::int32_t d = static_cast<std::int16_t>(word);
    // For -5 the category is 3 and -6 & 7 = 2, the bits 010, which the decoder turns back into -5.
    // Category 16 has to be excluded, as its mask would overwrite the low 16 bits of the code.
    const std::uint32_t extra =
        c == 16 ? 0 : static_cast<std::uint32_t>(d < 0 ? d - 1 : d) & _right_bit_mask[c];
    // The table holds the code already shifted left by c and a length that includes c, so one OR
    // and one put write both parts.
    w.put(info->codes[table][c] | extra, info->code_bits[table][c]);
}

// A difference the statistics pass already rewrote, with its stored category.
inline void put_stored(BitWriter& w, const zrhuff_encode_info* info, int table, int c,
                       std::uint16_t word) {
    const std::uint32_t extra = c == 16 ? 0 : word & _right_bit_mask[c];
    w.put(info->codes[table][c] | extra, info->code_bits[table][c]);
}

// Counts one difference and returns it in the form put_stored expects, with negative values
// lowered by one so that their low bits are the extra bits.
inline std::uint16_t count_category(std::uint64_t i, std::int32_t d, std::uint32_t* counts,
                                    std::uint8_t* store) {
    const std::uint32_t m = static_cast<std::uint32_t>(d < 0 ? -d : d);
    // A magnitude of 300 has high byte 1 and gets 8 + 1 = 9. For -32768 the high byte is 128,
    // which gives 16.
    const int c = m < 256 ? _calc_val_size_tbl_08[m] : _calc_val_size_tbl_16[m >> 8];
    ++counts[c];
    if (store) store[i] = static_cast<std::uint8_t>(c);
    return static_cast<std::uint16_t>(d < 0 ? d - 1 : d);
}

// The category cursor of a component moves on by one row whatever happens.
std::uint8_t* advance_cursor(zrhuff_encode_info* info, int component, std::uint64_t width) {
    std::uint8_t* store = info->cursors[component];
    if (store) info->cursors[component] = store + width;
    return store;
}

}  // namespace
}  // namespace zrhuff

using namespace zrhuff;

std::uint64_t zrhuff_CalcEncodeInfoSize(std::uint64_t step, int components) {
    const std::uint64_t n = components > 0 ? static_cast<std::uint64_t>(components) : 0;
    // Reports UINT64_MAX instead of a wrapped size; the division keeps the test itself from
    // overflowing.
    if (n != 0 && step > (UINT64_MAX - sizeof(zrhuff_encode_info)) / n) return UINT64_MAX;
    return sizeof(zrhuff_encode_info) + step * n;
}

// The category stores lie directly behind the info in the same block, component i at i * step, so
// the block must have the size given by zrhuff_CalcEncodeInfoSize for the same arguments. Each
// difference takes one byte there. With a step of 0 there are no stores and categories are counted
// without being kept.
int zrhuff_MakeEncodeInfo(std::uint64_t step, int components, zrhuff_encode_info* info) {
    if (!info) return -1;
    info->pending_bits = 0;
    info->row_counter = 0;
    info->accumulator = 0;
    auto* area = reinterpret_cast<std::uint8_t*>(info + 1);
    for (int i = 0; i < 4; ++i) {
        info->stores[i] = info->cursors[i] =
            step != 0 && i < components ? area + static_cast<std::uint64_t>(i) * step : nullptr;
    }
    return 0;
}

// Assigns canonical codes: consecutive values within a length, doubled when moving on to the next.
// Categories missing from the list keep a length of 0.
void zrhuff_MakeZRHuffmanTable(const std::uint8_t* bits, const std::uint8_t* values,
                               zrhuff_encode_info* info, int component) {
    std::memset(info->code_bits[component], 0, sizeof(info->code_bits[component]));
    std::memset(info->codes[component], 0, sizeof(info->codes[component]));
    std::uint32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length, code <<= 1) {
        for (int j = 0; j < bits[length - 1]; ++j, ++code, ++k) {
            const int c = values[k];
            // Skips the entry but not its code: the loop header still advances code and k, so the
            // codes that follow keep their values.
            if (c > 16) continue;
            info->code_bits[component][c] =
                static_cast<std::uint32_t>(c == 16 ? length : length + c);
            // Leaves c zero bits below the code for the extra bits. For category 3 with the 2-bit
            // code 01 this stores 01000 and a length of 5.
            info->codes[component][c] = c == 16 ? code : code << c;
        }
    }
}

int zrhuff_ConvertHuffmanEncodeTable(const std::uint16_t (*tables)[17][2], int count,
                                     zrhuff_encode_info* info) {
    for (int t = 0; t < count && t < 4; ++t) {
        for (int c = 0; c <= 16; ++c) {
            // Each source entry is a pair of plain code and plain length; they are brought into
            // the same shifted form that zrhuff_MakeZRHuffmanTable produces.
            const std::uint32_t code = tables[t][c][0], length = tables[t][c][1];
            info->code_bits[t][c] = c == 16 ? length : length + static_cast<std::uint32_t>(c);
            info->codes[t][c] = c == 16 ? code : code << c;
        }
    }
    return 0;
}

// Rewrites the differences in place, so afterwards they suit the zrhuff_OptEncode functions;
// zrhuff_EncodeHuffman, or a second pass here, would lower the negative ones again. Counts are
// added to what counts already holds.
int zrhuff_GetHuffmanStatistics(std::uint64_t width, int component, std::uint16_t* differences,
                                zrhuff_encode_info* info, std::uint32_t* counts) {
    std::uint8_t* store = advance_cursor(info, component, width);
    if (!differences || !counts) return -1;
    for (std::uint64_t i = 0; i < width; ++i) {
        differences[i] =
            count_category(i, static_cast<std::int16_t>(differences[i]), counts, store);
    }
    return 0;
}

int zrhuff_DiffPredAndGetHuffmanStatistics(std::uint64_t width, int component, int bits, int first,
                                           std::int32_t previous_first,
                                           const std::uint16_t* samples, zrhuff_encode_info* info,
                                           std::uint32_t* counts, std::uint16_t* differences) {
    std::uint8_t* store = advance_cursor(info, component, width);
    if (!counts || !samples || !differences) return -1;
    // The row's first sample is predicted from mid-range, 128 for 8 bits, or from the value the
    // caller passes; the others from the sample to their left.
    std::int32_t p = first ? (std::int32_t{1} << (bits - 1)) : previous_first;
    for (std::uint64_t i = 0; i < width; ++i) {
        // Differences are taken modulo 65536 and read as signed: a sample of 0 after 65535 gives
        // 1, not -65535, and so fits a category.
        const std::int32_t d =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(samples[i] - p));
        differences[i] = count_category(i, d, counts, store);
        p = samples[i];
    }
    return 0;
}

// Takes plain differences, with table j for component j, and works out the categories itself, so
// no statistics pass is needed.
int zrhuff_EncodeHuffman(std::uint16_t* const* differences, std::uint64_t width, int components,
                         std::uint8_t* output, std::uint64_t* bytes, zrhuff_encode_info* info) {
    BitWriter w(info, output);
    for (std::uint64_t i = 0; i < width; ++i) {
        for (int j = 0; j < components; ++j) put_difference(w, info, j, differences[j][i]);
    }
    *bytes = w.finish();
    ++info->row_counter;
    return 0;
}

int zrhuff_OptEncodeHuffmanGrayRow(std::uint16_t* const* differences, std::uint64_t width,
                                   std::uint8_t* output, std::uint64_t* bytes,
                                   zrhuff_encode_info* info) {
    return zrhuff_OptEncodeHuffmanColorRow(differences, width, 1, output, bytes, info);
}

// Needs a category store for each component, filled by a statistics pass over the same rows with
// the same width.
int zrhuff_OptEncodeHuffmanColorRow(std::uint16_t* const* differences, std::uint64_t width,
                                    int components, std::uint8_t* output, std::uint64_t* bytes,
                                    zrhuff_encode_info* info) {
    BitWriter w(info, output);
    // row_counter is the number of rows encoded since zrhuff_MakeEncodeInfo, so rows must be
    // encoded in the order in which their statistics were gathered.
    const std::uint64_t row = width * static_cast<std::uint64_t>(info->row_counter);
    for (std::uint64_t i = 0; i < width; ++i) {
        for (int j = 0; j < components; ++j)
            put_stored(w, info, j, info->stores[j][row + i], differences[j][i]);
    }
    *bytes = w.finish();
    ++info->row_counter;
    return 0;
}

// Ends the bit stream on a byte boundary by filling the last byte with 1-bits: pending bits 101
// become 0xA0 | 0x1F = 0xBF. With no pending bits nothing is written and *bytes stays as the
// caller set it. The row counter is kept.
int zrhuff_EncodeHuffmanStateInit(std::uint8_t* output, std::uint64_t* bytes,
                                  zrhuff_encode_info* info) {
    if (info->pending_bits > 0) {
        const std::uint8_t b =
            static_cast<std::uint8_t>(info->accumulator | (0xFF >> info->pending_bits));
        output[0] = b;
        *bytes = 1;
        // Occurs when the pending bits are all ones, and is stuffed like any other 0xFF.
        if (b == 0xFF) {
            output[1] = 0x00;
            *bytes = 2;
        }
    }
    info->pending_bits = 0;
    info->accumulator = 0;
    return 0;
}
