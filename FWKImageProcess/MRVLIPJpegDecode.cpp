/*
 * Builds a pull chain that turns a JPEG in memory into tightly joined rows of 8-bit samples, given
 * to the caller in blocks. Calls have to come in order: setup drops any earlier chain, reads the
 * JPEG's information and settles the colour; the start step puts a one-row sink at the end; then
 * each executeDecode call steps that sink. While stepping, the library calls back with finished
 * rows, which gather in extractData until a block is full. The manager holds the chain's memory,
 * and eng points at its current last engine.
 */
#include "FWKImageProcess/MRVLIPJpegDecode.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "FWKImageProcess/MRVLIPManager.h"
#include "FWKImageProcess/MRVSIPLog.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/jfif/public/kel_jfifinfo.h"
#include "kel/src/core/jfif/public/kel_readjfif.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"

namespace {

// Row and page sizes are computed for this depth; the bit depth in the engine's header is only
// logged.
constexpr std::uint16_t kSampleBits = 8;

using mrv_sip_log::format;

const char* colourName(const kel::KEL_Header& header) {
    return header.color_type() != nullptr ? header.color_type()->name() : "(none)";
}

}  // namespace

MRVLIPJpegDecode::MRVLIPJpegDecode() : mgr(std::make_unique<MRVLIPManager>()) {}

// The totals go through the log delegate, so a delegate that was set must still be alive when the
// decoder is destroyed.
MRVLIPJpegDecode::~MRVLIPJpegDecode() {
    logDebug(format("totalDecompressSize = %lu", totalDecompressSize));
    logDebug(format("totalDecompressSizeFromCallback = %llu",
                    static_cast<unsigned long long>(totalDecompressSizeFromCallback)));
    releaseChain();
}

// Works on a partly built chain or none, and may be repeated, since each pointer is nulled once
// released. The row memory and the storage go first, while the manager they came from still holds
// its contents.
void MRVLIPJpegDecode::releaseChain() {
    if (outDstPtr != nullptr) mgr->deallocate(outDstPtr);
    outDstPtr = nullptr;
    if (istrg != nullptr) istrg->destroy();
    istrg = nullptr;
    // Destroys the chain with everything else the manager holds.
    mgr->clear();
    eng = nullptr;
}

void MRVLIPJpegDecode::logDebug(const std::string& text) const {
    if (logDelegate != nullptr) logDelegate->logDebug(text);
}

void MRVLIPJpegDecode::logError(const std::string& text) const {
    if (logDelegate != nullptr) logDelegate->logError(text);
}

// The channel count is narrowed to 16 bits for the library, so larger values are refused first:
// 0x10001 would otherwise become 1 and give a far too small row.
bool MRVLIPJpegDecode::rowBytes(kel::KEL_Manager& manager, std::uint32_t width,
                                std::uint32_t bytesPerPixel, std::uint64_t& bytes) {
    return bytesPerPixel <= 0xFFFF &&
           kel::KEL_Header::row_bytes(manager, width, kSampleBits,
                                      static_cast<std::uint16_t>(bytesPerPixel), bytes);
}

// Multiplies the checked row size by the height: rows of 7440 bytes and 3508 lines give 26099520.
// On overflow bytes holds the wrapped product, so only a true result makes it usable.
bool MRVLIPJpegDecode::pageBytes(kel::KEL_Manager& manager, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t bytesPerPixel,
                                 std::uint64_t& bytes) {
    std::uint64_t row = 0;
    return rowBytes(manager, width, bytesPerPixel, row) &&
           !__builtin_mul_overflow(row, std::uint64_t{height}, &bytes);
}

bool MRVLIPJpegDecode::rowBytes(std::uint64_t& bytes) const {
    return rowBytes(*mgr, imageWidth_, imageBytePerPixel_, bytes);
}

bool MRVLIPJpegDecode::setupWithJpegInputData_withLogDelegate(const std::vector<std::uint8_t>* data,
                                                              MRVLIPLogDelegate* delegate) {
    logDelegate = delegate;
    bDecompressFinish = false;
    // Clearing the old chain also nulls outDstPtr, so executeDecode refuses to run until the start
    // step has been done again for the new page.
    releaseChain();
    totalDecompressSize = 0;
    totalDecompressSizeFromCallback = 0;
    informationLoaded = false;
    extractData.clear();
    // Without a delegate logError would drop the message silently, hence the direct print.
    if (logDelegate == nullptr) {
        std::puts("Error: inLogDelegate is NULL ");
        std::fflush(stdout);
        return false;
    }
    if (data == nullptr) {
        logError("Error: input param is invalid");
        return false;
    }
    try {
        // The order matters: fixColour dereferences eng and its header unchecked, relying on
        // buildReadChain having refused null for both.
        return buildReadChain(*data) && fixColour();
    } catch (const std::exception& e) {
        logError(std::string("Error: exception ") + e.what());
    }
    return false;
}

bool MRVLIPJpegDecode::buildReadChain(const std::vector<std::uint8_t>& data) {
    istrg = kel::KEL_ByteArrayInputStorage::create(*mgr, data.data(),
                                                   static_cast<long long>(data.size()));
    if (istrg == nullptr) {
        logError("Error: istrg of JPEG is NULL");
        return false;
    }
    kel::KEL_JFIFInfo info(*mgr);
    if (!info.load(istrg)) {
        logError("Error: !info.load(istrg)");
        return false;
    }
    // These values come from the JPEG's own information, not the engine's header; the row size,
    // the sink's memory and the final size check all derive from them.
    imageScanResolution = static_cast<std::uint16_t>(info.x_resolution());
    imageWidth_ = static_cast<std::uint32_t>(info.width);
    imageHeight_ = static_cast<std::uint32_t>(info.height);
    imageBytePerPixel_ = info.channels;
    informationLoaded = true;
    eng = kel::KEL_ReadJFIF(*mgr).engine(istrg, info, kel::KEL_DecodeJPEGOption::full);
    if (eng == nullptr) {
        logError("eng is nil");
        return false;
    }
    const kel::KEL_Header* header = eng->header();
    if (header == nullptr) {
        logError("header is nil");
        return false;
    }
    logDebug(format("KEL::eng->header() width = %lu, height = %lu",
                    static_cast<unsigned long>(header->width),
                    static_cast<unsigned long>(header->height)));
    logDebug(format("\t\t\t\t\tbits = %u, channels = %u", unsigned{header->bits},
                    unsigned{header->channels}));
    return true;
}

// Gray pages must decode as gray; colour pages reach the caller as sRGB.
bool MRVLIPJpegDecode::fixColour() {
    const kel::KEL_Header& header = *eng->header();
    if (imageBytePerPixel_ == 1) {
        if (header.color_type() == kel::KEL_ColorType::gray()) return true;
        logError("device data jpeg is not gray -> invalid");
        if (header.color_type() != nullptr) {
            logError(format("color_type = %s", header.color_type()->name()));
        }
        return false;
    }
    // Only 1 and 3 channels pass, so a four-channel JPEG, for instance, ends here.
    if (imageBytePerPixel_ != 3) {
        logError(format("imageBytePerPixel = %u is invalid", imageBytePerPixel_));
        return false;
    }
    if (header.color_type() == kel::KEL_ColorType::s_rgb()) {
        logDebug("device data jpeg is: s_rgb");
        return true;
    }
    if (header.color_type() != kel::KEL_ColorType::ycbcr()) {
        logError("device data jpeg is not rgb nor ycbcr -> invalid");
        logError(format("color_type = %s", colourName(header)));
        return false;
    }
    logDebug("Changed to s_rgb from ycbcr");
    // The conversion becomes the new end of the chain, so the sink will draw sRGB. Both colour
    // types have three channels, so the row size stays valid.
    eng = kel::KEL_ColorSpace(*mgr).engine(eng, kel::KEL_ColorType::s_rgb());
    if (eng == nullptr) {
        logError("eng is nil");
        return false;
    }
    return true;
}

bool MRVLIPJpegDecode::
    getJpegInformation_outScanResolution_outSizeWidth_outSizeHeight_outBytePerPixel(
        std::uint16_t* resolution, std::uint32_t* width, std::uint32_t* height,
        std::uint32_t* bytesPerPixel) const {
    if (!informationLoaded) return false;
    if (resolution != nullptr) *resolution = imageScanResolution;
    if (width != nullptr) *width = imageWidth_;
    if (height != nullptr) *height = imageHeight_;
    if (bytesPerPixel != nullptr) *bytesPerPixel = imageBytePerPixel_;
    return true;
}

bool MRVLIPJpegDecode::executeDecode_Start() {
    std::uint64_t row = 0;
    if (!rowBytes(row)) {
        logError("outDstPtr is nil");
        return false;
    }
    outDstPtr = static_cast<unsigned char*>(mgr->allocate(row));
    if (outDstPtr == nullptr) {
        logError("outDstPtr is nil");
        return false;
    }
    // Kept for the callback's size check and for collecting the last row.
    outDstBytes = row;
    // The sink gets the addresses of this object and of its byte counter, so the decoder must stay
    // in place while the chain exists.
    kel::KEL_Engine* sink =
        eng == nullptr ? nullptr
                       : kel::KEL_WriteMemory(*mgr).engine(
                             eng, outDstPtr, row, &totalDecompressSize,
                             &MRVLIPJpegDecode::callback_for_JpegDecompressWrapper_writeline, this);
    if (sink == nullptr) {
        logError("eng (KEL_WriteMemory) is nil");
        return false;
    }
    eng = sink;
    return true;
}

bool MRVLIPJpegDecode::callback_for_JpegDecompressWrapper_writeline(void* record) {
    auto* info = static_cast<kel::KEL_WriteMemoryCallbackInfo*>(record);
    auto* self = info != nullptr ? static_cast<MRVLIPJpegDecode*>(info->user_data) : nullptr;
    if (self == nullptr) return false;
    // Rows are joined without separators, so a piece of another size would shift everything after
    // it.
    if (info->data == nullptr || info->size != self->outDstBytes) {
        self->logError(
            "Error in callback_for_JpegDecompressWrapper_writeline: image parameter infor is not "
            "valid");
        return false;
    }
    return self->collectRow(info->data, info->size);
}

// Catches bad_alloc here so that it does not travel through the library code that made the
// callback.
bool MRVLIPJpegDecode::collectRow(const std::uint8_t* row, std::uint64_t size) {
    try {
        extractData.insert(extractData.end(), row, row + size);
        return true;
    } catch (const std::bad_alloc&) {
        logError("Error: memory allocate error");
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> MRVLIPJpegDecode::executeDecode() {
    if (bDecompressFinish) {
        logError("jpegData already finish, this function should not be called -> error");
        return std::nullopt;
    }
    // outDstPtr is set only by the start step, so this catches a call made before it.
    if (outDstPtr == nullptr || eng == nullptr) {
        logError("jpegData is not inited -> can not get data");
        return std::nullopt;
    }
    try {
        return nextBlock();
    } catch (const std::exception& e) {
        logError(std::string("Error: exception ") + e.what());
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> MRVLIPJpegDecode::nextBlock() {
    // The loop adds rows only below the limit, so one more row fits without reallocation. With
    // 7440-byte rows, 35 rows make 260400 bytes, still under 262144, and the 36th closes the block
    // at 267840.
    extractData.reserve(kBlockBytes + outDstBytes);
    while (extractData.size() < kBlockBytes) {
        // False means either the end of the page or a failure; only the sink's byte count,
        // compared with the computed page size, tells them apart.
        if (eng->execute()) continue;
        std::uint64_t expected = 0;
        if (pageBytes(*mgr, imageWidth_, imageHeight_, imageBytePerPixel_, expected) &&
            expected == totalDecompressSize) {
            // Makes the code below add the last row, and makes a further executeDecode call return
            // none.
            bDecompressFinish = true;
            break;
        }
        logError(format("Error: totalDecompressSize is wrong, expect: %llu",
                        static_cast<unsigned long long>(expected)));
        return std::nullopt;
    }
    // The sink keeps the last row in its memory without calling back.
    if (bDecompressFinish && !collectRow(outDstPtr, outDstBytes)) return std::nullopt;
    std::vector<std::uint8_t> block;
    // Hands the rows over without copying and leaves extractData empty for the next block, which
    // is why room is reserved on each call.
    block.swap(extractData);
    // Counts bytes as they are handed out, including the last row, which did not come through the
    // callback.
    totalDecompressSizeFromCallback += block.size();
    return block;
}
