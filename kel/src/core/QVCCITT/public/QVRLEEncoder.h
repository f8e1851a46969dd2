#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVRLE.h"

// Turns packed raw rows into qv_rle lines (runs of 1-pixels, then the end-of-line pair),
// value by value. Pixels past the width never count.
class QVRLEEncoder : public QVRLE {
public:
    class DataOutStream {
    public:
        virtual bool put(std::uint32_t value) = 0;
        virtual ~DataOutStream() = default;
    };

    QVRLEEncoder(DataOutStream* stream, std::uint32_t width);
    ~QVRLEEncoder() override = default;

    bool encode(const unsigned char* row);
    // The most 32-bit values one line can take, end-of-line pair included.
    std::uint32_t max_size() const { return (width_ + 3) & ~1u; }

private:
    bool put_run(std::uint32_t start, std::uint32_t end);

    DataOutStream* stream_;
    std::uint32_t width_;
};
