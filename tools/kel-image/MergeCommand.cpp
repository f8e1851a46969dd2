// merge OUT IN...: the channels of every IN, input after input, in one image labelled by its
// channel count: 1 gray, 2 unknown, 3 RGB, 4 CMYK.

#include <deque>

#include "kel/src/core/channel/public/kel_mergechannel.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

int merge(const CommandArgs& args) {
    // The command line reads OUT IN IN...: the driver's IN is our output.
    std::vector<std::string> paths = {args.out};
    paths.insert(paths.end(), args.values.begin(), args.values.end());
    std::deque<Image> inputs;  // the sources read these in place
    Chain chain;
    kel::KEL_Vector<kel::KEL_Engine*> sources(chain.job());
    unsigned channels = 0;
    for (const std::string& path : paths) {
        Image& in = inputs.emplace_back();
        if (!read_pnm(path, in)) {
            return 1;
        }
        channels += in.channels;
        sources.push_back(chain.source(in));
    }
    kel::KEL_Engine* last =
        kel::KEL_MergeChannel(chain.job()).engine(sources, color_for_channels(channels));
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.in, out) ? finish(chain) : 1;
}

const CommandRegistration registration("merge", "OUT IN IN...", &merge);

}  // namespace

}  // namespace kel_image
