/*
 * Encodes run-list lines two-dimensionally, each against the line coded before it. Two run buffers
 * alternate: one holds the reference, the other the line being coded, and they trade places after
 * each successful line except the last. The call for the last line also writes the optional end
 * marker and flushes the bits.
 */
#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"

#include <utility>

namespace {

constexpr const char* where = "QVMMREncoder::encode() - ";

}  // namespace

QVMMREncoder::QVMMREncoder(DataOutStream* stream, std::uint32_t width, std::uint32_t height,
                           const QVMMROption* given, QVCCITTAllocator* allocator,
                           ErrorListener* listener)
    : QVCCITTEncoder(stream, width, height, allocator, listener) {
    if (status.code != 1) {
        return;
    }
    if (given != nullptr) {
        option.byte_aligned = given->byte_aligned;
        option.end_marker = given->end_marker;
    }
    line_encoder = QVCCITTNew<QVCCITT2DLineEncoder>(allocator, &bits, width, allocator);
    reference = allocate_run_buffer();
    if (reference != nullptr) {
        // A list that starts with end markers has no black runs, so the first line is coded
        // against a white one.
        reference[0] = qvrle_eol;
        reference[1] = qvrle_eol;
    }
    construction_ok(given,
                    line_encoder != nullptr && line_encoder->ready() && reference != nullptr);
}

QVMMREncoder::~QVMMREncoder() {
    QVCCITTDelete(allocator, line_encoder);
    QVCCITTFree(allocator, reference);
}

bool QVMMREncoder::put_eofb() {
    // The marker is two EOL codes in a row, each the value 1 written in 12 bits: eleven zeros and
    // a one.
    if (!bits.put_bits(12, 1) || !bits.put_bits(12, 1)) {
        status.code = -4;
        return false;
    }
    return true;
}

bool QVMMREncoder::encode(QVRLELine& line) {
    if (line_encoder == nullptr || reference == nullptr) {  // construction failed
        status.code = -3;
        return raise_error(where, line_count);
    }
    if (line_count >= height) {
        status.code = -3;
        return raise_error(where, line_count);
    }
    ++line_count;
    qvccitt_fresh_status(*line_encoder);
    if (option.byte_aligned && !bits.flush()) {
        status.code = -4;
        return raise_error(where, line_count);
    }
    if (!take_line(line)) {
        return raise_error(where, line_count);
    }
    // The buffer size is in bytes and the list holds 32-bit values, hence the division by 4.
    QVCCITTCPList list(reference, static_cast<std::uint32_t>(run_buffer_bytes / 4), width);
    if (!line_encoder->encode_line(*coding_line, list)) {
        take_status(*line_encoder);
        return raise_error(where, line_count);
    }
    // No line follows on this page, so the buffers need not be exchanged.
    if (line_count == height) {
        return end_page() || raise_error(where, line_count);
    }
    // The coded line is the next reference.
    std::swap(reference, coding_buffer);
    // Without this, coding_line would still point to the buffer that is now the reference, and the
    // next line would overwrite the data it is coded against.
    coding_line->values = coding_buffer;
    return true;
}

bool QVMMREncoder::end_page() {
    if (option.end_marker && !put_eofb()) {
        return false;
    }
    if (!bits.flush()) {
        status.code = -4;
        return false;
    }
    return true;
}
