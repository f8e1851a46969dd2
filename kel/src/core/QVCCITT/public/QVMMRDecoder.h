#pragma once

#include "kel/src/core/QVCCITT/public/QVCCITT2DLineDecoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"

// T.6 data. T.6 has no EOL to resynchronise on: after a damaged line the next one is decoded
// against the last good line from where the data stands.
class QVMMRDecoder : public QVCCITTDecoder {
public:
    QVMMRDecoder(DataInStream* stream, std::uint32_t width, std::uint32_t height,
                 const QVMMROption* option, QVCCITTAllocator* allocator, ErrorListener* listener);
    ~QVMMRDecoder() override;

    using QVCCITTDecoder::decode;
    bool decode(QVRLELine& line) override;
    void reset_error() override;

    QVMMROption option;
    QVCCITT2DLineDecoder* line_decoder = nullptr;
    // The last good line's changes, as the line decoder's decode_line_on_changes takes them.
    std::uint32_t* reference = nullptr;

protected:
    // Writes the row straight from the codes.
    bool decode_row(unsigned char* row) override;

private:
    // Target: a QVRLELine or a QVCCITTRowWords.
    template <class Target>
    bool decode_to(Target& line);
};
