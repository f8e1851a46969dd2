/*
 * Turns the Huffman codes of one line into alternating white and black runs and hands the black
 * ones to a writer, either for a run list or for a row of words. Both decode_line overloads go
 * through decode_into, which takes a white and black pair from one look-up where it can and reads
 * single codes otherwise. The two colour decoders share one bit buffer, so codes must be read in
 * line order. A failure leaves a negative status.code and the position, and for a failed code or
 * run also its bits and length, which set_error_environment copies between line decoders.
 */
#include "kel/src/core/QVCCITT/public/QVCCITTLineDecoder.h"

#include "kel/src/core/QVCCITT/source/QVCCITTRunPairs.h"

namespace {

constexpr std::uint32_t eol_code = 1;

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
    // A status set earlier stands, which is how the -12 that fail() sets for a run past the line
    // end survives; position and last code are recorded either way.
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

bool QVCCITT1DLineDecoder::decode_line(QVRLELine& line) { return decode_into<RunWriter>(line); }

bool QVCCITT1DLineDecoder::decode_line(QVCCITTRowWords& row) { return decode_into<RowWriter>(row); }

template <class Writer, class Target>
bool QVCCITT1DLineDecoder::decode_into(Target& target) {
    LineBits in(bits);
    Writer out(target);
    LastCode white_code(white_decoder);
    LastCode black_code(black_decoder);
    const QVCCITTWhiteBlackPairs& pairs =
        QVCCITTWhiteBlackPairs::of(white_code.lookup, black_code.lookup);
    // Pixels decoded so far, in 64 bits so that p plus two runs cannot wrap for a width near the
    // 32-bit limit.
    std::int64_t p = 0;
    const std::int64_t w = width;
    while (p < w) {
        const std::int32_t available = in.fill(qvccitt_white_lookup_width);
        std::int32_t white;
        std::int32_t black;
        // A pair unless its white run ends the line, where the black code is not read.
        const QVCCITTWhiteBlackPairs::Pair pair = pairs.find(in, available);
        if (pair.length != 0 && p + pair.first < w) {
            pairs.take(in, pair, white_code, black_code);
            white = pair.first;
            black = pair.second;
        } else {
            white = white_code.read_run_filled<qvccitt_white_lookup_width>(in, available);
            if (white < 0 || p + white > w) {
                // fail_with reads the code and length from the decoder, so the local copy has to
                // be stored there first.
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
        // The end is inclusive: p = 10, white = 5, black = 3 appends 15 to 17 and moves p to 18.
        // An empty black run appends nothing, so the whites around it join.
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
