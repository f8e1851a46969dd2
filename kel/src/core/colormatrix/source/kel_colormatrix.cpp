/*
 * Chooses how a colour matrix request is carried out and converts doubles to the 24-bit fixed
 * point its engines can use. engine() validates the input, returns it untouched when the transform
 * would change nothing, and otherwise passes the request to the 3 x 3 or general sub-operation.
 * The conversion helpers all go through truncated(), so matrix and offsets are rounded and clamped
 * alike.
 */
#include "kel/src/core/colormatrix/public/kel_colormatrix.h"

#include <cmath>
#include <limits>

#include "kel/src/core/colormatrix/public/kel_colormatrix3x3_8xnbits.h"
#include "kel/src/core/colormatrix/public/kel_colormatrix8xnbits.h"
#include "kel/src/core/colormatrix/source/kel_colormatrixstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

namespace cs = colormatrix_status;

// This is 2^-52, the spacing of doubles just above 1, so only rounding noise is forgiven.
constexpr double identity_tolerance = 2.220446049250313e-16;

bool is_identity(const KEL_Matrix<double>& matrix) {
    for (std::uint32_t i = 0; i < matrix.rows(); ++i) {
        for (std::uint32_t j = 0; j < matrix.columns(); ++j) {
            const double delta = i == j ? 1.0 : 0.0;
            // Written as a negated <= so that a NaN element, for which every comparison is false,
            // counts as not identity.
            if (!(std::fabs(matrix(i, j) - delta) <= identity_tolerance)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

KEL_ColorMatrix* KEL_ColorMatrix::create(KEL_Manager& manager) {
    return kel_construct<KEL_ColorMatrix>(manager);
}

KEL_FixedReal KEL_ColorMatrix::truncated(double v) {
    // A NaN or a value beyond the raw range has no raw value: 0 and the nearest end instead of
    // an undefined conversion.
    const double scaled = v * static_cast<double>(KEL_FixedReal::one);
    // This is 2^63, one above the largest 64-bit long, which a double cannot hold exactly; hence
    // >= in the test below. Since the scale is 2^24, values from 2^39 upward are clamped, infinity
    // included.
    constexpr double top = 9.2233720368547758e18;
    if (!(scaled == scaled)) {
        return KEL_FixedReal::from_raw(0);
    }
    if (scaled >= top || scaled <= -top) {
        return KEL_FixedReal::from_raw(scaled > 0 ? std::numeric_limits<long>::max()
                                                  : std::numeric_limits<long>::min());
    }
    // The cast drops the fraction toward zero: 0.3 scales to 5033164.8 and becomes 5033164, and
    // -0.3 becomes -5033164.
    return KEL_FixedReal::from_raw(static_cast<long>(scaled));
}

bool KEL_ColorMatrix::remake_matrix(const KEL_Matrix<double>& source,
                                    KEL_Matrix<KEL_FixedReal>& target) {
    // Shapes the target before any element is set; on failure nothing is converted.
    if (!target.reshape(source.rows(), source.columns())) {
        return false;
    }
    for (std::uint32_t i = 0; i < source.rows(); ++i) {
        for (std::uint32_t j = 0; j < source.columns(); ++j) {
            target.set(i, j, truncated(source(i, j)));
        }
    }
    return true;
}

KEL_Vector<KEL_FixedReal>* KEL_ColorMatrix::fixed_copy(const KEL_Vector<double>& values) {
    KEL_Vector<KEL_FixedReal>* copy = KEL_Vector<KEL_FixedReal>::create(manager());
    if (copy == nullptr) {
        return nullptr;
    }
    // A copy whose storage fails stays empty; the engine then refuses its length.
    if (copy->resize(values.size())) {
        for (std::size_t k = 0; k < values.size(); ++k) {
            (*copy)[k] = truncated(values[k]);
        }
    }
    return copy;
}

KEL_Engine* KEL_ColorMatrix::engine(KEL_Engine* previous, const KEL_Matrix<double>& matrix,
                                    const KEL_Vector<double>* pre_offset,
                                    const KEL_Vector<double>* post_offset,
                                    const KEL_ColorType* color_type, bool fixed_point) {
    if (previous == nullptr || previous->header() == nullptr) {
        cs::front.record(manager(), KEL_ERROR_INVALID_PARAM, cs::front_no_input);
        return nullptr;
    }
    const KEL_Header& header = *previous->header();
    // Each input channel needs its own column, while the row count is free: a 1 x 3 matrix turns
    // three channels into one.
    if (matrix.columns() != header.channels) {
        cs::front.record(manager(), KEL_ERROR_INVALID_PARAM, cs::front_columns);
        return nullptr;
    }
    // Offsets must be absent, not merely zero, for the shortcut, and a requested colour type must
    // match the input's. The square test comes before is_identity, which would accept a 2 x 3
    // matrix with ones on its diagonal.
    if (pre_offset == nullptr && post_offset == nullptr && matrix.rows() == matrix.columns() &&
        (color_type == nullptr || color_type == header.color_type()) && is_identity(matrix)) {
        return previous;
    }
    // The sub-operation is a temporary, destroyed before the caller receives the engine, so the
    // engine must not keep pointers into it.
    if (matrix.rows() == 3 && matrix.columns() == 3) {
        return KEL_ColorMatrix3x3_8xNbits(manager()).engine(previous, matrix, pre_offset,
                                                            post_offset, color_type, fixed_point);
    }
    return KEL_ColorMatrix8xNbits(manager()).engine(previous, matrix, pre_offset, post_offset,
                                                    color_type, fixed_point);
}

}  // namespace kel
