#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/core/shiftdata/public/kel_shiftsampletype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// What every wrapping shift engine shares: its fields and its one initiation.
class KEL_ShiftDataNLEngineBase : public KEL_ProcessLineToLineEngine {
public:
    explicit KEL_ShiftDataNLEngineBase(KEL_Manager& manager)
        : KEL_ProcessLineToLineEngine(manager) {}
    ~KEL_ShiftDataNLEngineBase() override = default;

    using KEL_ProcessLineToLineEngine::initiate;
    // Integer source of 8, 16 or 32 bits without palette, integer target of 8, 16 or 32 bits,
    // shift -31 .. 31. The output takes the target's type and bits.
    virtual bool initiate(const KEL_Header* source, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_DataType* type, unsigned short bits, short shift);
    bool check_src_condition(const KEL_Header* header) const;

protected:
    std::uint16_t shift_amount = 0;
    bool left = true;
    std::int64_t rounding_addend = 0;
    std::uint64_t samples_per_row = 0;
};

// Shifts every sample of a row and keeps the low bits of the target width: nothing is clipped.
template <class Src, class Dst>
class KEL_ShiftDataNLEngine final : public KEL_ShiftDataNLEngineBase {
public:
    explicit KEL_ShiftDataNLEngine(KEL_Manager& manager) : KEL_ShiftDataNLEngineBase(manager) {}
    ~KEL_ShiftDataNLEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
};

template <class Src, class Dst>
bool KEL_ShiftDataNLEngine<Src, Dst>::process(const unsigned char* src_row,
                                              unsigned char* dst_row) {
    // The narrowest arithmetic that holds a rounded right shift of Src.
    using Wide = std::conditional_t<(sizeof(Src) < 4), std::int32_t, std::int64_t>;
    const std::uint64_t count = samples_per_row;
    const unsigned n = shift_amount;
    if (n == 0) {
        kel_map_samples<Src, Dst>(src_row, dst_row, count, [](Src v) { return v; });
    } else if (left) {
        // Only the low 32 bits of the product can reach the target.
        kel_map_samples<Src, Dst>(src_row, dst_row, count, [n](Src v) {
            return static_cast<std::uint32_t>(static_cast<std::uint32_t>(v) << n);
        });
    } else {
        // Halves go away from zero: a negative sample adds one less.
        const Wide half = static_cast<Wide>(rounding_addend + 1);
        constexpr unsigned sign_shift = sizeof(Wide) * 8 - 1;
        kel_map_samples<Src, Dst>(src_row, dst_row, count, [n, half](Src v) {
            const Wide w = static_cast<Wide>(v);
            return (w + half + (w >> sign_shift)) >> n;
        });
    }
    return true;
}

}  // namespace kel
