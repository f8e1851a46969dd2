// Decodes a device JPEG page held in memory into rows handed out in blocks: a read chain from
// the JPEG bytes through the image library's decoder (and a conversion to sRGB for YCbCr
// pages) to a one-row memory sink, stepped until a block is full.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "FWKImageProcess/MRVSIPDelegates.h"

namespace kel {
class KEL_Engine;
class KEL_InputStorage;
class KEL_Manager;
}  // namespace kel

class MRVLIPJpegDecode {
public:
    // A block is handed out once it holds at least this many bytes (the last one may be shorter).
    static constexpr std::uint64_t kBlockBytes = 0x40000;

    MRVLIPJpegDecode();
    ~MRVLIPJpegDecode();
    MRVLIPJpegDecode(const MRVLIPJpegDecode&) = delete;
    MRVLIPJpegDecode& operator=(const MRVLIPJpegDecode&) = delete;

    // Loads the JPEG's information and builds the read chain; the data must outlive the
    // decoder. The log delegate is not owned.
    bool setupWithJpegInputData_withLogDelegate(const std::vector<std::uint8_t>* data,
                                                MRVLIPLogDelegate* logDelegate);
    // False before a successful setup; else the stored values where a pointer is given.
    bool getJpegInformation_outScanResolution_outSizeWidth_outSizeHeight_outBytePerPixel(
        std::uint16_t* resolution, std::uint32_t* width, std::uint32_t* height,
        std::uint32_t* bytesPerPixel) const;
    // Appends the one-row memory sink.
    bool executeDecode_Start();
    // The next block of rows, or none (finished, not started, or a failure, each logged).
    std::optional<std::vector<std::uint8_t>> executeDecode();

    // The memory sink's callback: one full row to collect; record is its callback record.
    static bool callback_for_JpegDecompressWrapper_writeline(void* record);

    // Bytes of one row and of a whole page of 8-bit samples, in 64 bits (the row through the
    // header's checked size); false when they do not fit.
    static bool rowBytes(kel::KEL_Manager& manager, std::uint32_t width,
                         std::uint32_t bytesPerPixel, std::uint64_t& bytes);
    static bool pageBytes(kel::KEL_Manager& manager, std::uint32_t width, std::uint32_t height,
                          std::uint32_t bytesPerPixel, std::uint64_t& bytes);

    std::uint32_t imageWidth() const { return imageWidth_; }
    std::uint32_t imageHeight() const { return imageHeight_; }
    std::uint32_t imageBytePerPixel() const { return imageBytePerPixel_; }

private:
    // Back to no chain: row memory, input storage and engines go.
    void releaseChain();
    bool buildReadChain(const std::vector<std::uint8_t>& data);
    bool fixColour();
    bool collectRow(const std::uint8_t* row, std::uint64_t size);
    std::optional<std::vector<std::uint8_t>> nextBlock();
    void logDebug(const std::string& text) const;
    void logError(const std::string& text) const;
    bool rowBytes(std::uint64_t& bytes) const;

    bool bDecompressFinish = false;
    std::unique_ptr<kel::KEL_Manager> mgr;
    kel::KEL_Engine* eng = nullptr;
    unsigned char* outDstPtr = nullptr;
    std::uint64_t outDstBytes = 0;
    unsigned long totalDecompressSize = 0;
    std::uint64_t totalDecompressSizeFromCallback = 0;
    kel::KEL_InputStorage* istrg = nullptr;
    std::uint16_t imageScanResolution = 0;
    std::uint32_t imageWidth_ = 0;
    std::uint32_t imageHeight_ = 0;
    std::uint32_t imageBytePerPixel_ = 0;
    bool informationLoaded = false;
    MRVLIPLogDelegate* logDelegate = nullptr;
    std::vector<std::uint8_t> extractData;
};
