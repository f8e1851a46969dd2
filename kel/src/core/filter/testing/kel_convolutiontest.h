#pragma once

// Test only: kernels, pictures and the numpy reference of the convolution tests.

#include <cstdint>
#include <string>
#include <vector>

#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/core/filter/public/kel_kernel.h"

namespace kel::filter_test {

using crop_test::Job;
using crop_test::Output;
using crop_test::Picture;

struct KernelSpec {
    std::uint64_t width = 1;
    std::uint64_t height = 1;
    std::uint64_t center_x = 0;
    std::uint64_t center_y = 0;
    std::vector<double> values;

    // "W,H,CX,CY:c0,c1,..." with every value printed exactly.
    std::string text() const;
};

enum class Road { general, symmetric };

struct Options {
    bool absolute = false;
    bool use_fixed = false;
};

// A kernel of job built from spec.
void fill(KEL_Kernel<double>& kernel, const KernelSpec& spec);

// Random samples: integers over their whole range; floats finite, within +-1000.
Picture random_picture(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
                       std::uint16_t channels, bool floating, unsigned seed);

// picture -> convolution (general or symmetric) -> drain.
Output convolve(const Picture& picture, const KernelSpec& spec, Road road, Options options);

// The numpy reference for the same run.
std::vector<unsigned char> reference(const Picture& picture, const KernelSpec& spec, Road road,
                                     Options options);

}  // namespace kel::filter_test
