#pragma once

#include <cstdint>
#include <limits>

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Rewrites every sample of a row as clip(x * scale + offset) in Dst: integers rounded halves
// up (unsigned) or away from zero (signed), NaN stored as 0; float and double clamped to their
// largest finite values. One instance for each of the 64 pairs of the eight sample types.
template <class Src, class Dst>
class KEL_ConvertDataType8xNbitsEngine final : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_ConvertDataType8xNbitsEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_ConvertDataType8xNbitsEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

    using KEL_ProcessLineToLineWSEngine::initiate;
    // Source of Src's width without palette, bits of Dst's width; the output takes type and
    // those bits.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_DataType* type, unsigned short bits, double scale,
                          double offset);
    bool check_src_condition(const KEL_Header* header) const;

private:
    double scale = 0;
    double offset = 0;
    std::uint64_t line_samples = 0;
    Dst max_value = 0;
    Dst min_value = 0;
};

// Every pair of sample types: X(Src, Dst).
#define KEL_CONVERT_TARGET_TYPES(X, Src) \
    X(Src, unsigned char)                \
    X(Src, char)                         \
    X(Src, unsigned short)               \
    X(Src, short)                        \
    X(Src, unsigned int)                 \
    X(Src, int)                          \
    X(Src, float)                        \
    X(Src, double)
#define KEL_CONVERT_SAMPLE_PAIRS(X)             \
    KEL_CONVERT_TARGET_TYPES(X, unsigned char)  \
    KEL_CONVERT_TARGET_TYPES(X, char)           \
    KEL_CONVERT_TARGET_TYPES(X, unsigned short) \
    KEL_CONVERT_TARGET_TYPES(X, short)          \
    KEL_CONVERT_TARGET_TYPES(X, unsigned int)   \
    KEL_CONVERT_TARGET_TYPES(X, int)            \
    KEL_CONVERT_TARGET_TYPES(X, float)          \
    KEL_CONVERT_TARGET_TYPES(X, double)

#define KEL_CONVERT_8XN_EXTERN(S, D) extern template class KEL_ConvertDataType8xNbitsEngine<S, D>;
KEL_CONVERT_SAMPLE_PAIRS(KEL_CONVERT_8XN_EXTERN)
#undef KEL_CONVERT_8XN_EXTERN

}  // namespace kel
