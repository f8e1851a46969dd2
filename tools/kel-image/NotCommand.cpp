// not IN.pnm OUT: every bit of the image inverted (samples v become their maximum minus v).

#include "kel/src/core/operation/public/kel_not.h"
#include "tools/kel-image/CodedIO.h"

namespace kel_image {

namespace {

int invert(const CommandArgs& args) {
    return transform_image(args, [](kel::KEL_Manager& job, kel::KEL_Engine* upstream) {
        return kel::KEL_Not(job).engine(upstream);
    });
}

const CommandRegistration registration("not", "IN.pnm OUT", &invert);

}  // namespace

}  // namespace kel_image
