#include "kel/src/core/QVCCITT/public/QVCCITT2DLineDecoder.h"

namespace {

constexpr std::int32_t mode_end_value = -9998;

}  // namespace

// Where the line stands: a0 and its colour, where the pending black run began. The bit
// reader, the runs written and the reference list are locals of their own beside it, so that
// the compiler keeps each of them in registers.
struct QVCCITT2DLineDecoder::Position {
    std::int64_t a0 = -1;
    bool white = true;
    std::int64_t black_start = 0;
    bool line_ended = false;
};

// The runs as coded, one pair each, empty ones too (last = first - 1 in 32 bits).
struct QVCCITT2DLineDecoder::ChangeWriter {
    explicit ChangeWriter(QVRLELine& line) : line(line) { line.count = 0; }
    ChangeWriter(const ChangeWriter&) = delete;
    ChangeWriter& operator=(const ChangeWriter&) = delete;

    // False when the line has no room for the run and the end pair.
    bool append(std::int64_t first, std::int64_t last) {
        if (line.count > line.capacity || line.capacity - line.count < 4) {
            return false;
        }
        return line.append(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
    }

    QVRLELine& line;
};

QVCCITT2DLineDecoder::QVCCITT2DLineDecoder(QVCCITTDecoder::BitsGettableBuffer& bits,
                                           std::uint32_t width, QVCCITTAllocator* allocator)
    : QVCCITTLineDecoder(bits, width, allocator),
      mode_decoder(&bits, qvccitt_mode_decoding_table(allocator), allocator, mode_end_value,
                   qvccitt_invalid_value),
      changes_buffer(qvccitt_allocate_run_buffer(allocator, qvccitt_reference_buffer_bytes(width))),
      changes(changes_buffer,
              changes_buffer == nullptr
                  ? 0
                  : static_cast<std::uint32_t>(qvccitt_reference_buffer_bytes(width) / 4)) {}

QVCCITT2DLineDecoder::~QVCCITT2DLineDecoder() { QVCCITTFree(allocator, changes_buffer); }

bool QVCCITT2DLineDecoder::decode_line(QVRLELine& line, QVCCITTCPList& list) {
    Position s;
    LineBits in(bits);
    RunWriter out(line);
    ChangeWriter coded(changes);
    QVCCITTCPList reference(list);
    const std::int64_t w = width;
    while (s.a0 < w && !s.line_ended) {
        const std::int32_t m = mode_decoder.decode(in);
        if (m >= -3 && m <= 3) {
            if (!vertical(s, reference, out, coded, m)) {
                break;
            }
        } else if (m == qvccitt_horizontal_value) {
            if (!horizontal(s, in, out, coded)) {
                break;
            }
        } else if (m == qvccitt_pass_value) {
            if (s.white) {
                reference.search_next_black_cp(s.a0);
                s.a0 = reference.white_cp_after_black();
            } else {
                reference.search_next_white_cp(s.a0);
                s.a0 = reference.black_cp_after_white();
            }
        } else {
            status.code = m == mode_end_value ? -4 : mode_decoder.code == 0 ? -10 : -12;
            break;
        }
    }
    list.cursor = reference.cursor;
    list.cached_end = reference.cached_end;
    status.position = static_cast<std::int32_t>(s.a0 < 0 ? 0 : s.a0);
    if (status.code <= 0) {
        last_code_bits = mode_decoder.code;
        last_code_length = mode_decoder.length;
    }
    qvccitt_end_line(changes);
    return status.code > 0;
}

inline bool QVCCITT2DLineDecoder::horizontal(Position& s, QVCCITTDecoder::BitsGettableBuffer& in,
                                             RunWriter& out, ChangeWriter& coded) {
    if (s.a0 < 0) {
        s.a0 = 0;
    }
    QVMHRunDecoder& first_decoder = s.white ? white_decoder : black_decoder;
    QVMHRunDecoder& second_decoder = s.white ? black_decoder : white_decoder;
    // The run decoders get a copy, so that the line's reader never has its address taken.
    QVCCITTDecoder::BitsGettableBuffer run_bits(in);
    const std::int32_t first = first_decoder.decode(run_bits);
    const std::int32_t second = first < 0 ? -1 : second_decoder.decode(run_bits);
    in.buffer = run_bits.buffer;
    in.count = run_bits.count;
    if (first < 0 || second < 0) {
        status.code = -12;
        return false;
    }
    const std::int64_t w = width;
    const std::int64_t a1 = s.a0 + first;
    const std::int64_t a2 = a1 + second;
    if (s.white && a1 >= w) {  // the white run fills the line; the black run after it is ignored
        s.line_ended = true;
        return true;
    }
    if (a2 > w) {
        status.code = -12;
        return false;
    }
    // White: the black run a1..a2 - 1; black: the pending run up to a1 - 1, black again from a2.
    const std::int64_t run_first = s.white ? a1 : s.black_start;
    const std::int64_t run_last = s.white ? a2 - 1 : a1 - 1;
    if (!coded.append(run_first, run_last) ||
        (run_first <= run_last && !out.append(static_cast<std::uint32_t>(run_first),
                                              static_cast<std::uint32_t>(run_last)))) {
        status.code = -12;
        return false;
    }
    s.a0 = a2;
    if (!s.white) {
        s.black_start = a2;
    }
    return true;
}

inline bool QVCCITT2DLineDecoder::vertical(Position& s, QVCCITTCPList& reference, RunWriter& out,
                                           ChangeWriter& coded, std::int32_t m) {
    const std::int64_t b1 =
        s.white ? reference.search_next_black_cp(s.a0) : reference.search_next_white_cp(s.a0);
    const std::int64_t a1 = b1 + m;
    if ((m > 0 && a1 > std::int64_t{width}) || (m < 0 && (a1 < s.a0 || a1 < 0))) {
        status.code = -12;
        return false;
    }
    if (s.white) {
        s.black_start = a1;
    } else if (!coded.append(s.black_start, a1 - 1) ||
               (s.black_start <= a1 - 1 && !out.append(static_cast<std::uint32_t>(s.black_start),
                                                       static_cast<std::uint32_t>(a1 - 1)))) {
        status.code = -12;
        return false;
    }
    s.white = !s.white;
    s.a0 = a1;
    return true;
}
