// jfif-write IN.pgm|IN.ppm OUT.jpg --dpi X[,Y] [--quality Q] [--sampling 444|422|420|411] [--rgb]
// (a PGM is "gray", a PPM's samples are taken as "ycbcr", or with --rgb as "s_rgb" converted to
// ycbcr first, as the scan road does) and
// jfif-read IN.jpg OUT.pnm [--ratio 256|128|64|32] (samples as decoded).

#include <iostream>

#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/jfif/public/kel_readjfif.h"
#include "kel/src/core/jfif/public/kel_writejfif.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// Splits the text at the first comma and lets CommandArgs::number parse both halves under the
// temporary names x and y, which are also the names its messages show. "300" gives 300 for both,
// "300,600" gives 300 and 600, and "300," or "300,600,1" fails on the y half.
bool parse_dpi(const CommandArgs& args, unsigned long long& x, unsigned long long& y) {
    const auto it = args.options.find("dpi");
    if (it == args.options.end()) {
        std::cerr << "kel-image: missing --dpi\n";
        return false;
    }
    const std::string& text = it->second;
    const std::size_t comma = text.find(',');
    CommandArgs parts;
    parts.options["x"] = text.substr(0, comma);
    parts.options["y"] = comma == std::string::npos ? text : text.substr(comma + 1);
    if (!parts.number("x", x) || !parts.number("y", y)) {
        return false;
    }
    // parse_option narrows both values to 16 bits; without this test 65536 would silently become
    // 0.
    if (x > 0xFFFF || y > 0xFFFF) {
        std::cerr << "kel-image: --dpi values reach 65535 at most\n";
        return false;
    }
    return true;
}

// Without --sampling this succeeds and leaves sampling untouched, so the caller must have set its
// default beforehand.
bool parse_sampling(const CommandArgs& args, kel::KEL_JPEGTypes::JPEG_SubSampling& sampling) {
    const auto it = args.options.find("sampling");
    if (it == args.options.end()) {
        return true;
    }
    const std::pair<const char*, kel::KEL_JPEGTypes::JPEG_SubSampling> names[] = {
        {"444", kel::KEL_JPEGTypes::sampling_444},
        {"422", kel::KEL_JPEGTypes::sampling_422},
        {"420", kel::KEL_JPEGTypes::sampling_420},
        {"411", kel::KEL_JPEGTypes::sampling_411}};
    for (const auto& [name, code] : names) {
        if (it->second == name) {
            sampling = code;
            return true;
        }
    }
    std::cerr << "kel-image: --sampling is one of 444, 422, 420, 411\n";
    return false;
}

// option is assigned only after all the parts have parsed, so a failure leaves it as it was. The
// has() test keeps number() from reporting a missing --quality, which is optional and defaults to
// 75. A quality above 100 is clamped before the narrowing cast; otherwise 4294967297 would turn
// into 1.
bool parse_option(const CommandArgs& args, kel::KEL_WriteJFIFOption& option) {
    unsigned long long x = 0, y = 0, quality = 75;
    kel::KEL_JPEGTypes::JPEG_SubSampling sampling = kel::KEL_JPEGTypes::sampling_422;
    if (!parse_dpi(args, x, y) || (args.has("quality") && !args.number("quality", quality)) ||
        !parse_sampling(args, sampling)) {
        return false;
    }
    option =
        kel::KEL_WriteJFIFOption(quality > 100 ? 100 : static_cast<unsigned>(quality), sampling,
                                 static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    return true;
}

int jfif_write(const CommandArgs& args) {
    // These values only construct the object; parse_option replaces them or the command ends.
    kel::KEL_WriteJFIFOption option(75, kel::KEL_JPEGTypes::sampling_422, 0, 0);
    Image image;
    if (!parse_option(args, option) || !read_pnm(args.in, image)) {
        return 2;
    }
    Chain chain;
    kel::KEL_Manager& job = chain.job();
    kel::KEL_Header header(job);
    describe(image, header);
    // --rgb has no effect on a gray page, which has nothing to convert.
    const bool rgb = args.has("rgb") && image.channels == 3;
    // Must follow describe(), whose colour type it overrides. Without --rgb the samples are merely
    // labelled ycbcr and stay unchanged; with it they are labelled s_rgb, and the engine appended
    // below converts them.
    if (image.channels == 3) {
        header.color_type(rgb ? kel::KEL_ColorType::s_rgb() : kel::KEL_ColorType::ycbcr());
    }
    kel::KEL_Engine* source = chain.source(header, image.samples);
    if (rgb && source != nullptr) {
        source = kel::KEL_ColorSpace(job).engine(source, kel::KEL_ColorType::ycbcr());
    }
    kel::KEL_FileOutputStorage* file = kel::KEL_FileOutputStorage::create(job, args.out.c_str());
    kel::KEL_Engine* writer = source == nullptr || file == nullptr
                                  ? nullptr
                                  : kel::KEL_WriteJFIF(job).engine(source, file, option);
    // The command gives up its own hold on the file as soon as the writer has been made or has
    // failed, so that no return path below has to do it. file must not be used after this.
    kel::kel_destroy(file);
    if (writer == nullptr) {
        return chain.fail();
    }
    // The writer is the last engine and is driven from here, as there is no image to collect.
    // execute() returning false does not tell the end from an error, so the job's status is
    // checked afterwards.
    while (writer->execute()) {
    }
    if ((job.status().ext_code() & kel::KEL_ERROR) != 0) {
        return chain.fail();
    }
    // Ends the writer, and so the file, before the command returns.
    job.clear();
    return chain.finish();
}

// A ratio above 32 bits is passed on as 0, because a plain cast would turn 4294967552 into 256 and
// accept it.
int jfif_read(const CommandArgs& args) {
    unsigned long long ratio = 256;
    if (args.has("ratio") && !args.number("ratio", ratio)) {
        return 2;
    }
    Chain chain;
    kel::KEL_Manager& job = chain.job();
    kel::KEL_FileInputStorage* file = kel::KEL_FileInputStorage::create(job, args.in.c_str());
    if (file == nullptr) {
        return chain.fail();
    }
    // The library refuses a ratio it has no reduction for.
    const auto scale = static_cast<kel::KEL_DecodeJPEGOption::ScaleRatio>(
        ratio > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(ratio));
    kel::KEL_Engine* decoder = kel::KEL_ReadJFIF(job).engine(file, scale);
    // Released whether or not a decoder was made; the null test above makes the member call
    // possible.
    file->destroy();
    Image image;
    if (!chain.collect(decoder, image)) {
        return chain.fail();
    }
    // Only a label for write_image: three-channel samples are written as rgb without conversion,
    // even if they are ycbcr.
    image.tone = image.channels == 3 ? Tone::rgb : Tone::gray;
    if (!write_image(args.out, image)) {
        return 1;
    }
    return chain.finish();
}

const CommandRegistration write_registration(
    "jfif-write",
    "IN.pgm|IN.ppm OUT.jpg --dpi X[,Y] [--quality Q] [--sampling 444|422|420|411] [--rgb]",
    &jfif_write);
const CommandRegistration read_registration("jfif-read", "IN.jpg OUT.pnm [--ratio 256|128|64|32]",
                                            &jfif_read);

}  // namespace

}  // namespace kel_image
