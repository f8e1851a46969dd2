/*
 * Converts rows through a multidimensional table by interpolating inside one simplex of a grid
 * cell. initiate() tabulates the lower grid index and the cell fraction for each sample value, so
 * the row loop needs no division or floor. process() selects an interpolate_row() instance by
 * channel counts; that sorts the fractions and walks from the lowest cell corner to the highest,
 * one channel at a time. This takes n + 1 table reads per output channel instead of 2^n.
 */
#include "kel/src/core/dlut/public/kel_dluttetrahedronengine_templ.h"

#include <algorithm>
#include <cmath>

#include "kel/src/core/dlut/source/kel_dlutstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace ds = dlut_status;

namespace {

// Orders N fractions, largest first, from their ranks: the rank of a channel is the number of
// channels with a larger fraction, or an equal one and a lower index. N is fixed, so the
// comparisons unroll into a branch-free tree of N (N - 1) / 2 pairs without scratch memory;
// noisy pages pick a random simplex per pixel, which a branching tree would mispredict.
template <unsigned N, class W>
inline void order_by_rank(const W* p, unsigned long* o) {
    unsigned long rank[N] = {};
    for (unsigned k = 0; k < N; ++k) {
        for (unsigned j = k + 1; j < N; ++j) {
            // One side of each pair moves down, so the ranks form a permutation and each slot of o
            // is written once. Fractions 0.2, 0.7, 0.7 get ranks 2, 0, 1 and thus the order 1, 2,
            // 0.
            const bool j_first = p[j] > p[k];
            rank[k] += j_first;
            rank[j] += !j_first;
        }
    }
    for (unsigned k = 0; k < N; ++k) {
        o[rank[k]] = k;
    }
}

// An accumulated output sum as a sample.
inline unsigned char finish(unsigned int acc, unsigned int max, std::uint16_t shift) {
    // The rounding half is already in acc, because interpolate_row() starts its sum with it.
    return static_cast<unsigned char>(std::min(acc >> shift, max));
}
// Truncation by the cast rounds to nearest for the same reason. A full-scale sum of 65535.5 is
// capped at 65535; the shift serves only the integer overload.
inline unsigned short finish(double acc, unsigned int max, std::uint16_t) {
    return static_cast<unsigned short>(std::min(static_cast<double>(max), acc));
}

}  // namespace

template <class T, class W>
bool KEL_DLutTetrahedronEngine<T, W>::terminate() {
    manager().deallocate(fraction);
    fraction = nullptr;
    return KEL_DLutEngine::terminate();
}

template <class T, class W>
bool KEL_DLutTetrahedronEngine<T, W>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                               KEL_DstBuffer* dst, unsigned short table_bits,
                                               unsigned short out_channels_arg,
                                               unsigned short grid_points_arg, bool last_fastest,
                                               const unsigned char* table_arg,
                                               const KEL_ColorType* color) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return ds::typed.refuse(manager(), KEL_ERROR_VERSION_MISMATCH, ds::typed_version);
    }
    if (!KEL_DLutEngine::initiate(header, src, dst, table_bits, out_channels_arg, grid_points_arg,
                                  last_fastest, table_arg, color)) {
        return false;
    }
    fraction = static_cast<W*>(manager().allocate(sizeof(W) * (std::uint64_t{max_value} + 1)));
    if (fraction == nullptr) {
        return false;
    }
    // In the 8-bit engine 16384 = 1 << 14 stands for a whole cell and 8192 for half an output
    // unit. The largest sum, 255 * 16384 + 8192 = 4186112, fits in 32 bits.
    constexpr bool integer = sizeof(T) == 1;
    shift = integer ? 14 : 0;
    one = integer ? W(16384) : W(1);
    rounding = integer ? W(8192) : W(0.5);
    for (std::uint32_t v = 0; v < max_value; ++v) {
        // With 17 points at 8 bits, v = 100 gives x = 6.2745: grid index 6 and fraction 4498 of
        // 16384.
        const double x = v * step;
        const std::uint32_t lower = static_cast<std::uint32_t>(std::floor(x));
        const double r = x - lower;
        grid_index[v] = lower;
        fraction[v] = integer ? static_cast<W>(16384 * r + 0.5) : static_cast<W>(r);
    }
    // The top value uses the last cell with a full fraction instead of starting at the last point,
    // from where a further stride would leave the table. With 17 points that is cell 15 plus one
    // whole step.
    grid_index[max_value] = grid_points - 2;
    fraction[max_value] = one;
    // Only sort_general() needs this scratch array, and rows reach it with five or more channels.
    return in_channels < 5 || pairs.resize(in_channels);
}

template <class T, class W>
void KEL_DLutTetrahedronEngine<T, W>::sort_general(const W* fractions, unsigned long* order) {
    for (std::uint32_t k = 0; k < in_channels; ++k) {
        pairs[k] = {static_cast<unsigned short>(k), fractions[k]};
    }
    // The order of equal fractions may vary, but the corner between them gets weight zero, so the
    // output does not change.
    std::sort(pairs.begin(), pairs.end(), KEL_SecondGreater());
    for (std::uint32_t k = 0; k < in_channels; ++k) {
        order[k] = pairs[k].first;
    }
}

// Makes at run time the choice that interpolate_row() makes at compile time; up to four channels
// it must avoid sort_general(), as pairs is not sized for them.
template <class T, class W>
void KEL_DLutTetrahedronEngine<T, W>::sort(W* fractions, unsigned long* order) {
    switch (in_channels) {
        case 1:
            order[0] = 0;
            break;
        case 2:
            order_by_rank<2>(fractions, order);
            break;
        case 3:
            order_by_rank<3>(fractions, order);
            break;
        case 4:
            order_by_rank<4>(fractions, order);
            break;
        default:
            sort_general(fractions, order);
    }
}

// A template argument of 0 means that the count is read at run time; other values must equal the
// engine's own counts and give the loops fixed bounds.
template <class T, class W>
template <unsigned N, unsigned D>
void KEL_DLutTetrahedronEngine<T, W>::interpolate_row(const T* in, T* out) {
    const std::uint32_t n = N != 0 ? N : in_channels;
    const std::uint32_t d = D != 0 ? D : out_channels;
    const T* grid = static_cast<const T*>(table);
    const std::uint64_t width = output_header().width;
    for (std::uint64_t x = 0; x < width; ++x, in += n, out += d) {
        std::uint64_t corner[max_channels + 1];
        W p[max_channels];
        corner[0] = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            // Adds up the sample offset of the cell's lowest corner.
            corner[0] += grid_index[in[k]] * strides[k];
            p[k] = fraction[in[k]];
        }
        unsigned long o[max_channels];
        if constexpr (N == 0) {
            sort_general(p, o);
        } else {
            order_by_rank<N>(p, o);
        }
        W w[max_channels + 1];
        // Fractions 0.25 and 0.75 give the order 1, 0 and the weights 0.25, 0.5, 0.25. The
        // differences telescope, so the weights add up to one.
        w[0] = one - p[o[0]];
        for (std::uint32_t j = 1; j < n; ++j) {
            corner[j] = corner[j - 1] + strides[o[j - 1]];
            // Descending order keeps this difference from going negative, which would wrap in the
            // unsigned 8-bit engine.
            w[j] = p[o[j - 1]] - p[o[j]];
        }
        corner[n] = corner[n - 1] + strides[o[n - 1]];
        w[n] = p[o[n - 1]];
        for (std::uint32_t c = 0; c < d; ++c) {
            W acc = rounding;
            for (std::uint32_t j = 0; j <= n; ++j) {
                // The smallest stride is out_channels, so the outputs of one grid point lie side
                // by side and c selects among them.
                acc += grid[corner[j] + c] * w[j];
            }
            out[c] = finish(acc, max_value, shift);
        }
    }
}

// One, three and four outputs get loops of fixed length; other counts share the run-time version.
template <class T, class W>
template <unsigned N>
void KEL_DLutTetrahedronEngine<T, W>::dispatch_outputs(const T* in, T* out) {
    switch (out_channels) {
        case 1:
            return interpolate_row<N, 1>(in, out);
        case 3:
            return interpolate_row<N, 3>(in, out);
        case 4:
            return interpolate_row<N, 4>(in, out);
        default:
            return interpolate_row<N, 0>(in, out);
    }
}

template <class T, class W>
bool KEL_DLutTetrahedronEngine<T, W>::process(const unsigned char* src_row,
                                              unsigned char* dst_row) {
    const T* in = reinterpret_cast<const T*>(src_row);
    T* out = reinterpret_cast<T*>(dst_row);
    switch (in_channels) {
        case 1:
            dispatch_outputs<1>(in, out);
            break;
        case 2:
            dispatch_outputs<2>(in, out);
            break;
        case 3:
            dispatch_outputs<3>(in, out);
            break;
        case 4:
            dispatch_outputs<4>(in, out);
            break;
        default:
            interpolate_row<0, 0>(in, out);
    }
    return true;
}

// The member templates are defined in this source file, so these two instantiations are what other
// files can link to. They match the types KEL_DLutTetrahedron::engine() builds.
template class KEL_DLutTetrahedronEngine<unsigned char, unsigned int>;
template class KEL_DLutTetrahedronEngine<unsigned short, double>;

}  // namespace kel
