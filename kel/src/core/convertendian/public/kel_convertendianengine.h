#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/io/public/kel_endian.h"

namespace kel {

// Copies every sample of a row with its bytes in the requested order; T gives the sample
// width (2, 4 or 8 bytes), its bits are not interpreted.
template <class T>
class KEL_ConvertEndianEngine final : public KEL_ProcessLineToLineEngine {
public:
    explicit KEL_ConvertEndianEngine(KEL_Manager& manager) : KEL_ProcessLineToLineEngine(manager) {}
    ~KEL_ConvertEndianEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

    using KEL_ProcessLineToLineEngine::initiate;
    // A raw source of T's width.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          KEL_Endian::EndianType order);

private:
    KEL_EndianConversion swapper{KEL_Endian::little};
    std::uint64_t samples_per_row = 0;
};

extern template class KEL_ConvertEndianEngine<unsigned short>;
extern template class KEL_ConvertEndianEngine<unsigned int>;
extern template class KEL_ConvertEndianEngine<double>;

}  // namespace kel
