// copy IN.pnm OUT: the image through one pass-through engine, for checking the driver itself.

#include "kel/src/framework/engine/public/kel_nop.h"
#include "tools/kel-image/CodedIO.h"

namespace kel_image {

namespace {

int copy(const CommandArgs& args) {
    return transform_image(args, [](kel::KEL_Manager& job, kel::KEL_Engine* upstream) {
        return kel::KEL_Nop(job).engine(upstream->header(), upstream->src_buffer());
    });
}

const CommandRegistration registration("copy", "IN.pnm OUT", &copy);

}  // namespace

}  // namespace kel_image
