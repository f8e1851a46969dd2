#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/core/lut/public/kel_lutdata.h"
#include "kel/src/core/lut/public/kel_lutstairs.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_ColorType;

// Signed 8-bit samples are `char`: the tables and the bias rely on it.
static_assert(std::is_signed_v<char>, "char must be signed on this ABI");

// Replaces every sample (of type Src) by the entry (of type Dst) that it selects in its
// channel's table, row by row. The engine keeps its own copy of the table; the record may go
// as soon as initiation has returned. Built only as the base of the typed LUT engines.
template <class Src, class Dst>
class KEL_Lut8xNbitsEngine : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_Lut8xNbitsEngine(KEL_Manager& manager) : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_Lut8xNbitsEngine() override = default;

    bool terminate() override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

    using KEL_ProcessLineToLineWSEngine::initiate;
    // color may be null: the source's colour type stays.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_LutData& lut, const KEL_ColorType* color);

    bool check_src_condition(const KEL_Header* header) const;

protected:
    // The typed engines' initiation: the version gate, this class's checks, then the source
    // must have the family's data type. name, file and line are the typed engine's, for the
    // status.
    bool initiate_typed(const char* name, const char* file, unsigned int line,
                        const KEL_DataType* family, const KEL_Header* header, KEL_SrcBuffer* src,
                        KEL_DstBuffer* dst, const KEL_LutData& lut, const KEL_ColorType* color);

    // Entries added to every channel pointer: signed samples index from the table's middle.
    std::uint32_t bias = 0;

private:
    bool check_table(const KEL_Header& header, const KEL_LutData& lut) const;
    bool label_output(const KEL_LutData& lut, const KEL_ColorType* color);
    bool copy_table(const KEL_LutData& lut);

    std::uint32_t entries_ = 0;
    std::uint64_t width_ = 0;
    std::uint16_t channels_ = 0;
    Dst* table_ = nullptr;
    const Dst** channel_tables_ = nullptr;
    // Every channel reads the same table.
    bool shared_ = false;
    // A shared 16-bit to 8-bit table that is a staircase: the rows compute it.
    bool stairs_fitted_ = false;
    lut_rows::Stairs stairs_;
};

// Every source and entry type the engines are built for: X(Src, Dst).
#define KEL_LUT_DST_TYPES(X, Src) \
    X(Src, unsigned char)         \
    X(Src, char)                  \
    X(Src, unsigned short)        \
    X(Src, short)                 \
    X(Src, unsigned int)          \
    X(Src, int)                   \
    X(Src, float)                 \
    X(Src, double)
#define KEL_LUT_ENGINE_TYPES(X)          \
    KEL_LUT_DST_TYPES(X, unsigned char)  \
    KEL_LUT_DST_TYPES(X, char)           \
    KEL_LUT_DST_TYPES(X, unsigned short) \
    KEL_LUT_DST_TYPES(X, short)

#define KEL_LUT_EXTERN_BASE(S, D) extern template class KEL_Lut8xNbitsEngine<S, D>;
KEL_LUT_ENGINE_TYPES(KEL_LUT_EXTERN_BASE)
#undef KEL_LUT_EXTERN_BASE

}  // namespace kel
