#include "tools/page-job/JpegPage.h"

#include <charconv>
#include <iostream>

#include "tools/kel-image/Image.h"

namespace page_job {

namespace {

template <class T>
bool field(const std::string& text, std::size_t& at, T& value) {
    const std::size_t end = std::min(text.find(',', at), text.size());
    const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + end, value);
    const bool ok = ec == std::errc() && ptr == text.data() + end;
    at = end + 1;
    return ok;
}

class JpegSource : public MRVSIPDelegateSource {
public:
    JpegSource(comKorvalenNdLoomfieldScannerMRVSIPWrapper& job, JpegPage& page)
        : job_(job), page_(page) {}
    bool sipRequestMoreInputData() override {
        auto block = page_.decoder.getOutputBlockData();
        if (!block) return false;
        job_.sendDataInToSIP_ofSize(block->data(), block->size());
        return true;
    }
    bool sipSendFinishData(const std::vector<std::uint8_t>& data) override {
        output.insert(output.end(), data.begin(), data.end());
        return true;
    }
    std::vector<std::uint8_t> output;

private:
    comKorvalenNdLoomfieldScannerMRVSIPWrapper& job_;
    JpegPage& page_;
};

}  // namespace

bool parseJpegExpectation(const std::string& text, JpegExpectation& expected) {
    std::size_t at = 0;
    return field(text, at, expected.width) && field(text, at, expected.height) &&
           field(text, at, expected.resolution) && field(text, at, expected.bytesPerPixel) &&
           at == text.size() + 1;
}

bool openJpegPage(const std::string& path, const JpegExpectation& expected, JpegPage& page) {
    if (!kel_image::read_file(path, page.bytes)) return false;
    return page.decoder
        .setupWithJpegInputData_withSizeWidth_withSizeHeight_withScanResolution_outSizeWidth_outSizeHeight_withBytePerPixel(
            &page.bytes, expected.width, expected.height, expected.resolution, &page.width,
            &page.height, expected.bytesPerPixel);
}

std::vector<std::uint8_t> runJpegPage(comKorvalenNdLoomfieldScannerMRVSIPWrapper& job,
                                      JpegPage& page) {
    JpegSource source(job, page);
    job.setDelegateInSameThread(&source);
    job.runSIP_InCurrentThread();
    job.setDelegateInSameThread(nullptr);
    return std::move(source.output);
}

}  // namespace page_job
