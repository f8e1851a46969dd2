// scale-width IN.pnm OUT --method nn|ire|cc|li|pp|ppe|ppr|iar [N] [--size N] [--double]
// [--arith fixed|double] [--a A]: every row resized to width N by nearest neighbour, cubic
// convolution, linear interpolation or pixel coverage (pp dispatches, ppe enlarges, ppr
// reduces), widened N times by replication or narrowed N times by area averaging; in fixed
// point unless told, cubic with a = -1.
// subsample IN.pnm OUT X Y XO YO, or with --xstep X --ystep Y --xoff XO --yoff YO: one pixel
// of every X x Y block, the one at (XO, YO) within it.

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "kel/src/core/scale/public/kel_scaless.h"
#include "kel/src/core/scale/public/kel_scalewidthcc.h"
#include "kel/src/core/scale/public/kel_scalewidthiar.h"
#include "kel/src/core/scale/public/kel_scalewidthire.h"
#include "kel/src/core/scale/public/kel_scalewidthli.h"
#include "kel/src/core/scale/public/kel_scalewidthnn.h"
#include "kel/src/core/scale/public/kel_scalewidthpp.h"
#include "kel/src/core/scale/public/kel_scalewidthppe.h"
#include "kel/src/core/scale/public/kel_scalewidthppr.h"
#include "tools/kel-image/CodedIO.h"

namespace kel_image {

namespace {

enum class Method { nn, ire, cc, li, pp, ppe, ppr, iar };

// What the operation appended by transform_image() is to do (the tool runs one command).
struct Settings {
    Method method = Method::nn;
    unsigned long long size = 0;
    bool fixed = true;
    double a = -1.0;
    unsigned long long steps[4] = {};
} settings;

bool parse_method(const CommandArgs& args) {
    static const std::map<std::string, Method> methods = {
        {"nn", Method::nn}, {"ire", Method::ire}, {"cc", Method::cc},   {"li", Method::li},
        {"pp", Method::pp}, {"ppe", Method::ppe}, {"ppr", Method::ppr}, {"iar", Method::iar}};
    const auto it = args.options.find("method");
    const auto method = it == args.options.end() ? methods.end() : methods.find(it->second);
    if (method == methods.end()) {
        std::cerr << "kel-image: --method is nn, ire, cc, li, pp, ppe, ppr or iar\n";
        return false;
    }
    settings.method = method->second;
    // The width or factor comes as --size N or as the one plain value.
    if (args.has("size")) {
        return args.number("size", settings.size);
    }
    std::vector<unsigned long long> size;
    if (!args.numbers(1, size)) {
        return false;
    }
    settings.size = size[0];
    return true;
}

bool parse_cubic(const CommandArgs& args) {
    const auto arith = args.options.find("arith");
    if (arith != args.options.end()) {
        if (arith->second != "fixed" && arith->second != "double") {
            std::cerr << "kel-image: --arith is fixed or double\n";
            return false;
        }
        settings.fixed = arith->second == "fixed";
    }
    if (args.has("double")) {
        settings.fixed = false;
    }
    const auto a = args.options.find("a");
    if (a != args.options.end()) {
        char* end = nullptr;
        settings.a = std::strtod(a->second.c_str(), &end);
        if (a->second.empty() || *end != '\0') {
            std::cerr << "kel-image: --a wants a number, not '" << a->second << "'\n";
            return false;
        }
    }
    return true;
}

kel::KEL_Engine* append_scale(kel::KEL_Manager& job, kel::KEL_Engine* upstream) {
    const unsigned long size = settings.size;
    const bool fixed = settings.fixed;
    switch (settings.method) {
        case Method::nn:
            return kel::KEL_ScaleWidthNN(job).engine(upstream, size);
        case Method::ire:
            return kel::KEL_ScaleWidthIRE(job).engine(upstream, size);
        case Method::cc:
            return kel::KEL_ScaleWidthCC(job).engine(upstream, size, fixed, settings.a);
        case Method::li:
            return kel::KEL_ScaleWidthLI(job).engine(upstream, size, fixed);
        case Method::pp:
            return kel::KEL_ScaleWidthPP(job).engine(upstream, size, fixed);
        case Method::ppe:
            return kel::KEL_ScaleWidthPPE(job).engine(upstream, size, fixed);
        case Method::ppr:
            return kel::KEL_ScaleWidthPPR(job).engine(upstream, size, fixed);
        case Method::iar:
            break;
    }
    return kel::KEL_ScaleWidthIAR(job).engine(upstream, size);
}

kel::KEL_Engine* append_subsample(kel::KEL_Manager& job, kel::KEL_Engine* upstream) {
    const auto* s = settings.steps;
    return kel::KEL_ScaleSS(job).engine(upstream, s[0], s[1], s[2], s[3]);
}

int scale_width(const CommandArgs& args) {
    if (!parse_method(args) || !parse_cubic(args)) {
        return 2;
    }
    return transform_image(args, &append_scale);
}

int subsample(const CommandArgs& args) {
    const char* const names[] = {"xstep", "ystep", "xoff", "yoff"};
    if (!args.has("xstep") && !args.has("ystep") && !args.has("xoff") && !args.has("yoff")) {
        std::vector<unsigned long long> steps;
        if (!args.numbers(4, steps)) {
            return 2;
        }
        std::copy(steps.begin(), steps.end(), settings.steps);
        return transform_image(args, &append_subsample);
    }
    for (int i = 0; i < 4; ++i) {
        if (!args.number(names[i], settings.steps[i])) {
            return 2;
        }
    }
    return transform_image(args, &append_subsample);
}

const CommandRegistration scale_registration(
    "scale-width",
    "IN.pnm OUT --method nn|ire|cc|li|pp|ppe|ppr|iar [N] [--size N] [--double] "
    "[--arith fixed|double] [--a A]",
    &scale_width);
const CommandRegistration subsample_registration(
    "subsample", "IN.pnm OUT X Y XO YO | IN.pnm OUT --xstep X --ystep Y --xoff XO --yoff YO",
    &subsample);

}  // namespace

}  // namespace kel_image
