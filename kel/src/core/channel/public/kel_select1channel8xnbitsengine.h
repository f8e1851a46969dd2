#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_ColorType;

// One channel of a raw chunky image whose samples are T-sized units (unsigned char,
// unsigned short, unsigned int or double): copied bit for bit, whatever the data type.
template <class T>
class KEL_Select1Channel8xNBitsEngine : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_Select1Channel8xNBitsEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_Select1Channel8xNBitsEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    using KEL_ProcessLineToLineWSEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned short channel, const KEL_ColorType* color);

private:
    std::uint16_t channels_ = 0;
    std::uint16_t channel_ = 0;
};

extern template class KEL_Select1Channel8xNBitsEngine<unsigned char>;
extern template class KEL_Select1Channel8xNBitsEngine<unsigned short>;
extern template class KEL_Select1Channel8xNBitsEngine<unsigned int>;
extern template class KEL_Select1Channel8xNBitsEngine<double>;

}  // namespace kel
