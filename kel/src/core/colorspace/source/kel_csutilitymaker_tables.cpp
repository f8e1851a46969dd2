// The grid and 1-D tables of the planner: integer converters on sample grids, and double
// converters through CIE XYZ on normalised grids.
#include <cstdint>
#include <limits>

#include "kel/src/core/colorspace/public/kel_cspointconverterfactory.h"
#include "kel/src/core/colorspace/public/kel_csutilitymaker.h"

namespace kel {

namespace {

// Fills the planner's lookup tables. make_dlut3x and make_dlut43 run an integer converter through
// make_integer_grid, while make_table_via_xyz creates two double converters and either fills a
// one-channel table itself or passes on to make_dlut_via_xyz, which needs those converters already
// stored in to_xyz_ and from_xyz_. Both grid builders allocate first, then write through a pointer
// that only moves forward while walk_grid visits the points, so the visiting order is the table
// layout. Results land in utility_, and false reports a missing converter, a failed allocation or
// a channel combination that is not handled.
constexpr unsigned grid_points = KEL_CsUtility::grids_1d_;

// A table value: v clipped to the range of T, halves rounded up.
template <class T>
T to_sample(double v) {
    constexpr double top = std::numeric_limits<T>::max();
    // The negated test also sends NaN to 0; a plain v <= 0 would let it reach the integer cast.
    if (!(v > 0)) {
        return 0;
    }
    // For unsigned char 127.5 gives 128 and 300 gives 255. Clipping comes before the cast because
    // casting an out-of-range double to an integer is undefined.
    return v > top ? std::numeric_limits<T>::max() : static_cast<T>(v + 0.5);
}

// Calls point(values) for every point of the grid over `inputs` channels, channel 0 outermost
// and the last channel innermost; values[c] = axis[k_c].
template <class V, class Point>
void walk_grid(unsigned short inputs, const V* axis, Point&& point) {
    std::uint64_t points = 1;
    for (unsigned short c = 0; c < inputs; ++c) {
        points *= grid_points;
    }
    // Four entries each, so inputs may not exceed 4. Positions past inputs stay at axis[0], which
    // lets a callback read values[3] even on a three-channel grid.
    unsigned index[4] = {};
    V values[4] = {axis[0], axis[0], axis[0], axis[0]};
    for (std::uint64_t p = 0; p < points; ++p) {
        point(values);
        // Counts like an odometer: with 33 points and two channels, (0, 32) resets the inner index
        // and carries to (1, 0).
        for (int c = inputs - 1; c >= 0; --c) {
            if (++index[c] < grid_points) {
                values[c] = axis[index[c]];
                break;
            }
            index[c] = 0;
            values[c] = axis[0];
        }
    }
}

}  // namespace

template <class T>
bool KEL_CsUtilityMaker<T>::make_dlut3x(const KEL_CsPointConverter<T>& converter,
                                        unsigned short outputs) {
    return make_integer_grid(converter, 3, outputs);
}

template <class T>
bool KEL_CsUtilityMaker<T>::make_dlut43(const KEL_CsPointConverter<T>& converter) {
    return make_integer_grid(converter, 4, 3);
}

template <class T>
bool KEL_CsUtilityMaker<T>::make_integer_grid(const KEL_CsPointConverter<T>& converter,
                                              unsigned short inputs, unsigned short outputs) {
    if (!utility_.malloc_dlut(bits_, inputs, outputs)) {
        return false;
    }
    // Grid point k stands for the sample nearest to k x step x max.
    T axis[grid_points];
    const double increment = step_ * static_cast<double>(max_);
    double v = 0;
    // With a step of 1/32 and a max of 255 the increment is 7.96875: k = 16 gives 127.5, stored as
    // 128, k = 17 gives 135.47, stored as 135, and k = 32 gives exactly 255.
    for (unsigned k = 0; k < grid_points; ++k, v += increment) {
        axis[k] = to_sample<T>(v);
    }
    T* out = reinterpret_cast<T*>(utility_.dlut_);
    walk_grid(inputs, axis, [&](const T* in) {
        // Holds one grid point's result, so outputs may not exceed 4.
        T result[4];
        converter.convert(in, result);
        for (unsigned short j = 0; j < outputs; ++j) {
            *out++ = result[j];
        }
    });
    return true;
}

template <class T>
bool KEL_CsUtilityMaker<T>::make_table_via_xyz() {
    const KEL_ColorType* xyz = KEL_ColorType::xyz();
    KEL_CsPointConverterFactory<T> factory(manager());
    to_xyz_ = factory.create_toxyz_converter(src_color_type_);
    from_xyz_ = factory.create_fromxyz_converter(dst_color_type_);
    // A null converter counts as failure only at an end that is not XYZ, since an XYZ end needs no
    // conversion.
    if ((src_color_type_ != xyz && to_xyz_ == nullptr) ||
        (dst_color_type_ != xyz && from_xyz_ == nullptr)) {
        return false;
    }
    if (src_color_type_->channels() != 1 || dst_color_type_->channels() != 1) {
        utility_.method_ = KEL_CsUtility::dlut;
        return make_dlut_via_xyz();
    }
    // Both ends have one channel from here on, so neither is XYZ and both converters are non-null.
    utility_.method_ = KEL_CsUtility::lut;
    if (!utility_.malloc_lut(bits_, 1)) {
        return false;
    }
    T* table = reinterpret_cast<T*>(utility_.lut_);
    const double max = static_cast<double>(max_);
    const double increment = 1 / max;
    double x = 0;
    for (std::uint64_t i = 0; i < utility_.lut_entries_; ++i, x += increment) {
        // Three entries although one sample goes in: the first call writes X, Y and Z over the
        // array, the second leaves its single result in values[0].
        double values[3] = {x};
        to_xyz_->convert(values, values);
        from_xyz_->convert(values, values);
        table[i] = to_sample<T>(max * values[0]);
    }
    return true;
}

template <class T>
bool KEL_CsUtilityMaker<T>::make_dlut_via_xyz() {
    const KEL_ColorType* xyz = KEL_ColorType::xyz();
    const unsigned short inputs = src_color_type_->channels();
    const unsigned short outputs = dst_color_type_->channels();
    const bool handled = (inputs == 4 && (outputs == 1 || outputs == 3)) ||
                         (inputs == 3 && (outputs == 1 || outputs == 3 || outputs == 4)) ||
                         (inputs == 1 && (outputs == 3 || outputs == 4));
    // Checked before allocating, so a refused combination such as four to four channels takes no
    // grid memory.
    if (!handled || !utility_.malloc_dlut(bits_, inputs, outputs)) {
        return false;
    }
    double axis[grid_points];
    double v = 0;
    for (unsigned k = 0; k < grid_points; ++k, v += step_) {
        axis[k] = v;
    }
    // Null stands for an XYZ end: the grid coordinates are then read as XYZ, or the XYZ values are
    // stored as they are.
    const KEL_CsPointConverter<double>* to_xyz = src_color_type_ != xyz ? to_xyz_ : nullptr;
    const KEL_CsPointConverter<double>* from_xyz = dst_color_type_ != xyz ? from_xyz_ : nullptr;
    const double max = static_cast<double>(max_);
    T* out = reinterpret_cast<T*>(utility_.dlut_);
    walk_grid(inputs, axis, [&](const double* in) {
        // A one-channel input also fills the second and third input positions. Converted in
        // place: four inputs become three XYZ values in the same array.
        double values[4] = {in[0], inputs == 1 ? in[0] : in[1], inputs == 1 ? in[0] : in[2], in[3]};
        if (to_xyz != nullptr) {
            to_xyz->convert(values, values);
        }
        if (from_xyz != nullptr) {
            from_xyz->convert(values, values);
        }
        for (unsigned short j = 0; j < outputs; ++j) {
            *out++ = to_sample<T>(max * values[j]);
        }
    });
    return true;
}

// The definitions live in this source file, so other translation units link against these
// instantiations. A further member template defined here needs its own line in the macro.
#define KEL_CS_INSTANTIATE_TABLES(T)                                                        \
    template bool KEL_CsUtilityMaker<T>::make_dlut3x(const KEL_CsPointConverter<T>&,        \
                                                     unsigned short);                       \
    template bool KEL_CsUtilityMaker<T>::make_dlut43(const KEL_CsPointConverter<T>&);       \
    template bool KEL_CsUtilityMaker<T>::make_integer_grid(const KEL_CsPointConverter<T>&,  \
                                                           unsigned short, unsigned short); \
    template bool KEL_CsUtilityMaker<T>::make_table_via_xyz();                              \
    template bool KEL_CsUtilityMaker<T>::make_dlut_via_xyz();
KEL_CS_INSTANTIATE_TABLES(unsigned char)
KEL_CS_INSTANTIATE_TABLES(unsigned short)
#undef KEL_CS_INSTANTIATE_TABLES

}  // namespace kel
