// select IN OUT FIRST COUNT: channels FIRST .. FIRST + COUNT - 1 of IN (from 0), labelled by
// their count: 1 gray, 2 unknown, 3 RGB, 4 CMYK.

#include <iostream>

#include "kel/src/core/channel/public/kel_selectchannel.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

int select(const CommandArgs& args) {
    std::vector<unsigned long long> v;
    Image in;
    if (!args.numbers(2, v) || !read_pnm(args.in, in)) {
        return 1;
    }
    if (v[0] > 0xFFFF || v[1] > 0xFFFF) {
        std::cerr << "kel-image: FIRST and COUNT must be below 65536\n";
        return 1;
    }
    Chain chain;
    kel::KEL_Engine* last = chain.source(in);
    if (last != nullptr) {
        const auto count = static_cast<unsigned short>(v[1]);
        last =
            kel::KEL_SelectChannel(chain.job())
                .engine(last, static_cast<unsigned short>(v[0]), count, color_for_channels(count));
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration("select", "IN OUT FIRST COUNT", &select);

}  // namespace

}  // namespace kel_image
