#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTCPList.h"
#include "kel/src/core/QVCCITT/public/QVCCITTLineDecoder.h"

// Two-dimensional lines (T.4 two-dimensional coding and T.6) against a reference line.
class QVCCITT2DLineDecoder : public QVCCITTLineDecoder {
public:
    QVCCITT2DLineDecoder(QVCCITTDecoder::BitsGettableBuffer& bits, std::uint32_t width,
                         QVCCITTAllocator* allocator);

    // True when the code is above 0 afterwards.
    bool decode_line(QVRLELine& line, QVCCITTCPList& list);
    bool ready() const { return QVCCITTLineDecoder::ready() && mode_decoder.status.code == 1; }

    QVHuffmanDecoder mode_decoder;

private:
    struct Position;
    bool horizontal(Position& s, QVCCITTDecoder::BitsGettableBuffer& in, RunWriter& out);
    bool vertical(Position& s, QVCCITTCPList& reference, RunWriter& out, std::int32_t m);
};
