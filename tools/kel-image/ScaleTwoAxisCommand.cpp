// scale IN.pnm OUT --method nn|cc|li|pp|ire|iar --width W --height H [--double] [--a A]
// [--rle]: both axes through the two-axis front ends; ire and iar take --factor-x X
// --factor-y Y instead of the sizes. Cubic, linear and coverage in fixed point unless
// --double, cubic with a = -1 unless told; --rle sends a PBM through run-length lines and
// decodes the result.

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <iostream>
#include <string>
#include <utility>

#include "kel/src/core/QVCCITT/public/QVRLEEncoder.h"
#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"
#include "kel/src/core/scale/public/kel_scalecc.h"
#include "kel/src/core/scale/public/kel_scaleiar.h"
#include "kel/src/core/scale/public/kel_scaleire.h"
#include "kel/src/core/scale/public/kel_scaleli.h"
#include "kel/src/core/scale/public/kel_scalenn.h"
#include "kel/src/core/scale/public/kel_scalepp.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// Scales an image on both axes, either directly or by way of run-length lines. parse() fills a
// Settings, scale() reads the image and builds a Chain from source to scaler, and append() picks
// the scaling operation. With --rle the rows are encoded before the chain is built and a decoder
// follows the scaler, so the scaler itself works on run-length lines. The image is written only
// after the chain has been collected.
enum class Method { nn, cc, li, pp, ire, iar };

// The pair x and y holds the target size for most methods but the factors for ire and iar, so
// width() and height() return factors there.
struct Settings {
    Method method = Method::nn;
    unsigned long long x = 0;
    unsigned long long y = 0;
    unsigned long width() const { return static_cast<unsigned long>(x); }
    unsigned long height() const { return static_cast<unsigned long>(y); }
    bool fixed = true;
    // Only cubic convolution uses this; with other methods --a is parsed and then ignored.
    double a = -1.0;
};

bool parse(const CommandArgs& args, Settings& s) {
    const auto it = args.options.find("method");
    const std::string method = it == args.options.end() ? "" : it->second;
    const std::pair<const char*, Method> methods[] = {{"nn", Method::nn}, {"cc", Method::cc},
                                                      {"li", Method::li}, {"pp", Method::pp},
                                                      {"ire", Method::ire}, {"iar", Method::iar}};
    // The captured name is a std::string, so the comparison is by characters and not by pointer.
    const auto known = std::find_if(std::begin(methods), std::end(methods),
                                    [&](const auto& m) { return method == m.first; });
    if (known == std::end(methods)) {
        std::cerr << "kel-image: --method is nn, cc, li, pp, ire or iar\n";
        return false;
    }
    s.method = known->second;
    s.fixed = args.options.count("double") == 0;
    const auto a = args.options.find("a");
    if (a != args.options.end()) {
        char* end = nullptr;
        s.a = std::strtod(a->second.c_str(), &end);
        // strtod leaves end at the first character it could not use, so -0.5x is refused at the x.
        // Empty text needs its own test because end would then already point at the terminator.
        if (a->second.empty() || *end != '\0') {
            std::cerr << "kel-image: --a wants a number, not '" << a->second << "'\n";
            return false;
        }
    }
    // number() is asked only for the pair that fits the method, so ire and iar do not need --width
    // or --height.
    if (s.method == Method::ire || s.method == Method::iar) {
        return args.number("factor-x", s.x) && args.number("factor-y", s.y);
    }
    return args.number("width", s.x) && args.number("height", s.y);
}

// The switch has no default: cc breaks out to the cubic call at the end, and a new Method without
// a case would land there too.
kel::KEL_Engine* append(kel::KEL_Manager& job, kel::KEL_Engine* up, const Settings& s) {
    switch (s.method) {
        case Method::nn:
            return kel::KEL_ScaleNN(job).engine(up, s.width(), s.height());
        case Method::li:
            return kel::KEL_ScaleLI(job).engine(up, s.width(), s.height(), s.fixed);
        case Method::pp:
            return kel::KEL_ScalePP(job).engine(up, s.width(), s.height(), s.fixed);
        case Method::ire:
            return kel::KEL_ScaleIRE(job).engine(up, s.width(), s.height());
        case Method::iar:
            return kel::KEL_ScaleIAR(job).engine(up, s.width(), s.height());
        case Method::cc:
            break;
    }
    return kel::KEL_ScaleCC(job).engine(up, s.width(), s.height(), s.fixed, s.a);
}

// Receives the encoder's values and stores each one low byte first, so 0x00000102 becomes 02 01 00
// 00.
struct LineBytes : QVRLEEncoder::DataOutStream {
    std::vector<std::uint8_t> bytes;
    bool put(std::uint32_t value) override {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return true;
    }
};

// The PBM's rows as little-endian run-length lines; false with a message.
bool rle_lines(const Image& in, std::vector<std::uint8_t>& lines) {
    if (in.bits != 1 || in.channels != 1 || in.width > 0x7FFFFFFF) {
        std::cerr << "kel-image: --rle takes a PBM (P4) image narrower than 2^31\n";
        return false;
    }
    LineBytes out;
    // The encoder writes through a pointer to out, so the bytes may be moved away only after the
    // last row.
    QVRLEEncoder encoder(&out, static_cast<std::uint32_t>(in.width));
    for (std::uint64_t y = 0; y < in.height; ++y) {
        // Each call codes one row, found at y times the row size; the first failure ends the work
        // and leaves the caller's lines untouched.
        if (!encoder.encode(in.samples.data() + y * in.row_bytes())) {
            std::cerr << "kel-image: QVRLEEncoder status " << encoder.status << "\n";
            return false;
        }
    }
    lines = std::move(out.bytes);
    return true;
}

int scale(const CommandArgs& args) {
    Settings s;
    if (!parse(args, s)) {
        return 2;
    }
    Image in;
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    const bool rle = args.options.count("rle") != 0;
    std::vector<std::uint8_t> lines;
    // Run before the chain exists, so an image that is not a PBM is refused without building one.
    if (rle && !rle_lines(in, lines)) {
        return 1;
    }
    // Declared after the image and the lines, so the chain is destroyed before the buffers it was
    // given.
    Chain chain;
    kel::KEL_Engine* last = nullptr;
    kel::KEL_Header header(chain.job());
    if (rle) {
        describe(in, header);
        // Set after describe(), so that the run-length type is what stands in the header.
        header.encode_type(kel::KEL_EncodeType::qv_rle());
        last = chain.source(header, lines);
    } else {
        last = chain.source(in);
    }
    if (last != nullptr) {
        last = append(chain.job(), last, s);
    }
    // The decoder has to come after the scaler, since it turns the scaled lines back into the bits
    // that write_image needs for a PBM.
    if (rle && last != nullptr) {
        last = kel::KEL_DecodeQVRLE(chain.job()).engine(last);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration(
    "scale",
    "IN.pnm OUT --method nn|cc|li|pp|ire|iar (--width W --height H | --factor-x X "
    "--factor-y Y) "
    "[--double] [--a A] [--rle]",
    &scale);

}  // namespace

}  // namespace kel_image
