// Byte input of the decoder in its two modes: direct through the stream callbacks while the
// header is read, from the entropy decoder's 8,192-byte buffer once that exists.
#include <algorithm>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// The presence of the buffer is the whole mode switch, so no separate flag has to be kept in step
// with it.
bool buffered(const qvjpeg_info* info) { return info->input_buffer != nullptr; }

// Refills only once every buffered byte is used, since a refill overwrites the buffer from its
// start.
bool buffer_ready(qvjpeg_info* info) {
    if (info->input_position < info->input_length) return true;
    if (refill_input(info)) return true;
    info->block_status = -1;  // the data ended
    return false;
}

}  // namespace

bool refill_input(qvjpeg_info* info) {
    if (info->input_left == 0) return false;
    const std::uint64_t n = std::min<std::uint64_t>(info->input_left, kInputBufferSize);
    // The budget is charged for the full request before the read, however many bytes the callback
    // then delivers.
    info->input_left -= n;
    const std::int64_t got = qvjpeg_read(info, info->input_buffer, n);
    info->input_position = 0;
    // A negative result becomes length 0, and one above the request is cut to n, so input_length
    // stays within the buffer.
    info->input_length = got > 0 ? std::min<std::uint64_t>(static_cast<std::uint64_t>(got), n) : 0;
    return info->input_length > 0;
}

int input_byte(qvjpeg_info* info) {
    if (!buffered(info)) return qvjpeg_get_char(info);
    if (!buffer_ready(info)) return -1;
    return info->input_buffer[info->input_position++];
}

// High byte first: 0x01 then 0x2C gives 300. If the second byte is missing, the first is already
// consumed.
int input_short(qvjpeg_info* info) {
    const int high = input_byte(info);
    if (high < 0) return -1;
    const int low = input_byte(info);
    if (low < 0) return -1;
    return (high << 8) | low;
}

// Loops because one request may span several refills or short reads. On failure the start of the
// destination may already be written; n of 0 succeeds without reading.
bool input_bytes(qvjpeg_info* info, void* destination, std::uint64_t n) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (n > 0) {
        std::uint64_t got = 0;
        if (buffered(info)) {
            if (!buffer_ready(info)) return false;
            got = std::min(n, info->input_length - info->input_position);
            std::memcpy(out, info->input_buffer + info->input_position, got);
            info->input_position += got;
        } else {
            const std::int64_t read = qvjpeg_read(info, out, n);
            if (read <= 0) return false;
            got = std::min(n, static_cast<std::uint64_t>(read));
        }
        out += got;
        n -= got;
    }
    return true;
}

int input_skip(qvjpeg_info* info, std::uint64_t n) {
    // With a buffer the stream already stands past the bytes handed out, so a seek from tell would
    // land too far on.
    if (buffered(info) || !info->tell || !info->seek) return kIoFailed;
    const std::int64_t here = qvjpeg_tell(info);
    if (here < 0) return kIoFailed;
    return qvjpeg_seek(info, here + static_cast<std::int64_t>(n)) < 0 ? kIoFailed : kOk;
}

}  // namespace qvjpeg
