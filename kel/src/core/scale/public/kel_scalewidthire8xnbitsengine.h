/*
 * Widens rows by pixel replication: initiate takes the factor, and the line-to-line base class
 * supplies the row pairs that process fills one at a time.
 */
#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Repeats every pixel (all channels) factor times; T is the sample type (unsigned char,
// char, unsigned short, short).
template <class T>
class KEL_ScaleWidthIRE8xNBitsEngine : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_ScaleWidthIRE8xNBitsEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_ScaleWidthIRE8xNBitsEngine() override = default;

    // Rows arrive as bytes whatever T is. Channels stay grouped: at factor 2, RGB becomes RGBRGB,
    // not RRGGBB.
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

    using KEL_ProcessLineToLineWSEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long factor);

private:
    std::uint64_t factor = 0;
    std::uint64_t src_width = 0;
    std::uint64_t channels = 0;
};

// Including files don't instantiate these themselves, so a further sample type needs its own
// explicit instantiation where the members are defined.
extern template class KEL_ScaleWidthIRE8xNBitsEngine<unsigned char>;
extern template class KEL_ScaleWidthIRE8xNBitsEngine<char>;
extern template class KEL_ScaleWidthIRE8xNBitsEngine<unsigned short>;
extern template class KEL_ScaleWidthIRE8xNBitsEngine<short>;

}  // namespace kel
