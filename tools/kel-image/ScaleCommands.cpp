// scale-width IN.pnm OUT --method nn|ire|cc --size N [--arith fixed|double] [--a A]: every row
// resized by nearest neighbour or cubic convolution to width N, or widened N times by
// replication; cubic in fixed point with a = -1 unless told.
// subsample IN.pnm OUT --xstep X --ystep Y --xoff XO --yoff YO: one pixel of every X x Y
// block, the one at (XO, YO) within it.

#include <cstdlib>
#include <iostream>
#include <string>

#include "kel/src/core/scale/public/kel_scaless.h"
#include "kel/src/core/scale/public/kel_scalewidthcc.h"
#include "kel/src/core/scale/public/kel_scalewidthire.h"
#include "kel/src/core/scale/public/kel_scalewidthnn.h"
#include "tools/kel-image/CodedIO.h"

namespace kel_image {

namespace {

enum class Method { nn, ire, cc };

// What the operation appended by transform_image() is to do (the tool runs one command).
struct Settings {
    Method method = Method::nn;
    unsigned long long size = 0;
    bool fixed = true;
    double a = -1.0;
    unsigned long long steps[4] = {};
} settings;

bool parse_method(const CommandArgs& args) {
    const auto it = args.options.find("method");
    const std::string method = it == args.options.end() ? "" : it->second;
    if (method != "nn" && method != "ire" && method != "cc") {
        std::cerr << "kel-image: --method is nn, ire or cc\n";
        return false;
    }
    settings.method = method == "nn" ? Method::nn : method == "ire" ? Method::ire : Method::cc;
    return args.number("size", settings.size);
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
    switch (settings.method) {
        case Method::nn:
            return kel::KEL_ScaleWidthNN(job).engine(upstream, settings.size);
        case Method::ire:
            return kel::KEL_ScaleWidthIRE(job).engine(upstream, settings.size);
        case Method::cc:
            break;
    }
    return kel::KEL_ScaleWidthCC(job).engine(upstream, settings.size, settings.fixed, settings.a);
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
    for (int i = 0; i < 4; ++i) {
        if (!args.number(names[i], settings.steps[i])) {
            return 2;
        }
    }
    return transform_image(args, &append_subsample);
}

const CommandRegistration scale_registration(
    "scale-width", "IN.pnm OUT --method nn|ire|cc --size N [--arith fixed|double] [--a A]",
    &scale_width);
const CommandRegistration subsample_registration(
    "subsample", "IN.pnm OUT --xstep X --ystep Y --xoff XO --yoff YO", &subsample);

}  // namespace

}  // namespace kel_image
