// crop IN.pnm OUT X Y W H: the rectangle at column X, row Y of W x H pixels; a cut past the
// right or bottom edge stops at the edge.

#include "kel/src/core/crop/public/kel_crop.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

int crop(const CommandArgs& args) {
    std::vector<unsigned long long> v;
    Image in;
    if (!args.numbers(4, v) || !read_pnm(args.in, in)) {
        return 1;
    }
    Chain chain;
    kel::KEL_Engine* last = chain.source(in);
    if (last != nullptr) {
        last = kel::KEL_Crop(chain.job()).engine(last, v[0], v[1], v[2], v[3]);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration("crop", "IN.pnm OUT X Y W H", &crop);

}  // namespace

}  // namespace kel_image
