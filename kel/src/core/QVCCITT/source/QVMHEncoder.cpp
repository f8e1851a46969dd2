/*
 * Encodes run-list lines one-dimensionally into a bit stream, one line per call. Each call takes
 * over the line, writes the EOL or byte alignment that precedes it, and then writes the run codes.
 * The call for the last line also closes the page with the optional end marker and a flush.
 * Failures put a code in status and return what raise_error() answers.
 */
#include "kel/src/core/QVCCITT/public/QVMHEncoder.h"

namespace {

constexpr const char* where = "QVMHEncoder::encode() - ";

}  // namespace

QVMHEncoder::QVMHEncoder(DataOutStream* stream, std::uint32_t width, std::uint32_t height,
                         const QVMHOption* given, QVCCITTAllocator* allocator,
                         ErrorListener* listener)
    : QVCCITTEncoder(stream, width, height, allocator, listener) {
    if (status.code != 1) {
        return;
    }
    if (given != nullptr) {
        option.byte_aligned = given->byte_aligned;
        option.end_marker = given->end_marker;
        option.eol_codes = given->eol_codes;
    }
    line_encoder = QVCCITTNew<QVCCITT1DLineEncoder>(allocator, &bits, width, allocator);
    construction_ok(given, line_encoder != nullptr && line_encoder->ready());
}

QVMHEncoder::~QVMHEncoder() { QVCCITTDelete(allocator, line_encoder); }

// Serves both to finish the page and, in start_line(), to bring a line to a byte boundary when no
// EOL codes are used.
bool QVMHEncoder::flush() {
    if (!bits.flush()) {
        status.code = -4;
        return false;
    }
    return true;
}

bool QVMHEncoder::encode(QVRLELine& line) {
    if (line_encoder == nullptr) {  // construction failed
        status.code = -3;
        return raise_error(where, line_count);
    }
    // Tested before the increment, so a surplus line leaves line_count at height.
    if (line_count >= height) {
        status.code = -3;
        return raise_error(where, line_count);
    }
    ++line_count;
    qvccitt_fresh_status(*line_encoder);
    // Taking the line comes first, so that no EOL is written for a line that is refused.
    if (!take_line(line) || !start_line()) {
        return raise_error(where, line_count);
    }
    if (!line_encoder->encode_line(*coding_line)) {
        take_status(*line_encoder);
        return raise_error(where, line_count);
    }
    if (line_count == height && !end_page()) {
        return raise_error(where, line_count);
    }
    return true;
}

// The EOL (padded to end on a byte boundary when aligned), or the byte boundary alone.
bool QVMHEncoder::start_line() {
    if (option.eol_codes) {
        // The EOL has 12 bits, so it must begin 4 bits into a byte to end on a boundary. With a
        // count of 3, (-4 - 3) & 7 gives 1 zero bit, and 3 + 1 + 12 = 16.
        if (option.byte_aligned && !bits.put_bits((-4 - bits.count) & 7, 0)) {
            status.code = -4;
            return false;
        }
        if (!line_encoder->put_eol()) {
            take_status(*line_encoder);
            return false;
        }
        return true;
    }
    return !option.byte_aligned || flush();
}

bool QVMHEncoder::end_page() {
    // The marker must go out before the flush, which completes the last byte.
    if (option.end_marker && !line_encoder->put_rtc()) {
        take_status(*line_encoder);
        return false;
    }
    return flush();
}
