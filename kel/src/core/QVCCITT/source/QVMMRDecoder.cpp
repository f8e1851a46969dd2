/*
 * Decodes two-dimensionally coded lines, each relative to the changes of the line before it, which
 * are kept in reference. After a usable line the line decoder and reference exchange their
 * changes, so the new line becomes the basis of the next. After an error the old reference stays,
 * and the data is checked for the end-of-block marker, which turns the following lines white.
 */
#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"

#include "kel/src/core/QVCCITT/public/QVCCITTLineDecoder.h"

namespace {

constexpr const char* where = "QVMMRDecoder::decode() - ";

}  // namespace

QVMMRDecoder::QVMMRDecoder(DataInStream* stream, std::uint32_t width, std::uint32_t height,
                           const QVMMROption* given, QVCCITTAllocator* allocator,
                           ErrorListener* listener)
    : QVCCITTDecoder(stream, width, height, allocator, listener) {
    if (status.code != 1) {
        return;
    }
    if (given != nullptr) {
        option.byte_aligned = given->byte_aligned;
        option.end_marker = given->end_marker;
    }
    line_decoder = QVCCITTNew<QVCCITT2DLineDecoder>(allocator, bits, width, allocator);
    reference = allocate_reference();
    // The first line has no predecessor and is decoded against a cleared one. The line decoder
    // does the clearing, so both must exist.
    if (line_decoder != nullptr && reference != nullptr) {
        line_decoder->clear_changes(reference);
    }
    construction_ok(given,
                    line_decoder != nullptr && line_decoder->ready() && reference != nullptr);
}

QVMMRDecoder::~QVMMRDecoder() {
    QVCCITTDelete(allocator, line_decoder);
    QVCCITTFree(allocator, reference);
}

bool QVMMRDecoder::decode(QVRLELine& line) { return decode_to(line); }

bool QVMMRDecoder::decode_row(unsigned char* row) {
    QVCCITTRowWords words = row_words();
    return decode_to(words) && take_row(words, row);
}

template <class Target>
bool QVMMRDecoder::decode_to(Target& line) {
    bool result = false;
    if (line_decoder == nullptr || reference == nullptr) {  // construction failed
        status.code = -3;
        qvccitt_end_line(line);
        return raise_error(where, line_count);
    }
    if (!begin_line(line, where, result)) {
        return result;
    }
    qvccitt_fresh_status(*line_decoder);
    if (status.code == 11) {  // EOFB seen: the rest of the page is white
        qvccitt_white_line(line);
        return true;
    }
    if (option.byte_aligned) {
        bits.align();
    }
    line_decoder->decode_line_on_changes(line, reference);
    take_status(*line_decoder);
    // Any positive status means a usable line. One above 1 is still reported, but only after the
    // changes are exchanged, so the next line has its correct reference.
    if (status.code > 0) {
        qvccitt_end_line(line);
        line_decoder->exchange_changes(reference);
        return status.code == 1 || raise_error(where, line_count);
    }
    // The end marker is no valid line, so it shows up as a decoding error first. The error is
    // still reported, now with code 11.
    if (option.end_marker && QVCCITT1DLineDecoderMH::check_rtc(bits, 2)) {
        status.code = 11;
    }
    qvccitt_end_line(line);
    return raise_error(where, line_count);
}

void QVMMRDecoder::reset_error() {
    // Clearing the changes makes the next line start from a blank predecessor again, as after
    // construction.
    if (line_decoder != nullptr && reference != nullptr) {
        line_decoder->clear_changes(reference);
    }
    reset_line();
}
