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
    if (status != 1) {
        status = -10;
        return false;
    }
    if (row == nullptr) {
        status = -1;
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

bool QVRLELineDecoder::decode(unsigned char* row) {
    if (status != 1) {
        status = -10;
        return false;
    }
    if (row == nullptr) {
        status = -1;
        return false;
    }
    std::memset(row, 0, row_bytes_);
    std::uint64_t next_free = 0;  // the first pixel a following run may start at
    for (const std::uint32_t* v = values_; v[0] != qvrle_eol; v += 2) {
        if (!run_fits(v[0], v[1], width_) || v[0] < next_free) {
            status = -3;
            return false;
        }
        qvrle_set_run(row, v[0], v[1]);
        next_free = std::uint64_t{v[1]} + 1;
    }
    return true;
}
