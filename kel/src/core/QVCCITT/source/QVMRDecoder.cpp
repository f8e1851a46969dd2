/*
 * Decodes lines that are coded either one- or two-dimensionally, as told by a tag bit behind each
 * EOL. Both line decoders read from the same bit buffer, so either can go on where the other
 * stopped. A decoded line is kept as the reference for a following two-dimensional one, whichever
 * way it was coded. After a coding error, recover() searches for the next EOL and leaves a status
 * that tells the next call not to read another.
 */
#include "kel/src/core/QVCCITT/public/QVMRDecoder.h"

namespace {

constexpr const char* where = "QVMRDecoder::decode() - ";

// Two more codes of EOL and tag bit 1 behind the tag bit 1 of the EOL just found: RTC.
bool rtc_follows(QVCCITTDecoder::BitsGettableBuffer& bits) {
    // From the top: the tag bit 1, then twice the 13 bits of an EOL with its tag, 0000000000011,
    // which is 3. That makes 1 + 13 + 13 = 27 bits.
    constexpr std::uint32_t rtc_rest = (1u << 26) | (3u << 13) | 3u;
    // Nothing is consumed on a mismatch, so the tag bit is still there for the next line.
    if (bits.fill(27) < 27 || bits.peek(27) != rtc_rest) {
        return false;
    }
    bits.consume(27);
    return true;
}

}  // namespace

QVMRDecoder::QVMRDecoder(DataInStream* stream, std::uint32_t width, std::uint32_t height,
                         const QVMROption* given, QVCCITTAllocator* allocator,
                         ErrorListener* listener)
    : QVCCITTDecoder(stream, width, height, allocator, listener) {
    if (status.code != 1) {
        return;
    }
    if (given != nullptr) {
        option.byte_aligned = given->byte_aligned;
        option.end_marker = given->end_marker;
        option.k = given->k;
    }
    line_decoder_1d = QVCCITTNew<QVCCITT1DLineDecoderMR>(allocator, bits, width, allocator);
    line_decoder_2d = QVCCITTNew<QVCCITT2DLineDecoder>(allocator, bits, width, allocator);
    reference = allocate_reference();
    construction_ok(given, line_decoder_1d != nullptr && line_decoder_1d->ready() &&
                               line_decoder_2d != nullptr && line_decoder_2d->ready() &&
                               reference != nullptr);
}

QVMRDecoder::~QVMRDecoder() {
    QVCCITTDelete(allocator, line_decoder_1d);
    QVCCITTDelete(allocator, line_decoder_2d);
    QVCCITTFree(allocator, reference);
}

bool QVMRDecoder::decode(QVRLELine& line) {
    bool result = false;
    if (line_decoder_1d == nullptr || line_decoder_2d == nullptr || reference == nullptr) {
        status.code = -3;  // construction failed
        qvccitt_end_line(line);
        return raise_error(where, line_count);
    }
    if (!begin_line(line, where, result)) {
        return result;
    }
    qvccitt_fresh_status(*line_decoder_1d);
    qvccitt_fresh_status(*line_decoder_2d);
    if (status.code == 11) {  // RTC seen: the rest of the page is white
        qvccitt_end_line(line);
        return true;
    }
    // The code the EOL read leaves: 12 when it had to search.
    std::int32_t eol_code = 1;
    // A status above 1 comes from a recovery that already consumed the EOL, so the bits stand at
    // the tag bit.
    if (status.code <= 1) {
        if (!line_decoder_1d->get_eol(true)) {
            take_status(*line_decoder_1d);
            qvccitt_end_line(line);
            return raise_error(where, line_count);
        }
        // Saved now because decoding the line replaces the status.
        eol_code = line_decoder_1d->status.code;
    }
    bool two_dimensional = false;
    decode_tagged_line(line, two_dimensional);
    // Brings back the result of the EOL read, so a two-dimensional line that decoded well after a
    // search is still reported with 12.
    if (two_dimensional && status.code == 1) {
        status.code = eol_code;
    }
    if (status.code > 0) {
        qvccitt_end_line(line);
        // The reference is taken from the two-dimensional decoder if that one did the work, else
        // from the finished line.
        if (two_dimensional) {
            keep_reference(reference, *line_decoder_2d);
        } else {
            keep_reference(reference, line);
        }
        return status.code == 1 || raise_error(where, line_count);
    }
    // With the data used up there is no EOL to search for, so recovery is skipped.
    if (status.code == -4) {  // the line ends where the data ended
        qvccitt_end_line(line);
        return raise_error(where, line_count);
    }
    return recover(line, two_dimensional);
}

// The tag bit chooses the coding; without it the line is taken as two-dimensional.
bool QVMRDecoder::decode_tagged_line(QVRLELine& line, bool& two_dimensional) {
    std::uint32_t tag = 0;
    // A tag of 1 means one-dimensional, 0 two-dimensional.
    two_dimensional = !bits.get_bit(tag) || tag == 0;
    if (!two_dimensional) {
        line_decoder_1d->decode_line(line);
        take_status(*line_decoder_1d);
    } else {
        QVCCITTCPList list(reference, reference_values(), width);
        line_decoder_2d->decode_line(line, list);
        take_status(*line_decoder_2d);
    }
    return status.code > 0;
}

bool QVMRDecoder::recover(QVRLELine& line, bool two_dimensional) {
    // The search is done by the one-dimensional decoder even if the other one failed, so it first
    // takes over that decoder's error state.
    if (two_dimensional) {
        line_decoder_1d->set_error_environment(*line_decoder_2d);
    }
    const bool found = line_decoder_1d->search_eol();
    status.to_warning();
    if (!found) {
        // The line's error is reported first. Only if it is accepted does the status of the failed
        // search follow.
        if (!raise_error("QVMRDecoder::read() - ", line_count)) {
            return false;
        }
        take_status(*line_decoder_1d);
        qvccitt_end_line(line);
        return raise_error(where, line_count);
    }
    // Checked only behind an EOL that was found, since rtc_follows() expects the bits to stand at
    // its tag bit.
    if (option.end_marker && rtc_follows(bits)) {
        status.code = 11;
    }
    qvccitt_end_line(line);
    // The damaged line becomes the reference as far as it was decoded, so the next line builds on
    // what the caller received.
    keep_reference(reference, line);
    return raise_error(where, line_count);
}

void QVMRDecoder::reset_error() {
    // The next line then has a blank predecessor, not one from before the reset.
    if (reference != nullptr) {
        clear_reference(reference);
    }
    reset_line();
}
