// Finding EOL codes: before a line, after a damaged line, and the end-of-page sequences.

#include "kel/src/core/QVCCITT/public/QVCCITTLineDecoder.h"

namespace {

constexpr std::uint32_t eol_code = 1;
constexpr std::uint32_t eol_1d_code = 3;  // EOL and tag bit 1

// n codes of the given bits in a row, each consumed as it matches.
bool check_codes(QVCCITTDecoder::BitsGettableBuffer& bits, int n, std::int32_t length,
                 std::uint32_t code) {
    for (int i = 0; i < n; ++i) {
        if (bits.fill(length) < length || bits.peek(length) != code) {
            return false;
        }
        bits.consume(length);
    }
    return true;
}

}  // namespace

bool QVCCITT1DLineDecoder::get_eol(bool recover) {
    if (bits.fill(12) < 12) {
        status.code = -4;
        return false;
    }
    const std::uint32_t next = bits.peek(12);
    if (next == 0) {  // fill bits before the EOL
        search_eol_1d();
        return status.code > 0;
    }
    if (next == eol_code) {
        bits.consume(12);
        return status.code > 0;
    }
    status.code = 12;
    if (!recover) {
        status.code = -12;
        return false;
    }
    last_code_bits = 0;
    last_code_length = 0;
    search_eol();
    return status.code > 0;
}

bool QVCCITT1DLineDecoder::search_eol() { return search_eol_1d(); }

// Eleven zero bits in a row and the 1 bit after them (with any further zero bits of fill),
// counting the zero bits of the failed code when it had only zeros.
bool QVCCITT1DLineDecoder::search_eol_1d() {
    const std::int32_t c = last_code_bits;
    const std::int32_t n = last_code_length;
    std::uint32_t bit = 0;
    if (n == 12 && c == static_cast<std::int32_t>(eol_code)) {  // the EOL was the failing code
        last_code_bits = 0;
        last_code_length = 0;
        return true;
    }
    if (n >= 11) {
        while (bits.get_bit(bit)) {
            if (bit == 1) {
                last_code_bits = 0;
                last_code_length = 0;
                return true;
            }
        }
    }
    std::int32_t zeros = c == 0 ? n : 0;
    while (zeros < 11) {
        if (!bits.get_bit(bit)) {
            status.code = -4;
            return false;
        }
        zeros = bit == 1 ? 0 : zeros + 1;
    }
    do {
        if (!bits.get_bit(bit)) {
            status.code = -4;
            return false;
        }
    } while (bit == 0);
    last_code_bits = 0;
    last_code_length = 0;
    return true;
}

bool QVCCITT1DLineDecoderMR::search_eol() {
    for (;;) {
        if (!search_eol_1d()) {
            return false;
        }
        if (bits.fill(1) < 1) {
            status.code = -4;
            return false;
        }
        if (bits.peek(1) == 1) {
            return true;
        }
    }
}

bool QVCCITT1DLineDecoderMH::check_rtc(QVCCITTDecoder::BitsGettableBuffer& bits, int n) {
    return check_codes(bits, n, 12, eol_code);
}

bool QVCCITT1DLineDecoderMR::check_rtc(QVCCITTDecoder::BitsGettableBuffer& bits, int n) {
    return check_codes(bits, n, 13, eol_1d_code);
}
