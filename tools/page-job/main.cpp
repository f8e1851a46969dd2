// page-job: runs one page job on a PNM page and writes the processed rows as PNM.
//   page-job IN.pnm OUT.pnm [--rotate A] [--actions 1,0,2] [--param NAME=VALUE]... [--in-thread]
//   page-job IN.jpg OUT.pnm --jpeg W,H,RES,BPP [...]
//   page-job --merge OUT IN.tif... [--param NAME=VALUE]...
// The input is the page as the device delivers it; with --rotate 90 or 270 the job hands on
// rows of the device page's height. --in-thread feeds the job from a data source on this
// thread instead of running it on the global queue. --jpeg takes a device JPEG page expected
// as W x H at RES dpi and BPP bytes per pixel: decoded block by block from inside the job's
// requests for input, at its real size. With --param writeImage_Path=FILE the job writes FILE
// through the file writers and OUT.pnm is "-". --merge joins page 0 of each TIFF into OUT, of
// the parameters' file type. The job's error lines go to stderr. "page-job batch" runs the command
// lines of standard input in this one process (see tools/kel-image/Batch.h).
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include "FWKImageProcess/MRVSIPWrapper.h"
#include "platform/syslog/SystemLog.h"
#include "tools/kel-image/Batch.h"
#include "tools/kel-image/Image.h"
#include "tools/page-job/JpegPage.h"
#include "tools/page-job/PageJobParams.h"

namespace {

using Job = comKorvalenNdLoomfieldScannerMRVSIPWrapper;
using Params = comKorvalenNdLoomfieldScannerMRVSIPParams;

constexpr std::uint64_t kRowsPerPush = 64;

struct Options {
    std::string in;
    std::string out;
    std::int32_t rotate = 0;
    std::vector<std::int64_t> actions;
    std::vector<std::string> params;
    bool inThread = false;
    bool merge = false;
    std::vector<std::string> mergeInputs;
    std::optional<page_job::JpegExpectation> jpeg;
};

// The tool's log: every line the logger sends to the system log, on stderr.
class StderrSystemLog final : public platform::SystemLog {
public:
    void open(std::string_view, int, int) override {}
    void setMask(int) override {}
    void send(int, std::string_view text) override { std::cerr << text; }
    void close() override {}
};

bool parseActions(const std::string& list, std::vector<std::int64_t>& actions) {
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const long long code = std::strtoll(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0') return false;
        actions.push_back(code);
    }
    return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--merge" && i == 1) {
            options.merge = true;
        } else if (arg == "--in-thread") {
            options.inThread = true;
        } else if (arg == "--rotate" && hasValue) {
            options.rotate = std::atoi(argv[++i]);
        } else if (arg == "--actions" && hasValue) {
            if (!parseActions(argv[++i], options.actions)) return false;
        } else if (arg == "--jpeg" && hasValue) {
            options.jpeg.emplace();
            if (!page_job::parseJpegExpectation(argv[++i], *options.jpeg)) return false;
        } else if (arg == "--param" && hasValue) {
            options.params.push_back(argv[++i]);
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (options.merge) {
        if (positional.empty()) return false;
        options.out = positional[0];
        options.mergeInputs.assign(positional.begin() + 1, positional.end());
        return true;
    }
    if (positional.size() != 2) return false;
    options.in = positional[0];
    options.out = positional[1];
    return true;
}

// The device page as the job's parameters; --param settings come last and win.
std::shared_ptr<Params> paramsFor(const kel_image::Image& page, const Options& options) {
    auto p = std::make_shared<Params>();
    const bool quarter = options.rotate == 90 || options.rotate == 270;
    p->setInWidth(quarter ? page.height : page.width);
    p->setInHeight(quarter ? page.width : page.height);
    p->setOutWidth(p->inWidth());
    p->setOutHeight(p->inHeight());
    p->setBitsPerChannel(static_cast<std::uint16_t>(page.bits));
    p->setChannelNumber(static_cast<std::uint16_t>(page.channels));
    p->setColorType(page.channels == 3 ? 4 : 1);
    p->setImageType(page.channels == 3 ? 1 : 3);
    p->setRotateAngle(options.rotate);
    for (const auto& assignment : options.params) {
        if (!page_job::setParam(*p, assignment)) return nullptr;
    }
    return p;
}

// Feeds the job from inside its requests (each call of feed pushes the next piece, false when
// there is none) and keeps the finished blocks.
class FeedingSource : public MRVSIPDelegateSource {
public:
    explicit FeedingSource(std::function<bool()> feed) : feed_(std::move(feed)) {}
    bool sipRequestMoreInputData() override { return feed_(); }
    bool sipSendFinishData(const std::vector<std::uint8_t>& data) override {
        output.insert(output.end(), data.begin(), data.end());
        return true;
    }
    std::vector<std::uint8_t> output;

private:
    std::function<bool()> feed_;
};

std::vector<std::uint8_t> runInThread(Job& job, std::function<bool()> feed) {
    FeedingSource source(std::move(feed));
    job.setDelegateInSameThread(&source);
    job.runSIP_InCurrentThread();
    job.setDelegateInSameThread(nullptr);
    return std::move(source.output);
}

// The page band by band.
std::function<bool()> bandFeed(Job& job, const std::vector<std::uint8_t>& page,
                               std::uint64_t band) {
    return [&job, &page, band, given = std::uint64_t{0}]() mutable {
        if (given >= page.size()) return false;
        const std::uint64_t n = std::min<std::uint64_t>(band, page.size() - given);
        job.sendDataInToSIP_ofSize(page.data() + given, n);
        given += n;
        return true;
    };
}

std::vector<std::uint8_t> runOnGlobalQueue(Job& job, const std::vector<std::uint8_t>& page,
                                           std::uint64_t band) {
    job.activateSIP_BackGround();
    std::thread pusher([&] {
        for (std::uint64_t at = 0; at < page.size(); at += band) {
            job.sendDataInToSIP_ofSize(page.data() + at, std::min(band, page.size() - at));
        }
        job.informDeviceReach_STATUS_IMAGE_END();
    });
    std::vector<std::uint8_t> out;
    while (!job.isSIPProcessDone()) {
        if (auto piece = job.getDataOutFromSIP()) {
            out.insert(out.end(), piece->begin(), piece->end());
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    pusher.join();
    return out;
}

// The page's size and samples as the JPEG decoder reports them; no rows yet.
kel_image::Image describeJpegPage(const page_job::JpegPage& jpeg, std::uint32_t bytesPerPixel) {
    kel_image::Image page;
    page.width = jpeg.width;
    page.height = jpeg.height;
    page.channels = bytesPerPixel;
    page.tone = bytesPerPixel == 3 ? kel_image::Tone::rgb : kel_image::Tone::gray;
    return page;
}

// A job of its own with the merged file's parameters, never run.
int runMerge(const Options& options) {
    auto params = std::make_shared<Params>();
    for (const auto& assignment : options.params) {
        if (!page_job::setParam(*params, assignment)) return 2;
    }
    params->setWriteImage_Path(options.out);
    Job job(params, {});
    const bool merged = job.mergeTiffFiles(options.mergeInputs);
    const auto error = job.hasError();
    if (!merged) std::cerr << "page-job: merge failed, error " << error << "\n";
    return merged ? 0 : 1;
}

// One command line: a page job or a merge.
int runCommand(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "usage: page-job IN.pnm|IN.jpg OUT.pnm [--rotate A] [--actions 1,0,2] "
                     "[--param NAME=VALUE]... [--in-thread] [--jpeg W,H,RES,BPP]\n"
                     "       page-job --merge OUT IN.tif... [--param NAME=VALUE]...\n"
                     "       page-job batch   (one command line per line of standard input)\n";
        return 2;
    }
    if (options.merge) return runMerge(options);
    kel_image::Image page;
    std::unique_ptr<page_job::JpegPage> jpeg;
    if (options.jpeg) {
        jpeg = std::make_unique<page_job::JpegPage>();
        if (!page_job::openJpegPage(options.in, *options.jpeg, *jpeg)) {
            std::cerr << "page-job: JPEG page refused\n";
            return 1;
        }
        page = describeJpegPage(*jpeg, options.jpeg->bytesPerPixel);
    } else if (!kel_image::read_pnm(options.in, page)) {
        return 1;
    }
    auto params = paramsFor(page, options);
    if (!params) return 2;
    Job job(params, options.actions);
    const std::uint64_t band = std::max<std::uint64_t>(1, page.row_bytes() * kRowsPerPush);
    std::vector<std::uint8_t> out =
        jpeg               ? runInThread(job, [&] { return page_job::pushNextBlock(job, *jpeg); })
        : options.inThread ? runInThread(job, bandFeed(job, page.samples, band))
                           : runOnGlobalQueue(job, page.samples, band);
    const auto sizes = MRVSIPDerivedSizes::of(*params);
    // Asked once: the question itself can log, and that line must not split this one.
    const auto error = job.hasError();
    if (!params->writeImage_Path().empty()) {
        // The writers made the file; nothing comes back as rows.
        if (error != 0) std::cerr << "page-job: error " << error << "\n";
        return error == 0 ? 0 : 1;
    }
    if (error != 0 || !sizes || out.size() < sizes->expectedOutputBytes) {
        std::cerr << "page-job: error " << error << ", " << out.size() << " bytes out\n";
        return 1;
    }
    out.resize(sizes->expectedOutputBytes);
    kel_image::Image result = page;
    result.width = params->outWidth();
    result.height = params->outHeight();
    result.samples = std::move(out);
    return kel_image::write_image(options.out, result) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    StderrSystemLog log;
    platform::setSystemLogForTesting(&log);
    if (argc == 2 && std::string_view(argv[1]) == "batch") {
        return kel_image::run_batch(argv[0], runCommand, 2, std::cin, std::cout);
    }
    return runCommand(argc, argv);
}
