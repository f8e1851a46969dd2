#include "kel/src/core/QVCCITT/public/QVRLEEncoder.h"

namespace {

// Four row bytes as one word, the leftmost pixel in the most significant bit.
std::uint32_t load_word(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

}  // namespace

QVRLEEncoder::QVRLEEncoder(DataOutStream* stream, std::uint32_t width)
    : stream_(stream), width_(width) {
    if (stream == nullptr || static_cast<std::int32_t>(width) <= 0) {
        status = -1;
        return;
    }
    row_bytes_ = (width + 7) / 8;
    const std::uint32_t r = width % 32;
    tail_mask_ = r == 0 ? 0xFFFFFFFFu : 0xFFFFFFFFu << (32 - r);
}

bool QVRLEEncoder::put_run(std::uint32_t start, std::uint32_t end) {
    if (!stream_->put(start) || !stream_->put(end)) {
        status = -2;
        return false;
    }
    return true;
}

bool QVRLEEncoder::encode_group(std::uint32_t word, std::uint32_t p, bool& open,
                                std::uint32_t& start) {
    if (word == 0xFFFFFFFFu) {
        if (!open) {
            open = true;
            start = p;
        }
        return true;
    }
    if (word == 0) {
        if (open) {
            open = false;
            return put_run(start, p - 1);
        }
        return true;
    }
    // Mixed group: whole stretches of ones and zeros by counting leading bits.
    std::uint32_t i = 0;
    while (i < 32) {
        const std::uint32_t rest = word << i;
        if (open) {
            const std::uint32_t ones = ~rest == 0 ? 32 - i : __builtin_clz(~rest);
            i += ones;
            if (i < 32) {
                open = false;
                if (!put_run(start, p + i - 1)) {
                    return false;
                }
            }
        } else {
            if (rest == 0) {
                break;
            }
            i += __builtin_clz(rest);
            open = true;
            start = p + i;
        }
    }
    return true;
}

bool QVRLEEncoder::encode(const unsigned char* row) {
    if (!ready_for(row)) {
        return false;
    }
    const std::uint32_t groups = (row_bytes_ + 3) / 4;
    bool open = false;
    std::uint32_t start = 0;
    std::uint32_t p = 0;
    for (std::uint32_t g = 0; g + 1 < groups; ++g, p += 32) {
        const std::uint32_t word = load_word(row + 4 * g);
        if (word == 0 && !open) {
            continue;  // blank paper between runs: nothing to do, without a call
        }
        if (!encode_group(word, p, open, start)) {
            return false;
        }
    }
    unsigned char last[4] = {0, 0, 0, 0};
    for (std::uint32_t k = 4 * (groups - 1), j = 0; k < row_bytes_; ++k, ++j) {
        last[j] = row[k];
    }
    if (!encode_group(load_word(last) & tail_mask_, p, open, start)) {
        return false;
    }
    // Still open: the run reaches the last pixel of the last group.
    if (open && !put_run(start, p + 31)) {
        return false;
    }
    return put_run(qvrle_eol, qvrle_eol);
}
