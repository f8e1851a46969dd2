/*
 * Lays an operand image over a base at a signed position, with or without a mask, by choosing the
 * engine for the operator and the sample format. KEL_OpPixels::engine() gathers and checks the
 * sources, gives the base back when nothing overlaps, has adjust_src() crop the operand, and calls
 * create_engine() with a position that is no longer negative. The masked front also crops the mask
 * and brings it to the operand's depth and channel count. The steps share the sources vector,
 * ordered base, operand, mask; cropping and mask preparation replace its entries in place.
 */
#include "kel/src/core/operation/public/kel_oppixels_templ.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "kel/src/core/channel/public/kel_mergechannel.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype.h"
#include "kel/src/core/crop/public/kel_crop.h"
#include "kel/src/core/operation/public/kel_oppixels1_templ.h"
#include "kel/src/core/operation/public/kel_oppixels8xnbits_templ.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

// |v| of a negative position, also for INT64_MIN.
std::uint64_t magnitude(std::int64_t v) { return static_cast<std::uint64_t>(-(v + 1)) + 1; }

// What is cut off the operand's left and top (c) and where its remainder lands (p).
struct Placement {
    std::uint64_t cx;
    std::uint64_t cy;
    std::uint64_t px;
    std::uint64_t py;
};

// On each axis at most one of cut and landing is non-zero: (-2, 3) gives cx 2, cy 0, px 0, py 3.
Placement placement_of(std::int64_t x, std::int64_t y) {
    return {x < 0 ? magnitude(x) : 0, y < 0 ? magnitude(y) : 0,
            x > 0 ? static_cast<std::uint64_t>(x) : 0, y > 0 ? static_cast<std::uint64_t>(y) : 0};
}

// The multi-bit pairs that have engines.
template <class Op, class T>
constexpr bool has_family() {
    using P = KEL_PixelOperator;
    if constexpr (std::is_same_v<Op, P::MultiplyWithNormalization>) {
        return std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> ||
               std::is_same_v<T, unsigned int>;
    } else if constexpr (std::is_same_v<Op, P::And> || std::is_same_v<Op, P::Or> ||
                         std::is_same_v<Op, P::Xor>) {
        return std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short>;
    } else {
        return true;
    }
}

constexpr const char* unmasked_refusal = "KEL_OpPixelsUnMasked<OPBin, DataType>::create_engine()";

// The if constexpr keeps an unsupported pair from being instantiated at all: the per-sample code
// asserts an unsigned type for normalised multiply, and & does not compile for float. Such a pair
// becomes a run-time refusal instead of a build error.
template <class Op, class T>
KEL_Engine* multi_bit_family(KEL_Manager& manager, KEL_Vector<KEL_Engine*>& sources,
                             std::uint64_t x, std::uint64_t y) {
    if constexpr (has_family<Op, T>()) {
        return KEL_OpPixels8xNBitsUnMasked<Op, T>(manager).engine(sources, x, y);
    } else {
        manager.status(KEL_ERROR_NOT_SUPPORTED, unmasked_refusal, __FILE__, __LINE__);
        return nullptr;
    }
}

}  // namespace

bool KEL_OpPixels::described(const KEL_Vector<KEL_Engine*>& sources, unsigned long count) {
    if (sources.size() < count) {
        return false;
    }
    for (unsigned long i = 0; i < count; ++i) {
        if (sources[i] == nullptr || sources[i]->header() == nullptr) {
            return false;
        }
    }
    return true;
}

bool KEL_OpPixels::has_effective_area(const KEL_Vector<KEL_Engine*>& sources, std::int64_t x,
                                      std::int64_t y) const {
    const KEL_Header& base = *sources[0]->header();
    const KEL_Header& operand = *sources[1]->header();
    // With a base 60 wide and an operand 10 wide, x = 60 and x = -10 miss, while 59 and -9 leave
    // one column. cmp_greater_equal compares the signed position with the unsigned width by value.
    // Both headers are read unchecked, so check_params() has to run first.
    return !((x > 0 && std::cmp_greater_equal(x, base.width)) ||
             (y > 0 && std::cmp_greater_equal(y, base.height)) ||
             (x < 0 && magnitude(x) >= operand.width) || (y < 0 && magnitude(y) >= operand.height));
}

KEL_Engine* KEL_OpPixels::engine(KEL_Engine* base, KEL_Engine* operand, KEL_Engine* mask,
                                 std::int64_t x, std::int64_t y) {
    KEL_Vector<KEL_Engine*> sources(manager());
    // The mask is added only when there is one, so the vector's size tells later checks whether
    // two or three sources came in. Base and operand go in even when null and are left to
    // check_params().
    if (!sources.push_back(base) || !sources.push_back(operand) ||
        (mask != nullptr && !sources.push_back(mask))) {
        return nullptr;
    }
    if (!check_params(sources, x, y)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_OpPixels<OPBin>::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    // Must precede adjust_src(), whose base.width - at.px would wrap for a position past the edge.
    // The result is the caller's own base engine, so the operand and mask, which no engine takes
    // over here, are destroyed.
    if (!has_effective_area(sources, x, y)) {
        operand->destroy();
        kel_destroy(mask);
        return base;
    }
    std::uint64_t out_x = 0;
    std::uint64_t out_y = 0;
    if (!adjust_src(sources, x, y, out_x, out_y)) {
        return nullptr;
    }
    return create_engine(sources, out_x, out_y);
}

// Two crops: the columns and rows before the base's edge go first, then what reaches past
// its right and bottom edges. A crop gives its source back when it cuts nothing.
bool KEL_OpPixels::adjust_src(KEL_Vector<KEL_Engine*>& sources, std::int64_t x, std::int64_t y,
                              std::uint64_t& out_x, std::uint64_t& out_y) {
    const Placement at = placement_of(x, y);
    const KEL_Header& base = *sources[0]->header();
    const KEL_Header& operand = *sources[1]->header();
    KEL_Crop crop(manager());
    // The width asked for may reach past the operand: for x = -2 and a 6-wide operand on a 9-wide
    // base it is 6 columns from column 2, of which 4 exist. This counts on the crop stopping at
    // its source's edge.
    KEL_Engine* inside = crop.engine(sources[1], at.cx, at.cy, std::min(operand.width, base.width),
                                     std::min(operand.height, base.height));
    // The subtractions cannot wrap because has_effective_area() has already turned away x >= width
    // and y >= height. With a 7-high base and y = 3, at most 4 rows are kept.
    KEL_Engine* cut = crop.engine(inside, 0, 0, base.width - at.px, base.height - at.py);
    if (cut == nullptr) {
        return false;
    }
    sources[1] = cut;
    out_x = at.px;
    out_y = at.py;
    return true;
}

template <class Op>
KEL_Engine* KEL_OpPixelsUnMasked<Op>::create_engine(KEL_Vector<KEL_Engine*>& sources,
                                                    std::uint64_t x, std::uint64_t y) {
    const KEL_Header& base = *sources[0]->header();
    const bool u = base.data_type() == KEL_DataType::u_integer_id;
    const bool s = base.data_type() == KEL_DataType::s_integer_id;
    const bool f = base.data_type() == KEL_DataType::floating_id;
    KEL_Manager& m = manager();
    // Depth 1 is settled before the data type is looked at, and without has_family(), so the 1-bit
    // family itself has to refuse operators it lacks. Only the base is examined here; an operand
    // of another format is refused when the engine is initiated.
    if (base.bits == 1) {
        return KEL_OpPixels1UnMasked<Op>(m).engine(sources, x, y);
    }
    if (base.bits == 8 && (u || s)) {
        return u ? multi_bit_family<Op, unsigned char>(m, sources, x, y)
                 : multi_bit_family<Op, char>(m, sources, x, y);
    }
    if (base.bits == 16 && (u || s)) {
        return u ? multi_bit_family<Op, unsigned short>(m, sources, x, y)
                 : multi_bit_family<Op, short>(m, sources, x, y);
    }
    if (base.bits == 32 && (u || s || f)) {
        return u   ? multi_bit_family<Op, unsigned int>(m, sources, x, y)
               : s ? multi_bit_family<Op, int>(m, sources, x, y)
                   : multi_bit_family<Op, float>(m, sources, x, y);
    }
    if (base.bits == 64 && f) {
        return multi_bit_family<Op, double>(m, sources, x, y);
    }
    m.status(KEL_ERROR_NOT_SUPPORTED, unmasked_refusal, __FILE__, __LINE__);
    return nullptr;
}

template <class Op, class T>
bool KEL_OpPixelsMasked<Op, T>::adjust_src(KEL_Vector<KEL_Engine*>& sources, std::int64_t x,
                                           std::int64_t y, std::uint64_t& out_x,
                                           std::uint64_t& out_y) {
    if (!KEL_OpPixels::adjust_src(sources, x, y, out_x, out_y)) {
        return false;
    }
    // The mask loses what the operand lost, so mask pixel (i, j) stays operand pixel (i, j).
    const Placement at = placement_of(x, y);
    // The operand's final size is known by now, so a single crop is enough for the mask.
    const KEL_Header& cut = *sources[1]->header();
    KEL_Engine* mask = KEL_Crop(manager()).engine(sources[2], at.cx, at.cy, cut.width, cut.height);
    if (mask == nullptr) {
        return false;
    }
    sources[2] = mask;
    return true;
}

template <class Op, class T>
KEL_Engine* KEL_OpPixelsMasked<Op, T>::prepare_mask(KEL_Engine* mask, const KEL_Header& operand) {
    KEL_Engine* widened = mask;
    // The engine demands a mask of the operand's own depth and channel count, so for deeper
    // samples the 1-bit mask is converted, with 2^bits - 1 as its full value, for example 65535
    // for 16 bits. A 1-bit operand uses the mask's depth as it is.
    if (operand.bits >= 2) {
        double all_ones = 0;
        switch (operand.bits) {
            case 8:
                all_ones = 255.0;
                break;
            case 16:
                all_ones = 65535.0;
                break;
            case 32:
                all_ones = 4294967295.0;
                break;
            default:
                manager().status(KEL_ERROR_NOT_SUPPORTED,
                                 "KEL_OpPixelsMasked<OPBin, DataType>::create_engine()- masked "
                                 "operator's does't support 64bits data.",
                                 __FILE__, __LINE__);
                return nullptr;
        }
        widened = KEL_ConvertDataType(manager()).engine(mask, KEL_DataType::u_integer_id,
                                                        operand.bits, all_ones, 0.0);
        if (widened == nullptr) {
            return nullptr;
        }
    }
    if (operand.channels < 2) {
        return widened;
    }
    // One mask channel serves all of the operand's: a 3-channel operand gets three branches of the
    // same engine, merged into a 3-channel mask.
    const KEL_Vector<KEL_Engine*> copies = widened->branch(operand.channels);
    if (copies.size() != operand.channels) {
        return nullptr;  // branch has recorded why
    }
    return KEL_MergeChannel(manager()).engine(copies, operand.color_type());
}

template <class Op, class T>
KEL_Engine* KEL_OpPixelsMasked<Op, T>::create_engine(KEL_Vector<KEL_Engine*>& sources,
                                                     std::uint64_t x, std::uint64_t y) {
    // Tested on the mask before prepare_mask(), which would change its depth.
    if (sources[2]->header()->bits != 1) {
        manager().status(KEL_ERROR_NOT_SUPPORTED,
                         "KEL_OpPixelsMasked<OPBin, DataType>::create_engine() - mask must be "
                         "1-bit.",
                         __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Engine* mask = prepare_mask(sources[2], *sources[1]->header());
    if (mask == nullptr) {
        return nullptr;
    }
    sources[2] = mask;
    // T plays no part for a 1-bit base, which is why KEL_Overwrite can pass unsigned char for it.
    if (sources[0]->header()->bits == 1) {
        return KEL_OpPixels1Masked<Op>(manager()).engine(sources, x, y);
    }
    return KEL_OpPixels8xNBitsMasked<Op, T>(manager()).engine(sources, x, y);
}

// The template bodies live in this source file, so an operator is usable elsewhere only if the
// list instantiates it here.
#define KEL_OPPIXELS_FRONT_DEFINE(op) template class KEL_OpPixelsUnMasked<KEL_PixelOperator::op>;
KEL_OPPIXELS_FRONT_OPERATORS(KEL_OPPIXELS_FRONT_DEFINE)

template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, unsigned char>;
// The masked front is instantiated for Overwrite with the integer types that KEL_Overwrite
// selects; a further type there needs its line here or it will not link.
template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, char>;
template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, unsigned short>;
template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, short>;
template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, unsigned int>;
template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, int>;

}  // namespace kel
