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

protected:
    // Writes the row straight from the codes.
    bool decode_row(unsigned char* row) override;

private:
    // Target: a QVRLELine or a QVCCITTRowWords.
    template <class Target>
    bool decode_to(Target& line);
    bool read_eol(bool& result);
    template <class Target>
    bool recover(Target& line);
};
