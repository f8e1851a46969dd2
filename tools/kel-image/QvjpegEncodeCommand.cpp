// qvjpeg-encode IN.pgm|IN.ppm OUT.jpg [--quality Q] [--sampling 444|422|420|411] [--restart N]
// [--dpi D] [--lossless [--predictor S] [--pt T] [--precision P] [--optimize]]: codes the
// samples as they stand (no colour conversion) with the JPEG codec, straight over its own file
// context. Lossless coding takes 8- and 16-bit input; its restart interval counts pixels.

#include <iostream>
#include <map>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "tools/kel-image/Image.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// Codes a PGM or PPM as a JPEG, row by row. qvjpeg_encode gathers the options, loads the whole
// image and checks its sample size and channel count before it creates the codec context on the
// output path, so refused input ends the command earlier. encode() then configures that context,
// starts it and feeds it the rows. Refused options return 2; unreadable or unsuitable input and
// codec errors return 1.
struct EncodeOptions {
    unsigned long long quality = 75;
    // Equals the 444 entry in sampling_code, so leaving out --sampling means 4:4:4.
    std::uint32_t sampling = 0x111111;
    // Tells an absent --restart from --restart 0: encode() passes a null pointer for the first and
    // a pointer to the value 0 for the second.
    bool restart_given = false;
    std::int64_t restart = 0;
    unsigned long long dpi = 0;
    bool lossless = false;
    // A precision of 0 stands for the input's own sample size, filled in by lossless_precision.
    unsigned long long predictor = 1, pt = 0, precision = 0;
    bool optimize = false;
};

// Without --sampling the code keeps the value the caller put there; an unknown name is refused
// with a message.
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

// Options that are absent leave the defaults of EncodeOptions in place. The lossless settings are
// parsed even without --lossless, but encode() then ignores them.
bool read_options(const CommandArgs& args, EncodeOptions& o) {
    if (args.options.count("quality") && !args.number("quality", o.quality)) return false;
    if (args.options.count("dpi") && !args.number("dpi", o.dpi)) return false;
    if (args.options.count("restart")) {
        unsigned long long n = 0;
        if (!args.number("restart", n)) return false;
        o.restart_given = true;
        // Clamped so that the value stays positive and within 31 bits: 3000000000 becomes
        // 2147483647.
        o.restart = static_cast<std::int64_t>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
    }
    o.lossless = args.has("lossless");
    o.optimize = args.has("optimize");
    if (args.has("predictor") && !args.number("predictor", o.predictor)) return false;
    if (args.has("pt") && !args.number("pt", o.pt)) return false;
    if (args.has("precision") && !args.number("precision", o.precision)) return false;
    return sampling_code(args, o.sampling);
}

// The precision asked for must fit the input's sample size: up to 8 bits in bytes, more in words.
bool lossless_precision(const Image& image, EncodeOptions& o) {
    if (o.precision == 0) o.precision = image.bits;
    // qvjpeg_encode has already refused sizes other than 8 and 16 bits, so the second range is for
    // 16-bit input. With --precision 12 a 16-bit image passes and an 8-bit one is refused.
    const bool fits = image.bits == 8 ? o.precision >= 2 && o.precision <= 8
                                      : o.precision >= 9 && o.precision <= 16;
    if (!fits)
        std::cerr << "kel-image: --precision " << o.precision << " does not fit " << image.bits
                  << "-bit input\n";
    return fits;
}

int report(const char* step, int code) {
    std::cerr << "kel-image: " << step << " failed with " << code << "\n";
    return 1;
}

// Expects checked options and leaves ending the context to the caller, on failure too. Any codec
// result other than 1 stops the work.
int encode(qvjpeg_info* info, const Image& image, EncodeOptions& o) {
    const std::uint64_t bits = o.lossless ? o.precision : 8;
    int r = qvjpegenc_init(info, image.width, image.height, image.channels, bits, o.sampling,
                           o.quality);
    if (r != 1) return report("qvjpegenc_init", r);
    // The optional settings go between init and start, since start is what puts the configuration
    // to use.
    if (o.lossless &&
        (r = qvjpegenc_set_lossless(info, o.optimize ? 1 : 0, static_cast<int>(o.predictor),
                                    static_cast<int>(o.pt))) != 1)
        return report("qvjpegenc_set_lossless", r);
    if (o.dpi && (r = qvjpegenc_set_jfif_attributes(info, o.dpi, o.dpi)) != 1)
        return report("qvjpegenc_set_jfif_attributes", r);
    // The pointer refers to the options held by qvjpeg_encode, which live until after the context
    // has ended.
    r = qvjpegenc_start(info, nullptr, o.restart_given ? &o.restart : nullptr);
    if (r != 1) return report("qvjpegenc_start", r);
    const std::uint64_t row = image.row_bytes();
    for (std::uint64_t y = 0; y < image.height; ++y) {
        // Rows lie back to back in the samples, so row y begins y * row bytes in.
        r = qvjpegenc_process(info, image.samples.data() + y * row, row);
        if (r != 1) return report("qvjpegenc_process", r);
    }
    return 0;
}

bool lossless_wide(const EncodeOptions& o, const Image& image) {
    return o.lossless && image.bits == 16;
}

int qvjpeg_encode(const CommandArgs& args) {
    EncodeOptions options;
    if (!read_options(args, options)) return 2;
    Image image;
    if (!read_pnm(args.in, image)) return 1;
    if ((image.bits != 8 && !(lossless_wide(options, image))) ||
        (image.channels != 1 && image.channels != 3)) {
        std::cerr
            << "kel-image: qvjpeg-encode takes 8-bit PGM or PPM, and 16-bit with --lossless\n";
        return 1;
    }
    if (options.lossless && !lossless_precision(image, options)) return 2;
    qvjpeg_init(nullptr, nullptr);
    int error = 0;
    qvjpeg_info* info = qvjpegenc_create(args.out.c_str(), nullptr, nullptr, &error);
    int status = info ? encode(info, image, options) : report("qvjpegenc_create", error);
    const int ended = qvjpegenc_end(info);
    // An error from encode() keeps its status; otherwise a failure while finishing the stream
    // still makes the command fail.
    if (status == 0 && ended != 1) status = report("qvjpegenc_end", ended);
    qvjpeg_end(nullptr, nullptr);
    return status;
}

const CommandRegistration registration(
    "qvjpeg-encode",
    "IN.pgm|IN.ppm OUT.jpg [--quality Q] [--sampling 444|422|420|411] "
    "[--restart N] [--dpi D] [--lossless [--predictor S] [--pt T] [--precision P] [--optimize]]",
    &qvjpeg_encode);

}  // namespace

}  // namespace kel_image
