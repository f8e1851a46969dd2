#pragma once

#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTLineDecoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"

// T.4 one-dimensional data: a damaged line is cut short and decoding resumes at the next EOL.
class QVMHDecoder : public QVCCITTDecoder {
public:
    // option may be null (end_marker 1, eol_codes 1, byte_aligned 0).
    QVMHDecoder(DataInStream* stream, std::uint32_t width, std::uint32_t height,
                const QVMHOption* option, QVCCITTAllocator* allocator, ErrorListener* listener);
    ~QVMHDecoder() override;

    using QVCCITTDecoder::decode;
    bool decode(QVRLELine& line) override;
    void reset_error() override;

    QVMHOption option;
    QVCCITT1DLineDecoderMH* line_decoder = nullptr;

private:
    bool read_eol(bool& result);
    bool recover(QVRLELine& line);
};
