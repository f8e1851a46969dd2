#pragma once

#include "kel/src/core/QVCCITT/public/QVCCITT2DLineDecoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTLineDecoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"

// T.4 two-dimensional data: the tag bit after each EOL chooses the coding of the line (k is
// kept but not needed).
class QVMRDecoder : public QVCCITTDecoder {
public:
    QVMRDecoder(DataInStream* stream, std::uint32_t width, std::uint32_t height,
                const QVMROption* option, QVCCITTAllocator* allocator, ErrorListener* listener);
    ~QVMRDecoder() override;

    using QVCCITTDecoder::decode;
    bool decode(QVRLELine& line) override;
    void reset_error() override;

    QVMROption option;
    QVCCITT1DLineDecoderMR* line_decoder_1d = nullptr;
    QVCCITT2DLineDecoder* line_decoder_2d = nullptr;
    std::uint32_t* reference = nullptr;

private:
    bool decode_tagged_line(QVRLELine& line, bool& two_dimensional);
    bool recover(QVRLELine& line, bool two_dimensional);
};
