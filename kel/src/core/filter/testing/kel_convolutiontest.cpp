/*
 * Runs the same picture and kernel through the engine chain and through a Python script.
 * convolve() builds the kernel inside the job and picks the general or the symmetric operation by
 * road. reference() passes the samples in a scratch file and the kernel as the text of
 * KernelSpec::text(), then returns the bytes the script wrote.
 */
#include "kel/src/core/filter/testing/kel_convolutiontest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/filter/public/kel_convolution.h"
#include "kel/src/core/filter/public/kel_symmetricconvolution.h"

namespace kel::filter_test {

std::string KernelSpec::text() const {
    std::string s = std::to_string(width) + "," + std::to_string(height) + "," +
                    std::to_string(center_x) + "," + std::to_string(center_y) + ":";
    for (std::size_t i = 0; i < values.size(); ++i) {
        char buf[40];
        // Seventeen significant digits are enough to read back the same double; 0.1 becomes
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", values[i]);
        s += (i == 0 ? "" : ",") + std::string(buf);
    }
    return s;
}

void fill(KEL_Kernel<double>& kernel, const KernelSpec& spec) {
    kernel.width = spec.width;
    kernel.height = spec.height;
    kernel.center_x = spec.center_x;
    kernel.center_y = spec.center_y;
    // The dimensions come first because value() sizes its copy by them, so a non-empty values must
    // hold width times height numbers. An empty one leaves the coefficients unset.
    if (!spec.values.empty()) {
        kernel.value(spec.values.data());
    }
}

Picture random_picture(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
                       std::uint16_t channels, bool floating, unsigned seed) {
    if (!floating) {
        return crop_test::random_picture(width, height, bits, channels, KEL_DataType::u_integer_id,
                                         seed);
    }
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = bits;
    p.channels = channels;
    p.type = KEL_DataType::floating_id;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    const std::uint64_t n = width * height * channels;
    // samples holds raw bytes: 3 x 2 samples of one channel at 32 bits take 24.
    p.samples.resize(n * bits / 8);
    for (std::uint64_t i = 0; i < n; ++i) {
        // Anything but 32 bits is written as an 8-byte double, so floating pictures must use 32 or
        // 64.
        if (bits == 32) {
            const float f = static_cast<float>(value(random));
            std::memcpy(p.samples.data() + i * 4, &f, 4);
        } else {
            const double d = value(random);
            std::memcpy(p.samples.data() + i * 8, &d, 8);
        }
    }
    return p;
}

Output convolve(const Picture& picture, const KernelSpec& spec, Road road, Options options) {
    return crop_test::run(picture, [&](KEL_Manager& job, KEL_Engine* in) -> KEL_Engine* {
        // The kernel ends with this lambda, so the returned engine cannot rely on it.
        KEL_Kernel<double> kernel(job);
        fill(kernel, spec);
        if (road == Road::general) {
            return KEL_Convolution(job).engine(in, kernel, options.absolute, options.use_fixed);
        }
        return KEL_SymmetricConvolution(job).engine(in, kernel, options.absolute,
                                                    options.use_fixed);
    });
}

std::vector<unsigned char> reference(const Picture& picture, const KernelSpec& spec, Road road,
                                     Options options) {
    const std::string in = codec_test::scratch("convolution.in");
    const std::string out = codec_test::scratch("convolution.expected");
    codec_test::write_file(in, picture.samples);
    // The leading arguments are positional; the flags follow them and appear only when set.
    std::vector<std::string> args = {road == Road::general ? "general" : "symmetric",
                                     in,
                                     out,
                                     std::to_string(picture.width),
                                     std::to_string(picture.height),
                                     std::to_string(picture.channels),
                                     std::to_string(picture.bits),
                                     picture.type == KEL_DataType::floating_id ? "f" : "u",
                                     spec.text()};
    if (options.absolute) {
        args.push_back("absolute");
    }
    if (options.use_fixed) {
        args.push_back("fixed");
    }
    // Without the variable, the script is looked up from the current directory.
    const char* dir = std::getenv("MFP_SOURCE_DIR");
    codec_test::python(std::string(dir != nullptr ? dir : ".") +
                           "/kel/src/core/filter/source/kel_convolution_numpy.py",
                       args);
    return codec_test::read_file(out);
}

}  // namespace kel::filter_test
