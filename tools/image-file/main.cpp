// image-file --type UTI --dpi N [--orientation N] [--appkit VERSION] in.pnm out
// Feeds a PNM page (P4, P5 or P6 with maxval 255) through the scanner module's image file
// writer in 0x80000-byte bands, as the scanning side does, and waits for the file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"
#include "tools/kel-image/Image.h"

namespace {

using Provider = comKorvalenNdLoomfieldScannerMRVImageFileProvider;
constexpr std::size_t kBand = 0x80000;

// Zero means not given: parse insists on a dpi, while orientation and appKit are then simply not
// passed on.
struct Options {
    std::string type, in, out;
    long dpi = 0;
    long orientation = 0;
    double appKit = 0;
};

// Accepts a decimal number only if it fills the whole text and lies within low to high. Empty text
// fails because end stays at text, and an overflowing number is clamped by strtol and then fails
// the range test. value is overwritten even on failure.
bool number(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

bool parse(int argc, char** argv, Options& o) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that comes last has no value and is taken as a positional argument instead.
        const bool hasValue = i + 1 < argc;
        long appKit = 0;
        if (arg == "--type" && hasValue) {
            o.type = argv[++i];
        } else if (arg == "--dpi" && hasValue) {
            if (!number(argv[++i], 1, 65535, o.dpi)) return false;
        } else if (arg == "--orientation" && hasValue) {
            if (!number(argv[++i], 1, 8, o.orientation)) return false;
        } else if (arg == "--appkit" && hasValue) {
            if (!number(argv[++i], 0, 100000, appKit)) return false;
            o.appKit = static_cast<double>(appKit);
        } else if (positional == 0) {
            o.in = arg, ++positional;
        } else if (positional == 1) {
            o.out = arg, ++positional;
        } else {
            return false;
        }
    }
    // Both paths, the type and a dpi are required.
    return positional == 2 && !o.type.empty() && o.dpi > 0;
}

// The writer's rows: 1-bit with a set bit white (PBM's set bit is black), else as read.
void toRows(kel_image::Image& image) {
    if (image.bits == 1) {
        // Flips whole bytes, padding bits included: 0xF0 becomes 0x0F.
        for (auto& byte : image.samples) byte = static_cast<std::uint8_t>(~byte);
    }
}

bool feed(Provider& writer, const std::vector<std::uint8_t>& bytes) {
    // Cuts the samples into bands, the last one shorter: 1200000 bytes go out as 524288, 524288
    // and 151424.
    for (std::size_t at = 0; at < bytes.size(); at += kBand) {
        while (!writer.isAllowToAddToWaitingData()) {
            // Checked inside the wait, so that a writer which has failed and takes no more data
            // does not hold the loop forever.
            if (writer.hasError()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        writer.sendDataInToProcess_ofSize(bytes.data() + at, std::min(kBand, bytes.size() - at));
    }
    while (!writer.saveImageDone()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Being done does not mean success, so the error state decides the result.
    return !writer.hasError();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: image-file --type UTI --dpi N [--orientation N] [--appkit VERSION] "
                     "in.pnm out\n");
        return 2;
    }
    kel_image::Image image;
    if (!kel_image::read_pnm(o.in, image)) return 1;
    // Other depths stop here, before toRows and the writer see the samples.
    if (image.bits != 1 && image.bits != 8) {
        std::fprintf(stderr, "image-file: maxval 255 only\n");
        return 1;
    }
    toRows(image);
    // A class-wide setting, made before the writer is created. "--appkit 0" has the same effect as
    // leaving the option out.
    if (o.appKit > 0) Provider::setAppKitVersionNumber(o.appKit);
    platform::PlistValue metadata =
        platform::PlistValue::dictionary({{"DPIWidth", platform::PlistValue::integer(o.dpi)},
                                          {"DPIHeight", platform::PlistValue::integer(o.dpi)}});
    if (o.orientation != 0) {
        metadata.set("Orientation", platform::PlistValue::integer(o.orientation));
    }
    // 1 for a bilevel page, 8 for gray and 3 * 8 = 24 for colour.
    const std::size_t bitsPerPixel = image.bits * image.channels;
    auto writer = Provider::
        initWithImageInformation_with_documentUTI_with_scannedImageMetadata_with_width_with_height_with_bitsPerComponent_with_bitsPerPixel_with_bytesPerRow_with_space(
            o.out, o.type, metadata, image.width, image.height, image.bits, bitsPerPixel,
            image.row_bytes(),
            image.channels == 3 ? platform::imageio::ColorSpace::rgb
                                : platform::imageio::ColorSpace::gray);
    // Has to come before feed, which returns only when the writer reports that it is done or has
    // failed.
    writer->activateBackGround();
    const bool written = feed(*writer, image.samples);
    writer->requestCancel();  // keeps a finished file
    if (!written) {
        std::fprintf(stderr, "image-file: the file was not written\n");
        return 1;
    }
    return 0;
}
