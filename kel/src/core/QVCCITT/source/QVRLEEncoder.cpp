/*
 * Writes a packed row to a stream as start and end pairs: encode lets QVRLERowScan find the runs
 * and put_run passes each on, recording a refusal.
 */
#include "kel/src/core/QVCCITT/public/QVRLEEncoder.h"

#include "kel/src/core/QVCCITT/source/QVRLERowScan.h"

QVRLEEncoder::QVRLEEncoder(DataOutStream* stream, std::uint32_t width)
    : stream_(stream), width_(width) {
    // The signed cast refuses widths from 0x80000000 up as well as 0.
    if (stream == nullptr || static_cast<std::int32_t>(width) <= 0) {
        status = -1;
    }
}

bool QVRLEEncoder::put_run(std::uint32_t start, std::uint32_t end) {
    if (!stream_->put(start) || !stream_->put(end)) {
        status = -2;
        return false;
    }
    return true;
}

bool QVRLEEncoder::encode(const unsigned char* row) {
    if (!ready_for(row)) {
        return false;
    }
    auto put = [this](std::uint32_t start, std::uint32_t end) { return put_run(start, end); };
    return QVRLERowScan(width_).scan(row, put);
}
