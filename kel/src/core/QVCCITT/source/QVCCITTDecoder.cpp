/*
 * Provides what the line decoders share: the bit supply, the run buffer, line counting and the
 * reference line of two-dimensional coding. A row is decoded into run_line, whose values lie in
 * run_buffer, and then expanded to pixels. The constructor reports failure through status.code,
 * which must be checked before decoding.
 */
#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"

#include <cstring>

#include "kel/src/core/QVCCITT/public/QVCCITT2DLineDecoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"
#include "kel/src/core/QVCCITT/public/QVRLEDecoder.h"

void qvccitt_end_line(QVRLELine& line) { line.append(qvrle_eol, qvrle_eol); }

void qvccitt_white_line(QVCCITTRowWords& row) {
    std::memset(row.bytes, 0, 8 * std::size_t{row.count});
}

namespace {

void begin(QVRLELine& line) { line.reset(); }
void begin(QVCCITTRowWords& /*row*/) {}

}  // namespace

std::size_t QVCCITTDecoder::DataInStream::read(unsigned char* bytes, std::size_t n) {
    std::size_t i = 0;
    while (i < n && get(bytes[i])) {
        ++i;
    }
    return i;
}

namespace {

std::uint64_t big_endian_32(const unsigned char* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return __builtin_bswap32(word);
}

}  // namespace

// Needs count from 0 to 56 and zeros in buffer below its top count bits, since new bits are ORed
// in. With count 13 it asks for 43 / 8 + 1 = 6 bytes, giving 61 bits.
QVCCITTDecoder::BitsGettableBuffer::Topped QVCCITTDecoder::BitsGettableBuffer::top_up(
    DataInStream* stream, std::uint64_t buffer, std::int32_t count) {
    unsigned char bytes[8];
    const std::size_t wanted = static_cast<std::uint32_t>(56 - count) / 8 + 1;
    const std::size_t got = stream->read(bytes, wanted);
    if (got == 0) {
        return {buffer, count};
    }
    // The bytes given as one word, first byte highest. From 4 bytes on, the first 4 and the last
    // 4 (overlapping below 8), the loads a copy of that many bytes has just stored: each load
    // then takes its bytes straight from one of those stores.
    std::uint64_t word = 0;
    if (got >= 4) {
        // With 5 bytes the second load holds bytes 1 to 4 and moves up by 64 - 40 = 24 bits, so
        // bytes 1 to 3 land on their own copies and the OR changes nothing there.
        word = big_endian_32(bytes) << 32 | big_endian_32(bytes + got - 4) << (64 - 8 * got);
    } else {
        for (std::size_t i = 0; i < got; ++i) {
            word |= std::uint64_t{bytes[i]} << (56 - 8 * i);
        }
    }
    return {buffer | (word >> count), count + static_cast<std::int32_t>(8 * got)};
}

QVCCITTDecoder::QVCCITTDecoder(DataInStream* stream, std::uint32_t width, std::uint32_t height,
                               QVCCITTAllocator* allocator, ErrorListener* listener)
    : QVCCITTBase(allocator, listener),
      width(width),
      height(height),
      run_buffer_bytes(qvccitt_run_buffer_bytes(width)),
      bits(stream) {
    if (stream == nullptr || width == 0 || height == 0 || width > qvccitt_max_decoded_width) {
        status.code = -2;
        raise_error("QVCCITTDecoder::QVCCITTDecoder() - ", 0);
        return;
    }
    run_buffer = allocate_run_buffer();
    run_line = QVCCITTNew<QVRLELine>(allocator, run_buffer, run_buffer_values());
    if (run_buffer == nullptr || run_line == nullptr) {
        status.code = -1;
        raise_error("QVCCITTDecoder::QVCCITTDecoder() - ", 0);
    }
}

QVCCITTDecoder::~QVCCITTDecoder() {
    QVCCITTDelete(allocator, run_line);
    QVCCITTFree(allocator, run_buffer);
}

std::uint32_t* QVCCITTDecoder::allocate_run_buffer() {
    return qvccitt_allocate_run_buffer(allocator, run_buffer_bytes);
}

// A false return means the caller must hand back result without decoding; the line has then been
// made white. The count goes up before decoding, so messages number lines from 1.
template <class Target>
bool QVCCITTDecoder::begin_line(Target& line, const char* where, bool& result) {
    if (line_count >= height) {
        status.code = -3;
        qvccitt_white_line(line);
        result = raise_error(where, line_count);
        return false;
    }
    ++line_count;
    begin(line);
    return true;
}

template bool QVCCITTDecoder::begin_line(QVRLELine&, const char*, bool&);
template bool QVCCITTDecoder::begin_line(QVCCITTRowWords&, const char*, bool&);

bool QVCCITTDecoder::decode(unsigned char* row) {
    if (status.code < 1) {
        status.code = -3;
    } else if (row == nullptr) {
        status.code = -2;
    } else if (line_count >= height) {
        status.code = -3;
    } else {
        return decode_row(row);
    }
    return raise_error("QVCCITTDecoder::decode() - ", line_count);
}

// The row is written after the whole line has been accepted, so a refused line leaves it
// untouched.
bool QVCCITTDecoder::decode_row(unsigned char* row) {
    return decode(*run_line) && decode_cur_rle_to_raw(row);
}

bool QVCCITTDecoder::decode_cur_rle_to_raw(unsigned char* row) {
    QVRLELineDecoder expand(run_buffer, width);
    return expand.decode(row);
}

std::uint32_t* QVCCITTDecoder::allocate_reference() {
    std::uint32_t* reference =
        qvccitt_allocate_run_buffer(allocator, qvccitt_reference_buffer_bytes(width));
    if (reference != nullptr) {
        clear_reference(reference);
    }
    return reference;
}

// An end pair with no runs before it stands for an all-white line, the reference for the first
// line of a page.
void QVCCITTDecoder::clear_reference(std::uint32_t* reference) const {
    reference[0] = qvrle_eol;
    reference[1] = qvrle_eol;
}

// The count >= 2 test has to come first, because count - 2 would wrap for a shorter line.
bool QVCCITTDecoder::fits_reference(const QVRLELine& line) const {
    // A decoded line never holds more runs than the width allows; anything else keeps the old
    // reference rather than overrun it.
    return line.count >= 2 && line.count <= reference_values() &&
           line.values[line.count - 2] == qvrle_eol;
}

void QVCCITTDecoder::keep_reference(std::uint32_t* reference, const QVRLELine& line) const {
    if (fits_reference(line)) {
        std::memcpy(reference, line.values, sizeof(std::uint32_t) * line.count);
    }
}

// Trades buffers with the decoder where the other overload copies the values, so the caller's
// pointer is taken by reference.
void QVCCITTDecoder::keep_reference(std::uint32_t*& reference,
                                    QVCCITT2DLineDecoder& decoder) const {
    if (fits_reference(decoder.changes)) {
        decoder.exchange_changes(reference);
    }
}

// Gives the line number back so that the same line can be decoded again, and drops bits read ahead
// from the old data. Assigning a fresh Status also frees the old message.
void QVCCITTDecoder::reset_line() {
    if (line_count > 0) {
        --line_count;
    }
    bits.drop();
    status = Status();
}
