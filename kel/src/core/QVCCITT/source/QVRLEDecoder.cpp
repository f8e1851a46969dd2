#include "kel/src/core/QVCCITT/public/QVRLEDecoder.h"

#include <cstring>

namespace {

// A run is inside the line only when start <= end < width.
bool run_fits(std::uint32_t start, std::uint32_t end, std::uint32_t width) {
    return end < width && start <= end;
}

}  // namespace

QVRLEDecoder::QVRLEDecoder(DataInStream* stream, std::uint32_t width)
    : stream_(stream), width_(width), row_bytes_(static_cast<std::uint32_t>((width + 7ull) / 8)) {
    if (stream == nullptr || static_cast<std::int32_t>(width) <= 0) {
        status = -1;
    }
}

bool QVRLEDecoder::get(std::uint32_t& start, std::uint32_t& end) {
    if (!stream_->get(start) || !stream_->get(end)) {
        status = -2;
        return false;
    }
    return start != qvrle_eol;
}

bool QVRLEDecoder::decode(unsigned char* row) {
    if (!ready_for(row)) {
        return false;
    }
    std::memset(row, 0, row_bytes_);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    while (get(start, end)) {
        if (!run_fits(start, end, width_)) {
            status = -3;
            return false;
        }
        qvrle_set_run(row, start, end);
    }
    return status == 1;
}

QVRLELineDecoder::QVRLELineDecoder(const std::uint32_t* values, std::uint32_t width)
    : row_bytes_(static_cast<std::uint32_t>((width + 7ull) / 8)), values_(values), width_(width) {
    if (values == nullptr || static_cast<std::int32_t>(width) <= 0) {
        status = -1;
    }
}

namespace {

// A cleared packed row filled 64 pixels at a time: the word of the current group collects the
// runs in it and is stored when a run begins in a later group. Everything in locals of the
// caller's loop once inlined: the row's byte stores would otherwise make the compiler reload
// members after each.
class RowWords {
public:
    RowWords(unsigned char* row, std::uint32_t row_bytes) : row_(row), row_bytes_(row_bytes) {}

    // Sets start..end; start lies in the current group or after it.
    [[gnu::always_inline]] void set(std::uint32_t start, std::uint32_t end) {
        const std::uint32_t first = start / 64;
        const std::uint32_t last = end / 64;
        const std::uint64_t from_start = ~std::uint64_t{0} >> (start % 64);
        const std::uint64_t to_end = ~std::uint64_t{0} << (63 - end % 64);
        if (first == group_ && first == last) {
            word_ |= from_start & to_end;
            return;
        }
        set_across(first, last, from_start, to_end);
    }
    // Stores the current group's word, only its bytes inside the row.
    void store() const {
        const std::uint64_t bytes = __builtin_bswap64(word_);
        const std::size_t at = 8 * std::size_t{group_};
        if (row_bytes_ - at >= 8) {
            std::memcpy(row_ + at, &bytes, 8);
        } else {
            std::memcpy(row_ + at, &bytes, row_bytes_ - at);
        }
    }

private:
    // A run that begins in a later group or leaves its own.
    void set_across(std::uint32_t first, std::uint32_t last, std::uint64_t from_start,
                    std::uint64_t to_end) {
        if (first != group_) {
            store();
            word_ = 0;
            group_ = first;
        }
        if (first == last) {
            word_ |= from_start & to_end;
            return;
        }
        word_ |= from_start;
        store();
        for (std::uint32_t g = first + 1; g < last; ++g) {
            std::memset(row_ + 8 * std::size_t{g}, 0xFF, 8);
        }
        word_ = to_end;
        group_ = last;
    }

    unsigned char* row_;
    std::size_t row_bytes_;
    std::uint64_t word_ = 0;
    std::uint32_t group_ = 0;
};

}  // namespace

bool QVRLELineDecoder::decode(unsigned char* row) {
    if (!ready_for(row)) {
        return false;
    }
    std::memset(row, 0, row_bytes_);
    RowWords words(row, row_bytes_);
    const std::uint32_t width = width_;
    std::uint64_t next_free = 0;  // the first pixel a following run may start at
    for (const std::uint32_t* v = values_; v[0] != qvrle_eol; v += 2) {
        const std::uint32_t start = v[0];
        const std::uint32_t end = v[1];
        if (!run_fits(start, end, width) || start < next_free) {
            words.store();
            status = -3;
            return false;
        }
        words.set(start, end);
        next_free = std::uint64_t{end} + 1;
    }
    words.store();
    return true;
}
