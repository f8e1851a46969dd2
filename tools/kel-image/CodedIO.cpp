/*
 * Carries one command from input file through a chain to output file, with the operation supplied
 * as a function pointer. PNM input shares one path whose ending is a callable: one streams an
 * image out, the other collects coded bytes. Coded input takes its layout from the options instead
 * and is collected as an image. A null engine is handed on to the chain's last step, which reports
 * it.
 */
#include "tools/kel-image/CodedIO.h"

#include "tools/kel-image/Chain.h"

namespace kel_image {

namespace {

// IN.pnm -> operation -> whatever write() makes of the chain's end.
// A file on disk is read as the chain goes; any other (a pipe, an odd maxval) first whole.
template <class Write>
int from_pnm(const CommandArgs& args, AppendOperation append, Write write) {
    Image in;
    PnmStream stream;
    // open() also receives the image that describes the layout; when it declines, read_pnm() loads
    // the samples into the same object.
    const bool streamed = stream.open(args.in, in);
    if (!streamed && !read_pnm(args.in, in)) {
        return 1;
    }
    // Declared after the image and the stream, so it is destroyed before the inputs it reads.
    Chain chain;
    kel::KEL_Engine* last = streamed ? chain.source(stream, in) : chain.source(in);
    if (last != nullptr) {
        last = append(chain.job(), last);
    }
    return write(chain, last);
}

}  // namespace

int transform_image(const CommandArgs& args, AppendOperation append) {
    return from_pnm(args, append, [&args](Chain& chain, kel::KEL_Engine* last) {
        return chain.stream_image(last, args.out);
    });
}

int encode_pnm(const CommandArgs& args, AppendOperation append) {
    return from_pnm(args, append, [&args](Chain& chain, kel::KEL_Engine* last) {
        std::vector<std::uint8_t> coded;
        if (!chain.collect(last, coded)) {
            return chain.fail();
        }
        return write_file(args.out, coded) ? finish(chain) : 1;
    });
}

int decode_to_image(const CommandArgs& args, const kel::KEL_EncodeType* code,
                    AppendOperation append) {
    std::vector<std::uint8_t> coded;
    if (!read_file(args.in, coded)) {
        return 1;
    }
    Chain chain;
    kel::KEL_Header header(chain.job());
    if (!header_from_options(args, header)) {
        return 2;
    }
    // Set after header_from_options(), which fills in only the layout and colour type.
    header.encode_type(code);
    kel::KEL_Engine* last = chain.source(header, coded);
    if (last != nullptr) {
        last = append(chain.job(), last);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

}  // namespace kel_image
