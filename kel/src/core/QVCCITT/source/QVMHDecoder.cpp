/*
 * Decodes one-dimensionally coded lines from a bit stream, one per call, into a run list or a
 * packed row through one shared template. The status left by the previous call steers the next: 11
 * yields white lines without reading, and a value above 1 means the EOL is already consumed.
 * Otherwise the EOL or the byte boundary is dealt with first and the line decoder then reads the
 * runs. After a coding error, recover() looks for a point from which the next call can go on.
 */
#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"

namespace {

constexpr const char* where = "QVMHDecoder::decode() - ";

}  // namespace

QVMHDecoder::QVMHDecoder(DataInStream* stream, std::uint32_t width, std::uint32_t height,
                         const QVMHOption* given, QVCCITTAllocator* allocator,
                         ErrorListener* listener)
    : QVCCITTDecoder(stream, width, height, allocator, listener) {
    if (status.code != 1) {
        return;
    }
    // Without given options, the defaults of option stay in force.
    if (given != nullptr) {
        option.byte_aligned = given->byte_aligned;
        option.end_marker = given->end_marker;
        option.eol_codes = given->eol_codes;
    }
    line_decoder = QVCCITTNew<QVCCITT1DLineDecoderMH>(allocator, bits, width, allocator);
    construction_ok(given, line_decoder != nullptr && line_decoder->ready());
}

QVMHDecoder::~QVMHDecoder() { QVCCITTDelete(allocator, line_decoder); }

bool QVMHDecoder::decode(QVRLELine& line) { return decode_to(line); }

bool QVMHDecoder::decode_row(unsigned char* row) {
    QVCCITTRowWords words = row_words();
    return decode_to(words) && take_row(words, row);
}

template <class Target>
bool QVMHDecoder::decode_to(Target& line) {
    bool result = false;
    // The line is ended on this path too, so the caller gets a terminated line along with the
    // error.
    if (line_decoder == nullptr) {  // construction failed
        status.code = -3;
        qvccitt_end_line(line);
        return raise_error(where, line_count);
    }
    if (!begin_line(line, where, result)) {
        return result;
    }
    qvccitt_fresh_status(*line_decoder);
    if (status.code == 11) {  // RTC seen: the rest of the page is white
        qvccitt_white_line(line);
        return true;
    }
    if (option.eol_codes) {
        if (!read_eol(result)) {
            return result;
        }
    } else if (option.byte_aligned) {
        bits.align();
    }
    line_decoder->decode_line(line);
    take_status(*line_decoder);
    if (status.code == 1) {
        qvccitt_end_line(line);
        return true;
    }
    if (status.code == -4) {  // the line ends where the data ended
        qvccitt_end_line(line);
        return raise_error(where, line_count);
    }
    return recover(line);
}

// The EOL before the line, unless the previous line's recovery consumed it. A missing EOL is
// reported and the line decoded all the same.
bool QVMHDecoder::read_eol(bool& result) {
    // The status test has to come first, because get_eol() would otherwise look for a second EOL
    // inside the line's own data.
    if (status.code > 1 || line_decoder->get_eol(false)) {
        return true;
    }
    take_status(*line_decoder);
    qvccitt_fresh_status(*line_decoder);
    // Set last, since take_status() replaces the code. If the error is accepted, decoding goes on
    // and the line's own result later overwrites the 12.
    status.code = 12;
    result = raise_error(where, line_count);
    return result;
}

template <class Target>
bool QVMHDecoder::recover(Target& line) {
    // Without EOL codes there is nothing to search for, and the bits stay where decoding stopped.
    if (option.eol_codes) {
        status.to_warning();
        if (!line_decoder->search_eol()) {
            // A failed search is reported in two steps: first the error of the line and, if that
            // is accepted, the status of the search.
            if (!raise_error("QVMHDecoder::read() - ", line_count)) {
                return false;
            }
            take_status(*line_decoder);
            qvccitt_end_line(line);
            return raise_error(where, line_count);
        }
    }
    if (option.end_marker && QVCCITT1DLineDecoderMH::check_rtc(bits, 2)) {
        status.code = 11;
    }
    qvccitt_end_line(line);
    return raise_error(where, line_count);
}

void QVMHDecoder::reset_error() { reset_line(); }
