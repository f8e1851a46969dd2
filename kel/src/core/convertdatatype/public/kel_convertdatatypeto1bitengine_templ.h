#pragma once

#include <cstdint>

#include "kel/src/core/convertdatatype/public/kel_convertdatatypefrom1bitengine_templ.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Turns samples of T into a 1-bit row: a sample gives 1 when sample x scale >= 0.5 - offset
// (a NaN product gives 0); the bits after the last sample are 0.
template <class T>
class KEL_ConvertDataTypeTo1bitEngine final : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_ConvertDataTypeTo1bitEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_ConvertDataTypeTo1bitEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

    using KEL_ProcessLineToLineWSEngine::initiate;
    // A source of T's width without palette; the output is 1-bit samples of type.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_DataType* type, double scale, double offset);
    bool check_src_condition(const KEL_Header* header) const;

private:
    double scale = 0;
    double threshold = 0;
    std::uint64_t full_bytes = 0;
    std::uint8_t rest_samples = 0;
};

#define KEL_TO1BIT_EXTERN(T) extern template class KEL_ConvertDataTypeTo1bitEngine<T>;
KEL_CONVERT_EACH_SAMPLE_TYPE(KEL_TO1BIT_EXTERN)
#undef KEL_TO1BIT_EXTERN

}  // namespace kel
