/*
 * Turns pixel rows into run lines and checks run lines before they are coded, with a bit writer
 * that passes whole bytes to the output stream. A pixel row is scanned into run_line and then goes
 * through the run-line overload of encode; take_line copies a line into coding_line, so later
 * coding can rely on ordered, separated runs. Both lines use buffers owned by the encoder. A
 * status code below 1 blocks further pixel rows.
 */
#include "kel/src/core/QVCCITT/public/QVCCITTEncoder.h"

#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"
#include "kel/src/core/QVCCITT/source/QVRLERowScan.h"

bool QVCCITTEncoder::BitsPuttableBuffer::put_bytes(std::uint64_t bits, std::int32_t total) {
    // Five bytes are enough for a total of up to 47 bits; a larger total would overrun the array.
    unsigned char bytes[5];
    std::size_t n = 0;
    std::int32_t left = total;
    while (left >= 8) {
        left -= 8;
        bytes[n++] = static_cast<unsigned char>(bits >> left);
    }
    // A short write leaves pending and count as they were.
    if (stream->write(bytes, n) != n) {
        return false;
    }
    // The leftover bits move to the top of the byte: 12 bits of value 1 write 0x00 and leave 4
    // bits, pending 0x10. With left at 0 the mask is 0, so pending becomes 0.
    pending = static_cast<std::uint8_t>((bits & ((1u << left) - 1)) << (8 - left));
    count = left;
    return true;
}

QVCCITTEncoder::QVCCITTEncoder(DataOutStream* stream, std::uint32_t width, std::uint32_t height,
                               QVCCITTAllocator* allocator, ErrorListener* listener)
    : QVCCITTBase(allocator, listener),
      width(width),
      height(height),
      run_buffer_bytes(qvccitt_run_buffer_bytes(width)),
      bits(stream) {
    run_buffer = allocate_run_buffer();
    coding_buffer = allocate_run_buffer();
    const auto capacity = static_cast<std::uint32_t>(run_buffer_bytes / 4);
    run_line = QVCCITTNew<QVRLELine>(allocator, run_buffer, capacity);
    coding_line = QVCCITTNew<QVRLELine>(allocator, coding_buffer, capacity);
    // Bad arguments win over a failed allocation, so a null stream gives -2 even when memory ran
    // out as well.
    if (stream == nullptr || width == 0 || height == 0) {
        status.code = -2;
    } else if (run_buffer == nullptr || coding_buffer == nullptr || run_line == nullptr ||
               coding_line == nullptr) {
        status.code = -1;
    }
    raise_error("QVCCITTEncoder::QVCCITTEncoder() - ", 0);
}

QVCCITTEncoder::~QVCCITTEncoder() {
    // The lines were built on the buffers, so they go before them.
    QVCCITTDelete(allocator, coding_line);
    QVCCITTDelete(allocator, run_line);
    QVCCITTFree(allocator, coding_buffer);
    QVCCITTFree(allocator, run_buffer);
}

std::uint32_t* QVCCITTEncoder::allocate_run_buffer() {
    return qvccitt_allocate_run_buffer(allocator, run_buffer_bytes);
}

bool QVCCITTEncoder::encode(const unsigned char* row) {
    if (status.code < 1) {
        status.code = -3;
    } else if (row == nullptr) {
        status.code = -2;
    } else if (line_count >= height) {
        status.code = -3;
    } else {
        return encode_raw_to_rle(row) && encode(*run_line);
    }
    return raise_error("QVCCITTEncoder::encode() - ", line_count);
}

bool QVCCITTEncoder::encode_raw_to_rle(const unsigned char* row) {
    run_line->reset();
    if (static_cast<std::int32_t>(width) <= 0) {
        return false;  // wider than a run-length line can describe
    }
    QVRLELine& line = *run_line;
    auto append = [&line](std::uint32_t start, std::uint32_t end) {
        return line.append(start, end);
    };
    return QVRLERowScan(width).scan(row, append);
}

bool QVCCITTEncoder::take_line(QVRLELine& line) {
    coding_line->reset();
    std::uint32_t* out = coding_buffer;
    std::uint32_t written = 0;
    std::uint64_t next_free = 0;  // the first pixel a following run may start at
    const std::uint32_t* v = line.values;
    for (std::uint32_t i = line.read_index;; i += 2) {
        if (i >= line.count || line.count - i < 2) {
            status.code = -2;
            return false;
        }
        const std::uint32_t first = v[i];
        const std::uint32_t last = v[i + 1];
        if (first == qvrle_eol) {
            line.read_index = i + 2;
            break;
        }
        // Accepted runs rise and stay below width. With joining, at least one white pixel
        // separates stored runs, which bounds the pairs written to coding_buffer.
        if (first < next_free || last < first || last >= width) {
            status.code = -2;
            status.position = static_cast<std::int32_t>(first);
            return false;
        }
        // next_free starts at 0, so without the written test a first run at pixel 0 would write
        // before the buffer.
        if (written != 0 && first == next_free) {
            out[written - 1] = last;  // touching runs: the same pixels as one run
        } else {
            out[written] = first;
            out[written + 1] = last;
            written += 2;
        }
        next_free = std::uint64_t{last} + 1;
    }
    out[written] = qvrle_eol;
    out[written + 1] = qvrle_eol;
    coding_line->count = written + 2;
    return true;
}
