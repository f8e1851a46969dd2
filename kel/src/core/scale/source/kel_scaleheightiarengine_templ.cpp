/*
 * Reduces the height by averaging groups of consecutive source rows into one output row each.
 * initiate() fixes the group size, the divisor and one accumulator per sample. execute() then
 * draws a group's rows through the output row, adds them to the accumulators and writes the
 * rounded means over that same row. Groups of two rows bypass the accumulators. skip() must use up
 * as many source rows as execute(), since both depend on the source standing at the start of a
 * group.
 */
#include "kel/src/core/scale/public/kel_scaleheightiarengine_templ.h"

#include <type_traits>

#include "kel/src/core/scale/source/kel_scaleblockdivisor.h"
#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scaleclones.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleHeightIAREngine::initiate()";

}  // namespace

template <class T, class A>
bool KEL_ScaleHeightIAREngine<T, A>::check_src_condition(const KEL_Header* header) const {
    // Palette images are refused because a mean of palette indices would name an unrelated colour.
    return header->palette().is_empty() && header->encode_type() == KEL_EncodeType::raw() &&
           kel_integer_sample_of<T>(*header);
}

template <class T, class A>
bool KEL_ScaleHeightIAREngine<T, A>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                              KEL_DstBuffer* dst, unsigned long height) {
    // The base initiate() has to come first: it sets src_height, dst_height and row_bytes, which
    // the steps below read.
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleHeightEngine::initiate(header, src, dst, height)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // A group must hold at least one source row.
    if (dst_height > src_height) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    samples_per_row = row_bytes / sizeof(T);
    // Whole rows only: 10 source rows to 3 output rows give groups of 3, and the tenth row is
    // never read. The check above keeps the result at 1 or more.
    group_rows = src_height / dst_height;
    const KEL_ScaleBlockDivisor div = KEL_ScaleBlockDivisor::of(group_rows);
    shift = div.shift;
    multiplier = div.multiplier;
    multiplier_shift = div.multiplier_shift;
    // One sum per sample of a row, kept for the whole pass and released in terminate().
    accumulators =
        kel_scale_table<A>(manager(), samples_per_row, {initiate_name, __FILE__, __LINE__});
    return accumulators != nullptr;
}

namespace {

// (sum + half) >> k for every sample: an arithmetic shift for signed sums, whose means then
// round down.
template <class A, class T>
KEL_SCALE_ROW_CLONES void shifted_means(const A* __restrict sums, T* __restrict row,
                                        std::uint64_t n, A half, std::uint64_t k) {
    // The shift rounds down after half is added, so ties go upwards for both signs. With four
    // rows, half is 2 and k is 2: a sum of 6 gives 8 >> 2 = 2, and a sum of -6 gives -4 >> 2 = -1.
    for (std::uint64_t s = 0; s < n; ++s) {
        row[s] = static_cast<T>((sums[s] + half) >> k);
    }
}

// (sum + half) / group for every sample, signed sums toward zero as a signed division does.
template <class A, class T>
void divided_means(const A* __restrict sums, T* __restrict row, std::uint64_t n, A half,
                   const KEL_ScaleBlockDivisor& div) {
    for (std::uint64_t s = 0; s < n; ++s) {
        const A v = sums[s] + half;
        if constexpr (std::is_signed_v<A>) {
            // divide() is given an unsigned value, so the magnitude is divided and the sign put
            // back. With three rows and half = 1, a sum of -7 gives v = -6, then 6 / 3 = 2, stored
            // as -2.
            const auto q = static_cast<A>(div.divide(static_cast<std::uint64_t>(v < 0 ? -v : v)));
            row[s] = static_cast<T>(v < 0 ? -q : q);
        } else {
            row[s] = static_cast<T>(div.divide(v));
        }
    }
}

}  // namespace

template <class T, class A>
void KEL_ScaleHeightIAREngine<T, A>::average(T* out) const {
    const A half = static_cast<A>(group_rows / 2);
    // A nonzero shift stands for a division by a power of two, which needs no multiplier.
    if (shift != 0) {
        shifted_means(accumulators, out, samples_per_row, half, shift);
        return;
    }
    // Rebuilt from the members that initiate() stored; the shift is zero on this path.
    const KEL_ScaleBlockDivisor div{group_rows, 0, multiplier, multiplier_shift};
    divided_means(accumulators, out, samples_per_row, half, div);
}

namespace {

// Sets sums to row, or adds row to them; local bounds and unaliased rows, so that the loops
// vectorise.
template <class A, class T>
KEL_SCALE_ROW_CLONES void add_row(const T* __restrict row, A* __restrict sums, std::uint64_t n,
                                  bool first) {
    // The first row of a group overwrites the sums left by the group before, so the accumulators
    // need no clearing.
    if (first) {
        for (std::uint64_t s = 0; s < n; ++s) {
            sums[s] = static_cast<A>(row[s]);
        }
    } else {
        for (std::uint64_t s = 0; s < n; ++s) {
            sums[s] += static_cast<A>(row[s]);
        }
    }
}

// (a + b + 1) >> 1 into a, the mean of a group of two rows without the accumulators: the
// same result, an arithmetic shift for signed samples.
template <class T>
KEL_SCALE_ROW_CLONES void pair_means(T* __restrict a, const T* __restrict b, std::uint64_t n) {
    for (std::uint64_t s = 0; s < n; ++s) {
        // The sum is formed in int, since 255 + 255 + 1 would not fit an 8-bit sample. Samples 3
        // and 4 give 8 >> 1 = 4; -3 and -4 give -6 >> 1 = -3.
        a[s] = static_cast<T>((int{a[s]} + int{b[s]} + 1) >> 1);
    }
}

}  // namespace

template <class T, class A>
bool KEL_ScaleHeightIAREngine<T, A>::average_pair(T* row) {
    // The upper row is copied straight into the output row. The lower one is read in place from
    // the source buffer, so it may be released only after pair_means() has used it.
    if (!src()->get(reinterpret_cast<unsigned char*>(row), nullptr)) {
        return false;
    }
    src()->release();
    const auto* lower = reinterpret_cast<const T*>(src()->get(nullptr));
    if (lower == nullptr) {
        return false;
    }
    pair_means(row, lower, samples_per_row);
    src()->release();
    return true;
}

template <class T, class A>
bool KEL_ScaleHeightIAREngine<T, A>::execute() {
    if (++row_count > dst_height) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    T* row = reinterpret_cast<T*>(out);
    if (group_rows == 2) {
        return average_pair(row) && dst()->release(row_bytes);
    }
    for (std::uint64_t g = 0; g < group_rows; ++g) {
        // The output row doubles as scratch space for each source row of the group; average()
        // overwrites it once the last one has been added.
        if (!src()->get(out, nullptr)) {
            return false;
        }
        src()->release();
        add_row(row, accumulators, samples_per_row, g == 0);
    }
    average(row);
    return dst()->release(row_bytes);
}

template <class T, class A>
bool KEL_ScaleHeightIAREngine<T, A>::skip() {
    if (++row_count > dst_height) {
        return false;
    }
    // Passes over the whole group, so that the next execute() starts on a group boundary.
    for (std::uint64_t g = 0; g < group_rows; ++g) {
        if (!src()->skip()) {
            return false;
        }
    }
    return true;
}

template <class T, class A>
bool KEL_ScaleHeightIAREngine<T, A>::terminate() {
    manager().deallocate(accumulators);
    accumulators = nullptr;
    return KEL_ScaleHeightEngine::terminate();
}

// The accumulator has the signedness of the sample, which selects the branch in divided_means()
// and the kind of shift in shifted_means().
template class KEL_ScaleHeightIAREngine<unsigned char, unsigned long>;
template class KEL_ScaleHeightIAREngine<unsigned short, unsigned long>;
template class KEL_ScaleHeightIAREngine<char, long>;
template class KEL_ScaleHeightIAREngine<short, long>;

}  // namespace kel
