// Row decoders: one whole row of one, three or four interleaved components per call, with the
// bit position saved in the info's state only at the end of a row.
#include <cstring>

#include "kel/src/core/zrhuff/public/zrhuff.h"

namespace zrhuff {
namespace {

// Most significant bit first, unstuffing as it loads; it keeps the address of each byte loaded
// so that the bytes read ahead can be given back at the end of the row.
class BitReader {
public:
    // An unread_bits of 8 means that the byte at input is wholly unread, so nothing is loaded here
    // and need32 starts with it. With fewer, the previous row ended inside that byte and its low
    // bits alone are kept: for 3 unread bits of 0xB5, acc_ starts as 5 and bits_ as 3.
    explicit BitReader(const zrhuff_decode_state& state) : pos_(state.input) {
        const int unread = state.unread_bits;
        if (unread < 8) {
            // The partial byte gets a ring entry like a whole one, because a short row may end
            // inside it and save must then hand back its address.
            ring_[loaded_++ & 7] = pos_;
            const std::uint8_t b = *pos_;
            pos_ += b == 0xFF ? 2 : 1;
            acc_ = b & _right_bit_mask[unread];
            bits_ = unread;
        }
    }

    // Refills to at least 32 bits. One call per symbol is enough, since a code of up to 16 bits
    // and its up to 15 extra bits take 31 at most; the lookups can then peek and skip without
    // testing bits_.
    void need32() {
        if (bits_ >= 32) return;
        // Four bytes at once while none of them is 0xFF (nothing to unstuff among them).
        while (bits_ <= 24) {
            std::uint32_t word;
            // Copied rather than read through a cast pointer, because pos_ can have any alignment.
            std::memcpy(&word, pos_, 4);
            const std::uint32_t inverted = ~word;
            // The expression is nonzero exactly when some byte of inverted is zero, that is, when
            // some byte of word is 0xFF. Such a group is left to the loop below, which unstuffs
            // byte by byte.
            if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0) break;
            for (int k = 0; k < 4; ++k) ring_[loaded_++ & 7] = pos_ + k;
            pos_ += 4;
            // The swap puts the byte at the lowest address on top, so that the accumulator holds
            // the bits in stream order. At most 24 bits were held before, so at most 56 are held
            // after.
            acc_ = (acc_ << 32) | __builtin_bswap32(word);
            bits_ += 32;
        }
        // At most 56 bits held, so that every shift by the count stays below 64.
        while (bits_ <= 48) {
            const std::uint8_t b = *pos_;
            // For a stuffed pair the address kept is that of the 0xFF, so a reader restarted there
            // sees the pair again and skips the filler itself.
            ring_[loaded_++ & 7] = pos_;
            pos_ += b == 0xFF ? 2 : 1;
            acc_ = (acc_ << 8) | b;
            bits_ += 8;
        }
    }

    // Needs n no larger than bits_ and no larger than 16, the last index of the mask table. The
    // mask is required because bits already consumed stay in acc_ above the unread ones.
    std::uint32_t peek(int n) const {
        return static_cast<std::uint32_t>(acc_ >> (bits_ - n)) & _right_bit_mask[n];
    }
    void skip(int n) { bits_ -= n; }
    std::uint32_t take(int n) {
        const std::uint32_t v = peek(n);
        bits_ -= n;
        return v;
    }

    // Turns the read-ahead back into a byte address and a count of 1 to 8 unread bits, the form
    // that the constructor accepts for the next row.
    void save(zrhuff_decode_state& state) const {
        // With nothing held there is no loaded byte to go back to, so the next row begins at the
        // next byte to load.
        if (bits_ == 0) {
            state.input = pos_;
            state.unread_bits = 8;
            return;
        }
        // Number of loaded bytes that still hold unread bits. With 20 bits held it is 3: the
        // address comes from the third last ring entry, and 20 - 16 = 4 bits of that byte remain
        // unread. At most 56 bits are held, so back is at most 7 and its entry has not been
        // overwritten in the ring of 8.
        const int back = (bits_ + 7) / 8;
        state.input = ring_[(loaded_ - static_cast<std::uint32_t>(back)) & 7];
        state.unread_bits = bits_ - 8 * (back - 1);
    }

private:
    // Next byte to load, already past the filler of a stuffed pair.
    const std::uint8_t* pos_;
    // The low bits_ bits are unread, the next one on top; what lies above them is left over from
    // earlier symbols.
    std::uint64_t acc_ = 0;
    int bits_ = 0;
    // Running count of loaded bytes. Its low three bits select the ring slot, which stays right
    // even if the count wraps.
    std::uint32_t loaded_ = 0;
    const std::uint8_t* ring_[8] = {};
};

// 2^(c-1) for c from 1 to 15; 0 for category 0, whose difference is 0.
constexpr std::uint32_t kHalf[17] = {0,   1,   2,    4,    8,    16,   32,    64,   128,
                                     256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

// The c extra bits, EXTENDed without a branch on their value; category 16 stands for 32768
// and has none.
inline std::uint16_t extra(BitReader& r, std::uint32_t c) {
    // Returns before the tables are consulted: -32768 is the sole difference of this category, so
    // no bits follow its code.
    if (c == 16) return 0x8000;
    const std::uint32_t v = r.take(static_cast<int>(c));
    // A leading 0 bit marks a negative difference. With c = 3, the bits 010 give 2, which is below
    // 4, so the result is 2 - 7 = -5; the bits 101 give 5 unchanged. With c = 0 nothing is taken
    // and the result is 0.
    return static_cast<std::uint16_t>(v - (v < kHalf[c] ? _right_bit_mask[c] : 0));
}

// Decodes through the tables of zrhuffMakeHuffmanSearchTable: one 8-bit window, and a second one
// for codes longer than 8 bits. The lengths in the tables count the code together with its extra
// bits.
struct Lookup8 {
    const zrhuff_decode_table* t;
    bool decode(BitReader& r, std::uint16_t* d) const {
        r.need32();
        const std::uint32_t p = r.peek(8);
        const std::uint32_t length = t->prefix_length[p];
        // The code and its extra bits both lie inside the window, so the finished difference was
        // computed when the table was built.
        if (length <= 8) {
            *d = t->prefix_value[p];
            r.skip(static_cast<int>(length));
            return true;
        }
        std::uint32_t c;
        // 255 means that no code ends within these 8 bits. The suffix lookup is indexed by the
        // next 8 bits alone, which works because build_suffix refuses tables where two long codes
        // would need the same entry.
        if (length == 255) {
            r.skip(8);
            const std::uint32_t s = r.peek(8);
            c = t->suffix_category[s];
            // Windows that no long code covers hold category 255, so a bad bit pattern ends here.
            if (c > 16) return false;
            r.skip(static_cast<int>(t->suffix_length[s] - c));
        } else {
            // The code fits in the window but its extra bits run past it. Subtracting c leaves the
            // code length alone, and extra then takes the c bits.
            c = t->prefix_category[p];
            r.skip(static_cast<int>(length - c));
        }
        *d = extra(r, c);
        return true;
    }
};

// Decodes with one 16-bit window, for tables of zrhuffMakeHuffmanSearchTableFor16BitsTable. Tables
// of the 8-bit builder have 256 entries per lookup and must not be used with it, nor these with
// Lookup8, whose suffix and value lookups they lack.
struct Lookup16 {
    const zrhuff_decode_table* t;
    bool decode(BitReader& r, std::uint16_t* d) const {
        r.need32();
        const std::uint32_t w = r.peek(16);
        // No code of a table this layout can hold starts with sixteen 1-bits.
        if (w == 0xFFFF) return false;
        const std::uint32_t c = t->prefix_category[w];
        if (c > 16) return false;
        r.skip(static_cast<int>(t->prefix_length[w] - c));
        *d = extra(r, c);
        return true;
    }
};

// Stores the raw differences with one separate row per component, unlike PredictorSink, which
// interleaves its samples.
struct DifferenceSink {
    std::uint16_t* const* rows;
    void put(std::uint64_t i, int j, std::uint16_t d) const { rows[j][i] = d; }
};

// Undoes predictor 1 (point transform 0) into pixel-interleaved samples of type T.
template <class T, int N>
struct PredictorSink {
    T* pixels;
    // Holds the predictors that carry over from row to row; the caller passes a copy, so that a
    // row that fails leaves the real ones alone.
    zrhuff_decode_state* state;
    std::int32_t* first;
    // Mid-range prediction for the start of a scan: 128 for 8-bit samples, 32768 for 16-bit ones.
    std::int32_t high;
    T last[N] = {};
    // First pixel of a row: it has no left neighbour, so it is predicted from the first pixel of
    // the row before, or from high while *first is set. The result is kept as the prediction for
    // the next row's first pixel.
    void begin(int j, std::uint16_t d) {
        std::int32_t* previous = N == 1 ? &state->previous_first : &state->previous_firsts[j];
        const std::int32_t prediction = *first ? high : *previous;
        // The cast makes the sum wrap to the sample width, which is how negative differences work
        // although d is unsigned: 128 with -5 (65531) gives 65659, whose low 8 bits are 123.
        last[j] = static_cast<T>(prediction + d);
        *previous = last[j];
        pixels[j] = last[j];
    }
    // Later pixels are predicted from the same component of the pixel to the left, so i must go up
    // by one per call, after begin.
    void put(std::uint64_t i, int j, std::uint16_t d) {
        last[j] = static_cast<T>(last[j] + d);
        pixels[i * N + j] = last[j];
    }
};

// A single component uses the table the caller names; several use the table with their own index,
// or table 0 where that one has no lookups. A null prefix_length marks an absent table.
template <int N, class Lookup>
bool pick_tables(zrhuff_decode_info* info, int table, Lookup* lookups) {
    for (int j = 0; j < N; ++j) {
        int k = N == 1 ? table : j;
        if (k < 0 || k > 15) return false;
        if (N > 1 && !info->tables[k].prefix_length) k = 0;
        if (!info->tables[k].prefix_length) return false;
        lookups[j].t = &info->tables[k];
    }
    return true;
}

// Decodes one symbol per component for each pixel in turn. A width of 0 succeeds without touching
// the state; a bad table or bit pattern gives -2, with differences decoded so far already stored.
template <int N, class Lookup, class Sink>
int decode_differences(std::uint64_t width, int table, zrhuff_decode_info* info,
                       const std::uint8_t* input, Sink sink) {
    Lookup lookups[N];
    if (width == 0) return 0;
    if (!input || !pick_tables<N>(info, table, lookups)) return -2;
    // The position within the byte still comes from unread_bits of the previous row, so input has
    // to be the address which that row left in the state, unless unread_bits is 8.
    info->state.input = input;
    BitReader reader(info->state);
    std::uint16_t d;
    for (std::uint64_t i = 0; i < width; ++i) {
        for (int j = 0; j < N; ++j) {
            if (!lookups[j].decode(reader, &d)) return -2;
            sink.put(i, j, d);
        }
    }
    reader.save(info->state);
    return 0;
}

// Same walk as decode_differences, but the first pixel goes through begin and the others through
// put. The state changes made on the way are gathered in a copy.
template <int N, class Lookup, class T>
int decode_reconstructing(std::uint64_t width, int table, zrhuff_decode_info* info,
                          const std::uint8_t* input, T* pixels, std::int32_t* first) {
    Lookup lookups[N];
    if (width == 0) return 0;
    if (!input || !first || !pick_tables<N>(info, table, lookups)) return -2;
    info->state.input = input;
    BitReader reader(info->state);
    // Taken after input is set, so that the copy starts from this row's position; sink updates the
    // predictors in it and save the position.
    zrhuff_decode_state saved = info->state;
    PredictorSink<T, N> sink{pixels, &saved, first, sizeof(T) == 1 ? 128 : 32768};
    std::uint16_t d;
    for (int j = 0; j < N; ++j) {
        if (!lookups[j].decode(reader, &d)) return -2;
        sink.begin(j, d);
    }
    *first = 0;
    // *first is cleared just before this loop and not inside begin, because all N components of
    // the first pixel must still see it set.
    for (std::uint64_t i = 1; i < width; ++i) {
        for (int j = 0; j < N; ++j) {
            if (!lookups[j].decode(reader, &d)) return -2;
            sink.put(i, j, d);
        }
    }
    reader.save(saved);
    // Position and predictors are published together, and only once the whole row has decoded.
    info->state = saved;
    return 0;
}

}  // namespace
}  // namespace zrhuff

using namespace zrhuff;

int zrhuff_DecodeHuffman1ChannelRow(std::uint64_t width, int table, zrhuff_decode_info* info,
                                    const std::uint8_t* input, std::uint16_t* differences) {
    // The single row pointer is passed as an array of one, so the sink can index it like the rows
    // of several components.
    return decode_differences<1, Lookup8>(width, table, info, input, DifferenceSink{&differences});
}

int zrhuff_DecodeHuffman3ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                     const std::uint8_t* input, std::uint16_t** differences) {
    return decode_differences<3, Lookup8>(width, 0, info, input, DifferenceSink{differences});
}

int zrhuff_DecodeHuffman4ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                     const std::uint8_t* input, std::uint16_t** differences) {
    return decode_differences<4, Lookup8>(width, 0, info, input, DifferenceSink{differences});
}

int zrhuff_DecodeHuffman1ChannelRowFor16BitsTable(std::uint64_t width, int table,
                                                  zrhuff_decode_info* info,
                                                  const std::uint8_t* input,
                                                  std::uint16_t* differences) {
    // The table must have been built by zrhuff_MakeDecodeInfoFor16BitsTable, since Lookup16
    // indexes it with 16-bit windows.
    return decode_differences<1, Lookup16>(width, table, info, input, DifferenceSink{&differences});
}

// The unnamed table argument is ignored: each component picks its own table, with table 0 as the
// fallback.
int zrhuff_DecodeHuffman3ChannelsRowFor16BitsTable(std::uint64_t width, int,
                                                   zrhuff_decode_info* info,
                                                   const std::uint8_t* input,
                                                   std::uint16_t** differences) {
    return decode_differences<3, Lookup16>(width, 0, info, input, DifferenceSink{differences});
}

int zrhuff_DecodeHuffman4ChannelsRowFor16BitsTable(std::uint64_t width, int,
                                                   zrhuff_decode_info* info,
                                                   const std::uint8_t* input,
                                                   std::uint16_t** differences) {
    return decode_differences<4, Lookup16>(width, 0, info, input, DifferenceSink{differences});
}

int zrhuff_DecodeHuffmanReconstPred8Bits1ChannelRow(std::uint64_t width, int table,
                                                    zrhuff_decode_info* info,
                                                    const std::uint8_t* input,
                                                    std::uint8_t* samples, std::int32_t* first) {
    return decode_reconstructing<1, Lookup8>(width, table, info, input, samples, first);
}

int zrhuff_DecodeHuffmanReconstPred8Bits3ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                                     const std::uint8_t* input,
                                                     std::uint8_t* pixels, std::int32_t* first) {
    return decode_reconstructing<3, Lookup8>(width, 0, info, input, pixels, first);
}

int zrhuff_DecodeHuffmanReconstPred8Bits4ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                                     const std::uint8_t* input,
                                                     std::uint8_t* pixels, std::int32_t* first) {
    return decode_reconstructing<4, Lookup8>(width, 0, info, input, pixels, first);
}

int zrhuff_DecodeHuffmanReconstPred16Bits1ChannelRow(std::uint64_t width, int table,
                                                     zrhuff_decode_info* info,
                                                     const std::uint8_t* input,
                                                     std::uint16_t* samples, std::int32_t* first) {
    // The lookup width is independent of the sample width: T is deduced from samples, which makes
    // the mid-range prediction 32768 while the codes still go through 8-bit windows.
    return decode_reconstructing<1, Lookup8>(width, table, info, input, samples, first);
}

int zrhuff_DecodeHuffmanReconstPred16Bits3ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                                      const std::uint8_t* input,
                                                      std::uint16_t* pixels, std::int32_t* first) {
    return decode_reconstructing<3, Lookup8>(width, 0, info, input, pixels, first);
}

int zrhuff_DecodeHuffmanReconstPred16Bits4ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                                      const std::uint8_t* input,
                                                      std::uint16_t* pixels, std::int32_t* first) {
    return decode_reconstructing<4, Lookup8>(width, 0, info, input, pixels, first);
}

int zrhuff_DecodeHuffmanReconstPred16Bits1ChannelRowFor16BitsTable(std::uint64_t width, int table,
                                                                   zrhuff_decode_info* info,
                                                                   const std::uint8_t* input,
                                                                   std::uint16_t* samples,
                                                                   std::int32_t* first) {
    return decode_reconstructing<1, Lookup16>(width, table, info, input, samples, first);
}

int zrhuff_DecodeHuffmanReconstPred16Bits3ChannelsRowFor16BitsTable(std::uint64_t width,
                                                                    zrhuff_decode_info* info,
                                                                    const std::uint8_t* input,
                                                                    std::uint16_t* pixels,
                                                                    std::int32_t* first) {
    return decode_reconstructing<3, Lookup16>(width, 0, info, input, pixels, first);
}

int zrhuff_DecodeHuffmanReconstPred16Bits4ChannelsRowFor16BitsTable(std::uint64_t width,
                                                                    zrhuff_decode_info* info,
                                                                    const std::uint8_t* input,
                                                                    std::uint16_t* pixels,
                                                                    std::int32_t* first) {
    return decode_reconstructing<4, Lookup16>(width, 0, info, input, pixels, first);
}
