/*
 * Shifts the samples of a row by a power of two and clamps the results to the target range.
 * Initiation has to come first, because the row function works from the base class fields, whose
 * defaults give a row of no samples. It picks one 32-bit operation by mode, once per row, and the
 * shared sample loop runs it and narrows the clamped pattern to the target type.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "kel/src/core/shiftdata/public/kel_shiftsampletype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// What every clipping shift engine shares: its fields and its one initiation.
class KEL_ShiftDataWLEngineBase : public KEL_ProcessLineToLineEngine {
public:
    explicit KEL_ShiftDataWLEngineBase(KEL_Manager& manager)
        : KEL_ProcessLineToLineEngine(manager) {}
    ~KEL_ShiftDataWLEngineBase() override = default;

    using KEL_ProcessLineToLineEngine::initiate;
    // As the wrapping engine's initiation; sign_case (KEL_ShiftDataWL::need_clip) picks the
    // row computation together with the direction of the shift.
    virtual bool initiate(const KEL_Header* source, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_DataType* type, unsigned short bits, short shift,
                          unsigned char sign_case);
    bool check_src_condition(const KEL_Header* header) const;

protected:
    std::uint16_t shift_bits = 0;
    // 0 to 2 do not shift, 3 to 5 shift left, the rest shift right. In each group the first reads
    // the sample as unsigned, the second turns negatives into 0 and the third clamps them to
    // lower_limit.
    std::uint32_t mode = 0;
    std::int32_t bias_positive = 0;
    std::int32_t bias_negative = 0;
    std::uint32_t upper_limit = 0;
    std::int32_t lower_limit = 0;
    std::int32_t overflow_mask = INT32_MIN;
    std::uint64_t samples_per_row = 0;
};

// Shifts every sample of a row and clamps it to the range of Dst.
template <class Src, class Dst>
class KEL_ShiftDataWLEngine final : public KEL_ShiftDataWLEngineBase {
public:
    explicit KEL_ShiftDataWLEngine(KEL_Manager& manager) : KEL_ShiftDataWLEngineBase(manager) {}
    ~KEL_ShiftDataWLEngine() override = default;

    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

private:
    // Each mode works on the 32-bit pattern of the widened sample.
    template <class Op>
    void map(const unsigned char* in, unsigned char* out, Op op) const {
        using Widened = std::conditional_t<std::is_signed_v<Src>, std::int32_t, std::uint32_t>;
        // Signed samples are sign-extended and unsigned ones zero-extended: an s8 of -1 arrives as
        // 0xFFFFFFFF, a u8 of 255 as 0x000000FF.
        kel_map_samples<Src, Dst>(in, out, samples_per_row, [op](Src v) {
            return op(static_cast<std::uint32_t>(static_cast<Widened>(v)));
        });
    }
};

template <class Src, class Dst>
bool KEL_ShiftDataWLEngine<Src, Dst>::process(const unsigned char* in, unsigned char* out) {
    using U = std::uint32_t;
    using S = std::int32_t;
    const unsigned n = shift_bits;
    const U up = upper_limit;
    const S lo = lower_limit;
    const U mask = static_cast<U>(overflow_mask);
    const U bp = static_cast<U>(bias_positive);
    const S bn = bias_negative;
    const auto clamp_up = [up](U u) { return std::min(u, up); };
    // Bits under mask would be lost by u << n, so they are tested first: for u32 by 1 with mask
    // 0x80000000, 2147483648 would become 0 but gives up.
    const auto left = [n, up, mask](U u) { return (u & mask) != 0 ? up : std::min(u << n, up); };
    const auto right = [n, up, bp](U u) { return std::min((u + bp) >> n, up); };
    switch (mode) {
        case 0:
            map(in, out, clamp_up);
            break;
        case 1:
            map(in, out, [clamp_up](U u) { return static_cast<S>(u) <= 0 ? 0 : clamp_up(u); });
            break;
        case 2:
            map(in, out, [clamp_up, lo](U u) {
                const S s = static_cast<S>(u);
                return s <= 0 ? static_cast<U>(std::max(s, lo)) : clamp_up(u);
            });
            break;
        case 3:
            map(in, out, left);
            break;
        case 4:
            map(in, out, [left](U u) { return static_cast<S>(u) <= 0 ? 0 : left(u); });
            break;
        case 5:
            map(in, out, [left, n, lo, mask](U u) {
                if (static_cast<S>(u) >= 0) {
                    return left(u);
                }
                // A negative value fits only if its bits under mask are all ones: with n = 31 and
                // a mask of all 32 bits, -1 gives -2147483648, while -2 would shift to 0 and gets
                // lo.
                return (u & mask) != mask ? static_cast<U>(lo)
                                          : static_cast<U>(std::max(static_cast<S>(u << n), lo));
            });
            break;
        case 6:
            // Adds the last bit shifted out, because adding a bias first could carry out of 32
            // bits: 0xFFFFFFFF by 1 gives 0x80000000, where u + 1 would wrap to 0. Needs n of at
            // least 1.
            map(in, out, [n, up](U u) { return std::min((u >> n) + ((u >> (n - 1)) & 1u), up); });
            break;
        case 7:
            map(in, out, [right](U u) { return static_cast<S>(u) <= 0 ? 0 : right(u); });
            break;
        default:
            map(in, out, [right, n, lo, bn](U u) {
                const S s = static_cast<S>(u);
                // The shift rounds down, so bn must be one less than half for ties to go away from
                // zero: with n = 8 and bn = 127, -128 gives -1 and -127 gives 0.
                return s > 0 ? right(u) : static_cast<U>(std::max((s + bn) >> n, lo));
            });
            break;
    }
    return true;
}

}  // namespace kel
