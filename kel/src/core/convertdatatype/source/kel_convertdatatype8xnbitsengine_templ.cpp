/*
 * Converts rows of one sample type into another by a scale and an offset. initiate() checks the
 * request and stores the factors, the limits of Dst and the samples per row; process() relies on
 * them for every row, so it needs a successful initiate() first. Within a row a vector loop may
 * convert a leading part, and the shared sample loop does the rest.
 */
#include "kel/src/core/convertdatatype/public/kel_convertdatatype8xnbitsengine_templ.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "kel/src/core/convertdatatype/public/kel_convertsample.h"
#include "kel/src/core/convertdatatype/source/kel_convertfloatrows.h"
#include "kel/src/core/convertdatatype/source/kel_convertinitiate.h"
#include "kel/src/core/shiftdata/public/kel_shiftsampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace cs = convertdatatype_status;

// Only the width is compared, not the data type: 32-bit int, unsigned int and float sources pass
// alike, so choosing the right Src is up to the caller.
template <class Src, class Dst>
bool KEL_ConvertDataType8xNbitsEngine<Src, Dst>::check_src_condition(
    const KEL_Header* header) const {
    return header->palette().is_empty() && header->bits == sizeof(Src) * 8;
}

template <class Src, class Dst>
bool KEL_ConvertDataType8xNbitsEngine<Src, Dst>::initiate(const KEL_Header* header,
                                                          KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                                                          const KEL_DataType* type,
                                                          unsigned short bits, double factor,
                                                          double addend) {
    if (!kel_convert_initiate_base(*this, cs::general_engine, cs::general_engine_version, header,
                                   src, dst)) {
        return false;
    }
    // Reads header, so it stays behind the base initiation.
    if (!check_src_condition(header)) {
        return cs::general_engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED,
                                         cs::general_engine_source);
    }
    // A request for 12 bits ends here: the type selection falls back to double and keeps the 12,
    // which differs from 64.
    if (bits != sizeof(Dst) * 8) {
        return cs::general_engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED,
                                         cs::general_engine_target);
    }
    scale = factor;
    offset = addend;
    // Widened before the multiplication, so the product is formed in 64 bits.
    line_samples = std::uint64_t{header->channels} * header->width;
    max_value = std::numeric_limits<Dst>::max();
    // lowest(), not min(): for float and double min() is the smallest positive normal number and
    // would clamp away every negative value.
    min_value = std::numeric_limits<Dst>::lowest();
    output_header().data_type(type);
    output_header().bits = bits;
    return kel_convert_output_row(*this, dst);
}

namespace {

// The formula a row uses: a scale of 1 only adds, even an offset of 0; otherwise a tiny
// offset is dropped.
convert_rows::Formula formula_of(double scale, double offset) {
    // A scale within the tolerance is then treated as exactly 1, because the add formula never
    // reads it.
    if (std::fabs(scale - 1.0) <= kel_sample_tolerance) {
        return convert_rows::Formula::add;
    }
    return std::fabs(offset) <= kel_sample_tolerance ? convert_rows::Formula::multiply
                                                     : convert_rows::Formula::multiply_add;
}

// How many leading samples of the row a vector loop converted; the scalar loop does the rest.
template <class Src, class Dst>
std::uint64_t vector_part(const convert_rows::Affine& f, const unsigned char* src_row,
                          unsigned char* dst_row, std::uint64_t n) {
    // Decided at compile time. Every pair but float to unsigned char reports 0 samples done, which
    // leaves the whole row to the loop in process().
    if constexpr (std::is_same_v<Src, float> && std::is_same_v<Dst, unsigned char>) {
        return convert_rows::float_to_u8(convert_rows::best_isa(), f, src_row, dst_row, n);
    } else {
        return 0;
    }
}

}  // namespace

template <class Src, class Dst>
bool KEL_ConvertDataType8xNbitsEngine<Src, Dst>::process(const unsigned char* src_row,
                                                         unsigned char* dst_row) {
    // Local copies spare the loop from reloading members: a write through an unsigned char pointer
    // may alias any object, this one included.
    const double s = scale;
    const double o = offset;
    const Dst lo = min_value;
    const Dst hi = max_value;
    const convert_rows::Affine f{formula_of(s, o), s, o};
    const std::uint64_t done = vector_part<Src, Dst>(f, src_row, dst_row, line_samples);
    // done counts samples, so each pointer moves by its own sample size: 16 floats done move in by
    // 64 bytes and out by 16.
    const unsigned char* in = src_row + done * sizeof(Src);
    unsigned char* out = dst_row + done * sizeof(Dst);
    const std::uint64_t rest = line_samples - done;
    // The shift engines' row loop, with its vector builds.
    const auto convert_row = [&](auto g) {
        // A 16-bit 40000 with scale 1/257 gives about 155.64, lies within 0 to 255 and is stored
        // as 156.
        kel_map_samples<Src, Dst>(in, out, rest, [lo, hi, g](Src x) {
            return kel_sample_from_double<Dst>(g(static_cast<double>(x)), lo, hi);
        });
    };
    // The choice is made once per row, outside the sample loop; each case compiles its own loop
    // with the formula fixed.
    switch (f.formula) {
        case convert_rows::Formula::add:
            convert_row([o](double x) { return x + o; });
            break;
        case convert_rows::Formula::multiply:
            convert_row([s](double x) { return x * s; });
            break;
        default:
            convert_row([s, o](double x) { return x * s + o; });
    }
    return true;
}

#define KEL_CONVERT_8XN_INSTANTIATE(S, D) template class KEL_ConvertDataType8xNbitsEngine<S, D>;
// Uses the same pair list as the extern declarations in the header, so each declared pair is
// defined here. A pair outside the list would fail at link time, as the member bodies are visible
// only in this source.
KEL_CONVERT_SAMPLE_PAIRS(KEL_CONVERT_8XN_INSTANTIATE)
#undef KEL_CONVERT_8XN_INSTANTIATE

}  // namespace kel
