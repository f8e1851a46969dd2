// The page's OCR objects: the recognised text and the line rectangles of a NAVO file, each
// measured once and then written as one compressed stream.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

namespace kvdlib {

namespace {

constexpr int kUcs2Code = 163;
// Four 32-bit coordinates of 4 bytes each.
constexpr long kRectBytes = 16;

// Character-set codes of the NAVO parameter block and what the tree records for them.
int treeCharSet(int navoCode) {
    switch (navoCode) {
        case 6:
            return 128;  // SJIS
        case 7:
            return 136;  // BIG5
        case 8:
            return 134;  // GB2312
        case 9:
            return 129;  // EUCKR
        case FMTLIB_NAVO_CHARSET_UCS2:
            return kUcs2Code;
        default:
            return 0;
    }
}

// The reader turns the text of a UCS2 file into UCS2 only when told the set; it reads the
// record and nothing else of it.
FMTLIBMpParam* ucs2Reading() {
    static FMTLIBMpParam param = [] {
        FMTLIBMpParam p{};
        p.char_set = FMTLIB_NAVO_CHARSET_UCS2;
        return p;
    }();
    return &param;
}

// Low byte first, negative values in two's complement: -2 becomes FE FF FF FF.
void putLE32(std::uint8_t* p, long v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
}

}  // namespace

// With enable 0 the path and value are left untouched, the tree gets no OCR references and
// cleanNavoFile removes nothing.
void KvdPage::setOcrParams(int enable, const char* path, int value, int takeRotation) {
    ocrEnabled_ = enable;
    takeRotation_ = takeRotation;
    if (enable == 0) {
        return;
    }
    ocrValue_ = value;
    // A longer path would name another file: none is kept, and opening it fails.
    ocrPath_[0] = '\0';
    if (path != nullptr && std::strlen(path) <= static_cast<std::size_t>(kMaxPath)) {
        std::strcpy(ocrPath_, path);
    }
}

int KvdPage::readNavoParameters(FILE* file) {
    FMTLIBMpParam param;
    param.loaded = 0;
    std::uint32_t status = 0;
    ocrCharSet_ = 0;
    // Set before the read, so that after a failure no character set from an earlier file steers
    // takeWord or nextPiece.
    navoCharSet_ = -1;
    if (FmtLibNavoGetParameter(file, &param, &status) != 0) {
        return -1;
    }
    ocrVersionMajor_ = param.version_major;
    ocrVersionMinor_ = param.version_minor;
    if (takeRotation_ == 1) {
        // Replaces the angle from setPageAttrs. It must happen before the rectangles are measured,
        // because their coordinates depend on angle_.
        angle_ = param.rotate;
    }
    navoCharSet_ = param.char_set;
    ocrCharSet_ = treeCharSet(param.char_set);
    return ocrCharSet_ != 0 ? 0 : -1;
}

// Finds the sizes and checksums of both OCR streams without writing anything. It has to run before
// the OCR objects are started, whose heads announce these figures, and before the tree is encoded.
// The image record is needed because rectangles are computed from its resolutions.
int KvdPage::prepareOcrAttributes() {
    if (compressor_ == nullptr || image_ == nullptr) {
        return -1;
    }
    FILE* file = ocrPath_[0] != '\0' ? std::fopen(ocrPath_, "rb") : nullptr;
    if (file == nullptr) {
        return -1;
    }
    const int result = readNavoParameters(file);
    // Lent to measureStream through the shared state and taken back before the file is closed, so
    // that continueOcrObject cannot mistake it for an object being written.
    writing_.file = file;
    const long text = measureStream(false, textSize_, textCompressed_, textCheckSum_);
    const long rects = measureStream(true, rectsSize_, rectsCompressed_, rectsCheckSum_);
    writing_.file = nullptr;
    std::fclose(file);
    // Both streams are measured even when the parameters were refused, but that failure still
    // decides the result.
    return text < 0 || rects < 0 ? -1 : result;
}

// Word text: up to its zero byte, but for UCS2 (where most characters hold a zero byte) the
// length the record gives.
bool KvdPage::takeWord(OcrStream& stream, const FMTLIBMpData& word, const std::uint8_t*& p,
                       long& n) {
    long length;
    if (navoCharSet_ == FMTLIB_NAVO_CHARSET_UCS2) {
        length = word.length < 0 ? 0 : word.length;
        // The length comes from the file, so it is held to the size of the text array before the
        // copy.
        if (length > FMTLIB_MP_TEXT_SIZE) length = FMTLIB_MP_TEXT_SIZE;
    } else {
        length = static_cast<long>(
            strnlen(reinterpret_cast<const char*>(word.text), FMTLIB_MP_TEXT_SIZE));
    }
    std::memcpy(stream.piece, word.text, static_cast<std::size_t>(length));
    p = stream.piece;
    n = length;
    // An empty word yields no piece, and nextPiece goes on to the next record.
    return length > 0;
}

// At a line record: CR LF for the text (not before the first line), the finished line's
// rectangle for the rectangles.
bool KvdPage::takeLineEnd(OcrStream& stream, const std::uint8_t*& p, long& n) {
    const bool hadLine = stream.lineSeen;
    const bool hadWord = stream.lineHasWord;
    stream.lineSeen = true;
    stream.lineHasWord = false;
    if (!hadLine) {
        return false;
    }
    if (!stream.rects) {
        stream.piece[0] = '\r';
        stream.piece[1] = '\n';
        n = 2;
    } else {
        // A line without words has no valid rectangle in stream.line, so nothing is written for
        // it.
        if (!hadWord) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            putLE32(stream.piece + 4 * i, stream.line[i]);
        }
        n = kRectBytes;
    }
    p = stream.piece;
    return true;
}

// The next piece of the stream; false once it has ended. A malformed record ends it as the
// end of the file does, so that measuring and writing stop at the same place.
bool KvdPage::nextPiece(OcrStream& stream, const std::uint8_t*& p, long& n) {
    FMTLIBMpData record;
    // All state lives in stream, so each call goes on with the record after the last piece. The
    // records line, word "ab", line, word "c" give the text pieces "ab", CR LF, "c" and a closing
    // zero byte, 6 bytes in all.
    while (!stream.ended) {
        std::uint32_t status = 0;
        FMTLIBMpParam* reading = navoCharSet_ == FMTLIB_NAVO_CHARSET_UCS2 ? ucs2Reading() : nullptr;
        if (FmtLibNavoGetDataExt(stream.file, reading, &record, &status) != 0) {
            // Set before the closing piece is handed out, so that the zero byte or the last
            // rectangle is delivered once and the next call answers false.
            stream.ended = true;
            if (!stream.rects && stream.lineSeen) {
                stream.piece[0] = 0;
                p = stream.piece;
                n = 1;
                return true;
            }
            // The end of the file closes the last line as a line record would.
            return stream.rects && takeLineEnd(stream, p, n);
        }
        if (record.kind == 1 && takeLineEnd(stream, p, n)) {
            return true;
        }
        if (record.kind != 2) {
            continue;
        }
        if (!stream.rects) {
            if (takeWord(stream, record, p, n)) return true;
        } else if (stream.lineSeen) {
            // The first word sets the line's rectangle and later words widen it. A word before the
            // first line record is passed over, as there is no line for it to join.
            if (stream.lineHasWord) {
                addMPRectFromPixelPos(stream.line, record.value1, record.value2, record.value3,
                                      record.value4);
            } else {
                makeMPRectFromPixelPos(stream.line, record.value1, record.value2, record.value3,
                                       record.value4);
                stream.lineHasWord = true;
            }
        }
    }
    return false;
}

void KvdPage::makeMPRectFromPixelPos(long* rect, int x1, int y1, int x2, int y2) const {
    // Word positions refer to the turned image. After an odd number of quarter turns their x runs
    // along the image's height, so it takes zoom_[1] and the y resolution.
    const bool upright = angle_ % 180 == 0;
    const int xi = upright ? 0 : 1;
    const int yi = upright ? 1 : 0;
    const float xRes = xi == 0 ? image_->xResolution : image_->yResolution;
    const float yRes = yi == 0 ? image_->xResolution : image_->yResolution;
    const long X1 = extent(x1, zoom_[xi], xRes);
    const long X2 = extent(x2, zoom_[xi], xRes);
    const long Y1 = extent(y1, zoom_[yi], yRes);
    const long Y2 = extent(y2, zoom_[yi], yRes);
    const long h = presentedH();
    const long v = presentedV();
    long out[4] = {X1, Y1, X2, Y2};
    // Turns the rectangle back to the axes of the unturned image. At 90 degrees with h = 5080, the
    // corners (1000, 200) and (1500, 300) become (200, 3580) and (300, 4080). Where a coordinate
    // is subtracted, the two ends change places so that the smaller value stays first.
    switch (angle_ / 90 - (angle_ / 360) * 4) {
        case 1:
            out[0] = Y1;
            out[1] = h - X2;
            out[2] = Y2;
            out[3] = h - X1;
            break;
        case 2:
            out[0] = h - X2;
            out[1] = v - Y2;
            out[2] = h - X1;
            out[3] = v - Y1;
            break;
        case 3:
            out[0] = v - Y2;
            out[1] = X1;
            out[2] = v - Y1;
            out[3] = X2;
            break;
        default:
            break;
    }
    std::memcpy(rect, out, sizeof out);
}

// Widens rect to enclose one more word. rect must already hold a word's rectangle, which
// lineHasWord ensures in nextPiece.
void KvdPage::addMPRectFromPixelPos(long* rect, int x1, int y1, int x2, int y2) const {
    long word[4];
    makeMPRectFromPixelPos(word, x1, y1, x2, y2);
    if (word[0] < rect[0]) rect[0] = word[0];
    if (word[1] < rect[1]) rect[1] = word[1];
    if (word[2] > rect[2]) rect[2] = word[2];
    if (word[3] > rect[3]) rect[3] = word[3];
}

// Runs the whole stream through the compressor and keeps only the figures. The three results are
// assigned at the very end, so a failure leaves them unchanged.
long KvdPage::measureStream(bool rects, std::int64_t& uncompressed, std::int64_t& compressed,
                            std::uint64_t& checksum) {
    OcrStream stream;
    stream.file = writing_.file;
    stream.rects = rects;
    // Reading the parameters or the other stream has moved the file position.
    std::rewind(stream.file);
    // Without a sink the compressor only counts, so no buffer is needed here.
    compressor_->startEncoder(nullptr, nullptr);
    const std::uint8_t* p = nullptr;
    long n = 0;
    while (nextPiece(stream, p, n)) {
        stream.uncompressed += n;
        if (compressor_->encodeBuffer(p, static_cast<unsigned long>(n)) < 0) {
            return -1;
        }
    }
    if (kvdEndCounting(*compressor_) < 0) {
        return -1;
    }
    uncompressed = stream.uncompressed;
    compressed = compressor_->getCount();
    checksum = compressor_->getCheckSum();
    return 0;
}

// Opens the file again before anything is written: without it there is no object at all.
long KvdPage::startOcrObject(KvdBuffer& buffer, bool rects) {
    // Text and rectangles share one writing state, so an object still open is closed before the
    // next begins.
    endOcrObject();
    if (compressor_ == nullptr) {
        return -1;
    }
    FILE* file = ocrPath_[0] != '\0' ? std::fopen(ocrPath_, "rb") : nullptr;
    if (file == nullptr) {
        return -1;
    }
    // Figures from prepareOcrAttributes: the head goes out before the stream exists, so its length
    // must be known in advance.
    const std::int64_t compressed = rects ? rectsCompressed_ : textCompressed_;
    const std::uint64_t checksum = rects ? rectsCheckSum_ : textCheckSum_;
    std::uint8_t area[64];
    KvdAsn1 asn(area, sizeof area);
    if (secured()) {
        asn.encodeHeader(103, security_->getEncryptedBytes(compressed));
    } else {
        kvdEncodeObjectHead(asn, static_cast<std::int64_t>(checksum), compressed);
    }
    const long head = static_cast<long>(asn.length());
    // Room is tested before the cipher is started, so a full buffer leaves the start vector and
    // the digest alone.
    long put = buffer.capacity() - buffer.count() < head ? -1 : 0;
    if (put == 0 && secured()) {
        put = startOcrCipher(rects);
    }
    if (put == 0) {
        put = kvdPutWhole(buffer, area, head);
    }
    if (put < 0) {
        std::fclose(file);
        return put;
    }
    // A fresh record also clears the complete, ended and flushPending marks of the previous
    // object.
    writing_ = OcrStream{};
    writing_.file = file;
    writing_.rects = rects;
    std::rewind(file);
    if (secured()) {
        // Kept in a member because the compressor uses this record in later calls. The sinks hold
        // on to this buffer too, so the same one must be passed until the object is finished.
        ocrSink_ = {&buffer, security_,
                    rects ? &KvdSecuInfo::proceedOcrRectsHash : &KvdSecuInfo::proceedOcrTextHash};
        compressor_->startEncoder(kvdSecuredSink, &ocrSink_);
    } else {
        compressor_->startEncoder(kvdBufferSink, &buffer);
    }
    return put;
}

// A secured OCR object: a fresh start vector, the cipher and the stream's digest.
int KvdPage::startOcrCipher(bool rects) {
    const BulkObject which = rects ? kOcrRectsObject : kOcrTextObject;
    security_->generateInitVector(vectors_[which]);
    const int r = security_->startEncryption(vectors_[which]);
    if (r < 0) {
        return r;
    }
    return rects ? security_->startOcrRectsHash() : security_->startOcrTextHash();
}

// Delivers the object in portions: the answer is the number of bytes waiting in the buffer, which
// the caller empties before calling again.
long KvdPage::continueOcrObject(KvdBuffer& buffer) {
    // Once the object is complete, only what is left in the buffer is reported; without a started
    // object the answer is -1.
    if (writing_.file == nullptr) {
        return writing_.complete ? static_cast<long>(buffer.count()) : -1;
    }
    if (writing_.flushPending) {
        return finishOcrObject(buffer);
    }
    for (;;) {
        // The compressor may take the last byte of a piece and still pause. pending() is then
        // false, and feeding ensures one more call that fetches the remaining output before a new
        // piece is read.
        if (writing_.feeder.pending() || writing_.feeding) {
            writing_.feeding = false;
            const KvdFeedResult r = writing_.feeder.feed(*compressor_, buffer);
            if (r == KvdFeedResult::kError) return -1;
            if (r == KvdFeedResult::kPaused) {
                writing_.feeding = true;
                // A pause that has put nothing into the buffer goes round again, since 0 is also
                // the answer of a finished and emptied object.
                if (buffer.count() > 0) return static_cast<long>(buffer.count());
                continue;
            }
        }
        const std::uint8_t* p = nullptr;
        long n = 0;
        if (!writing_.ended && nextPiece(writing_, p, n)) {
            writing_.uncompressed += n;
            writing_.feeder.start(p, n);
            writing_.feeding = true;
            continue;
        }
        const long r = compressor_->endEncoder();
        if (r < 0) return r;
        // A positive result asks for another call. When this method is entered again, ended is
        // already set, so control comes straight back here without reading the file.
        if (r > 0) {
            if (buffer.count() > 0) return static_cast<long>(buffer.count());
            continue;
        }
        return finishOcrObject(buffer);
    }
}

// The stream is out: it must be what was announced, or the object is short or long.
long KvdPage::finishOcrObject(KvdBuffer& buffer) {
    if (secured()) {
        const long last = buffer.flushWithSecurity(security_);
        // A -1 with bytes still in the buffer is taken as lack of room, and the flush is repeated
        // once the caller has emptied it. With an empty buffer waiting would not help, so the
        // object ends with the error.
        writing_.flushPending = last == -1 && buffer.count() > 0;
        if (writing_.flushPending) {
            return static_cast<long>(buffer.count());
        }
        if (last < 0) {
            endOcrObject();
            return last;
        }
    }
    const bool rects = writing_.rects;
    // The head already delivered carries the measured compressed size, so that is the figure the
    // real stream is held against.
    const std::int64_t announced = rects ? rectsCompressed_ : textCompressed_;
    const std::int64_t count = compressor_->getCount();
    endOcrObject();
    writing_.complete = true;
    if (count != announced) {
        return -1;
    }
    (rects ? rectsCheckSum_ : textCheckSum_) = compressor_->getCheckSum();
    (rects ? rectsCompressed_ : textCompressed_) = count;
    return static_cast<long>(buffer.count());
}

// Closes the file if one is open, so repeated calls do no harm. It flushes nothing, so an object
// ended early stays incomplete.
int KvdPage::endOcrObject() {
    if (writing_.file != nullptr) {
        std::fclose(writing_.file);
        writing_.file = nullptr;
    }
    return 0;
}

long KvdPage::getOcrTextDataInit(KvdBuffer* buffer) {
    return buffer != nullptr ? startOcrObject(*buffer, false) : -1;
}

long KvdPage::getOcrTextData(KvdBuffer* buffer) {
    return buffer != nullptr ? continueOcrObject(*buffer) : -1;
}

int KvdPage::getOcrTextDataEnd() { return endOcrObject(); }

long KvdPage::getOcrRectsDataInit(KvdBuffer* buffer) {
    return buffer != nullptr ? startOcrObject(*buffer, true) : -1;
}

// The same path serves both streams, since writing_.rects was set when the object was started.
long KvdPage::getOcrRectsData(KvdBuffer* buffer) { return getOcrTextData(buffer); }

int KvdPage::getOcrRectsDataEnd() { return endOcrObject(); }

// Closes the file first, because some platforms refuse to remove an open one. The path is cleared
// afterwards, so a second call, such as the destructor's, removes nothing.
void KvdPage::cleanNavoFile() {
    endOcrObject();
    if (ocrEnabled_ != 0 && ocrPath_[0] != '\0') {
        std::remove(ocrPath_);
        ocrPath_[0] = '\0';
    }
}

}  // namespace kvdlib
