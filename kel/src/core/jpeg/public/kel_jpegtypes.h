#pragma once

#include <cstdint>

namespace kel {

class KEL_ColorType;

// The library's JPEG vocabulary, shared by the information, decode, encode and JFIF classes.
struct KEL_JPEGTypes {
    // One byte per component (horizontal factor high nibble, vertical low), first component in
    // the highest used byte.
    using JPEG_SubSampling = std::uint32_t;
    static constexpr JPEG_SubSampling sampling_444 = 0x111111;
    static constexpr JPEG_SubSampling sampling_422 = 0x211111;
    static constexpr JPEG_SubSampling sampling_420 = 0x221111;
    static constexpr JPEG_SubSampling sampling_411 = 0x411111;

    // One APP segment as the codec holds it; the data lives in the codec context.
    struct APPSegment {
        std::uint32_t marker = 0;
        std::uint16_t length = 0;
        const unsigned char* data = nullptr;
    };
};

// The library's sampling codes and colour types in the codec's terms.
class KEL_JPEGTypesConverter {
public:
    // The four codes the encoder knows are copied; any other gives 4:4:4 and false.
    bool kel_to_qvjpeg_subsampling(KEL_JPEGTypes::JPEG_SubSampling code, std::uint32_t& out) const;
    // The codec's colour code; 99999 (not decided) for null and for types it has no code of.
    int kel_to_qvjpeg_colortype(const KEL_ColorType* color) const;
};

}  // namespace kel
