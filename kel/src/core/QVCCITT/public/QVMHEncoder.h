#pragma once

#include "kel/src/core/QVCCITT/public/QVCCITTEncoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTLineEncoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"

// T.4 one-dimensional coding, with or without EOLs, RTC after the last line.
class QVMHEncoder : public QVCCITTEncoder {
public:
    // option may be null (end_marker 1, eol_codes 1, byte_aligned 0).
    QVMHEncoder(DataOutStream* stream, std::uint32_t width, std::uint32_t height,
                const QVMHOption* option, QVCCITTAllocator* allocator, ErrorListener* listener);
    ~QVMHEncoder() override;

    using QVCCITTEncoder::encode;
    bool encode(QVRLELine& line) override;
    // The pending bits padded with 0 bits; -4 when the sink refuses.
    bool flush();

    QVMHOption option;
    QVCCITT1DLineEncoder* line_encoder = nullptr;

private:
    bool start_line();
    bool end_page();
};
