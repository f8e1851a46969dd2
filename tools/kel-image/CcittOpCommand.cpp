// ccitt-op-encode IN.pbm OUT --mh|--mmr [--via-rle]: the page through the image library's MH
// or MMR encode operation with its default option, from raw rows or, with --via-rle, from the
// page's qv_rle lines.

#include <iostream>

#include "kel/src/core/QVCCITT/public/QVRLEEncoder.h"
#include "kel/src/core/ccitt/public/kel_encodemh.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/CodedIO.h"

namespace kel_image {

namespace {

// Matches AppendOperation, so that ccitt_op_encode can pick the operation by function pointer. The
// operation object is a temporary gone after this statement; only the engine it returns is used
// further.
kel::KEL_Engine* encode_mh(kel::KEL_Manager& job, kel::KEL_Engine* upstream) {
    return kel::KEL_EncodeMH(job).engine(upstream);
}

kel::KEL_Engine* encode_mmr(kel::KEL_Manager& job, kel::KEL_Engine* upstream) {
    return kel::KEL_EncodeMMR(job).engine(upstream);
}

// The page's runs as qv_rle lines: little-endian 32-bit values.
struct RunLines : QVRLEEncoder::DataOutStream {
    std::vector<std::uint8_t> bytes;
    bool put(std::uint32_t value) override {
        // Lowest byte first, whatever the host's byte order: 1728, which is 0x000006C0, is stored
        // as C0 06 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return true;
    }
};

int encode_via_rle(const CommandArgs& args, AppendOperation append) {
    Image in;
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    // The width limit keeps the cast to 32 bits below lossless.
    if (in.bits != 1 || in.channels != 1 || in.width > 0x7FFFFFFF) {
        std::cerr << "kel-image: ccitt-op-encode takes a PBM (P4) image narrower than 2^31\n";
        return 1;
    }
    // All rows are turned into runs before the chain is built, and lines must stay alive until
    // collect() returns because the chain reads its bytes.
    RunLines lines;
    QVRLEEncoder runs(&lines, static_cast<std::uint32_t>(in.width));
    for (std::uint64_t y = 0; y < in.height; ++y) {
        if (!runs.encode(in.samples.data() + y * in.row_bytes())) {
            std::cerr << "kel-image: QVRLEEncoder status " << runs.status << "\n";
            return 1;
        }
    }
    Chain chain;
    kel::KEL_Header header(chain.job());
    describe(in, header);
    // describe() gives the page's pixel layout; this marks the bytes as run lines instead of raw
    // rows and must come before the source is made from the header.
    header.encode_type(kel::KEL_EncodeType::qv_rle());
    kel::KEL_Engine* last = chain.source(header, lines.bytes);
    if (last != nullptr) {
        last = append(chain.job(), last);
    }
    std::vector<std::uint8_t> coded;
    // A null engine from either step above is passed on as it is: collect() returns false for it,
    // and fail() sets the exit code.
    if (!chain.collect(last, coded)) {
        return chain.fail();
    }
    return write_file(args.out, coded) ? finish(chain) : 1;
}

int ccitt_op_encode(const CommandArgs& args) {
    // Equal answers mean that both options or neither were given, so a single comparison refuses
    // both cases.
    if (args.has("mh") == args.has("mmr")) {
        std::cerr << "kel-image: ccitt-op-encode wants one of --mh and --mmr\n";
        return 2;
    }
    const AppendOperation append = args.has("mh") ? &encode_mh : &encode_mmr;
    return args.has("via-rle") ? encode_via_rle(args, append) : encode_pnm(args, append);
}

const CommandRegistration registration("ccitt-op-encode", "IN.pbm OUT --mh|--mmr [--via-rle]",
                                       &ccitt_op_encode);

}  // namespace

}  // namespace kel_image
