/*
 * Buffers compressed bytes in mCurrentData_ and lets the decoder pull them through vell_callback,
 * which advances mConsumed. A read call creates the decoder once the header parses, takes the
 * geometry from it once, then decodes row after row until the data, the rows or the byte limit run
 * out. mTempLineBuf keeps the last row between calls because the next row is decoded against it.
 * Failures that cannot be undone set mFailed, after which appends are ignored and reads return
 * false.
 */
#include "FWKCommunication/vell/comKorvalenNdLoomfieldScannerMRVVellWrapper.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Logger/Logger.h"

namespace {

constexpr const char* kReadOutMethod =
    "-[comKorvalenNdLoomfieldScannerMRVVellWrapper "
    "readOutDecodeData:with_OutBytesNum:with_OutRowsNum:]";
constexpr std::size_t kInitialCapacity = 262244;

// Messages raised while appending carry the read-out method's name too, and everything goes out at
// error level whatever its tag.
void logReadOut(LogBodyTag tag, int line, std::string_view text) {
    writeLog(kLogCategoryDevice, kLogLevelError, formatLogBody(tag, kReadOutMethod, line, text));
}

}  // namespace

comKorvalenNdLoomfieldScannerMRVVellWrapper::comKorvalenNdLoomfieldScannerMRVVellWrapper() {
    try {
        mCurrentData_.reserve(kInitialCapacity);
    } catch (const std::bad_alloc&) {
        // Appending grows it as needed.
    }
}

comKorvalenNdLoomfieldScannerMRVVellWrapper::~comKorvalenNdLoomfieldScannerMRVVellWrapper() {
    // Runs before the members are destroyed, so the buffer that vell_callback reads still exists
    // while the decoder is freed.
    vell_decode_free(mVell);
}

// Must be called before the read that takes the geometry: takeGeometry does not compare again once
// it has succeeded.
void comKorvalenNdLoomfieldScannerMRVVellWrapper::setExpectedImageDim(
    const vell_img_dimension& expected) {
    mExpected = expected;
}

void comKorvalenNdLoomfieldScannerMRVVellWrapper::appendRawEncodedData(
    std::span<const std::uint8_t> data) {
    if (data.empty() || mFailed) return;
    // Drop what the decoder took before growing the buffer.
    if (mConsumed > 0 && mConsumed >= mCurrentData_.size() / 2) {
        // Waiting until about half is consumed keeps the move cheap: with 1000 bytes and 500 taken
        // it shifts 500, with 499 taken it leaves the buffer alone. mConsumed must return to 0
        // together with the erase, or unread bytes would be skipped.
        mCurrentData_.erase(mCurrentData_.begin(),
                            mCurrentData_.begin() + static_cast<std::ptrdiff_t>(mConsumed));
        mConsumed = 0;
    }
    try {
        mCurrentData_.insert(mCurrentData_.end(), data.begin(), data.end());
    } catch (const std::bad_alloc&) {
        // Losing bytes of the stream would corrupt every later row.
        logReadOut(LogBodyTag::Fatal, __LINE__, "appendRawEncodedData: out of memory");
        mFailed = true;
    }
}

// The span points into mCurrentData_, so the next append can invalidate it by erasing or
// reallocating.
std::span<const std::uint8_t> comKorvalenNdLoomfieldScannerMRVVellWrapper::mCurrentData() const {
    return std::span<const std::uint8_t>(mCurrentData_).subspan(mConsumed);
}

std::uint32_t comKorvalenNdLoomfieldScannerMRVVellWrapper::vell_callback(std::uint8_t* destination,
                                                                         std::uint32_t count,
                                                                         void* wrapper) {
    if (count == 0 || !destination || !wrapper) return 0;
    auto* self = static_cast<comKorvalenNdLoomfieldScannerMRVVellWrapper*>(wrapper);
    const std::size_t available = self->mCurrentData_.size() - self->mConsumed;
    if (available == 0) return 0;
    const std::size_t n = std::min<std::size_t>(count, available);
    std::memcpy(destination, self->mCurrentData_.data() + self->mConsumed, n);
    // Bytes handed over are not offered again, so the decoder has to keep what it needs to repeat
    // a row.
    self->mConsumed += n;
    return static_cast<std::uint32_t>(n);
}

bool comKorvalenNdLoomfieldScannerMRVVellWrapper::createDecoder() {
    const std::span<const std::uint8_t> pending = mCurrentData();
    // Test the header on the bytes so far before the real decoder takes any of them.
    const vell_stream probe{pending.data(), pending.size()};
    vell_handle* test = vell_decode_alloc_page(&probe);
    if (!test) {
        logReadOut(LogBodyTag::Fatal, 116, "vell_decode_alloc_page fail");
        // A complete header that does not parse never becomes valid.
        if (pending.size() >= VELL_HEADER_BYTES) mFailed = true;
        return false;
    }
    // The in-memory handle borrows the buffer, which a later append may move, so it serves this
    // check alone. The real decoder starts from the first header byte again, because the probe did
    // not advance mConsumed.
    vell_decode_free(test);
    mVell = vell_decode_alloc(&comKorvalenNdLoomfieldScannerMRVVellWrapper::vell_callback, this);
    if (!mVell) {
        // The header was good, so this is memory; the bytes it took are gone.
        mFailed = true;
        return false;
    }
    return true;
}

bool comKorvalenNdLoomfieldScannerMRVVellWrapper::takeGeometry() {
    vell_img_dimension dims{};
    if (vell_get_img_dimension(mVell, &dims) != VELL_OK) {
        logReadOut(LogBodyTag::Error, 135,
                   " +++ VELL Error: vell_get_img_dimension, need more data (use "
                   "appendRawEncodedData");
        mImageDim = {};
        return false;
    }
    if (mExpected && (dims.width != mExpected->width || dims.depth != mExpected->depth ||
                      dims.height > mExpected->height)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      " +++ VELL Error: stream is %ux%u at %u bits, expected %ux%u at %u bits",
                      dims.width, dims.height, dims.depth, mExpected->width, mExpected->height,
                      mExpected->depth);
        logReadOut(LogBodyTag::Error, __LINE__, text);
        mFailed = true;
        return false;
    }
    vell_image_info info{};
    // The decoder accepted the header, so the row size is within the limit.
    vell_info_init(&info, dims);
    try {
        // Both halves start as zeros, so row 0 is decoded against an all-zero row above it.
        mTempLineBuf.assign(2 * std::size_t{info.line_bytes}, 0);
    } catch (const std::bad_alloc&) {
        mFailed = true;
        return false;
    }
    // Set last, because a non-zero mImageDim is what tells later calls that the geometry is done
    // and the line buffer exists.
    mImageDim = dims;
    mRemainRowNum_ = dims.height;
    return true;
}

bool comKorvalenNdLoomfieldScannerMRVVellWrapper::
    readOutDecodeData_with_OutBytesNum_with_OutRowsNum(std::vector<std::uint8_t>* out,
                                                       std::int32_t* outBytesNum,
                                                       std::int32_t* outRowsNum,
                                                       std::size_t maxBytes) {
    if (!out || mFailed) return false;
    // Rows left behind at the last call's limit may lie in the decoder's own buffer.
    const bool pending = mRowsPending;
    mRowsPending = false;
    // An empty buffer ends the call unless rows were held back, since those may need no further
    // bytes.
    if (mCurrentData().empty() && !pending) return false;
    if (!mVell && !createDecoder()) return false;
    if (mImageDim.width == 0 && mImageDim.height == 0 && mImageDim.depth == 0 && !takeGeometry())
        return false;
    if (mRemainRowNum_ == 0) return false;

    std::int32_t bytes = 0;
    std::int32_t rows = 0;
    // The early returns above leave both counters as the caller set them.
    if (outBytesNum) *outBytesNum = 0;
    if (outRowsNum) *outRowsNum = 0;
    const std::size_t lineBytes = mTempLineBuf.size() / 2;
    while (mRemainRowNum_ > 0) {
        // Testing bytes > 0 lets the first row through whatever the limit. With 900-byte rows and
        // a limit of 1801, two rows pass (1800) and the third would make 2700, so it waits.
        if (bytes > 0 && static_cast<std::size_t>(bytes) + lineBytes > maxBytes) {
            mRowsPending = true;
            break;
        }
        // The row is decoded in one half of the line buffer against the row above it in the
        // other half, and a successful line writes every byte of it.
        std::uint8_t* line = mTempLineBuf.data() + mLineAt;
        const std::uint8_t* above = mTempLineBuf.data() + (lineBytes - mLineAt);
        const std::uint32_t rc = vell_decode_line_nocopy(mVell, line, above);
        if (rc == VELL_ERR_NEED_DATA) {
            // Goes back to the start of the unfinished row. mLineAt has not moved, so the next
            // call decodes into the same half against an untouched row above.
            vell_decode_rewind(mVell);
            break;
        }
        if (rc != VELL_OK) {
            // The literal 182 becomes part of the logged text, and CorruptStreamLatchesFailure
            // searches for it.
            logReadOut(LogBodyTag::Error, 182, " +++ VELL Error: vell_decode_line");
            // The stream cannot be decoded past this row; never report it as success.
            mFailed = true;
            break;
        }
        // Keeps the int32 sum below from overflowing. The decoder is already past this row, so it
        // could not be delivered later and the failure is final.
        if (static_cast<std::size_t>(bytes) > static_cast<std::size_t>(INT32_MAX) - lineBytes) {
            logReadOut(LogBodyTag::Error, __LINE__,
                       " +++ VELL Error: rows beyond 2 GiB in one call");
            mFailed = true;
            break;
        }
        try {
            out->insert(out->end(), line, line + lineBytes);
        } catch (const std::bad_alloc&) {
            mFailed = true;
            break;
        }
        // Swaps the halves, 0 to 900 and back for 900-byte rows, so the row just written becomes
        // the one above.
        mLineAt = lineBytes - mLineAt;
        bytes += static_cast<std::int32_t>(lineBytes);
        rows += 1;
        --mRemainRowNum_;
    }
    // Written after a failure as well, so the caller learns how many good rows were appended
    // before it.
    if (outBytesNum) *outBytesNum = bytes;
    if (outRowsNum) *outRowsNum = rows;
    return !mFailed;
}
