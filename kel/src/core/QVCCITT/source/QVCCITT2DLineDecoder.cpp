#include "kel/src/core/QVCCITT/public/QVCCITT2DLineDecoder.h"

namespace {

constexpr std::int32_t mode_end_value = -9998;

QVCCITTDecodingTable mode_table(QVCCITTAllocator* allocator) {
    return QVCCITTDecodingTable(
        allocator, QVCCITTTables4Decoder::mode_huffman_table(qvccitt_invalid_value, allocator));
}

}  // namespace

// a0 and its colour; black_start is where the pending black run began.
struct QVCCITT2DLineDecoder::State {
    std::int64_t a0 = -1;
    bool white = true;
    std::int64_t black_start = 0;
    bool line_ended = false;
};

QVCCITT2DLineDecoder::QVCCITT2DLineDecoder(QVCCITTDecoder::BitsGettableBuffer& bits,
                                           std::uint32_t width, QVCCITTAllocator* allocator)
    : QVCCITTLineDecoder(bits, width, allocator),
      mode_decoder(&bits, mode_table(allocator), allocator, mode_end_value, qvccitt_invalid_value) {
}

bool QVCCITT2DLineDecoder::decode_line(QVRLELine& line, QVCCITTCPList& list) {
    State s;
    const std::int64_t w = width;
    while (s.a0 < w && !s.line_ended) {
        const std::int32_t m = mode_decoder.decode();
        if (m == qvccitt_pass_value) {
            if (s.white) {
                list.search_next_black_cp(s.a0);
                s.a0 = list.white_cp_after_black();
            } else {
                list.search_next_white_cp(s.a0);
                s.a0 = list.black_cp_after_white();
            }
        } else if (m == qvccitt_horizontal_value) {
            if (!horizontal(line, s)) {
                break;
            }
        } else if (m >= -3 && m <= 3) {
            if (!vertical(line, list, s, m)) {
                break;
            }
        } else {
            status.code = m == mode_end_value ? -4 : mode_decoder.code == 0 ? -10 : -12;
            break;
        }
    }
    status.position = static_cast<std::int32_t>(s.a0 < 0 ? 0 : s.a0);
    if (status.code <= 0) {
        last_code_bits = mode_decoder.code;
        last_code_length = mode_decoder.length;
    }
    return status.code > 0;
}

bool QVCCITT2DLineDecoder::horizontal(QVRLELine& line, State& s) {
    if (s.a0 < 0) {
        s.a0 = 0;
    }
    QVMHRunDecoder& first_decoder = s.white ? white_decoder : black_decoder;
    QVMHRunDecoder& second_decoder = s.white ? black_decoder : white_decoder;
    const std::int32_t first = first_decoder.decode();
    const std::int32_t second = first < 0 ? -1 : second_decoder.decode();
    if (first < 0 || second < 0) {
        status.code = -12;
        return false;
    }
    const std::int64_t w = width;
    const std::int64_t a1 = s.a0 + first;
    const std::int64_t a2 = a1 + second;
    if (s.white) {
        if (a1 >= w) {  // the white run fills the line; the black run after it is ignored
            s.line_ended = true;
            return true;
        }
        if (a2 > w) {
            status.code = -12;
            return false;
        }
        if (second != 0 &&
            !append_run(line, static_cast<std::uint32_t>(a1), static_cast<std::uint32_t>(a2 - 1))) {
            return false;
        }
        s.a0 = a2;
        return true;
    }
    if (a2 > w) {
        status.code = -12;
        return false;
    }
    if (s.black_start <= a1 - 1 && !append_run(line, static_cast<std::uint32_t>(s.black_start),
                                               static_cast<std::uint32_t>(a1 - 1))) {
        return false;
    }
    s.a0 = a2;
    s.black_start = a2;
    return true;
}

bool QVCCITT2DLineDecoder::vertical(QVRLELine& line, QVCCITTCPList& list, State& s,
                                    std::int32_t m) {
    const std::int64_t b1 =
        s.white ? list.search_next_black_cp(s.a0) : list.search_next_white_cp(s.a0);
    const std::int64_t a1 = b1 + m;
    if ((m > 0 && a1 > std::int64_t{width}) || (m < 0 && (a1 < s.a0 || a1 < 0))) {
        status.code = -12;
        return false;
    }
    if (s.white) {
        s.black_start = a1;
    } else if (s.black_start <= a1 - 1 &&
               !append_run(line, static_cast<std::uint32_t>(s.black_start),
                           static_cast<std::uint32_t>(a1 - 1))) {
        return false;
    }
    s.white = !s.white;
    s.a0 = a1;
    return true;
}
