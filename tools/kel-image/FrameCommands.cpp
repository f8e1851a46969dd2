// frame IN.pnm OUT TOP BOTTOM LEFT RIGHT VALUE: the page's margins painted in VALUE.
// frame-band IN.pnm OUT MARGIN_H MARGIN_V INNER VALUE: the margins and a band of INNER rows
// across the middle, through the scan front end's chain (fan-out, crops, frames, join).

#include <iostream>

#include "kel/src/core/paintframe/testing/kel_frameerasing.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

using Append = kel::KEL_Engine* (*)(kel::KEL_Manager&, kel::KEL_Engine*,
                                    const std::vector<unsigned long long>&);

// IN -> append(numbers) -> OUT; the last number is the colour value.
int paint(const CommandArgs& args, std::size_t count, Append append) {
    std::vector<unsigned long long> v;
    Image in;
    if (!args.numbers(count, v)) {
        return 1;
    }
    if (v.back() > 0xFFFFFFFFu) {
        std::cerr << "kel-image: VALUE must fit in 32 bits\n";
        return 1;
    }
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    Chain chain;
    kel::KEL_Engine* last = chain.source(in);
    if (last != nullptr) {
        last = append(chain.job(), last, v);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

int frame(const CommandArgs& args) {
    return paint(args, 5, [](kel::KEL_Manager& job, kel::KEL_Engine* page, const auto& v) {
        return kel::frame_erasing::frame(job, page, v[0], v[1], v[2], v[3],
                                         static_cast<unsigned int>(v[4]));
    });
}

int frame_band(const CommandArgs& args) {
    return paint(args, 4, [](kel::KEL_Manager& job, kel::KEL_Engine* page, const auto& v) {
        return kel::frame_erasing::frame_band(job, page, v[0], v[1], v[2],
                                              static_cast<unsigned int>(v[3]));
    });
}

const CommandRegistration frame_registration("frame", "IN.pnm OUT TOP BOTTOM LEFT RIGHT VALUE",
                                             &frame);
const CommandRegistration band_registration("frame-band",
                                            "IN.pnm OUT MARGIN_H MARGIN_V INNER VALUE",
                                            &frame_band);

}  // namespace

}  // namespace kel_image
