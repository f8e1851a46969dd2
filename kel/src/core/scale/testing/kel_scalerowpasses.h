/*
 * Lets a test push a vector of samples through one row pass and get the result back. row_pass()
 * describes the samples in a header, sends their bytes through a chain holding the chosen pass and
 * returns what arrives at the end; random_samples() supplies input over the full range of a type.
 */
#pragma once

// Test only: the linear, coverage and area-average row passes run over samples in memory.

#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "kel/src/core/scale/public/kel_scalewidthiar.h"
#include "kel/src/core/scale/public/kel_scalewidthli.h"
#include "kel/src/core/scale/public/kel_scalewidthpp.h"
#include "kel/src/core/scale/public/kel_scalewidthppe.h"
#include "kel/src/core/scale/public/kel_scalewidthppr.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"

namespace kel::scale_test {

enum class RowPass { li, pp, ppe, ppr, iar };

template <class T>
const KEL_DataType* data_type_of() {
    // Follows the compiler's view of T, so plain char counts as signed only where the platform
    // makes it so.
    return std::is_signed_v<T> ? KEL_DataType::s_integer_id : KEL_DataType::u_integer_id;
}

// rows of T (width x height x channels) -> pass to size (a width, or the factor for iar).
template <class T>
codec_test::Result row_pass(RowPass pass, std::uint64_t width, std::uint64_t height,
                            std::uint16_t channels, const std::vector<T>& samples,
                            unsigned long size, bool fixed) {
    Job job;
    KEL_Header header(job);
    describe(header, width, height, 8 * sizeof(T), channels, data_type_of<T>());
    return run(job, header, to_bytes(samples), [=](KEL_Manager& m, KEL_Engine* up) -> KEL_Engine* {
        switch (pass) {
            case RowPass::li:
                return KEL_ScaleWidthLI(m).engine(up, size, fixed);
            case RowPass::pp:
                return KEL_ScaleWidthPP(m).engine(up, size, fixed);
            case RowPass::ppe:
                return KEL_ScaleWidthPPE(m).engine(up, size, fixed);
            case RowPass::ppr:
                return KEL_ScaleWidthPPR(m).engine(up, size, fixed);
            // Leaves the switch for the return below, which also gives the lambda a result on
            // every path; fixed plays no part in this pass.
            case RowPass::iar:
                break;
        }
        return KEL_ScaleWidthIAR(m).engine(up, size);
    });
}

template <class T>
std::vector<T> random_samples(std::size_t n, std::mt19937& rng) {
    // Draws in int because the standard distribution does not allow character types; the limits of
    // 8- and 16-bit samples fit, and both ends are included.
    std::uniform_int_distribution<int> pick(std::numeric_limits<T>::min(),
                                            std::numeric_limits<T>::max());
    std::vector<T> samples(n);
    for (T& s : samples) {
        s = static_cast<T>(pick(rng));
    }
    return samples;
}

}  // namespace kel::scale_test
