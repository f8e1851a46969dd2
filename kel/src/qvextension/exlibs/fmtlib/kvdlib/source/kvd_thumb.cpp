/*
 * Collects the rows of a thumbnail as an uncompressed bitmap in disk_ and then delivers it into
 * output buffers, compressed or raw, and enciphered on request. The calls run initialize, putLine
 * for each row, terminate, then getThumbnail or getThumbnailWithSecurity until all is out.
 * terminate compresses once just to learn the size, which decides between the two forms. delivery_
 * remembers how far the output has come, so a full buffer interrupts the work and a later call
 * resumes it. rowBuffer_ serves first for single rows and later for the chunks read back.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_thumb.h"

#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"

namespace kvdlib {

namespace {

constexpr long kFileHeader = 14;
constexpr long kInfoHeader = 40;
// The largest case is the 8-bit palette: 14 + 40 + 1024 = 1078 bytes, which bounds the header
// array on the stack.
constexpr long kLargestHeader = kFileHeader + kInfoHeader + 4 * 256;

void putLE16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// One bit gives 2 entries, four give 16 and eight give 256; a 24-bit bitmap has no palette.
long colourCount(int bitCount) { return bitCount < 24 ? 1L << bitCount : 0; }

// Entry i of the palette: 1-bit (white first when flag is 1), 4-bit and 8-bit gray ramps.
std::uint8_t paletteLevel(int bitCount, int paletteFlag, long i) {
    if (bitCount == 1) {
        return (i == 0) == (paletteFlag == 1) ? 255 : 0;
    }
    // The factor 17 spreads 16 levels over the full range, as 17 * 15 = 255.
    return static_cast<std::uint8_t>(bitCount == 4 ? 17 * i : i);
}

}  // namespace

// Only the first limit sizes anything: the row buffer until the first thumbnail starts.
KvdThumb::KvdThumb(KvdAllocator& allocator, KvdWRQEncodePublic* compressor, long first,
                   long /*second*/)
    : allocator_(allocator), compressor_(compressor), disk_(allocator) {
    // Three bytes for each pixel, rounded up to a multiple of 4: 101 pixels need 303 bytes and get
    // 304. A failure is not reported here but leaves rowBuffer_ null, which the later methods
    // test.
    allocateRowBuffer((first * 3 + 3) / 4 * 4);
}

KvdThumb::~KvdThumb() {
    if (rowBuffer_ != nullptr) {
        kvdlib_free(allocator_, rowBuffer_);
    }
    clear();
}

// The old buffer is released and its fields cleared first, so a failed call leaves null and never
// a pointer that the destructor would free again.
int KvdThumb::allocateRowBuffer(long size) {
    if (rowBuffer_ != nullptr) {
        kvdlib_free(allocator_, rowBuffer_);
        rowBuffer_ = nullptr;
        rowBufferSize_ = 0;
    }
    if (size <= 0) {
        return -1;
    }
    rowBuffer_ =
        static_cast<std::uint8_t*>(kvdlib_calloc(allocator_, static_cast<unsigned long>(size)));
    if (rowBuffer_ == nullptr) {
        return -1;
    }
    rowBufferSize_ = size;
    return 0;
}

void KvdThumb::setFileName(const char* path) { disk_.initialize(path); }

int KvdThumb::initialize(int* rect, const int* size, int channels, int bits, int colourFlag,
                         int dataKind, const float* resolution, int flag) {
    if (rect == nullptr || size == nullptr || resolution == nullptr) {
        return -1;
    }
    rect_[0] = rect_[1] = 0;
    rect_[2] = size[0];
    rect_[3] = size[1];
    // The caller's rectangle is filled in before the checks, so it is set even when the resolution
    // or format is then refused.
    std::memcpy(rect, rect_, sizeof rect_);
    rowsWritten_ = 0;
    delivery_ = kNotStarted;
    if (resolution[0] != kResolution || resolution[1] != kResolution) {
        return -1;
    }
    width_ = size[0];
    height_ = size[1];
    channels_ = channels;
    bits_ = bits;
    colourFlag_ = colourFlag;
    dataKind_ = dataKind;
    paletteFlag_ = flag & 1;
    bitCount_ = channels * bits;
    if ((bitCount_ != 1 && bitCount_ != 4 && bitCount_ != 8 && bitCount_ != 24) ||
        (colourFlag != 0 && colourFlag != 1) || dataKind != 0 || width_ <= 0 || height_ <= 0) {
        return -1;
    }
    // Bits are rounded up to bytes and bytes to a multiple of 4, as bitmap rows require: 33 pixels
    // of 1 bit take 5 bytes and are stored in 8. The cast makes the product a long.
    stride_ = ((static_cast<long>(width_) * bitCount_ + 7) / 8 + 3) / 4 * 4;
    headerSize_ = kFileHeader + kInfoHeader + 4 * colourCount(bitCount_);
    if (allocateRowBuffer(stride_) != 0) {
        return -1;
    }
    return writeBitmapHeader();
}

// Writes the file header, the info header and the palette in one piece at offset 0. The rows
// follow at headerSize_, the value also stored at byte 10.
int KvdThumb::writeBitmapHeader() {
    std::uint8_t header[kLargestHeader] = {};
    const auto imageSize = static_cast<std::uint32_t>(stride_ * height_);
    const auto colours = static_cast<std::uint32_t>(colourCount(bitCount_));
    header[0] = 'B';
    header[1] = 'M';
    putLE32(header + 2, static_cast<std::uint32_t>(headerSize_) + imageSize);
    putLE32(header + 10, static_cast<std::uint32_t>(headerSize_));
    putLE32(header + 14, kInfoHeader);
    putLE32(header + 18, static_cast<std::uint32_t>(width_));
    // A positive height declares the rows as stored from the bottom up, which is the order putLine
    // writes them in.
    putLE32(header + 22, static_cast<std::uint32_t>(height_));
    putLE16(header + 26, 1);
    putLE16(header + 28, static_cast<unsigned>(bitCount_));
    putLE32(header + 34, imageSize);
    putLE32(header + 46, colours);
    putLE32(header + 50, colours);
    for (long i = 0; i < static_cast<long>(colours); ++i) {
        const std::uint8_t level = paletteLevel(bitCount_, paletteFlag_, i);
        std::uint8_t* entry = header + kFileHeader + kInfoHeader + 4 * i;
        // The fourth byte of an entry is reserved and stays 0 from the initialisation of header.
        entry[0] = entry[1] = entry[2] = level;
    }
    if (disk_.reset() != 0) {
        return -1;
    }
    return disk_.write(header, headerSize_, 0) == headerSize_ ? 0 : -1;
}

int KvdThumb::putLine(const char* row) {
    if (row == nullptr || rowBuffer_ == nullptr || stride_ == 0) {
        return -1;
    }
    // Rows beyond the height are accepted and dropped; writing them would give an offset inside
    // the header or before it.
    if (rowsWritten_ >= height_) {
        return 0;
    }
    const auto* in = reinterpret_cast<const std::uint8_t*>(row);
    if (bitCount_ == 24) {
        for (long x = 0; x < width_; ++x) {
            // A 24-bit bitmap stores blue first, so the first and third byte of each pixel change
            // places.
            rowBuffer_[3 * x] = in[3 * x + 2];
            rowBuffer_[3 * x + 1] = in[3 * x + 1];
            rowBuffer_[3 * x + 2] = in[3 * x];
        }
    } else {
        // Only the bytes that hold pixels are taken from the caller, whose row need not be padded:
        // 5 pixels of 4 bits are 3 bytes.
        const long bytes = bitCount_ == 1   ? (width_ + 7L) / 8
                           : bitCount_ == 4 ? (width_ + 1L) / 2
                                            : width_;
        std::memcpy(rowBuffer_, in, static_cast<std::size_t>(bytes));
    }
    // The first row given goes to the end of the file: with a height of 100 it lands 99 strides
    // after the header.
    const long at = headerSize_ + static_cast<long>(height_ - 1 - rowsWritten_) * stride_;
    if (disk_.write(rowBuffer_, stride_, at) != stride_) {
        return -1;
    }
    // Counted only after a complete write, so a row that failed can be given again.
    ++rowsWritten_;
    return 0;
}

long KvdThumb::terminate() {
    rawSize_ = stride_ * height_ + headerSize_;
    compressedSize_ = 0;
    if (compressor_ == nullptr || rowBuffer_ == nullptr || stride_ == 0) {
        return -1;
    }
    // Rows never given stay white space rather than leaving the bitmap short of its size.
    if (disk_.size() < rawSize_) {
        std::memset(rowBuffer_, 0, static_cast<std::size_t>(stride_));
        // This is the place of the first row given to putLine; filling it brings the end of the
        // file to rawSize_.
        if (disk_.write(rowBuffer_, stride_, static_cast<long>(rawSize_ - stride_)) != stride_) {
            return -1;
        }
    }
    // With no sink this pass produces only the size and the checksum. The real output comes from a
    // second start in getCompressedThumbnail.
    compressor_->startEncoder(nullptr, nullptr);
    disk_.rewind();
    for (;;) {
        const long got = disk_.read(rowBuffer_, rowBufferSize_, -1);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        if (compressor_->encodeBuffer(rowBuffer_, static_cast<unsigned long>(got)) < 0) {
            return -1;
        }
    }
    // The encoder has to be finished before its count is read, or bytes it still holds would be
    // missing from the size.
    if (kvdEndCounting(*compressor_) < 0) {
        return -1;
    }
    compressedSize_ = compressor_->getCount();
    checkSum_ = compressor_->getCheckSum();
    delivery_ = kNotStarted;
    cipherEnded_ = false;
    return static_cast<long>(compressedSize_);
}

long KvdThumb::getThumbnail(KvdBuffer* buffer) { return deliver(buffer, nullptr); }

long KvdThumb::getThumbnailWithSecurity(KvdBuffer* buffer, KvdSecuInfo* security) {
    // Inactive security is turned into null, so the methods below need to test only the pointer.
    const bool active = security != nullptr && security->isSecurity() != 0;
    return deliver(buffer, active ? security : nullptr);
}

long KvdThumb::deliver(KvdBuffer* buffer, KvdSecuInfo* security) {
    if (buffer == nullptr) {
        return -1;
    }
    // Equal sizes choose the raw form; compression has to save at least one byte.
    const long r = compressedSize_ < rawSize_ ? getCompressedThumbnail(buffer, security)
                                              : getRawThumbnail(*buffer, security);
    if (r < 0 || security == nullptr || delivery_ != kComplete || cipherEnded_) {
        return r;
    }
    // The cipher's last block, once there is room for it.
    const long last = buffer->flushWithSecurity(security);
    // With bytes in the buffer, -1 is taken as lack of room: the caller gets the count, and a
    // later call comes back here since delivery_ stays complete. With an empty buffer the same -1
    // is returned as an error.
    if (last == -1 && buffer->count() > 0) {
        return static_cast<long>(buffer->count());
    }
    if (last < 0) {
        return last;
    }
    // Keeps further calls from writing the last block a second time.
    cipherEnded_ = true;
    return static_cast<long>(buffer->count());
}

long KvdThumb::getRawThumbnail(KvdBuffer& buffer, KvdSecuInfo* security) {
    // The disk store is already removed at this point, so a repeated call may report only what the
    // buffer holds.
    if (delivery_ == kComplete) {
        return static_cast<long>(buffer.count());
    }
    if (delivery_ == kNotStarted) {
        disk_.rewind();
        delivery_ = kReadingChunks;
    }
    if (security != nullptr) {
        const long r = readEnciphered(buffer, *security);
        if (r < 0) {
            return r;
        }
    }
    while (security == nullptr && buffer.count() < buffer.capacity()) {
        const long moved = buffer.read(disk_);
        if (moved < 0) {
            return moved;
        }
        if (moved == 0) {
            break;
        }
    }
    // Reaching the end of the store, not a full or empty buffer, is what completes the delivery.
    // The enciphered path can stop earlier for lack of room and continues from this position on
    // the next call.
    if (disk_.position() >= disk_.size()) {
        disk_.remove();
        delivery_ = kComplete;
    }
    return static_cast<long>(buffer.count());
}

// Raw bitmap bytes through the icon digest and the cipher, as many as the buffer can take.
long KvdThumb::readEnciphered(KvdBuffer& buffer, KvdSecuInfo& security) {
    constexpr long kPiece = 1024;
    // These bytes of the buffer stay free in each round, so that the output may be somewhat longer
    // than the piece read. With a capacity of 2048 and a count of 1000 the room is 1032, and the
    // first read takes 1024.
    constexpr long kCarry = 16;
    char piece[kPiece];
    for (long room = static_cast<long>(buffer.capacity() - buffer.count()) - kCarry; room > 0;
         room = static_cast<long>(buffer.capacity() - buffer.count()) - kCarry) {
        const long got = disk_.read(piece, room < kPiece ? room : kPiece, -1);
        if (got <= 0) {
            return got;
        }
        const long put =
            kvdPutEnciphered(buffer, security, &KvdSecuInfo::proceedIconHash, piece, got);
        // The plain bytes are wiped before the result is tested, so they do not stay on the stack
        // after an error either.
        mfp::secureWipe(piece, static_cast<std::size_t>(got));
        if (put < 0) {
            return put;
        }
    }
    return 0;
}

long KvdThumb::getCompressedThumbnail(KvdBuffer* buffer, KvdSecuInfo* security) {
    if (buffer == nullptr || compressor_ == nullptr || rowBuffer_ == nullptr) {
        return -1;
    }
    // The encoder learns its target only on this first call, so later calls for the same thumbnail
    // have to pass the same buffer and security.
    if (delivery_ == kNotStarted) {
        disk_.rewind();
        std::memset(rowBuffer_, 0, static_cast<std::size_t>(rowBufferSize_));
        if (security != nullptr) {
            // The encoder keeps this address between calls, which is why the sink is a member and
            // not a local variable.
            sink_ = {buffer, security, &KvdSecuInfo::proceedIconHash};
            compressor_->startEncoder(kvdSecuredSink, &sink_);
        } else {
            compressor_->startEncoder(kvdBufferSink, buffer);
        }
        delivery_ = kReadingChunks;
    }
    // rowBuffer_ still holds the unfinished part of the chunk, so it must be fed completely before
    // the loop below reads over it.
    if (delivery_ == kPausedInChunk) {
        const long r = feedChunk(*buffer);
        if (r != 0) {
            return r;
        }
    }
    while (delivery_ == kReadingChunks) {
        chunkLength_ = disk_.read(rowBuffer_, rowBufferSize_, -1);
        if (chunkLength_ < 0) {
            delivery_ = kFinishing;
            return -1;
        }
        if (chunkLength_ == 0) {
            delivery_ = kFinishing;
            break;
        }
        chunk_.start(rowBuffer_, chunkLength_);
        const long r = feedChunk(*buffer);
        if (r != 0) {
            return r;
        }
    }
    return finishDelivery(*buffer);
}

// 0 when the chunk went in whole; else the buffer's fill (paused) or -1.
long KvdThumb::feedChunk(KvdBuffer& buffer) {
    for (;;) {
        switch (chunk_.feed(*compressor_, buffer)) {
            case KvdFeedResult::kDone:
                delivery_ = kReadingChunks;
                return 0;
            case KvdFeedResult::kPaused:
                delivery_ = kPausedInChunk;
                if (buffer.count() > 0) {
                    return static_cast<long>(buffer.count());
                }
                // Paused with an empty buffer means there is nothing to hand back, so the same
                // chunk is fed again instead of returning 0, which would read as done.
                break;
            case KvdFeedResult::kError:
                delivery_ = kFinishing;
                return -1;
        }
    }
}

long KvdThumb::finishDelivery(KvdBuffer& buffer) {
    if (delivery_ == kFinishing) {
        // A positive answer leaves the state at kFinishing, so the next call asks the encoder
        // again. Zero or a failure ends the delivery and removes the disk store.
        const long r = compressor_->endEncoder();
        if (r < 0) {
            disk_.remove();
            delivery_ = kComplete;
            return r;
        }
        if (r == 0) {
            disk_.remove();
            delivery_ = kComplete;
        }
    }
    return static_cast<long>(buffer.count());
}

void KvdThumb::clear() { disk_.remove(); }

}  // namespace kvdlib
