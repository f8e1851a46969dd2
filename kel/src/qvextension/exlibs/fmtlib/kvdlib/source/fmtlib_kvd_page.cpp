// Pages and thumbnails going into the writer: geometry, announcement, data and its end.
#include <climits>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/fmtlib_kvd.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_amfparse.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"

namespace kvdlib {

namespace {

// Page sizes are hundredths of a millimetre when zoom is a percentage: 3000 is 30 mm, 50000 is 500
// mm and 240000 is 2400 mm.
constexpr int kMinPageSize = 3000;
constexpr int kSmallLimit = 50000;
constexpr int kLargeLimit = 240000;
// 250 times 1048576 bytes; applied only to documents whose start version is below 10.
constexpr long kLargeDataLimit = 0xfa00000;
constexpr float kDefaultDpi = 200.0f;
constexpr float kThumbnailDpi = 12.5f;
enum DataKind { kRaw = 0, kJpeg = 5, kMH = 8, kMMR = 9, kLayered = 12 };

// Maps the caller's compression number to the data kind used from here on, with -1 for a number
// that is not supported.
int dataKindOf(int compression) {
    switch (compression) {
        case 0:
            return kRaw;
        case 3:
            return kMH;
        case 4:
            return kMMR;
        case 7:
            return kJpeg;
        case 100:
            return kLayered;
        default:
            return -1;
    }
}

// Accepts 0 or exactly one set bit up to 0x4000000. For 4, 4 & 3 is 0 and it passes; for 6, 6 & 5
// is 4 and it is refused.
bool ocrCodeOk(int code) {
    return code == 0 || (code > 0 && code <= 0x4000000 && (code & (code - 1)) == 0);
}

// Bytes of one row of width pixels; -1 when it does not fit an int.
long lineBytes(long width, long channels, long bits) {
    if (width <= 0 || channels <= 0 || bits <= 0) return -1;
    const long long bitsPerRow = static_cast<long long>(width) * channels * bits;
    // Rounds up to whole bytes: 10 pixels of one 1-bit channel are 10 bits, and (10 + 7) / 8 gives
    // 2 bytes.
    const long long bytes = (bitsPerRow + 7) / 8;
    return bytes <= INT_MAX ? static_cast<long>(bytes) : -1;
}

// Rounds to the nearest integer and limits it to 0 to 255, since the colour conversion can leave
// that range: 28.586 becomes 29 and -3 becomes 0.
unsigned char clampByte(double v) {
    const double r = v + 0.5;
    return r <= 0.0 ? 0 : r >= 255.0 ? 255 : static_cast<unsigned char>(r);
}

void ycbcrToRgb(unsigned char* p, long pixels) {
    for (long i = 0; i < pixels; ++i, p += 3) {
        // All three samples are read before any is overwritten, because the conversion is in
        // place. Y 100, Cb 128, Cr 228 gives cr 100 and the RGB values 240, 29, 100.
        const double y = p[0], cb = p[1] - 128.0, cr = p[2] - 128.0;
        p[0] = clampByte(y + 1.402 * cr);
        p[1] = clampByte(y - 0.34414 * cb - 0.71414 * cr);
        p[2] = clampByte(y + 1.772 * cb);
    }
}

}  // namespace

// Checks the arguments and rewrites them in place, so colour, compression, resolution, size and
// offset hold the converted values for the calls that follow. The OCR and mode flags are checked
// last, so a refusal may leave the arguments already changed.
int FmtLibKvd::convertParameters(int* size, int* offset, int* margin, float* zoom, int* colour,
                                 int* compression, float* resolution, int* dims, int ocrFlag,
                                 int ocrCode, int ocrFlag2, int amfMode) {
    if (size == nullptr || offset == nullptr || margin == nullptr || zoom == nullptr ||
        colour == nullptr || compression == nullptr || resolution == nullptr || dims == nullptr) {
        return kBadParameter;
    }
    // Of the three accepted codes, 2 becomes 1 and the others become 0.
    if (*colour < 0 || *colour > 2) return kBadParameter;
    *colour = *colour == 2 ? 1 : 0;
    const int kind = dataKindOf(*compression);
    if (kind < 0) return kBadParameter;
    *compression = kind;
    const int limit = doc_->startVersion() < 10 ? kSmallLimit : kLargeLimit;
    for (int axis = 0; axis < 2; ++axis) {
        // The negated test also replaces NaN, and it keeps the divisor below at 7 or more.
        if (!(resolution[axis] >= 7.0f)) resolution[axis] = kDefaultDpi;
        // Only a size of 0 is derived from the image; a size given by the caller is kept, subject
        // to the limits below.
        if (size[axis] == 0) {
            const double zoomed = static_cast<float>(dims[axis]) * zoom[axis];
            // 1700 pixels at 200 dpi and zoom 100 give 170000 * 25.4 / 200 = 21590, or 215.9 mm.
            // The added 0.1 keeps an exact result from being cut to the next lower integer by
            // rounding error.
            const double extent = (zoomed * 25.4 + 0.1) / resolution[axis];
            // Half the int range is the bound, which keeps the cast defined and leaves room for
            // margin and offset. NaN fails the first test.
            if (!(extent < INT_MAX / 2.0) || !(extent > INT_MIN / 2.0)) return kBadParameter;
            size[axis] = margin[axis] + offset[axis] + static_cast<int>(extent);
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        if (size[axis] < kMinPageSize) {
            // Half of the added size goes to the offset to keep the image centred: a size of 2000
            // grows by 1000 and the offset by 500.
            offset[axis] += (kMinPageSize - size[axis]) / 2;
            size[axis] = kMinPageSize;
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        if (size[axis] > limit) {
            // The difference is negative here: with a limit of 50000, a size of 60000 moves the
            // offset by -5000.
            offset[axis] += (limit - size[axis]) / 2;
            size[axis] = limit;
        }
    }
    if ((ocrFlag != 0 && ocrFlag != 1) || (ocrFlag2 != 0 && ocrFlag2 != 1) || !ocrCodeOk(ocrCode) ||
        (amfMode != 0 && amfMode != 1)) {
        return kBadParameter;
    }
    return kDone;
}

// Announces one part of a page: kind 1 is the image, kind 2 the thumbnail, and kind 0 only
// restarts the byte counters. A page is opened in state 2 only, so a second part announced in
// state 3 joins the page already open.
int FmtLibKvd::initPage(int kind, int* size, int rotate, int* offset, int* margin, float* zoom,
                        int dataSize, int* dims, int channels, int bits, int colour,
                        int compression, float* resolution, int ocrFlag, char* ocrFile, int ocrCode,
                        int ocrFlag2, int amfMode) {
    if ((state_ != 2 && state_ != 3) || doc_ == nullptr) return kWrongState;
    bytesOutAtPage_ = bytesOut_;
    bytesPut_ = 0;
    if (kind == 0) return kDone;
    if (kind != 1 && kind != 2) return kBadParameter;
    // Runs before startPage, so refused parameters add no page to the document and accepted ones
    // reach it with their final size and offset.
    const int converted = convertParameters(size, offset, margin, zoom, &colour, &compression,
                                            resolution, dims, ocrFlag, ocrCode, ocrFlag2, amfMode);
    if (converted != kDone) return converted;
    if (dataSize < 0) return kBadParameter;
    if (kind == 1 && doc_->startVersion() < 10 && dataSize > kLargeDataLimit) return kBadParameter;
    if (state_ == 2 && startPage(size, rotate, offset, margin, zoom) != kDone) return kNoMemory;
    if (kind == 2) {
        return initThumbnail(dims, channels, bits, colour, compression, resolution, dataSize);
    }
    page_->setOcrParams(ocrFlag, ocrFile != nullptr ? ocrFile : "", ocrCode, ocrFlag2);
    return initImage(dims, channels, bits, colour, compression, resolution, dataSize, amfMode);
}

// Prepares row-wise input: each putData call in state 8 then stands for one row. For 100 pixels of
// three 8-bit channels the row is 300 bytes.
int FmtLibKvd::initThumbnail(int* dims, int channels, int bits, int colour, int kind,
                             float* resolution, int dataSize) {
    const long line = lineBytes(dims[0], channels, bits);
    if (line < 0 ||
        page_->putThumbnail(dataSize, dims, channels, bits, colour, kind, resolution, 1) < 0) {
        return kBadParameter;
    }
    inputBufferSize_ = line;
    if (resizeLineBuffer(line) != kDone) return kNoMemory;
    // Set last, so a failure above leaves the page in state 3.
    state_ = 8;
    return kDone;
}

// Chooses one of three ways: layered data goes through the splitter into the stores, an image of
// known size goes straight to the ring, and a size of 0 means the image is parked until its size
// is known.
int FmtLibKvd::initImage(int* dims, int channels, int bits, int colour, int kind, float* resolution,
                         int dataSize, int amfMode) {
    if (kind == kLayered) {
        // Kept until endLayeredData, which compares the size with the one found in the stream and
        // only then describes the image to the page.
        layeredSize_[0] = dims[0];
        layeredSize_[1] = dims[1];
        layeredColour_ = colour;
        layeredResolution_[0] = resolution[0];
        layeredResolution_[1] = resolution[1];
        amfMode_ = amfMode;
        state_ = 10;
        if (imageStore_->reset() != 0 || iconStore_->reset() != 0) return kStoreReset;
        splitter_->reset(imageStore_, iconStore_, amfMode);
        return kDone;
    }
    if (page_->putImage(dataSize, dims, channels, bits, colour, kind, resolution) < 0) {
        return kBadParameter;
    }
    announced_ = dataSize;
    if (dataSize != 0) {
        // The header goes into the ring before state 4 admits image data, so the data follows it
        // directly.
        const int placed = placeImageHeader();
        if (placed != kDone) return placed;
        state_ = 4;
        return kDone;
    }
    state_ = 6;
    // No header yet: endParkedData places it once the parked size has been set on the page.
    return imageStore_->reset() == 0 ? kDone : kStoreReset;
}

// The object is registered with the ring's total before the header bytes are added, and the page
// learns its object number before the header is requested.
int FmtLibKvd::placeImageHeader() {
    const long object = doc_->addObject(static_cast<long>(buffer_->total()));
    if (object < 0) return kInternal;
    page_->setImageObject(object);
    const long r = doc_->getImageHeader(buffer_);
    return r < 0 ? mapInternal(r) : kDone;
}

int FmtLibKvd::placeThumbnailHeader() {
    const long object = doc_->addObject(static_cast<long>(buffer_->total()));
    if (object < 0) return kInternal;
    page_->setIconObject(object);
    const long r = doc_->getThumbnailHeader(buffer_);
    return r < 0 ? mapInternal(r) : kDone;
}

// One thumbnail row: a short block is padded with zeros so the builder never reads past it.
int FmtLibKvd::putThumbnailLine(const void* data, long length) {
    const long line = lineBufferBytes_;
    // feedLayeredThumbnail passes the line buffer itself, which is already a full row and must not
    // be copied onto itself.
    if (data != lineBuffer_) {
        // One call is one row: with a row of 300 bytes, a block of 250 gets 50 zeros, and of a
        // longer block only the first 300 bytes are used.
        const long n = length < line ? length : line;
        std::memcpy(lineBuffer_, data, static_cast<std::size_t>(n));
        std::memset(lineBuffer_ + n, 0, static_cast<std::size_t>(line - n));
    }
    return page_->putImageLine(lineBuffer_) < 0 ? kStoreShort : kDone;
}

// Sends input where the state wants it. In state 4 success is the byte count, while the other
// states answer kDone.
int FmtLibKvd::putData(const void* data, long length) {
    if (data == nullptr || length < 0) return kBadParameter;
    bytesPut_ += length;
    switch (state_) {
        case 4: {
            // A block that the ring cannot take whole is an error, not a partial success.
            const long put = buffer_->putBytes(data, length);
            return put == length ? static_cast<int>(put) : kBufferShort;
        }
        case 6:
            return imageStore_->write(data, length, -1) == length ? kDone : kStoreShort;
        case 8:
        case 12:
            return putThumbnailLine(data, length);
        case 10: {
            // A negative count means the splitter rejected the stream; a count below length means
            // not everything could be stored.
            const long taken = splitter_->putData(data, length);
            if (taken < 0) return kDataMismatch;
            return taken < length ? kStoreShort : kDone;
        }
        default:
            return kWrongState;
    }
}

// Closes the input of a part and sets the state from which getData delivers the output.
int FmtLibKvd::endData() {
    switch (state_) {
        case 4:
            state_ = 3;
            // The header was placed with the announced size, so the bytes actually put must match
            // it exactly.
            return bytesPut_ == announced_ ? kOutputWaiting : kDataMismatch;
        case 6:
            return endParkedData();
        case 8: {
            state_ = 9;
            const int placed = placeThumbnailHeader();
            return placed == kDone ? kOutputWaiting : placed;
        }
        case 12:
            // The thumbnail header of a layered page is not placed here; copyFromStore does that
            // after the image has gone out.
            return kOutputWaiting;
        case 10:
            return endLayeredData();
        default:
            return kWrongState;
    }
}

int FmtLibKvd::endParkedData() {
    const std::int64_t size = imageStore_->size();
    if (doc_->startVersion() < 10 && size > kLargeDataLimit) return kBadParameter;
    // The real size has to reach the page before placeImageHeader asks for the header. Sizes above
    // INT_MAX are not passed on and end as kDataMismatch.
    const long accepted = size <= INT_MAX ? page_->setDataSize(static_cast<long>(size)) : -1;
    state_ = 7;
    // copyFromStore reads while the position is below the size, so the position must return to the
    // start.
    imageStore_->rewind();
    const int placed = placeImageHeader();
    if (placed != kDone) return placed;
    return accepted < 0 ? kDataMismatch : kOutputWaiting;
}

int FmtLibKvd::endLayeredData() {
    // Despite the name, 0 is the good result here and any other value is refused.
    if (splitter_->parseSucceeded() != 0) return kDataMismatch;
    // An empty icon store means the stream carried no preview, and the page then gets no thumbnail
    // from it.
    if (iconStore_->size() > 0) {
        const int fed = feedLayeredThumbnail();
        // kOutputWaiting is the success value of the thumbnail step, passed on from endData in
        // state 12.
        if (fed != kOutputWaiting) return fed;
    }
    if (splitter_->width() != layeredSize_[0] || splitter_->height() != layeredSize_[1]) {
        return kBadParameter;
    }
    return describeLayeredPage();
}

// The preview object of a layered page becomes the page's thumbnail, YCbCr turned into RGB.
int FmtLibKvd::feedLayeredThumbnail() {
    const KvdAmfParse& s = *splitter_;
    const long line =
        lineBytes(static_cast<long>(s.iconWidth()), static_cast<long>(s.iconChannels()), 8);
    const std::int64_t rows = s.iconHeight();
    // A stored row may be longer than its pixels. With 3 rows, a stride of 320 and 300 pixel
    // bytes, the store must hold 2 * 320 + 300 = 940 bytes, since the last row needs no padding.
    const std::int64_t stride = s.iconRowBytes();
    // The rows must lie inside what the stream really carried.
    if (line < 0 || rows <= 0 || rows > INT_MAX || stride < line ||
        (rows - 1) * stride + line > iconStore_->size()) {
        return kDataMismatch;
    }
    int dims[2] = {static_cast<int>(s.iconWidth()), static_cast<int>(rows)};
    float dpi[2] = {kThumbnailDpi, kThumbnailDpi};
    // Counts pixel bytes without row padding, 900 in the same example, because only these are fed
    // to the page.
    const long long total = static_cast<long long>(line) * rows;
    if (total > INT_MAX ||
        page_->putThumbnail(static_cast<int>(total), dims, static_cast<int>(s.iconChannels()), 8,
                            static_cast<int>(s.iconColour()), kRaw, dpi, 1) < 0) {
        return kBadParameter;
    }
    if (resizeLineBuffer(line) != kDone) return kNoMemory;
    // State 12 lets putData treat each block as a thumbnail row and makes the closing endData
    // answer kOutputWaiting.
    state_ = 12;
    iconStore_->rewind();
    for (std::int64_t row = 0; row < rows; ++row) {
        if (iconStore_->read(lineBuffer_, line, static_cast<long>(row * stride)) != line) {
            return kStoreShort;
        }
        // Converts before the row is put, as the page receives RGB; line / 3 is the number of
        // pixels in a row of three channels.
        if (s.iconYCbCr() != 0) ycbcrToRgb(reinterpret_cast<unsigned char*>(lineBuffer_), line / 3);
        const int put = putData(lineBuffer_, line);
        if (put != kDone) return put;
    }
    return endData();
}

// Tells the page what the image store holds. Mode 0 keeps the data as one layered image; mode 1
// takes channels, depth and data kind from what the splitter found.
int FmtLibKvd::describeLayeredPage() {
    const KvdAmfParse& s = *splitter_;
    int channels = s.colourFlag() != 0 ? 3 : 1, bits = 8, kind = kLayered;
    if (amfMode_ == 1) {
        // Kind 1 is one channel of 1 bit, kind 2 one channel of 8 bits and kind 3 three channels
        // of 8 bits; other kinds are refused.
        switch (s.imageKind()) {
            case 1:
                channels = 1, bits = 1;
                break;
            case 2:
                channels = 1;
                break;
            case 3:
                channels = 3;
                break;
            default:
                return kDataMismatch;
        }
        kind = static_cast<int>(s.dataKind());
    }
    const std::int64_t size = imageStore_->size();
    if (size > INT_MAX ||
        page_->putImage(static_cast<int>(size), layeredSize_, channels, bits,
                        static_cast<int>(s.colourFlag()), kind, layeredResolution_) < 0) {
        return kBadParameter;
    }
    // From state 11 getData copies the image store and then, if a preview exists, goes on to the
    // thumbnail in state 13.
    state_ = 11;
    imageStore_->rewind();
    return placeImageHeader();
}

}  // namespace kvdlib
