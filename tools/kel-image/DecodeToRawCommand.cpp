// decode-to-raw IN OUT.pnm --type CODE --width W --height H [--bits B] [--channels C]: IN's
// bytes, described as CODE (mh, mr, mmr, flate, pack_bits, win_rle8, win_rle4, qv_rle, jpeg),
// through the decode-to-raw operation with its default list of codes. Bits and channels are
// 1 unless given; BMP RLE data gets a gray palette, so OUT holds the palette indices.

#include <iostream>

#include "kel/src/core/decodetoraw/public/kel_decodetoraw.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

const kel::KEL_EncodeType* code_named(const std::string& name) {
#define KEL_IMAGE_CODE_NAMED(type, type_index) \
    if (name == #type) {                       \
        return kel::KEL_EncodeType::type();    \
    }
    KEL_ENCODE_TYPES(KEL_IMAGE_CODE_NAMED)
#undef KEL_IMAGE_CODE_NAMED
    return nullptr;
}

// BMP RLE upstreams are indexed colour: a gray palette of 2^bits entries.
bool give_gray_palette(kel::KEL_Header& header) {
    const unsigned entries = 1u << header.bits;
    std::vector<unsigned char> values;
    for (unsigned i = 0; i < entries; ++i) {
        const auto v = static_cast<unsigned char>(i * 255 / (entries - 1));
        values.insert(values.end(), {v, v, v});
    }
    kel::KEL_Header::KEL_Palette palette(header.manager());
    palette.bits = 8;
    palette.channels = 3;
    palette.entries = entries;
    header.color_type(kel::KEL_ColorType::s_rgb());
    return palette.value(values.data(), static_cast<unsigned>(values.size())) &&
           header.palette(palette);
}

int decode_to_raw(const CommandArgs& args) {
    const auto type = args.options.find("type");
    const kel::KEL_EncodeType* code =
        type == args.options.end() ? nullptr : code_named(type->second);
    if (code == nullptr) {
        std::cerr << "kel-image: decode-to-raw wants --type and a known code\n";
        return 2;
    }
    CommandArgs sized = args;
    sized.options.emplace("bits", "1");
    sized.options.emplace("channels", "1");
    std::vector<std::uint8_t> coded;
    if (!read_file(args.in, coded)) {
        return 1;
    }
    Chain chain;
    kel::KEL_Header header(chain.job());
    if (!header_from_options(sized, header)) {
        return 2;
    }
    header.encode_type(code);
    const bool indexed =
        code == kel::KEL_EncodeType::win_rle8() || code == kel::KEL_EncodeType::win_rle4();
    if (indexed && (header.bits < 1 || header.bits > 8 || !give_gray_palette(header))) {
        std::cerr << "kel-image: BMP RLE data wants --bits 4 or 8\n";
        return 2;
    }
    kel::KEL_Engine* last = chain.source(header, coded);
    if (last != nullptr) {
        last =
            kel::KEL_DecodeToRaw(chain.job(), kel::KEL_DecodeToRaw::default_types()).engine(last);
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration(
    "decode-to-raw", "IN OUT.pnm --type CODE --width W --height H [--bits B] [--channels C]",
    &decode_to_raw);

}  // namespace

}  // namespace kel_image
