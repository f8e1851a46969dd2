// scan-to-file: one flatbed page from a scanner on the network into a file. Raw and VELL pages
// become binary PNM (P5 grey, P6 colour), JPEG pages are written as the device sent them.
// Without --address the device emulator is started in process on a free loopback port.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "FWKCommunication/ScanExecute/ScannerUI.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/HttpFrontEnd.h"

namespace {

using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;
using Utility = comKorvalenNdLoomfieldScannerMRVUtility;

void usage() {
    std::fputs(
        "usage: scan-to-file --output FILE [options]\n"
        "  --address HOST:PORT    the scanner's network address (default: start the device\n"
        "                         emulator in process on a free loopback port)\n"
        "  --format raw|vell|jpeg transfer form (default raw); raw and vell give PNM\n"
        "  --gray                 grey instead of colour\n"
        "  --resolution DPI       dots per inch, a divisor of 1200 (default 100)\n"
        "  --size WxH             scan area in inches from the top left (default: the whole\n"
        "                         flatbed the device reports)\n",
        stderr);
}

struct Options {
    std::string output;
    std::string address;
    std::string format = "raw";
    bool gray = false;
    std::uint32_t resolution = 100;
    std::optional<MRVSizeDouble> size;  // none: the whole flatbed
};

// Accepts a number above 0 and up to 100 that fills the whole text. Writing the test as !(v > 0)
// also refuses NaN, for which v <= 0 would be false. On failure *out is left untouched.
bool parseNumber(const char* text, double* out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(v > 0) || v > 100) return false;
    *out = v;
    return true;
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches none of the branches that test
        // hasValue, so it ends in the final else and is refused like an unknown one.
        const bool hasValue = i + 1 < argc;
        if (arg == "--output" && hasValue) {
            o.output = argv[++i];
        } else if (arg == "--address" && hasValue) {
            o.address = argv[++i];
        } else if (arg == "--format" && hasValue) {
            o.format = argv[++i];
            if (o.format != "raw" && o.format != "vell" && o.format != "jpeg") return std::nullopt;
        } else if (arg == "--gray") {
            o.gray = true;
        } else if (arg == "--resolution" && hasValue) {
            char* end = nullptr;
            const char* text = argv[++i];
            const unsigned long v = std::strtoul(text, &end, 10);
            // The resolution must divide 1200 exactly: 300 passes, while 250 leaves a remainder of
            // 200 and is refused. A negative number such as "-1" is wrapped by strtoul to a huge
            // value and fails the upper limit.
            if (end == text || *end != '\0' || v < 50 || v > 1200 || 1200 % v != 0) {
                return std::nullopt;
            }
            o.resolution = static_cast<std::uint32_t>(v);
        } else if (arg == "--size" && hasValue) {
            const std::string size = argv[++i];
            // "8.5x11" has its 'x' at 3, so the width is read from "8.5" and the height from "11".
            // Both must parse before o.size is set.
            const auto x = size.find('x');
            if (x == std::string::npos) return std::nullopt;
            MRVSizeDouble inches{};
            if (!parseNumber(size.substr(0, x).c_str(), &inches.width) ||
                !parseNumber(size.substr(x + 1).c_str(), &inches.height)) {
                return std::nullopt;
            }
            o.size = inches;
        } else {
            return std::nullopt;
        }
    }
    // An address exactly as long as the ip field is refused too, because copyField needs a byte
    // for the terminator and would otherwise cut the address short.
    if (o.output.empty() || o.address.size() >= sizeof(_MRVDeviceInfor{}.ip)) return std::nullopt;
    return o;
}

// Writes the page as it arrives; the file appears under its name only when the page is whole.
class PageWriter : public ScannerUI {
public:
    // The file is borrowed: scan opens and closes it, and it must stay open until doScan has
    // returned.
    PageWriter(std::FILE* file, bool jpeg) : file_(file), jpeg_(jpeg) {}

    void showWarmUpMsg() override { std::fputs("device warming up...\n", stderr); }
    void doneWarmUpMsg() override {}
    bool CheckUserRequestCancel() override { return false; }
    std::uint32_t GetScanReadBandSize() override { return 0x40000; }
    bool IsdeviceScanOutputIsJpeg() override { return jpeg_; }
    void ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t> data, _MRVScanParams, bool, bool isPageFinish,
        bool* outNeedCancel) override {
        // An empty block skips the write but still reaches the isPageFinish test, so a last call
        // without data can complete the page. A short write asks for cancellation and returns
        // before pageDone can be set, so a damaged page never counts as whole.
        if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size()) {
            writeFailed = true;
            *outNeedCancel = true;
            return;
        }
        bytes += data.size();
        if (isPageFinish) pageDone = true;
    }
    std::unique_ptr<Engine> GetScanExecuteObject() override { return nullptr; }
    _MRVScanParams GetCurrentScanParams() override { return {}; }

    bool writeFailed = false;
    bool pageDone = false;
    std::uint64_t bytes = 0;

private:
    std::FILE* file_;
    bool jpeg_;
};

// parse admits only three format names, so whatever is neither jpeg nor vell here is raw. The same
// holds for formatBit, and the two must stay in step: one value is checked against the device's
// abilities, the other is requested in the scan.
std::int32_t composition(const Options& o) {
    if (o.format == "jpeg") return o.gray ? 0x20 : 0x10;
    if (o.format == "vell") return o.gray ? 0x42 : 0x45;
    return o.gray ? 0x02 : 0x05;
}

std::uint8_t formatBit(const Options& o) {
    if (o.format == "jpeg") return kMRVImageTypeJpeg;
    if (o.format == "vell") return kMRVImageTypeVell;
    return kMRVImageTypeRaw;
}

// Cuts the text to size - 1 bytes and always terminates what it copies; size must be at least 1. A
// null source, such as an unset USER, leaves the field as it was.
void copyField(char* to, std::size_t size, const char* from) {
    if (!from) return;
    const std::size_t length = std::min(std::strlen(from), size - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

int scan(const Options& o, const std::string& address) {
    _MRVDeviceInfor record{};
    record.type = kMRVDeviceTypeNetwork;
    copyField(record.ip, sizeof record.ip, address.c_str());
    Engine engine(record);

    comKorvalenNdLoomfieldScannerMRVDeviceCapacity capacity;
    if (!engine.getDeviceInformation(&capacity)) {
        std::fprintf(stderr, "scan-to-file: no device information from %s\n", address.c_str());
        return 1;
    }
    // The supported types are a bit mask, so a zero result means that the chosen format's bit is
    // not set. Checking now avoids creating a file for a scan the device cannot deliver.
    if ((capacity.deviceSupportedImageType() & formatBit(o)) == 0) {
        std::fprintf(stderr, "scan-to-file: the device does not send %s pages\n", o.format.c_str());
        return 1;
    }
    _MRVScanParams params;
    // The device's units go into params before the area calculation below, which receives the same
    // params to fill in.
    Utility::initMRVScanParams_basicMeasureUnit_measureUnitDivisor_transferWidthBase(
        &params, capacity.basicMeasureUnit(), capacity.measureUnitDivisor(),
        capacity.transferWidthBase());
    const MRVSizeDouble flatbed = capacity.maxSizeFlatbedInInch();
    const MRVSizeDouble size = o.size.value_or(flatbed);
    __RectInt pixels{};
    // The area starts at the top left corner, and the requested resolution is also passed as the
    // native one. Without --size the area equals the flatbed maximum. The result used later is the
    // one in params; pixels is not read again.
    if (!Utility::
            caculateScanSizeInformation_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
                o.resolution, {0, 0, size.width, size.height}, kMRVScanLengthUnitInch, flatbed,
                o.resolution, &pixels, &params)) {
        std::fputs("scan-to-file: the scan area does not fit the device\n", stderr);
        return 1;
    }
    params.imageComposition = composition(o);
    params.scanMode = kMRVScanModeFlatbed;
    copyField(params.sUserName, sizeof params.sUserName, std::getenv("USER"));
    // The buffer is zeroed and gethostname is told of one byte less, so the name stays terminated
    // even when it is truncated.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        copyField(params.sHostName, sizeof params.sHostName, host);
    // The PNM header has to precede the pixel data, so its dimensions are derived from the
    // finished params before the scan starts. They depend on the composition set above.
    const _MRVOutputImageInfor info = Utility::getOutPutImageInfor(&params);
    if (info.tran_bitmapPixelWidth == 0 || info.tran_bitmapPixelHeight == 0) {
        std::fputs("scan-to-file: empty scan area\n", stderr);
        return 1;
    }

    // The partial file lies beside the output, so the final rename stays within one directory and
    // need not copy data.
    const std::string partial = o.output + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "scan-to-file: cannot write %s: %s\n", partial.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const bool jpeg = o.format == "jpeg";
    bool ok = true;
    if (!jpeg) {
        ok = std::fprintf(file, "P%d\n%u %u\n255\n", o.gray ? 5 : 6, info.tran_bitmapPixelWidth,
                          info.tran_bitmapPixelHeight) > 0;
    }
    PageWriter writer(file, jpeg);
    // When the header could not be written no scan is started; result stays 0, and the failure is
    // reported below as a file that was not written.
    const std::int32_t result = ok ? engine.doScan_withDelegateUI(params, &writer) : 0;
    ok = ok && std::fclose(file) == 0;
    // A zero result alone is not enough: the file must also have closed without error, which is
    // when buffered data may first fail to reach the disk, and the last block of the page must
    // have been seen.
    if (!ok || result != 0 || writer.writeFailed || !writer.pageDone) {
        std::remove(partial.c_str());
        if (result != 0) {
            const char* name = comKorvalenNdLoomfieldScannerMRVReplyStatus::getErrorString(result);
            std::fprintf(stderr, "scan-to-file: scan failed with result %d (%s)\n", result,
                         name ? name : "?");
        } else {
            std::fprintf(stderr, "scan-to-file: %s not written\n", o.output.c_str());
        }
        return 1;
    }
    if (std::rename(partial.c_str(), o.output.c_str()) != 0) {
        std::fprintf(stderr, "scan-to-file: cannot rename to %s: %s\n", o.output.c_str(),
                     std::strerror(errno));
        std::remove(partial.c_str());
        return 1;
    }
    std::printf("wrote %s: %ux%u pixels at %u dpi, %s, %llu bytes of page data\n", o.output.c_str(),
                info.tran_bitmapPixelWidth, info.tran_bitmapPixelHeight, o.resolution,
                o.format.c_str(), static_cast<unsigned long long>(writer.bytes));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    if (!options->address.empty()) return scan(*options, options->address);

    // http refers to device and is declared after it, so it is destroyed first on every return
    // path.
    device_emulator::DeviceEmulator device{device_emulator::EmulatorConfig{}};
    device_emulator::HttpFrontEnd http(device);
    std::string error;
    const auto port = http.start(0, false, &error);
    if (!port) {
        std::fprintf(stderr, "scan-to-file: emulator did not start: %s\n", error.c_str());
        return 1;
    }
    // The received commands are printed after a failed scan as well, and the scan's status is
    // returned only once the front end has stopped.
    const int status = scan(*options, "127.0.0.1:" + std::to_string(*port));
    std::printf("device received: %s\n", device.commandSequence().c_str());
    http.stop();
    return status;
}
