// Restart markers, DNL and marker search inside lossless data, read through the lossless
// decoder's own input buffer.
#include <algorithm>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {
namespace {

constexpr int kRst0 = 0xD0, kRst7 = 0xD7, kEoi = 0xD9, kDnl = 0xDC;

// Valid only while decoder_info holds a LosslessDecoder, because the cast checks nothing.
LosslessDecoder* decoder_of(qvjpeg_info* info) {
    return static_cast<LosslessDecoder*>(info->decoder_info);
}

// Reads up to `want` bytes of the declared stream into `to`.
std::int64_t read_stream(qvjpeg_info* info, std::uint8_t* to, std::uint64_t want) {
    // Never asks for more than the declared stream still holds: 100 bytes wanted with 30 left
    // becomes 30.
    want = std::min(want, info->input_left);
    if (want == 0) return 0;
    // End of input and a read error both come back as 0, so callers see just "no bytes".
    const std::int64_t got = qvjpeg_read(info, to, want);
    if (got <= 0) return 0;
    // A reader that reports more than was asked for is cut to the request; otherwise input_left,
    // being unsigned, could wrap below zero.
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(got), want);
    info->input_left -= n;
    return static_cast<std::int64_t>(n);
}

// Refills from the start of the buffer once every byte has been taken.
int take_byte(qvjpeg_info* info, std::uint8_t* byte) {
    LosslessDecoder* d = decoder_of(info);
    if (d->remaining <= 0) {
        const std::int64_t got =
            read_stream(info, d->buffer, static_cast<std::uint64_t>(d->capacity));
        d->remaining += got;
        d->valid = std::max<std::int64_t>(d->remaining, 0);
        d->cursor = d->buffer;
        d->consumed = 0;
        // Clears the rest of the allocation behind the valid bytes, so that bytes left over from
        // an earlier, longer fill cannot be taken for data.
        std::memset(d->buffer + d->valid, 0, d->allocated - static_cast<std::uint64_t>(d->valid));
        if (d->remaining <= 0) return kIoFailed;
    }
    *byte = *d->cursor++;
    // consumed and remaining move together, which keeps their sum equal to valid after a refill.
    // Code that moves the cursor itself must keep both in step.
    ++d->consumed;
    --d->remaining;
    return kOk;
}

// Takes four bytes: a length that is not used, then the height, high byte first. 0x01 0x2C gives
// 300. The height changes only when all four bytes were read.
int read_dnl(qvjpeg_info* info) {
    std::uint8_t b[4];
    for (std::uint8_t& x : b) {
        if (take_byte(info, &x) != kOk) return kIoFailed;
    }
    info->height = static_cast<std::uint16_t>((b[2] << 8) | b[3]);
    return kOk;
}

// Skips 0xFF fill bytes; returns the first other byte.
int after_fill(qvjpeg_info* info, std::uint8_t* m) {
    // Zero also ends the loop, and it is for the caller to treat it as a stuffed byte. FF FF D3
    // yields D3.
    do {
        if (take_byte(info, m) != kOk) return kIoFailed;
    } while (*m == 0xFF);
    return kOk;
}

// Records each marker in last_marker, but last_rst only for a restart marker or EOI. The restart
// number is not compared with an expected one. DNL updates the height and still returns kCorrupt,
// so a caller tells it apart by last_marker.
int judge_marker(qvjpeg_info* info, int m) {
    info->last_marker = static_cast<std::uint8_t>(m);
    if ((m >= kRst0 && m <= kRst7) || m == kEoi) {
        info->last_rst = static_cast<std::uint8_t>(m);
        return kOk;
    }
    if (m == kDnl) read_dnl(info);
    return kCorrupt;
}

}  // namespace

void _initReadRSTForLossless(qvjpeg_info* info) {
    info->input_rst_func = ReadRSTMarkerForLossless;
    info->skip_rst_func = SkipOneRSTMarkerForLossless;
}

int ReadByteForLossless(qvjpeg_info* info, std::uint8_t* byte) { return take_byte(info, byte); }

int ReadDNLMarkerForLossless(qvjpeg_info* info) { return read_dnl(info); }

int ReadRSTMarkerForLossless(qvjpeg_info* info) {
    // A marker already taken from the stream is used up first, without reading a byte. Clearing
    // the field keeps it from being judged twice.
    if (info->found_marker) {
        const int m = info->found_marker;
        info->found_marker = 0;
        return judge_marker(info, m);
    }
    std::uint8_t b;
    // At most one ordinary data byte may precede the marker: 5A FF D0 is accepted, 5A 5B is
    // corrupt.
    if (take_byte(info, &b) != kOk) return kIoFailed;
    if (b != 0xFF) {
        // The last, partly used byte of the interval.
        if (take_byte(info, &b) != kOk) return kIoFailed;
        if (b != 0xFF) return kCorrupt;
    }
    std::uint8_t m;
    if (after_fill(info, &m) != kOk) return kIoFailed;
    // FF 00 FF D1 is accepted as D1, while a second stuffed zero here is corrupt.
    if (m == 0) {
        // That 0xFF was the interval's last data byte with its stuffed zero.
        if (take_byte(info, &b) != kOk) return kIoFailed;
        if (b != 0xFF) return kCorrupt;
        if (after_fill(info, &m) != kOk) return kIoFailed;
        if (m == 0) return kCorrupt;
    }
    return judge_marker(info, m);
}

// Returns the marker code, or kIoFailed when input ends; SkipRSTMarkerForLossless tells the two
// apart by sign. last_rst is left to the caller.
int SearchNextMarkerForLossless(qvjpeg_info* info) {
    if (info->found_marker) {
        const int m = info->found_marker;
        info->found_marker = 0;
        info->last_marker = static_cast<std::uint8_t>(m);
        return m;
    }
    for (;;) {
        std::uint8_t b;
        if (take_byte(info, &b) != kOk) return kIoFailed;
        if (b != 0xFF) continue;
        std::uint8_t m;
        if (after_fill(info, &m) != kOk) return kIoFailed;
        if (m == 0) continue;
        info->last_marker = m;
        return m;
    }
}

// Reads nothing for n of zero or less. EOI ends the skip with kOk even if fewer than n restart
// markers were met, so callers that need to know must look at last_marker. Markers other than RST,
// EOI and DNL are passed over.
int SkipRSTMarkerForLossless(qvjpeg_info* info, int n) {
    if (n <= 0) return kOk;
    for (int met = 0;;) {
        const int m = SearchNextMarkerForLossless(info);
        if (m < 0) return m;
        if (m == kEoi) return kOk;
        if (m == kDnl) {
            read_dnl(info);
            return kCorrupt;
        }
        if (m >= kRst0 && m <= kRst7) {
            info->last_rst = static_cast<std::uint8_t>(m);
            if (++met == n) return kOk;
        }
    }
}

int SkipOneRSTMarkerForLossless(qvjpeg_info* info) { return SkipRSTMarkerForLossless(info, 1); }

}  // namespace qvjpeg
