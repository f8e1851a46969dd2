// qvjpeg-decode IN.jpg OUT.pnm [--scale 1|2|4|8] [--gray] [--rgb]: the samples as the JPEG
// codec decodes them (YCbCr unless --rgb), a PGM for one output channel, a PPM for three.
// Lossless streams give 8-bit samples up to precision 8 and 16-bit ones above; four
// components go to OUT.raw or OUT.pam.

#include <iostream>
#include <new>
#include <vector>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "tools/kel-image/Image.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

int report(const char* step, int code) {
    std::cerr << "kel-image: " << step << " failed with " << code << "\n";
    return 1;
}

bool read_scale(const CommandArgs& args, unsigned long long& scale) {
    if (!args.options.count("scale")) return true;
    if (!args.number("scale", scale)) return false;
    if (scale == 1 || scale == 2 || scale == 4 || scale == 8) return true;
    std::cerr << "kel-image: --scale is one of 1, 2, 4, 8\n";
    return false;
}

// The image grows line by line as the codec delivers it, never to the size a header claims.
int decode_lines(qvjpeg_info* info, Image& image) {
    std::vector<std::uint8_t> line(image.row_bytes());
    for (std::uint64_t y = 0; y < image.height; ++y) {
        const int r = qvjpegdec_process(info, line.data());
        if (r <= 0) return report("qvjpegdec_process", r);
        if (r != 1) std::cerr << "kel-image: line " << y << ": warning " << r << "\n";
        try {
            image.samples.insert(image.samples.end(), line.begin(), line.end());
        } catch (const std::bad_alloc&) {
            std::cerr << "kel-image: out of memory at line " << y << "\n";
            return 1;
        }
    }
    return 0;
}

int decode(qvjpeg_info* info, const CommandArgs& args, unsigned long long scale, Image& image) {
    int r = qvjpegdec_init(info, 99999, 0, nullptr);
    if (r <= 0) return report("qvjpegdec_init", r);
    if ((r = qvjpegdec_set_scale_denom(info, static_cast<std::uint32_t>(scale))) != 1)
        return report("qvjpegdec_set_scale_denom", r);
    if (args.options.count("gray")) qvjpegdec_set_gray_extraction(info, 1);
    if (args.options.count("rgb")) qvjpegdec_set_ycc_to_rgb(info, 1);
    if ((r = qvjpegdec_start(info)) <= 0) return report("qvjpegdec_start", r);
    image.width = qvjpegdec_get_width(info);
    image.height = qvjpegdec_get_height(info);
    image.channels = static_cast<unsigned>(qvjpegdec_get_out_channels(info));
    image.bits = static_cast<unsigned>(qvjpegdec_get_bits(info));
    const bool four = image.channels == 4 && qvjpegdec_is_lossless(info);
    if (image.channels != 1 && image.channels != 3 && !four) {
        std::cerr << "kel-image: " << image.channels << " output channels make no PNM\n";
        return 1;
    }
    image.tone = image.channels == 1 ? Tone::gray : four ? Tone::cmyk : Tone::rgb;
    return decode_lines(info, image);
}

int qvjpeg_decode(const CommandArgs& args) {
    unsigned long long scale = 1;
    if (!read_scale(args, scale)) return 2;
    qvjpeg_init(nullptr, nullptr);
    int error = 0;
    qvjpeg_info* info = qvjpegdec_create(args.in.c_str(), nullptr, nullptr, &error);
    Image image;
    int status = info ? decode(info, args, scale, image) : report("qvjpegdec_create", error);
    qvjpegdec_end(info);
    qvjpeg_end(nullptr, nullptr);
    if (status == 0 && !write_image(args.out, image)) status = 1;
    return status;
}

const CommandRegistration registration("qvjpeg-decode",
                                       "IN.jpg OUT.pnm [--scale 1|2|4|8] [--gray] [--rgb]",
                                       &qvjpeg_decode);

}  // namespace

}  // namespace kel_image
