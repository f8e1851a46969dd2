// Lossless predictors: the first-row rule at frame level, one row function per selection value
// chosen once at set-up.
#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {
namespace {

// Prediction from Ra (left), Rb (above) and Rc (above left), in 32 bits before wrapping.
template <int S>
inline std::int32_t predict(std::int32_t ra, std::int32_t rb, std::int32_t rc) {
    // The choice is made at compile time, so the row loops carry no branch on the selection value.
    if constexpr (S == 0) return 0;
    if constexpr (S == 1) return ra;
    if constexpr (S == 2) return rb;
    if constexpr (S == 3) return rc;
    if constexpr (S == 4) return ra + rb - rc;
    // May leave the 16-bit range: 0 + 0 - 65535 is negative. The callers cut the final sum or
    // difference to 16 bits.
    if constexpr (S == 5) return ra + ((rb - rc) >> 1);
    // The right shift rounds down, so a difference of -3 gives -2, not -1. Encoder and decoder
    // share this function and therefore round alike.
    if constexpr (S == 6) return rb + ((ra - rc) >> 1);
    return (ra + rb) >> 1;
}

// Must run left to right, since each sample is predicted from the one just rebuilt. The output
// must not overlap the row above, because u[i - 1] is read after o[i - 1] is written.
template <int S>
void reconstruct_row(const std::uint16_t* d, const std::uint16_t* u, std::uint16_t* o,
                     std::uint64_t width) {
    if (width == 0) return;
    // The first column has no left neighbour and is predicted from above for every selection value
    // but 0. Sums wrap modulo 65536, so a difference of 65535 acts as -1: 5 + 65535 is stored as
    // 4.
    o[0] = static_cast<std::uint16_t>((S == 0 ? 0 : u[0]) + d[0]);
    for (std::uint64_t i = 1; i < width; ++i)
        o[i] = static_cast<std::uint16_t>(predict<S>(o[i - 1], u[i], u[i - 1]) + d[i]);
}

// Mirrors reconstruct_row with the same prediction and the same wrap, so rebuilding gives the
// samples back exactly. The differences must not overwrite x, whose left neighbour is still
// needed.
template <int S>
void difference_row(const std::uint16_t* x, const std::uint16_t* u, std::uint16_t* d,
                    std::uint64_t width) {
    if (width == 0) return;
    d[0] = static_cast<std::uint16_t>(x[0] - (S == 0 ? 0 : u[0]));
    for (std::uint64_t i = 1; i < width; ++i)
        d[i] = static_cast<std::uint16_t>(x[i] - predict<S>(x[i - 1], u[i], u[i - 1]));
}

// Indexed by the selection value itself, so the order of the entries in both tables is fixed.
constexpr PredictorRowFunc kReconstructRows[8] = {
    reconstruct_row<0>, reconstruct_row<1>, reconstruct_row<2>, reconstruct_row<3>,
    reconstruct_row<4>, reconstruct_row<5>, reconstruct_row<6>, reconstruct_row<7>};
constexpr PredictorRowFunc kDifferenceRows[8] = {
    difference_row<0>, difference_row<1>, difference_row<2>, difference_row<3>,
    difference_row<4>, difference_row<5>, difference_row<6>, difference_row<7>};

// Half the range left after the point transform: 12 stored bits and a transform of 1 give 1 << 10
// = 1024. When no bits are left the shift would be negative, and 0 is used.
std::int32_t first_prediction(const qvjpeg_info* info) {
    const int shift = static_cast<int>(info->bits_stored) - point_transform(info) - 1;
    return shift >= 0 ? std::int32_t{1} << shift : 0;
}

// Uses the left neighbour whatever predictor is selected, as there is no row above. With a
// prediction of 128, differences 2, 65535, 3 give 130, 129, 132.
void reconstruct_first_row(const std::uint16_t* d, std::uint16_t* o, std::uint64_t width,
                           std::int32_t prediction) {
    if (width == 0) return;
    o[0] = static_cast<std::uint16_t>(prediction + d[0]);
    for (std::uint64_t i = 1; i < width; ++i) o[i] = static_cast<std::uint16_t>(o[i - 1] + d[i]);
}

void difference_first_row(const std::uint16_t* x, std::uint16_t* d, std::uint64_t width,
                          std::int32_t prediction) {
    if (width == 0) return;
    d[0] = static_cast<std::uint16_t>(x[0] - prediction);
    for (std::uint64_t i = 1; i < width; ++i) d[i] = static_cast<std::uint16_t>(x[i] - x[i - 1]);
}

template <class Slot>
int install_row_function(qvjpeg_info* info, const PredictorRowFunc* rows, Slot set_row) {
    const int s = qvjpeg_get_lossless_predictor(info);
    // Guards the table index; only 0 to 7 have a row function.
    if (s < 0 || s > 7) return kInvalid;
    set_row(info, reinterpret_cast<qvjpeg_generic_func>(rows[s]));
    return kOk;
}

}  // namespace

int initReconstructPredictor(qvjpeg_info* info) {
    // The frame-level function is set before the selection value is checked, so it stays set when
    // kInvalid is returned.
    qvjpeg_set_reconstruct_pred_func(info,
                                     reinterpret_cast<qvjpeg_generic_func>(reconstructPredictor));
    return install_row_function(info, kReconstructRows, qvjpeg_set_reconstruct_predictor_row_func);
}

int _initReconstructPred(qvjpeg_info* info) { return initReconstructPredictor(info); }

int initDifferencePredictor(qvjpeg_info* info) {
    qvjpeg_set_diff_pred_func(info, reinterpret_cast<qvjpeg_generic_func>(differencePredictor));
    return install_row_function(info, kDifferenceRows, qvjpeg_set_difference_predictor_row_func);
}

int _initDiffPred(qvjpeg_info* info) { return initDifferencePredictor(info); }

// first is read and written: a nonzero value applies the first-row rule and is then cleared, so
// the next call predicts from previous. A caller that needs the rule again must set it again.
// Components whose differences pointer is null are skipped.
int reconstructPredictor(qvjpeg_info* info, std::uint16_t* const* differences,
                         std::uint16_t* const* previous, std::uint16_t* const* out, int count,
                         const std::uint64_t* widths, std::int32_t* first) {
    if (*first) {
        const std::int32_t prediction = first_prediction(info);
        for (int c = 0; c < count; ++c) {
            if (differences[c])
                reconstruct_first_row(differences[c], out[c], widths[c], prediction);
        }
        *first = 0;
        return kOk;
    }
    // Stored as a generic function pointer, it must be cast back to its real type before the call.
    const auto row = reinterpret_cast<PredictorRowFunc>(info->reconstruct_predictor_row_func);
    for (int c = 0; c < count; ++c) {
        if (differences[c]) row(differences[c], previous[c], out[c], widths[c]);
    }
    return kOk;
}

// Unlike reconstructPredictor it takes first by value, so the caller tracks the first row, and one
// width serves all components. previous is not read row by row on a first row, but the array
// itself must still be non-null.
int differencePredictor(qvjpeg_info* info, std::uint16_t* const* samples,
                        std::uint16_t* const* previous, std::uint16_t* const* differences,
                        std::uint64_t width, int count, int first) {
    if (!samples || !previous || !differences) return kCorrupt;
    if (!first) {
        const auto row = reinterpret_cast<PredictorRowFunc>(info->difference_predictor_row_func);
        for (int c = 0; c < count; ++c) {
            if (samples[c]) row(samples[c], previous[c], differences[c], width);
        }
        return kOk;
    }
    const std::int32_t prediction = first_prediction(info);
    for (int c = 0; c < count; ++c)
        difference_first_row(samples[c], differences[c], width, prediction);
    return kOk;
}

}  // namespace qvjpeg
