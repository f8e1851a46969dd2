#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVSIPJpegDecodeWrapper.h"
#include "FWKImageProcess/MRVSIPWrapper.h"

namespace page_job {

// The page the device module expects a JPEG page to be: "W,H,RES,BPP".
struct JpegExpectation {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t resolution = 0;
    std::uint32_t bytesPerPixel = 0;
};
bool parseJpegExpectation(const std::string& text, JpegExpectation& expected);

// A device JPEG page set up for decoding: the compressed bytes, the decoder and the real size.
struct JpegPage {
    std::vector<std::uint8_t> bytes;
    comKorvalenNdLoomfieldScannerMRVSIPJpegDecodeWrapper decoder;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// False (the decoder has logged why) when the file cannot be read or the page is refused.
bool openJpegPage(const std::string& path, const JpegExpectation& expected, JpegPage& page);

// Decodes the next block of the page and pushes it into the job, as the device module does from
// inside the job's request for input; false when no block comes (finished or failed, logged).
bool pushNextBlock(comKorvalenNdLoomfieldScannerMRVSIPWrapper& job, JpegPage& page);

}  // namespace page_job
