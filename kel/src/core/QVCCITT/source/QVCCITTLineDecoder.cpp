#include "kel/src/core/QVCCITT/public/QVCCITTLineDecoder.h"

#include <iterator>

namespace {

constexpr std::uint32_t eol_code = 1;

// A white terminating code and the black terminating code after it, found with one look-up of
// the white table's 12 bits: the short runs of dithered pages cost one look-up a pair.
class RunPairs {
public:
    static constexpr std::int32_t white_width = 12;
    static constexpr std::int32_t black_width = 13;

    struct Pair {
        std::uint8_t white = 0;
        std::uint8_t black = 0;
        std::uint8_t white_length = 0;
        std::uint8_t length = 0;  // 0: no pair begins with these bits
    };

    // Empty unless the tables have the widths of the library's own.
    RunPairs(const QVHuffmanDecoder::Lookup& white, const QVHuffmanDecoder::Lookup& black) {
        if (white.width != white_width || black.width != black_width) {
            return;
        }
        for (std::uint32_t bits = 0; bits < std::size(pairs_); ++bits) {
            const QVHuffmanLUT4Decoder::Entry w = white.entries[bits];
            if (!terminating(w) || w.length >= white_width) {
                continue;
            }
            const std::int32_t rest = white_width - w.length;
            const std::uint32_t after = bits & ((1u << rest) - 1);
            const QVHuffmanLUT4Decoder::Entry b = black.entries[after << (black_width - rest)];
            if (!terminating(b) || b.length > rest) {
                continue;
            }
            pairs_[bits] = {static_cast<std::uint8_t>(w.value), static_cast<std::uint8_t>(b.value),
                            static_cast<std::uint8_t>(w.length),
                            static_cast<std::uint8_t>(w.length + b.length)};
        }
    }

    Pair at(std::uint32_t bits) const { return pairs_[bits]; }

private:
    static bool terminating(const QVHuffmanLUT4Decoder::Entry& e) {
        return e.length > 0 && e.value >= 0 && e.value <= 63;
    }

    Pair pairs_[1u << white_width];
};

// Built once for the process from the first decoder's tables (every white table and every
// black table holds the same codes).
const RunPairs& run_pairs(const QVHuffmanDecoder::Lookup& white,
                          const QVHuffmanDecoder::Lookup& black) {
    static const RunPairs pairs(white, black);
    return pairs;
}

}  // namespace

QVCCITTLineDecoder::QVCCITTLineDecoder(QVCCITTDecoder::BitsGettableBuffer& bits,
                                       std::uint32_t width, QVCCITTAllocator* allocator)
    : QVCCITTBase(allocator),
      width(width),
      black_decoder(&bits, qvccitt_black_decoding_table(allocator), allocator, -1, -1),
      white_decoder(&bits, qvccitt_white_decoding_table(allocator), allocator, -1, -1),
      bits(bits) {}

void QVCCITTLineDecoder::set_error_environment(const QVCCITTLineDecoder& other) {
    last_code_bits = other.last_code_bits;
    last_code_length = other.last_code_length;
}

void QVCCITTLineDecoder::fail_with(const QVHuffmanDecoder& d, std::int32_t run,
                                   std::int64_t position, std::int32_t eol_bits) {
    status.position = static_cast<std::int32_t>(position);
    last_code_bits = d.code;
    last_code_length = d.length;
    if (status.code != 1) {
        return;
    }
    if (run == d.end_value && run < 0) {
        status.code = -4;
    } else if (d.code == 0 || d.code == eol_bits) {
        status.code = -10;
    } else {
        status.code = -12;
    }
}

bool QVCCITT1DLineDecoder::decode_line(QVRLELine& line) {
    LineBits in(bits);
    RunWriter out(line);
    LastCode white_code(white_decoder);
    LastCode black_code(black_decoder);
    const RunPairs& pairs = run_pairs(white_code.lookup, black_code.lookup);
    std::int64_t p = 0;
    const std::int64_t w = width;
    while (p < w) {
        const std::int32_t available = in.fill(qvccitt_white_lookup_width);
        std::int32_t white;
        std::int32_t black;
        const RunPairs::Pair pair = available >= RunPairs::white_width
                                        ? pairs.at(in.peek(RunPairs::white_width))
                                        : RunPairs::Pair();
        // A pair where the decoders would read the same codes without a refill in between.
        if (pair.length != 0 && available - pair.white_length >= RunPairs::black_width &&
            p + pair.white < w) {
            white_code.code = static_cast<std::int32_t>(in.peek(RunPairs::white_width));
            white_code.length = pair.white_length;
            in.consume(pair.white_length);
            black_code.code = static_cast<std::int32_t>(in.peek(RunPairs::black_width));
            black_code.length = pair.length - pair.white_length;
            in.consume(black_code.length);
            white = pair.white;
            black = pair.black;
        } else {
            white = white_code.read_run_filled<qvccitt_white_lookup_width>(in, available);
            if (white < 0 || p + white > w) {
                white_code.store();
                return fail(white_decoder, white, p);
            }
            if (p + white == w) {
                break;
            }
            black = black_code.read_run<qvccitt_black_lookup_width>(in);
        }
        if (black < 0 || p + white + black > w) {
            black_code.store();
            return fail(black_decoder, black, p);
        }
        if (black > 0 && !out.append(static_cast<std::uint32_t>(p + white),
                                     static_cast<std::uint32_t>(p + white + black - 1))) {
            return bad_code(p);
        }
        p += white + black;
    }
    return status.code > 0;
}

bool QVCCITT1DLineDecoder::fail(const QVHuffmanDecoder& d, std::int32_t run, std::int64_t p) {
    if (run >= 0) {
        status.code = -12;  // the run passes the line end
    }
    fail_with(d, run, p, eol_code);
    return false;
}

// The line has no room for another run.
bool QVCCITT1DLineDecoder::bad_code(std::int64_t p) {
    status.code = -12;
    status.position = static_cast<std::int32_t>(p);
    return false;
}
