#pragma once

#include "kel/src/core/QVCCITT/public/QVCCITTEncoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTLineEncoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"

// T.6 coding, EOFB after the last line.
class QVMMREncoder : public QVCCITTEncoder {
public:
    // option may be null (end_marker 1, byte_aligned 0).
    QVMMREncoder(DataOutStream* stream, std::uint32_t width, std::uint32_t height,
                 const QVMMROption* option, QVCCITTAllocator* allocator, ErrorListener* listener);
    ~QVMMREncoder() override;

    using QVCCITTEncoder::encode;
    bool encode(QVRLELine& line) override;
    // Two EOL codes; -4 when the sink refuses.
    bool put_eofb();

    QVMMROption option;
    QVCCITT2DLineEncoder* line_encoder = nullptr;
    std::uint32_t* reference = nullptr;

private:
    bool end_page();
};
