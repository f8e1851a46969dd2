// errordiffusion IN.pgm OUT --kernel E [--weights w0,w1,...]: the gray page binarised by
// error diffusion, E being 0, 1 or 2 for kernel types 1, 2 and 3, with the built-in weights
// or the given ones in 1/256.

#include <iostream>
#include <sstream>
#include <string>

#include "kel/src/core/errordiffusion/public/kel_errordiffusion.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// "16,80,48,112" as bytes; false on anything else.
bool parse_weights(const std::string& text, kel::KEL_Vector<unsigned char>& weights) {
    // Gives false for an empty text, since no item is read and weights stays empty. Weights pushed
    // before a bad item remain in the vector, so the caller must not use it after a failure.
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // One to three digits and nothing else keep std::stoul from throwing, as the largest value
        // it can see is 999. "256" passes this test and is refused by the range test below.
        if (item.empty() || item.size() > 3 || item.find_first_not_of("0123456789") != item.npos) {
            return false;
        }
        const unsigned long value = std::stoul(item);
        if (value > 255 || !weights.push_back(static_cast<unsigned char>(value))) {
            return false;
        }
    }
    return !weights.empty();
}

int errordiffusion(const CommandArgs& args) {
    unsigned long long kernel = 0;
    if (!args.number("kernel", kernel)) {
        return 1;
    }
    // Bounds the value before it is cast to EDType further down; the cast itself checks nothing.
    if (kernel > 2) {
        std::cerr << "kel-image errordiffusion: --kernel must be 0, 1 or 2\n";
        return 1;
    }
    Image in;
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    Chain chain;
    // Built on the chain's job, so it is declared after chain and is destroyed before it.
    kel::KEL_Vector<unsigned char> weights(chain.job());
    const auto given = args.options.find("weights");
    if (given != args.options.end() && !parse_weights(given->second, weights)) {
        std::cerr
            << "kel-image errordiffusion: --weights takes numbers 0 to 255, comma-separated\n";
        return 1;
    }
    kel::KEL_Engine* last = chain.source(in);
    if (last != nullptr) {
        const auto type = static_cast<kel::KEL_ErrorDiffusion::EDType>(kernel);
        kel::KEL_ErrorDiffusion diffusion(chain.job());
        // Without --weights the vector is still empty, so the overload that takes no weights is
        // called instead of passing an empty list.
        last = given == args.options.end() ? diffusion.engine(last, type)
                                           : diffusion.engine(last, type, weights);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration("errordiffusion",
                                       "IN.pgm OUT --kernel 0|1|2 [--weights w0,w1,...]",
                                       &errordiffusion);

}  // namespace

}  // namespace kel_image
