/*
 * Brings a JPEG page into a page job: the expected size is parsed from text, the file is loaded
 * and given to the decoder, and each later call moves one decoded block into the job. openJpegPage
 * must succeed before the first pushNextBlock.
 */
#include "tools/page-job/JpegPage.h"

#include <charconv>

#include "tools/kel-image/Image.h"

namespace page_job {

namespace {

template <class T>
bool field(const std::string& text, std::size_t& at, T& value) {
    if (at > text.size()) return false;
    // The last field has no comma and ends at the text's end, so at then becomes size + 1. For
    // "8,9" it goes from 0 to 2 to 4.
    const std::size_t end = std::min(text.find(',', at), text.size());
    const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + end, value);
    const bool ok = ec == std::errc() && ptr == text.data() + end;
    at = end + 1;
    return ok;
}

}  // namespace

bool parseJpegExpectation(const std::string& text, JpegExpectation& expected) {
    std::size_t at = 0;
    // Four fields must use up the text; a fifth would leave at below size + 1.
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

bool pushNextBlock(comKorvalenNdLoomfieldScannerMRVSIPWrapper& job, JpegPage& page) {
    auto block = page.decoder.getOutputBlockData();
    if (!block) return false;
    job.sendDataInToSIP_ofSize(block->data(), block->size());
    return true;
}

}  // namespace page_job
