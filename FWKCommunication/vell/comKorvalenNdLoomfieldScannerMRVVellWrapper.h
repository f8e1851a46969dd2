// Decodes one VELL stream (one image block of a scan) while its bytes are still arriving: the
// scan job appends every piece it receives and takes out the whole rows decodable so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "FWKCommunication/vell/vell.h"

class comKorvalenNdLoomfieldScannerMRVVellWrapper {
public:
    comKorvalenNdLoomfieldScannerMRVVellWrapper();
    ~comKorvalenNdLoomfieldScannerMRVVellWrapper();
    comKorvalenNdLoomfieldScannerMRVVellWrapper(
        const comKorvalenNdLoomfieldScannerMRVVellWrapper&) = delete;
    comKorvalenNdLoomfieldScannerMRVVellWrapper& operator=(
        const comKorvalenNdLoomfieldScannerMRVVellWrapper&) = delete;

    // Geometry the caller expects of this block: width and depth must match the stream's
    // header, and its height may not exceed `height`. Checked when the header arrives.
    void setExpectedImageDim(const vell_img_dimension& expected);

    void appendRawEncodedData(std::span<const std::uint8_t> data);

    // Appends every row that the data received so far completes to `out`, or stops before a
    // row that would take this call's rows past `maxBytes` (it always takes one row, and
    // rowsPending() then tells that a next call goes on). NO without an output object, with
    // nothing buffered, before the header is complete, after the last row, and on this and
    // every later call once the stream turned out corrupt.
    bool readOutDecodeData_with_OutBytesNum_with_OutRowsNum(
        std::vector<std::uint8_t>* out, std::int32_t* outBytesNum, std::int32_t* outRowsNum,
        std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
    // The last call stopped at its byte limit before the last row.
    bool rowsPending() const { return mRowsPending; }

    // Compressed bytes received and not yet taken by the decoder.
    std::span<const std::uint8_t> mCurrentData() const;
    std::uint32_t mRemainRowNum() const { return mRemainRowNum_; }

    // The decoder's read callback; `wrapper` is the wrapper object.
    static std::uint32_t vell_callback(std::uint8_t* destination, std::uint32_t count,
                                       void* wrapper);

private:
    bool createDecoder();
    bool takeGeometry();

    vell_handle* mVell = nullptr;
    // Two rows: the next row is decoded at mLineAt, against the row above it in the other half.
    std::vector<std::uint8_t> mTempLineBuf;
    std::size_t mLineAt = 0;
    std::uint32_t mRemainRowNum_ = 0;
    vell_img_dimension mImageDim{};
    std::vector<std::uint8_t> mCurrentData_;
    std::size_t mConsumed = 0;  // bytes at the front of mCurrentData_ already taken
    std::optional<vell_img_dimension> mExpected;
    bool mFailed = false;  // corrupt or unexpected stream: every later call answers NO
    bool mRowsPending = false;
};
