// shift IN.pnm OUT --bits B --type u_integer|s_integer --shift N [--clip]: every sample times
// 2^N (right shifts rounded half away from zero) into B-bit samples of the type, wrapped into
// the target width or, with --clip, clamped to its range. Signed and 32-bit results go to
// OUT.raw (host order).

#include <charconv>
#include <iostream>

#include "kel/src/core/shiftdata/public/kel_shiftdata.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// Shifts the samples of a PNM into a chosen type and bit depth. parse_request() turns the options
// into a ShiftRequest, and shift() checks the output name against the type before it reads the
// input. The image then passes through a Chain with one shift operation, is collected and is
// written out. Bad options return 2 and an unreadable input returns 1.
struct ShiftRequest {
    // Null marks an unknown type name; parse_request() refuses it, so after success the pointer is
    // set.
    const kel::KEL_DataType* type = nullptr;
    unsigned short bits = 0;
    short shift = 0;
    bool clip = false;
};

bool parse_request(const CommandArgs& args, ShiftRequest& request) {
    unsigned long long bits = 0;
    if (!args.number("bits", bits)) {
        return false;
    }
    const auto type = args.options.find("type");
    const auto shift = args.options.find("shift");
    if (type == args.options.end() || shift == args.options.end()) {
        std::cerr << "kel-image: shift wants --type and --shift\n";
        return false;
    }
    request.type = type->second == "u_integer"   ? kel::KEL_DataType::u_integer_id
                   : type->second == "s_integer" ? kel::KEL_DataType::s_integer_id
                                                 : nullptr;
    const std::string& text = shift->second;
    // from_chars reads straight into a short and takes a minus sign but no plus sign or leading
    // space. A value such as 40000 gives a range error.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), request.shift);
    // Comparing end with the end of the text refuses trailing characters, as in 3x. The bound on
    // bits keeps the cast below from losing any.
    if (request.type == nullptr || bits > 0xFFFF || error != std::errc() ||
        end != text.data() + text.size() || text.empty()) {
        std::cerr << "kel-image: --type u_integer|s_integer, --bits and --shift N\n";
        return false;
    }
    request.bits = static_cast<unsigned short>(bits);
    request.clip = args.options.count("clip") != 0;
    return true;
}

// The length test comes first because size() - 4 would wrap around for shorter names. The match is
// case-sensitive, so OUT.RAW does not count.
bool ends_with_raw(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".raw") == 0;
}

int shift(const CommandArgs& args) {
    ShiftRequest request;
    Image in;
    if (!parse_request(args, request)) {
        return 2;
    }
    // Types are compared by the address of the library's identifiers, the same ones
    // parse_request() stores.
    if (request.type != kel::KEL_DataType::u_integer_id && !ends_with_raw(args.out)) {
        std::cerr << "kel-image: signed samples go to OUT.raw\n";
        return 2;
    }
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    Chain chain;
    kel::KEL_Engine* last = chain.source(in);
    if (last != nullptr) {
        last = kel::KEL_ShiftData(chain.job())
                   .engine(last, request.type, request.bits, request.shift, request.clip);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration(
    "shift", "IN.pnm OUT --bits B --type u_integer|s_integer --shift N [--clip]", &shift);

}  // namespace

}  // namespace kel_image
