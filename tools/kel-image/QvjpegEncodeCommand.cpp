// qvjpeg-encode IN.pgm|IN.ppm OUT.jpg [--quality Q] [--sampling 444|422|420|411] [--restart N]
// [--dpi D]: codes the samples as they stand (no colour conversion) with the JPEG codec,
// straight over its own file context.

#include <iostream>
#include <map>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "tools/kel-image/Image.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

struct EncodeOptions {
    unsigned long long quality = 75;
    std::uint32_t sampling = 0x111111;
    bool restart_given = false;
    std::int64_t restart = 0;
    unsigned long long dpi = 0;
};

bool sampling_code(const CommandArgs& args, std::uint32_t& code) {
    static const std::map<std::string, std::uint32_t> kCodes = {
        {"444", 0x111111}, {"422", 0x211111}, {"420", 0x221111}, {"411", 0x411111}};
    const auto it = args.options.find("sampling");
    if (it == args.options.end()) return true;
    const auto found = kCodes.find(it->second);
    if (found == kCodes.end()) {
        std::cerr << "kel-image: --sampling is one of 444, 422, 420, 411\n";
        return false;
    }
    code = found->second;
    return true;
}

bool read_options(const CommandArgs& args, EncodeOptions& o) {
    if (args.options.count("quality") && !args.number("quality", o.quality)) return false;
    if (args.options.count("dpi") && !args.number("dpi", o.dpi)) return false;
    if (args.options.count("restart")) {
        unsigned long long n = 0;
        if (!args.number("restart", n)) return false;
        o.restart_given = true;
        o.restart = static_cast<std::int64_t>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
    }
    return sampling_code(args, o.sampling);
}

int report(const char* step, int code) {
    std::cerr << "kel-image: " << step << " failed with " << code << "\n";
    return 1;
}

int encode(qvjpeg_info* info, const Image& image, EncodeOptions& o) {
    int r =
        qvjpegenc_init(info, image.width, image.height, image.channels, 8, o.sampling, o.quality);
    if (r != 1) return report("qvjpegenc_init", r);
    if (o.dpi && (r = qvjpegenc_set_jfif_attributes(info, o.dpi, o.dpi)) != 1)
        return report("qvjpegenc_set_jfif_attributes", r);
    r = qvjpegenc_start(info, nullptr, o.restart_given ? &o.restart : nullptr);
    if (r != 1) return report("qvjpegenc_start", r);
    const std::uint64_t row = image.row_bytes();
    for (std::uint64_t y = 0; y < image.height; ++y) {
        r = qvjpegenc_process(info, image.samples.data() + y * row, row);
        if (r != 1) return report("qvjpegenc_process", r);
    }
    return 0;
}

int qvjpeg_encode(const CommandArgs& args) {
    EncodeOptions options;
    if (!read_options(args, options)) return 2;
    Image image;
    if (!read_pnm(args.in, image)) return 1;
    if (image.bits != 8 || (image.channels != 1 && image.channels != 3)) {
        std::cerr << "kel-image: qvjpeg-encode takes 8-bit PGM or PPM\n";
        return 1;
    }
    qvjpeg_init(nullptr, nullptr);
    int error = 0;
    qvjpeg_info* info = qvjpegenc_create(args.out.c_str(), nullptr, nullptr, &error);
    int status = info ? encode(info, image, options) : report("qvjpegenc_create", error);
    const int ended = qvjpegenc_end(info);
    if (status == 0 && ended != 1) status = report("qvjpegenc_end", ended);
    qvjpeg_end(nullptr, nullptr);
    return status;
}

const CommandRegistration registration(
    "qvjpeg-encode",
    "IN.pgm|IN.ppm OUT.jpg [--quality Q] [--sampling 444|422|420|411] "
    "[--restart N] [--dpi D]",
    &qvjpeg_encode);

}  // namespace

}  // namespace kel_image
