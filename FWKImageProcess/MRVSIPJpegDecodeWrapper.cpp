/*
 * Decodes a page held in memory as one JPEG stream, after comparing its header with the size,
 * resolution and bytes per pixel the caller expects. Setup comes first: it builds a fresh decoder,
 * checks the header, reports the real size and starts the decoding; block requests then go
 * straight to that decoder. The decoder gets this object as its log delegate, so the texts it logs
 * through it, debug ones included, come out as error lines.
 */
#include "FWKImageProcess/MRVSIPJpegDecodeWrapper.h"

#include <cstdio>
#include <new>

#include "FWKImageProcess/MRVSIPLog.h"
#include "Logger/Logger.h"

namespace {

using Wrapper = comKorvalenNdLoomfieldScannerMRVSIPJpegDecodeWrapper;

const std::string kStars(73, '*');

using mrv_sip_log::format;

}  // namespace

void Wrapper::logDebug(const std::string& text) { logError(text); }

void Wrapper::logError(const std::string& text) { mrv_sip_log::errorLine(__LINE__, text); }

std::optional<std::string> Wrapper::getDumpFilePathForImageProcessing() {
    return mrv_sip_log::dumpFilePathBase();
}

bool Wrapper::
    setupWithJpegInputData_withSizeWidth_withSizeHeight_withScanResolution_outSizeWidth_outSizeHeight_withBytePerPixel(
        const std::vector<std::uint8_t>* data, std::uint32_t width, std::uint32_t height,
        std::uint16_t resolution, std::uint32_t* outWidth, std::uint32_t* outHeight,
        std::uint32_t bytePerPixel) {
    // Tested before the reset below, so a call with a null pointer leaves an earlier decoder in
    // place.
    if (data == nullptr || outWidth == nullptr || outHeight == nullptr) {
        MRV_LOG_ERROR("Error: input param is invalid");
        return false;
    }
    // The earlier decoder is gone from here on, even if a later step fails. The nothrow form gives
    // null when memory is short, which becomes a logged refusal instead of an exception.
    jpegDecode_.reset(new (std::nothrow) MRVLIPJpegDecode());
    if (!jpegDecode_) {
        MRV_LOG_ERROR("ERROR alloc fail");
        return false;
    }
    if (!jpegDecode_->setupWithJpegInputData_withLogDelegate(data, this)) {
        MRV_LOG_ERROR("Error: can not init setupWithJpegInputData");
        return false;
    }
    // Runs before the outputs are written, so a page refused here leaves outWidth and outHeight
    // untouched.
    if (!checkJpegInformation_withSizeWidth_withSizeHeight_withScanResolution_withBytePerPixel(
            jpegDecode_.get(), width, height, resolution, bytePerPixel)) {
        mrv_sip_log::errorLine(__LINE__, "jpeg data invalid");
        return false;
    }
    // Resolution and bytes per pixel are passed as null because the check above has already
    // compared them. The caller needs the real size to know how many row bytes to expect.
    if (!jpegDecode_
             ->getJpegInformation_outScanResolution_outSizeWidth_outSizeHeight_outBytePerPixel(
                 nullptr, outWidth, outHeight, nullptr)) {
        MRV_LOG_ERROR("can not get jpeg information");
        return false;
    }
    if (!jpegDecode_->executeDecode_Start()) {
        MRV_LOG_ERROR("can not get start decode");
        return false;
    }
    return true;
}

bool Wrapper::checkJpegInformation_withSizeWidth_withSizeHeight_withScanResolution_withBytePerPixel(
    const MRVLIPJpegDecode* decoder, std::uint32_t width, std::uint32_t height,
    std::uint16_t resolution, std::uint32_t bytePerPixel) {
    if (decoder == nullptr) {
        MRV_LOG_ERROR("Error: input param is invalid");
        return false;
    }
    std::uint16_t realResolution = 0;
    std::uint32_t realWidth = 0, realHeight = 0, realBytes = 0;
    if (!decoder->getJpegInformation_outScanResolution_outSizeWidth_outSizeHeight_outBytePerPixel(
            &realResolution, &realWidth, &realHeight, &realBytes)) {
        MRV_LOG_ERROR("can not get jpeg information");
        return false;
    }
    // 64-bit products: a large page must not wrap into a false match.
    const std::uint64_t rowOut = std::uint64_t{realWidth} * realBytes;
    const std::uint64_t total = rowOut * realHeight;
    mrv_sip_log::debugLine(__LINE__, format("KEL_JFIFInfo resolution = %d", int{realResolution}));
    mrv_sip_log::debugLine(__LINE__, format("\t\t width = %u, height = %u", realWidth, realHeight));
    mrv_sip_log::debugLine(__LINE__, format("\t\t imageBytePerPixel = %u", realBytes));
    mrv_sip_log::debugLine(
        __LINE__, format("\t\t bytesPerRowOut = %llu", static_cast<unsigned long long>(rowOut)));
    mrv_sip_log::debugLine(
        __LINE__, format("\t\t expect totalByte = %llu", static_cast<unsigned long long>(total)));
    // The shift drops the fraction before the conversion: 104398080 bytes are logged as 99.000000
    // MB.
    mrv_sip_log::debugLine(
        __LINE__, format("\t\t expect total MB = %f MB", static_cast<double>(total >> 20)));
    // Row bytes are compared as well, so a colour mismatch gives the full warning before the
    // refusal below: a gray page 64 wide expected with 3 bytes per pixel has 64 bytes per row
    // against 192.
    if (realWidth != width || realHeight != height || realResolution != resolution ||
        std::uint64_t{realWidth} * bytePerPixel != rowOut) {
        warnMismatch(width, height, resolution, bytePerPixel, realWidth, realHeight,
                     realResolution);
    }
    // Bytes per pixel alone decide the result, since a caller sizing its rows for 3 bytes cannot
    // use rows of 1. A page of 14 rows where 16 were expected still passes.
    if (realBytes == bytePerPixel) return true;
    MRV_LOG_ERROR("image color is invalid");
    MRV_LOG_ERROR(format("imageBytePerPixel = %u", realBytes));
    MRV_LOG_ERROR(format("expected inBytePerPixel = %u", bytePerPixel));
    return false;
}

void Wrapper::warnMismatch(std::uint32_t width, std::uint32_t height, std::uint16_t resolution,
                           std::uint32_t bytePerPixel, std::uint32_t realWidth,
                           std::uint32_t realHeight, std::uint16_t realResolution) {
    const std::string lines[] = {
        kStars + " >>> ",
        "**** WARNING **** : image size or color is not the same as input parameter",
        format("expect: inWidth = %u", width),
        format("expect: inHeight = %u", height),
        format("expect: inScanResolution = %d", int{resolution}),
        format("from device: width = %u", realWidth),
        format("from device: height = %u", realHeight),
        format("from device: resolution = %d", int{realResolution}),
        format("expect: inBytePerPixel = %u", bytePerPixel),
        format("imageWidth = %u", realWidth),
        format("imageHeight = %u", realHeight),
        kStars + " <<< "};
    // Each text is logged as a line of its own, all with the same source line number.
    for (const std::string& line : lines) mrv_sip_log::errorLine(__LINE__, line);
}

std::optional<std::vector<std::uint8_t>> Wrapper::getOutputBlockData() {
    if (!jpegDecode_) {
        MRV_LOG_ERROR("Error: jpegDecode was not inited yet");
        return std::nullopt;
    }
    return jpegDecode_->executeDecode();
}
