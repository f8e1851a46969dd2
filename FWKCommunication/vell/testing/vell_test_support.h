// Helpers shared by the VELL tests: synthetic images, encoding into memory, bit strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FWKCommunication/vell/vell.h"

namespace vell_test {

enum class Pattern { Classes, Gradient, Noise, Text };

// Rows of width x height pixels of depth bits. `Classes` makes every block's left differences
// non-zero at one of the position sets of the residual classes, with repeated rows for runs.
inline std::vector<std::uint8_t> make_image(Pattern pattern, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t depth,
                                            std::uint32_t seed = 1) {
    // Whole bytes per channel are assumed, so depth has to be a multiple of 8.
    const std::uint32_t ch = depth / 8;
    const std::size_t line = std::size_t{width} * ch;
    std::vector<std::uint8_t> img(line * height);
    std::uint32_t rnd = seed * 2654435761u + 12345u;
    // A linear congruential generator that relies on unsigned wraparound. It returns the top byte,
    // 0 to 255, because the low bits of such a generator repeat after short periods. Equal seeds
    // give equal images.
    auto next = [&rnd] {
        rnd = rnd * 1664525u + 1013904223u;
        return rnd >> 24;
    };
    static const std::uint32_t kMasks[] = {
        0,          0x55555555, 0xAAAAAAAA, 0x49249249, 0x92492492, 0x24924924, 0x00010204,
        0x0F0F00F0, 0xFFFFFFFF, 0x80000001, 0x00000024, 0x0000FFFF, 0x12480000, 0xF0F0F0F0};
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = img.data() + y * line;
        // Rows 2, 5, 8 and so on repeat the row above, without drawing from the generator.
        if (y > 0 && (pattern == Pattern::Text || pattern == Pattern::Classes) && y % 3 == 2) {
            std::copy(row - line, row, row);  // runs of equal blocks
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t c = 0; c < ch; ++c) {
                std::uint8_t v = 0;
                const std::uint8_t left = x ? row[(x - 1) * ch + c] : 0;
                switch (pattern) {
                    case Pattern::Gradient:
                        // The sum wraps at 256, and the generator adds noise of 0 to 3.
                        v = static_cast<std::uint8_t>(x * 3 + y * 5 + c * 40 + (next() & 3));
                        break;
                    case Pattern::Noise:
                        v = static_cast<std::uint8_t>(next());
                        break;
                    case Pattern::Text:
                        v = ((x / 3 + y) % 17 == 0 && (x % 40) < 20) ? 20 : 250;
                        break;
                    case Pattern::Classes: {
                        // Each 32-pixel block picks one of the 14 masks, shifted by 5 from row to
                        // row, and bit x % 32 decides whether the pixel differs from its left
                        // neighbour. At x = 41, y = 1 the index is (1 + 5) % 14 = 6, and bit 9 of
                        // 0x00010204 is set.
                        const std::uint32_t mask = kMasks[(x / 32 + y * 5) % 14];
                        const bool set = (mask >> (x % 32)) & 1u;
                        const std::uint32_t r = next();
                        // Odd rows get small steps of -4 to 4, even rows -128 to 127. A step of 0
                        // is replaced by 1 below, so a set bit always gives a real difference,
                        // even when the sum wraps.
                        const int delta =
                            (y % 2) ? static_cast<int>(r % 9) - 4 : static_cast<int>(r) - 128;
                        v = static_cast<std::uint8_t>(left + (set ? (delta ? delta : 1) : 0));
                        break;
                    }
                }
                row[x * ch + c] = v;
            }
        }
    }
    return img;
}

struct Sink {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> pieces;
    std::size_t refuse_after = SIZE_MAX;  // accept nothing once this many bytes are in
};

inline std::uint32_t sink_write(const std::uint8_t* src, std::uint32_t count, void* user) {
    auto* s = static_cast<Sink*>(user);
    // Recorded before the check, so refused pieces are listed too.
    s->pieces.push_back(count);
    // A piece is taken whole or not at all: with a limit of 100 and 96 bytes in, 4 more fit and 5
    // are refused.
    if (s->bytes.size() + count > s->refuse_after) return 0;
    s->bytes.insert(s->bytes.end(), src, src + count);
    return count;
}

// Returns an empty vector on failure. sink_out is filled even when a setting or a line fails, but
// not when the encoder could not be created.
inline std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& img,
                                        vell_img_dimension dims, std::uint32_t level,
                                        const vell_dpcm& dpcm, Sink* sink_out = nullptr) {
    Sink sink;
    vell_handle* h = vell_encode_alloc(dims, sink_write, &sink);
    if (!h) return {};
    std::vector<std::uint8_t> out;
    if (vell_encode_set_level(h, level) == VELL_OK && vell_encode_set_dpcm(h, dpcm) == VELL_OK) {
        const std::size_t line = std::size_t{dims.width} * dims.depth / 8;
        bool ok = true;
        for (std::uint32_t y = 0; y < dims.height && ok; ++y)
            ok = vell_encode_line(h, img.data() + y * line) == VELL_OK;
        // Bytes of a partly encoded image are dropped. The stream is taken before
        // vell_encode_free, so it holds what the sink had received when the last line call
        // returned.
        if (ok) out = sink.bytes;
    }
    vell_encode_free(h);
    if (sink_out) *sink_out = sink;
    return out;
}

// Bits of a byte range as a string of '0' and '1', from bit offset `from`.
inline std::string bits_of(const std::vector<std::uint8_t>& bytes, std::size_t from = 0) {
    std::string s;
    // The highest bit of each byte comes first: 0xA0 gives 10100000.
    for (std::size_t i = from; i < bytes.size() * 8; ++i)
        s += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return s;
}

// A stream from a header and a bit string (padded with 0 bits).
inline std::vector<std::uint8_t> stream_of(vell_img_dimension d, std::uint8_t dpcm_byte,
                                           const std::string& bits) {
    std::vector<std::uint8_t> s = {'v', 'e', 'l', 'l'};
    for (std::uint32_t v : {d.width, d.height})
        for (int sh = 24; sh >= 0; sh -= 8) s.push_back(static_cast<std::uint8_t>(v >> sh));
    s.push_back(static_cast<std::uint8_t>(d.depth >> 8));
    s.push_back(static_cast<std::uint8_t>(d.depth));
    s.push_back(dpcm_byte);
    s.push_back(0);
    // These 16 bytes follow 4 + 8 + 2 + 1 + 1 = 16 and fill the header to VELL_HEADER_BYTES.
    for (int i = 0; i < 4; ++i) s.insert(s.end(), {'v', 'e', 'l', 'l'});
    std::uint8_t acc = 0;
    std::size_t n = 0;
    for (char b : bits) {
        // Other characters, such as spaces between codes, are skipped and not counted.
        if (b != '0' && b != '1') continue;
        acc = static_cast<std::uint8_t>((acc << 1) | (b == '1'));
        if (++n % 8 == 0) {
            s.push_back(acc);
            acc = 0;
        }
    }
    // Moves the leftover bits to the top of the last byte: 1111 is stored as 0xF0.
    if (n % 8) s.push_back(static_cast<std::uint8_t>(acc << (8 - n % 8)));
    return s;
}

}  // namespace vell_test
