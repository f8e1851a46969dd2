// copy IN.pnm OUT: the image through one pass-through engine, for checking the driver itself.

#include "kel/src/framework/engine/public/kel_nop.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

int copy(const CommandArgs& args) {
    Image in;
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    Chain chain;
    kel::KEL_Engine* last = chain.source(in);
    if (last != nullptr) {
        kel::KEL_Nop nop(chain.job());
        last = nop.engine(last->header(), last->src_buffer());
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration("copy", "IN.pnm OUT", &copy);

}  // namespace

}  // namespace kel_image
