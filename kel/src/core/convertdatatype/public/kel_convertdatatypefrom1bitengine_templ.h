#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Turns a 1-bit row (width x channels samples, most significant bit first) into samples of
// T: offset for a 0 bit, scale + offset for a 1 bit, each clamped and rounded once.
template <class T>
class KEL_ConvertDataTypeFrom1bitEngine final : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_ConvertDataTypeFrom1bitEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_ConvertDataTypeFrom1bitEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

    using KEL_ProcessLineToLineWSEngine::initiate;
    // A 1-bit source without palette into bits (T's width) of type.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_DataType* type, unsigned short bits, double scale,
                          double offset);
    bool check_src_condition(const KEL_Header* header) const;

private:
    T value_for_1 = 0;
    T value_for_0 = 0;
    std::uint64_t full_bytes = 0;
    std::uint8_t rest_samples = 0;
};

#define KEL_CONVERT_EACH_SAMPLE_TYPE(X) \
    X(unsigned char)                    \
    X(char)                             \
    X(unsigned short)                   \
    X(short)                            \
    X(unsigned int)                     \
    X(int)                              \
    X(float)                            \
    X(double)

#define KEL_FROM1BIT_EXTERN(T) extern template class KEL_ConvertDataTypeFrom1bitEngine<T>;
KEL_CONVERT_EACH_SAMPLE_TYPE(KEL_FROM1BIT_EXTERN)
#undef KEL_FROM1BIT_EXTERN

}  // namespace kel
