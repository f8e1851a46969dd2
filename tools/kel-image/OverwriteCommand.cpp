// overwrite BASE OPERAND OUT --at X,Y [--mask M.pbm]: OPERAND laid onto BASE with its top-left
// pixel at column X, row Y (either may be negative), cut to BASE; through a 1-bit mask of the
// operand's size, as stored in the PBM (1 takes the operand), when one is given.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>

#include "kel/src/core/operation/public/kel_overwrite.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

bool signed_number(const std::string& text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && !text.empty();
}

// "X,Y" into x and y; false with a message.
bool position(const CommandArgs& args, std::int64_t& x, std::int64_t& y) {
    const auto it = args.options.find("at");
    const std::size_t comma = it != args.options.end() ? it->second.find(',') : std::string::npos;
    if (comma == std::string::npos || !signed_number(it->second.substr(0, comma), x) ||
        !signed_number(it->second.substr(comma + 1), y)) {
        std::cerr << "kel-image: overwrite needs --at X,Y with signed 64-bit numbers\n";
        return false;
    }
    return true;
}

int overwrite(const CommandArgs& args) {
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (args.values.size() != 1 || !position(args, x, y)) {
        std::cerr << "kel-image: overwrite BASE OPERAND OUT --at X,Y [--mask M.pbm]\n";
        return 1;
    }
    Image base;
    Image operand;
    Image mask;
    const bool masked = args.has("mask");
    if (!read_pnm(args.in, base) || !read_pnm(args.out, operand) ||
        (masked && !read_pnm(args.options.at("mask"), mask))) {
        return 1;
    }
    Chain chain;
    kel::KEL_Engine* b = chain.source(base);
    kel::KEL_Engine* o = chain.source(operand);
    kel::KEL_Engine* m = masked ? chain.source(mask) : nullptr;
    kel::KEL_Engine* last = nullptr;
    if (b != nullptr && o != nullptr && (!masked || m != nullptr)) {
        kel::KEL_Overwrite overwriting(chain.job());
        last = masked ? overwriting.engine(b, o, m, x, y) : overwriting.engine(b, o, x, y);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.values[0], out) ? finish(chain) : 1;
}

const CommandRegistration registration("overwrite", "BASE OPERAND OUT --at X,Y [--mask M.pbm]",
                                       &overwrite);

}  // namespace

}  // namespace kel_image
