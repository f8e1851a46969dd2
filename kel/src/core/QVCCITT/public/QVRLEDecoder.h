#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVRLE.h"

// Expands a qv_rle stream, one line per decode(), into packed raw rows.
class QVRLEDecoder : public QVRLE {
public:
    class DataInStream {
    public:
        virtual bool get(std::uint32_t& value) = 0;
        virtual ~DataInStream() = default;
    };

    QVRLEDecoder(DataInStream* stream, std::uint32_t width);
    ~QVRLEDecoder() override = default;

    // Fills the (width + 7) / 8 bytes of row from the next line. A run ending at or past the
    // width, or starting after its end, fails with -3.
    bool decode(unsigned char* row);
    // The next pair: true for a run, false for the end-of-line pair or a failed read (-2).
    bool get(std::uint32_t& start, std::uint32_t& end);

private:
    DataInStream* stream_;
    std::uint32_t width_;
    std::uint32_t row_bytes_;
};

// Expands one run-length line lying in memory into a packed raw row.
class QVRLELineDecoder : public QVRLE {
public:
    QVRLELineDecoder(const std::uint32_t* values, std::uint32_t width);
    ~QVRLELineDecoder() override = default;

    // As QVRLEDecoder::decode. Runs must also come in increasing order, so that a line without
    // its end-of-line pair is never read past its largest size.
    bool decode(unsigned char* row);

private:
    std::uint32_t row_bytes_;
    const std::uint32_t* values_;
    std::uint32_t width_;
};
