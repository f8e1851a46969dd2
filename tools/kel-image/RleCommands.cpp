// rle-encode IN.pbm OUT: each row's runs through QVRLEEncoder, as little-endian 32-bit values.
// rle-decode IN OUT.pbm --width W --height H: qv_rle lines (taken as gray_reverse) through
// the run-length decode operation.

#include <iostream>

#include "kel/src/core/QVCCITT/public/QVRLEEncoder.h"
#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// Converts between PBM rows and run-length lines, one command for each direction. Encoding
// collects the encoder's 32-bit values in memory through put() and writes the file only after the
// last row has succeeded, so a failed row leaves the output unwritten. Decoding describes the
// coded bytes with a header, links them to a decoder in a Chain and collects the resulting image.
struct LittleEndianOut : QVRLEEncoder::DataOutStream {
    std::vector<std::uint8_t> bytes;
    bool put(std::uint32_t value) override {
        // Shifting fixes the byte order whatever the host: 0x01020304 is stored as 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return true;
    }
};

int rle_encode(const CommandArgs& args) {
    Image in;
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    // The width bound also ensures that the cast to 32 bits below loses nothing.
    if (in.bits != 1 || in.channels != 1 || in.width > 0x7FFFFFFF) {
        std::cerr << "kel-image: rle-encode takes a PBM (P4) image narrower than 2^31\n";
        return 1;
    }
    LittleEndianOut out;
    QVRLEEncoder encoder(&out, static_cast<std::uint32_t>(in.width));
    for (std::uint64_t y = 0; y < in.height; ++y) {
        if (!encoder.encode(in.samples.data() + y * in.row_bytes())) {
            std::cerr << "kel-image: QVRLEEncoder status " << encoder.status << "\n";
            return 1;
        }
    }
    return write_file(args.out, out.bytes) ? 0 : 1;
}

int rle_decode(const CommandArgs& args) {
    std::vector<std::uint8_t> coded;
    unsigned long long width = 0;
    unsigned long long height = 0;
    if (!read_file(args.in, coded) || !args.number("width", width) ||
        !args.number("height", height)) {
        return 2;
    }
    Chain chain;
    // The dimensions come from the options and the rest is fixed here, as the input is read as
    // bare coded lines.
    kel::KEL_Header header(chain.job());
    header.width = width;
    header.height = height;
    header.bits = 1;
    header.channels = 1;
    header.color_type(kel::KEL_ColorType::gray_reverse());
    header.encode_type(kel::KEL_EncodeType::qv_rle());
    kel::KEL_Engine* last = chain.source(header, coded);
    // A null engine skips the decoder and goes on to collect(), so that errors leave through the
    // one chain.fail() path.
    if (last != nullptr) {
        last = kel::KEL_DecodeQVRLE(chain.job()).engine(last);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    // finish() supplies the exit status only once the image has been written.
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration encode_registration("rle-encode", "IN.pbm OUT", &rle_encode);
const CommandRegistration decode_registration("rle-decode", "IN OUT.pbm --width W --height H",
                                              &rle_decode);

}  // namespace

}  // namespace kel_image
