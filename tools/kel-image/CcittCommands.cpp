// ccitt-decode IN OUT.pbm --mh|--mr|--mmr --width W --height H [--no-eol] [--align] [--k K]
//     [--no-end]: bare CCITT data through the library's decoder, row by row.
// ccitt-encode IN.pbm OUT --mh|--mmr [--no-eol] [--align] [--no-end]: the page's rows through
//     the library's encoder.
// A decoder's recoverable report (damaged line, early end of page) is printed and the page
// still written; an unrecoverable one fails the command.

#include <iostream>
#include <memory>

#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMHEncoder.h"
#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"
#include "kel/src/core/QVCCITT/public/QVMRDecoder.h"
#include "tools/kel-image/Image.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// Feeds a decoder from a byte vector it only refers to, so the vector must outlive the stream.
// After the last byte get() returns false and leaves its argument unchanged.
struct BytesIn : QVCCITTDecoder::DataInStream {
    explicit BytesIn(const std::vector<std::uint8_t>& bytes) : bytes(bytes) {}
    bool get(unsigned char& byte) override {
        if (at >= bytes.size()) {
            return false;
        }
        byte = bytes[at++];
        return true;
    }
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
};

// Gathers the encoder's bytes in memory; put() reports success for each byte, and ccitt_encode
// writes the file at the end.
struct BytesOut : QVCCITTEncoder::DataOutStream {
    bool put(unsigned char byte) override {
        bytes.push_back(byte);
        return true;
    }
    std::vector<std::uint8_t> bytes;
};

// Exactly 0 or 1, so that `^ 1` in the factories below turns a "no-" option into its positive
// setting: --no-end present gives 1 ^ 1 = 0, absent gives 0 ^ 1 = 1.
std::uint8_t flag(const CommandArgs& args, const char* name) { return args.has(name) ? 1 : 0; }

// The chosen decoder, or null with a message.
std::unique_ptr<QVCCITTDecoder> make_decoder(const CommandArgs& args, BytesIn& in,
                                             std::uint32_t width, std::uint32_t height) {
    const std::uint8_t end = flag(args, "no-end") ^ 1;
    const std::uint8_t align = flag(args, "align");
    // The modes are tested in the order mh, mr, mmr, and the first one present wins when several
    // are given.
    if (args.has("mh")) {
        const QVMHOption option(end, 0, flag(args, "no-eol") ^ 1, align);
        return std::make_unique<QVMHDecoder>(&in, width, height, &option, nullptr, nullptr);
    }
    if (args.has("mr")) {
        // Without --k the value stays 4; a --k that number() rejects yields no decoder, which
        // ccitt_decode turns into exit code 2.
        unsigned long long k = 4;
        if (args.has("k") && !args.number("k", k)) {
            return nullptr;
        }
        const QVMROption option(end, 0, align, static_cast<std::uint32_t>(k));
        return std::make_unique<QVMRDecoder>(&in, width, height, &option, nullptr, nullptr);
    }
    if (args.has("mmr")) {
        const QVMMROption option(end, 0, align);
        return std::make_unique<QVMMRDecoder>(&in, width, height, &option, nullptr, nullptr);
    }
    std::cerr << "kel-image: ccitt-decode wants --mh, --mr or --mmr\n";
    return nullptr;
}

// The encoder writes to out through a pointer, so out must live as long as the encoder. The result
// is null, after a message, when neither mode is given.
std::unique_ptr<QVCCITTEncoder> make_encoder(const CommandArgs& args, BytesOut& out,
                                             std::uint32_t width, std::uint32_t height) {
    const std::uint8_t end = flag(args, "no-end") ^ 1;
    const std::uint8_t align = flag(args, "align");
    if (args.has("mh")) {
        const QVMHOption option(end, 0, flag(args, "no-eol") ^ 1, align);
        return std::make_unique<QVMHEncoder>(&out, width, height, &option, nullptr, nullptr);
    }
    if (args.has("mmr")) {
        const QVMMROption option(end, 0, align);
        return std::make_unique<QVMMREncoder>(&out, width, height, &option, nullptr, nullptr);
    }
    std::cerr << "kel-image: ccitt-encode wants --mh or --mmr\n";
    return nullptr;
}

// Prints the coder's status and tells whether its code is positive. ccitt_decode stores that in
// `reported`, so a positive code silences later reports, while for its fatal exit the result is
// ignored.
bool report(const QVCCITTBase& coder) {
    // The message may be null, and streaming a null char pointer is undefined, hence the empty
    // text in its place.
    const char* text = coder.status.message();
    std::cerr << "kel-image: code " << coder.status.code << ": " << (text ? text : "") << "\n";
    return coder.status.code > 0;
}

// Both commands call this before they cast the sizes to 32 bits, so the casts lose nothing. A zero
// width or height is refused too.
bool fits_32_bits(unsigned long long width, unsigned long long height) {
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0xFFFFFFFF) {
        std::cerr << "kel-image: width and height from 1 to 2^31 - 1\n";
        return false;
    }
    return true;
}

int ccitt_decode(const CommandArgs& args) {
    std::vector<std::uint8_t> coded;
    unsigned long long width = 0;
    unsigned long long height = 0;
    if (!read_file(args.in, coded) || !args.number("width", width) ||
        !args.number("height", height) || !fits_32_bits(width, height)) {
        return 2;
    }
    // The stream refers to coded, and the decoder gets a pointer to the stream; declared in this
    // order, they are destroyed in the reverse one, the decoder first.
    BytesIn in(coded);
    auto decoder = make_decoder(args, in, static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height));
    if (decoder == nullptr) {
        return 2;
    }
    Image page;
    page.width = width;
    page.height = height;
    page.bits = 1;
    page.tone = Tone::gray_reverse;
    // The whole page is allocated, zero-filled, before decoding, so each row is decoded straight
    // into its place at y * row_bytes().
    page.samples.resize(page.row_bytes() * height);
    bool reported = false;
    for (unsigned long long y = 0; y < height; ++y) {
        // A false result ends the command with exit code 1 before write_image, so the rows decoded
        // so far are dropped.
        if (!decoder->decode(page.samples.data() + y * page.row_bytes())) {
            report(*decoder);
            return 1;
        }
        // Code 1 counts as nothing to report. With any other code the row is kept and the loop
        // goes on to the next one.
        if (decoder->status.code != 1 && !reported) {
            reported = report(*decoder);  // the first damage; the page goes on
        }
    }
    return write_image(args.out, page) ? 0 : 1;
}

int ccitt_encode(const CommandArgs& args) {
    Image page;
    if (!read_pnm(args.in, page)) {
        return 1;
    }
    // A gray or colour image, or one outside the size limits, is refused before its rows reach the
    // encoder, which is given no depth or channel count.
    if (page.bits != 1 || page.channels != 1 || !fits_32_bits(page.width, page.height)) {
        std::cerr << "kel-image: ccitt-encode takes a PBM (P4) image\n";
        return 1;
    }
    BytesOut out;
    auto encoder = make_encoder(args, out, static_cast<std::uint32_t>(page.width),
                                static_cast<std::uint32_t>(page.height));
    if (encoder == nullptr) {
        return 2;
    }
    for (std::uint64_t y = 0; y < page.height; ++y) {
        if (!encoder->encode(page.samples.data() + y * page.row_bytes())) {
            report(*encoder);
            return 1;
        }
    }
    // The file is written only after every row has been encoded, so a failure in the loop leaves
    // the output path untouched.
    return write_file(args.out, out.bytes) ? 0 : 1;
}

const CommandRegistration decode_registration(
    "ccitt-decode",
    "IN OUT.pbm --mh|--mr|--mmr --width W --height H [--no-eol] [--align] [--k K] [--no-end]",
    &ccitt_decode);
const CommandRegistration encode_registration(
    "ccitt-encode", "IN.pbm OUT --mh|--mmr [--no-eol] [--align] [--no-end]", &ccitt_encode);

}  // namespace

}  // namespace kel_image
