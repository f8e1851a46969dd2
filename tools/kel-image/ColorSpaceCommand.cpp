// colorspace IN.pnm OUT --to TYPE [--from TYPE]: the image converted to colour type TYPE;
// --from relabels the input first (a PPM that holds ycbcr samples, say). Results that PNM
// cannot hold (four channels, ...) go to OUT.raw.

#include <iostream>
#include <string>

#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// The colour type the option names; absent leaves type null. False with a message when the
// name is unknown or a required option is missing.
bool type_option(const CommandArgs& args, const char* name, bool required,
                 const kel::KEL_ColorType*& type) {
    type = nullptr;
    const auto it = args.options.find(name);
    if (it == args.options.end()) {
        if (required) {
            std::cerr << "kel-image colorspace: missing --" << name << "\n";
        }
        return !required;
    }
    type = color_type_named(it->second);
    if (type == nullptr) {
        std::cerr << "kel-image colorspace: unknown colour type " << it->second << "\n";
    }
    return type != nullptr;
}

// previous under the colour type from.
kel::KEL_Engine* relabel(Chain& chain, kel::KEL_Engine* previous, const kel::KEL_ColorType* from) {
    kel::KEL_Header header(chain.job());
    if (previous == nullptr || !header.copy_from(*previous->header())) {
        return nullptr;
    }
    header.color_type(from);
    return kel::KEL_RewriteHeader(chain.job()).engine(previous, header);
}

int colorspace(const CommandArgs& args) {
    const kel::KEL_ColorType* to = nullptr;
    const kel::KEL_ColorType* from = nullptr;
    if (!type_option(args, "to", true, to) || !type_option(args, "from", false, from)) {
        return 1;
    }
    Image in;
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    Chain chain;
    kel::KEL_Engine* last = chain.source(in);
    if (from != nullptr) {
        last = relabel(chain, last, from);
    }
    if (last != nullptr) {
        last = kel::KEL_ColorSpace(chain.job()).engine(last, to);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration("colorspace", "IN.pnm OUT --to TYPE [--from TYPE]",
                                       &colorspace);

}  // namespace

}  // namespace kel_image
