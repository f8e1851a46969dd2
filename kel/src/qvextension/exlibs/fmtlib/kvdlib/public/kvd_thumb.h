#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_feed.h"

namespace kvdlib {

class KvdAllocator;
class KvdBuffer;
class KvdSecuInfo;
class KvdWRQEncodePublic;

// Builds a page's thumbnail as a bottom-up BMP file in a temporary store, measures its
// compressed size and delivers it compressed or raw, whichever is smaller.
class KvdThumb {
public:
    static constexpr float kResolution = 12.5f;

    KvdThumb(KvdAllocator& allocator, KvdWRQEncodePublic* compressor, long first, long second);
    virtual ~KvdThumb();
    KvdThumb(const KvdThumb&) = delete;
    KvdThumb& operator=(const KvdThumb&) = delete;

    void setFileName(const char* path);
    // rect receives (0, 0, width, height); size is (width, height), resolution (x, y) dpi.
    int initialize(int* rect, const int* size, int channels, int bits, int colourFlag, int dataKind,
                   const float* resolution, int flag);
    int putLine(const char* row);
    // The compressed size of the whole bitmap file.
    long terminate();
    // The buffer's fill after the next part of the thumbnail; 0 once it is complete.
    long getThumbnail(KvdBuffer* buffer);
    // The same through the security layer's cipher and icon digest, the cipher's last block
    // included; plain when security is not active.
    long getThumbnailWithSecurity(KvdBuffer* buffer, KvdSecuInfo* security);
    // The compressed delivery; security null or active.
    long getCompressedThumbnail(KvdBuffer* buffer, KvdSecuInfo* security);
    void clear();

    bool ready() const { return rowBuffer_ != nullptr; }
    std::int64_t rawSize() const { return rawSize_; }
    std::int64_t compressedSize() const { return compressedSize_; }
    std::int64_t storedSize() const {
        return compressedSize_ < rawSize_ ? compressedSize_ : rawSize_;
    }
    std::uint64_t checkSum() const { return checkSum_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    int bits() const { return bits_; }
    int colourFlag() const { return colourFlag_; }

private:
    enum Delivery { kNotStarted, kPausedInChunk, kReadingChunks, kFinishing, kComplete };

    int allocateRowBuffer(long size);
    int writeBitmapHeader();
    long deliver(KvdBuffer* buffer, KvdSecuInfo* security);
    long getRawThumbnail(KvdBuffer& buffer, KvdSecuInfo* security);
    long readEnciphered(KvdBuffer& buffer, KvdSecuInfo& security);
    long feedChunk(KvdBuffer& buffer);
    long finishDelivery(KvdBuffer& buffer);

    KvdAllocator& allocator_;
    KvdWRQEncodePublic* compressor_;
    KvdDisk disk_;
    int rect_[4] = {};
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    int bits_ = 0;
    int colourFlag_ = 0;
    int dataKind_ = 0;
    int paletteFlag_ = 0;
    int bitCount_ = 0;
    long stride_ = 0;
    std::uint8_t* rowBuffer_ = nullptr;
    long rowBufferSize_ = 0;
    int rowsWritten_ = 0;
    long headerSize_ = 0;
    std::int64_t rawSize_ = 0;
    std::int64_t compressedSize_ = 0;
    std::uint64_t checkSum_ = 0;
    Delivery delivery_ = kNotStarted;
    long chunkLength_ = 0;
    KvdPieceFeeder chunk_;
    KvdSecuredSink sink_ = {};
    bool cipherEnded_ = false;
};

}  // namespace kvdlib
