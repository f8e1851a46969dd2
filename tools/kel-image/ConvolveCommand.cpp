// convolve IN.pnm OUT --kernel W,H,CX,CY:c0,c1,... [--fixed] [--absolute] [--symmetric]: every
// sample the weighted sum of the W x H window anchored at (CX, CY), coefficients in row order,
// edges repeated.

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/core/filter/public/kel_convolution.h"
#include "kel/src/core/filter/public/kel_symmetricconvolution.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// shape holds W, H, CX and CY in that order; once parse_kernel has returned true, values holds
// exactly shape[0] * shape[1] coefficients.
struct KernelText {
    unsigned long long shape[4] = {};
    std::vector<double> values;
};

// strtoull takes "-1" and wraps it to a huge value, so a leading minus is refused here. It sets
// errno on overflow but never clears it, hence the reset before the call.
bool whole_number(const std::string& s, unsigned long long& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtoull(s.c_str(), &end, 10);
    return !s.empty() && s[0] != '-' && *end == '\0' && errno == 0;
}

// An empty string also leaves end on the terminator, so it needs its own test; "1.5x" fails
// because end stops at the x.
bool real_number(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

// An empty part between separators is kept, so "1,,2" gives three parts and the number parsers
// refuse the middle one. A trailing separator adds nothing: "1,2," gives two parts, and an empty
// text gives none.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(s);
    std::string part;
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// "W,H,CX,CY:c0,c1,..." with exactly W x H coefficients.
bool parse_kernel(const std::string& text, KernelText& kernel) {
    // Without a colon, substr(0, npos) is the whole text, which is harmless; the npos test must
    // still come before colon + 1 is used below, where it would wrap to 0.
    const std::size_t colon = text.find(':');
    const std::vector<std::string> shape = split(text.substr(0, colon), ',');
    if (colon == std::string::npos || shape.size() != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!whole_number(shape[i], kernel.shape[i])) {
            return false;
        }
    }
    for (const std::string& s : split(text.substr(colon + 1), ',')) {
        double v = 0;
        if (!real_number(s, v)) {
            return false;
        }
        kernel.values.push_back(v);
    }
    // The product is checked for overflow because a wrapped one could match the list by chance:
    // 4294967296 x 4294967296 wraps to 0, the size of an empty list. "3,3,1,1:" must be followed
    // by nine numbers.
    unsigned long long count = 0;
    return !__builtin_mul_overflow(kernel.shape[0], kernel.shape[1], &count) &&
           count == kernel.values.size();
}

int convolve(const CommandArgs& args) {
    KernelText text;
    const auto it = args.options.find("kernel");
    if (it == args.options.end() || !parse_kernel(it->second, text)) {
        std::cerr << "kel-image: --kernel W,H,CX,CY:c0,c1,... with W x H coefficients wanted\n";
        return 1;
    }
    Image in;
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    Chain chain;
    kel::KEL_Kernel<double> kernel(chain.job());
    kernel.width = text.shape[0];
    kernel.height = text.shape[1];
    kernel.center_x = text.shape[2];
    kernel.center_y = text.shape[3];
    // value() gets a bare pointer with no count, so it relies on the width and height set above
    // and on parse_kernel having matched them to the list. If it refuses, last stays null and the
    // filter is skipped.
    kel::KEL_Engine* last = kernel.value(text.values.data()) ? chain.source(in) : nullptr;
    if (last != nullptr) {
        const bool absolute = args.has("absolute");
        const bool fixed = args.has("fixed");
        last =
            args.has("symmetric")
                ? kel::KEL_SymmetricConvolution(chain.job()).engine(last, kernel, absolute, fixed)
                : kel::KEL_Convolution(chain.job()).engine(last, kernel, absolute, fixed);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration(
    "convolve", "IN.pnm OUT --kernel W,H,CX,CY:c0,c1,... [--fixed] [--absolute] [--symmetric]",
    &convolve);

}  // namespace

}  // namespace kel_image
