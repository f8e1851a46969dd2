/*
 * Turns one page's image, thumbnail and OCR figures into object heads and the page's part of the
 * document tree. putImage and setDataSize fill the image record, and getThumbnailHeader fills the
 * icon record from the finished thumbnail. Putting a head stores the object's bulk size and, with
 * security, its start vector, while the digests arrive through the setters. encodeTreePage writes
 * these values as references, so it has to come after them. The storages are encoded twice, once
 * to count and once to write, so the state they read must not change between the two passes.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"

#include <cmath>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_thumb.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

namespace kvdlib {

namespace {

constexpr int kJpeg = 5;
constexpr int kMh = 8;
constexpr int kMmr = 9;
constexpr int kBitmap = 10;
constexpr int kLayered = 12;
// 40 bytes of header and 256 palette entries of 4 bytes: 40 + 1024 = 1064. Three-channel bitmaps
// carry no palette and need the 40 alone.
constexpr long kGrayBitmapHeader = 1064;
constexpr long kColourBitmapHeader = 40;
constexpr long kHeadArea = 1024;
constexpr unsigned kSecuredObject = 103;
constexpr long kCipherCarry = 16;

bool sizeLimited(int kind) {
    return kind == kJpeg || kind == kMh || kind == kMmr || kind == kBitmap || kind == kLayered;
}

long bitmapHeaderSize(int channels) {
    return channels == 1 ? kGrayBitmapHeader : kColourBitmapHeader;
}

// Low byte first whatever the machine's own order: 1064 (0x0428) in 4 bytes gives 28 04 00 00.
// bytes may be at most 4, as v has only 32 bits to shift.
void putLE(std::uint8_t* p, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Quarter turns with full circles taken off: 270 gives 3 - 0 = 3, and 450 gives 5 - 4 = 1.
int quadrant(int angle) { return angle / 90 - (angle / 360) * 4; }

}  // namespace

KvdPage::KvdPage(KvdAllocator& allocator) : allocator_(allocator) {}

// Destroying the page also deletes the OCR file from disk when OCR is enabled and a path is kept.
KvdPage::~KvdPage() {
    cleanNavoFile();
    releaseRecords();
}

void KvdPage::releaseRecords() {
    if (image_ != nullptr) {
        kvdlib_free(allocator_, image_);
        image_ = nullptr;
    }
    if (icon_ != nullptr) {
        kvdlib_free(allocator_, icon_);
        icon_ = nullptr;
    }
}

// May be called again for another page: the old records are freed before new ones are taken. If
// either allocation fails both are dropped, and the null pointers make the later calls that need a
// record answer -1. The thumbnail and the compressor are borrowed and are not freed by the page.
// Page size, angle, offset, margin and zoom are not reset here.
int KvdPage::initialize(int pageNumber, KvdThumb* thumb, KvdWRQEncodePublic* compressor) {
    releaseRecords();
    image_ = static_cast<KvdImageRecord*>(kvdlib_calloc(allocator_, sizeof(KvdImageRecord)));
    icon_ = static_cast<KvdIconRecord*>(kvdlib_calloc(allocator_, sizeof(KvdIconRecord)));
    if (image_ == nullptr || icon_ == nullptr) {
        releaseRecords();
        return -1;
    }
    pageNumber_ = pageNumber;
    thumb_ = thumb;
    compressor_ = compressor;
    ocrEnabled_ = takeRotation_ = 0;
    ocrPath_[0] = '\0';
    ocrCharSet_ = ocrVersionMajor_ = ocrVersionMinor_ = 0;
    textSize_ = textCompressed_ = rectsSize_ = rectsCompressed_ = 0;
    textCheckSum_ = rectsCheckSum_ = 0;
    imageBulkSize_ = iconBulkSize_ = treeSize_ = 0;
    return 0;
}

// In hundredths of a millimetre, the unit extent() yields, because encodePart subtracts extents
// and offsets from these sizes.
void KvdPage::setPageSize(std::int64_t width, std::int64_t height) {
    pageSize_[0] = width;
    pageSize_[1] = height;
}

// Everything is checked before anything is stored, so a refused call leaves the earlier attributes
// in place.
int KvdPage::setPageAttrs(int angle, const int* offset, const int* margin, const float* zoom) {
    if (offset == nullptr || margin == nullptr || zoom == nullptr) {
        return -1;
    }
    for (int i = 0; i < 2; ++i) {
        // The negated range refuses NaN as well. Zoom is a percentage, and the lower bound keeps
        // encodeBodyAttributes from dividing by zero.
        if (!(zoom[i] >= 8.0f && zoom[i] <= 400.0f)) {
            return -1;
        }
    }
    if (angle % 90 != 0) {
        return -1;
    }
    angle_ = angle;
    std::memcpy(offset_, offset, sizeof offset_);
    std::memcpy(margin_, margin, sizeof margin_);
    std::memcpy(zoom_, zoom, sizeof zoom_);
    return 0;
}

// Describes the image without taking its bytes. All checks come before the first assignment, so -1
// leaves the record as it was. A dataSize of 0 means the size is not known yet and will come
// through setDataSize.
int KvdPage::putImage(int dataSize, const int* size, int channels, int bits, int colourFlag,
                      int dataKind, const float* resolution) {
    if (image_ == nullptr || size == nullptr || resolution == nullptr) {
        return -1;
    }
    const int w = size[0];
    const int h = size[1];
    if (w < 1 || w > 65535 || h < 1 || h > 65535) return -1;
    if (dataSize > kMaxCodedData && sizeLimited(dataKind)) return -1;
    // The two bilevel codings take one channel of one bit and an image of at least 9 by 2 pixels.
    if ((dataKind == kMh || dataKind == kMmr) && (channels != 1 || bits != 1 || w < 9 || h < 2)) {
        return -1;
    }
    const bool grayOrRgb8 = bits == 8 && (channels == 1 || channels == 3);
    if ((dataKind == kJpeg || dataKind == kLayered) && (!grayOrRgb8 || w > 65500 || h > 65500)) {
        return -1;
    }
    if (dataKind == kBitmap && !grayOrRgb8) return -1;
    // With restricted_ set only kinds 0, 5, 7, 8, 9 and 10 pass, so kLayered (12) is refused
    // although the checks above accept it.
    if (restricted_ != 0 && dataKind != 0 && dataKind != kJpeg && dataKind != 7 &&
        dataKind != kMh && dataKind != kMmr && dataKind != kBitmap) {
        return -1;
    }
    if (colourFlag > 1 || dataSize < 0) return -1;
    image_->dataSize = dataSize;
    // The bitmap header counts as part of the object's data: 1000 gray bytes are recorded as 2064.
    // A size of 0 stays 0, because setDataSize uses it as the sign that the header has not been
    // added yet.
    if (dataKind == kBitmap && dataSize > 0) {
        image_->dataSize += bitmapHeaderSize(channels);
    }
    image_->width = w;
    image_->height = h;
    image_->channels = channels;
    image_->bits = bits;
    image_->colourFlag = colourFlag;
    image_->dataKind = dataKind;
    image_->xResolution = resolution[0];
    image_->yResolution = resolution[1];
    return 0;
}

// Supplies the size that putImage was given as 0 and answers the size recorded, header included:
// 1000 bytes of an RGB bitmap give 1040. When a size is already recorded the new one is stored as
// given, with no header added.
long KvdPage::setDataSize(long size) {
    if (image_ == nullptr) {
        return -1;
    }
    if (image_->dataSize == 0 && image_->dataKind == kBitmap) {
        size += bitmapHeaderSize(image_->channels);
    }
    image_->dataSize = size;
    // The limit applies to the size with the bitmap header in it.
    if (size > kMaxCodedData && sizeLimited(image_->dataKind)) {
        return -1;
    }
    return size;
}

long KvdPage::getDataSize() const { return image_ != nullptr ? image_->dataSize : 0; }

int KvdPage::putThumbnail(int /*dataSize*/, const int* size, int channels, int bits, int colourFlag,
                          int dataKind, const float* resolution, int flag) {
    if (size == nullptr || size[0] <= 0 || size[1] <= 0) {
        return -1;
    }
    // A page without a thumbnail is a normal case and succeeds here, while putImageLine answers -1
    // for it.
    if (thumb_ == nullptr) {
        return 0;
    }
    if (colourFlag > 1 || icon_ == nullptr) {
        return -1;
    }
    // What initialize leaves in rect is not used; getThumbnailHeader asks the thumbnail for its
    // size later.
    int rect[4];
    return thumb_->initialize(rect, size, channels, bits, colourFlag, dataKind, resolution,
                              flag & 1);
}

int KvdPage::putImageLine(const char* row) { return thumb_ != nullptr ? thumb_->putLine(row) : -1; }

// Length of a run of pixels in hundredths of a millimetre, with zoom in percent: 2480 pixels at
// 100 % and 300 dpi give 2480 * 100 * 25.4 / 300 = 20997, the fraction cut off.
long KvdPage::extent(long pixels, float zoom, float dpi) {
    // Written so that zero, negative and NaN resolutions all give 0 instead of reaching the
    // division.
    if (!(dpi > 0.0f)) {
        return 0;
    }
    const float zoomed = static_cast<float>(pixels) * zoom;
    const double e = (static_cast<double>(zoomed) * 25.4 + 0.1) / dpi;
    // Out-of-range values (a resolution near zero) saturate instead of overflowing.
    if (!(e < 2147483647.0)) return 2147483647L;
    if (!(e > -2147483647.0)) return -2147483647L;
    // The two range tests above must come first, since converting an out-of-range double to an
    // integer is undefined.
    return static_cast<long>(e);
}

// One inch is 0.0254 m, so 300 dpi gives 300 * 10000 / 254 = 11811. A value outside the 32-bit
// range, or NaN, gives 0.
long KvdPage::dotsPerMetre(float dpi) {
    const auto dpm = static_cast<float>(static_cast<double>(dpi) * 10000.0 / 254.0);
    if (!(dpm < 2147483647.0f) || !(dpm > -2147483647.0f)) {
        return 0;
    }
    return static_cast<long>(dpm);
}

// Horizontal extent as the page shows it. After an odd number of quarter turns it comes from the
// image's height, together with that axis's own zoom and resolution. An image of 100 by 200 pixels
// at 100 dpi and 100 % is 2540 wide upright and 5080 wide at 90 degrees.
long KvdPage::presentedH() const {
    const bool turned = angle_ % 180 != 0;
    return turned ? extent(image_->height, zoom_[1], image_->yResolution)
                  : extent(image_->width, zoom_[0], image_->xResolution);
}

long KvdPage::presentedV() const {
    const bool turned = angle_ % 180 != 0;
    return turned ? extent(image_->width, zoom_[0], image_->xResolution)
                  : extent(image_->height, zoom_[1], image_->yResolution);
}

// A zero 100 % extent (a few pixels at a high resolution) counts as outside 99 to 101 %.
void KvdPage::computeResampled() {
    // The full-size extents are swapped in the same way as presentedH and presentedV, so that each
    // comparison stays on one image axis.
    const bool turned = angle_ % 180 != 0;
    const long wu = extent(image_->width, 100.0f, image_->xResolution);
    const long hu100 = extent(image_->height, 100.0f, image_->yResolution);
    const long hu = turned ? hu100 : wu;
    const long vu = turned ? wu : hu100;
    auto within = [](long zoomed, long full) {
        if (full == 0) return false;
        // Integer division cuts the fraction: 20766 of 20997 is 98.9 %, becomes 98 and falls
        // outside, while 101.9 % becomes 101 and still counts.
        const long percent = zoomed * 100 / full;
        return percent >= 99 && percent <= 101;
    };
    // One axis within the range is enough to clear the flag; it is set only when both have been
    // scaled noticeably.
    resampled_ = within(presentedH(), hu) || within(presentedV(), vu) ? 0 : 1;
}

// The extents follow the image's own axes, with no rotation applied. The last field is only a
// header announcing dataSize bytes, which the caller delivers afterwards, and the returned length
// leaves those bytes out. It reads nothing but the record and the zoom, so a counting pass and a
// writing pass agree.
long KvdPage::encodeNQPD(KvdAsn1& asn) const {
    const KvdImageRecord& im = *image_;
    long n = asn.encodeLocalInt(0, im.dataKind);
    n += asn.encodeLocalInt(4, extent(im.width, zoom_[0], im.xResolution));
    n += asn.encodeLocalInt(5, extent(im.height, zoom_[1], im.yResolution));
    n += asn.encodeLocalInt(7, im.width);
    n += asn.encodeLocalInt(8, im.height);
    n += asn.encodeLocalInt(11, dotsPerMetre(im.xResolution));
    n += asn.encodeLocalInt(12, dotsPerMetre(im.yResolution));
    if (im.dataKind == kLayered || im.dataKind == kJpeg) {
        n += asn.encodeLocalInt(13, im.dataKind == kLayered ? 9 : 5);
    }
    n += asn.encodeLocalInt(9, im.dataSize);
    return n + asn.encodeLocalHeader(6, im.dataSize, 0);
}

long KvdPage::encodeIconPD(KvdAsn1& asn) const {
    const KvdIconRecord& ic = *icon_;
    long n = asn.encodeLocalInt(0, 2);
    n += asn.encodeLocalInt(4, extent(ic.width, 100.0f, ic.xResolution));
    n += asn.encodeLocalInt(5, extent(ic.height, 100.0f, ic.yResolution));
    n += asn.encodeLocalInt(1, ic.rawSize);
    // A stored size is given only when it is smaller than the raw one: 3000 of 5000 is written as
    // 3000, but 5000 of 5000 as 0.
    n += asn.encodeLocalInt(9, ic.storedSize < ic.rawSize ? ic.storedSize : 0);
    return n + asn.encodeLocalHeader(6, ic.storedSize, 0);
}

// The object head and descriptor of the image (or the thumbnail); records the bulk size.
long KvdPage::encodeObjectHeader(KvdAsn1& asn, bool icon) {
    KvdAsn1 counter;
    const long descriptor = icon ? encodeIconPD(counter) : encodeNQPD(counter);
    // The announced length covers the descriptor and the bulk data still to come. The same figure
    // is kept for the tree's bulk reference, so the two cannot differ.
    const std::int64_t n = descriptor + (icon ? icon_->storedSize : image_->dataSize);
    (icon ? iconBulkSize_ : imageBulkSize_) = n;
    // The 0 stands where an OCR object puts its checksum.
    const long head = kvdEncodeObjectHead(asn, 0, n);
    return head + (icon ? encodeIconPD(asn) : encodeNQPD(asn));
}

// tail is the bitmap header, if there is one. Its bytes are already counted in dataSize and so in
// the announced length. It may be at most kGrayBitmapHeader long, which is the extra room area has
// behind the encoder's part.
long KvdPage::putObjectHeader(KvdBuffer& buffer, bool icon, const void* tail, long tailSize) {
    if (secured()) {
        return putSecuredObjectHeader(buffer, icon, tail, tailSize);
    }
    std::uint8_t area[kHeadArea + kGrayBitmapHeader];
    KvdAsn1 asn(area, kHeadArea);
    const long head = encodeObjectHeader(asn, icon);
    // The encoder is limited to kHeadArea but still answers the full length, so this test must
    // come before head is used as an offset into area.
    if (head > kHeadArea) {
        return -1;
    }
    if (tailSize > 0) {
        std::memcpy(area + head, tail, static_cast<std::size_t>(tailSize));
    }
    return kvdPutWhole(buffer, area, head + tailSize);
}

// With security the object is 0x67 length(enciphered n) followed by the enciphered descriptor
// (and bitmap header); a fresh start vector is kept for the object's bulk reference. Nothing
// goes into the buffer unless all of it fits and the cipher and digest have started.
long KvdPage::putSecuredObjectHeader(KvdBuffer& buffer, bool icon, const void* tail,
                                     long tailSize) {
    std::uint8_t area[kHeadArea + kGrayBitmapHeader];
    KvdAsn1 asn(area, kHeadArea);
    const long descriptor = icon ? encodeIconPD(asn) : encodeNQPD(asn);
    if (descriptor > kHeadArea) {
        return -1;
    }
    const std::int64_t n = descriptor + (icon ? icon_->storedSize : image_->dataSize);
    (icon ? iconBulkSize_ : imageBulkSize_) = n;
    if (tailSize > 0) {
        std::memcpy(area + descriptor, tail, static_cast<std::size_t>(tailSize));
    }
    std::uint8_t head[16];
    KvdAsn1 headAsn(head, sizeof head);
    // The header announces the enciphered size, while the bulk size kept above is the plain one;
    // the tree reference carries both.
    const long headSize = headAsn.encodeHeader(kSecuredObject, security_->getEncryptedBytes(n));
    const long body = descriptor + tailSize;
    // The same allowance that kvdPutEnciphered demands, tested here with the head included so that
    // it cannot refuse the body once the head is in the buffer.
    if (buffer.capacity() - buffer.count() < headSize + body + kCipherCarry) {
        return -1;
    }
    const BulkObject which = icon ? kIconObject : kImageObject;
    // The vector has to exist before the cipher starts with it, and it stays in vectors_ because
    // the tree must record the one that was used.
    security_->generateInitVector(vectors_[which]);
    int r = security_->startEncryption(vectors_[which]);
    if (r >= 0) {
        r = icon ? security_->startIconHash() : security_->startHash();
    }
    if (r < 0) {
        return r;
    }
    const std::int64_t before = buffer.total();
    const long put = kvdPutWhole(buffer, head, headSize);
    if (put < 0) {
        return put;
    }
    const long enciphered = kvdPutEnciphered(
        buffer, *security_, icon ? &KvdSecuInfo::proceedIconHash : &KvdSecuInfo::proceedHash, area,
        body);
    // The cipher may hold bytes back for later, so the answer is what really reached the buffer
    // and not headSize + body.
    return enciphered < 0 ? enciphered : static_cast<long>(buffer.total() - before);
}

long KvdPage::getImageHeader(KvdBuffer* buffer) {
    if (buffer == nullptr || image_ == nullptr) {
        return -1;
    }
    std::uint8_t bitmap[kGrayBitmapHeader] = {};
    long bitmapSize = 0;
    if (image_->dataKind == kBitmap) {
        // putImage admits only 8-bit gray or RGB for this kind, so bitCount is 8 or 24.
        const int bitCount = image_->channels * image_->bits;
        bitmapSize = bitCount == 8 ? kGrayBitmapHeader : kColourBitmapHeader;
        // Header size, width, height, one plane and the bit count of a BITMAPINFOHEADER. The
        // remaining fields keep the zeros of the array, which for the compression field means
        // uncompressed rows.
        putLE(bitmap, 40, 4);
        putLE(bitmap + 4, static_cast<std::uint32_t>(image_->width), 4);
        putLE(bitmap + 8, static_cast<std::uint32_t>(image_->height), 4);
        putLE(bitmap + 12, 1, 2);
        putLE(bitmap + 14, static_cast<std::uint32_t>(bitCount), 2);
        // Gray palette: entry i holds i in its three colour bytes and leaves the fourth at 0.
        // Entry 200 starts at 40 + 800 = 840.
        for (int i = 0; bitCount == 8 && i < 256; ++i) {
            bitmap[40 + 4 * i] = bitmap[41 + 4 * i] = bitmap[42 + 4 * i] =
                static_cast<std::uint8_t>(i);
        }
    }
    // Head and bitmap header go in together or not at all.
    return putObjectHeader(*buffer, false, bitmap, bitmapSize);
}

// Must come before getThumbnail: it writes the head and, with security, starts the cipher and the
// icon digest that the thumbnail's bytes then pass through.
long KvdPage::getThumbnailHeader(KvdBuffer* buffer) {
    if (buffer == nullptr || thumb_ == nullptr || icon_ == nullptr) {
        return -1;
    }
    // The thumbnail is closed first, because its stored size goes into the descriptor and into the
    // announced length.
    if (thumb_->terminate() < 0) {
        return -1;
    }
    icon_->rawSize = thumb_->rawSize();
    icon_->storedSize = thumb_->storedSize();
    icon_->width = thumb_->width();
    icon_->height = thumb_->height();
    icon_->channels = thumb_->channels();
    icon_->bits = thumb_->bits();
    icon_->colourFlag = thumb_->colourFlag();
    icon_->dataKind = 0;
    icon_->xResolution = icon_->yResolution = KvdThumb::kResolution;
    return putObjectHeader(*buffer, true, nullptr, 0);
}

long KvdPage::getThumbnail(KvdBuffer* buffer) {
    if (thumb_ == nullptr) {
        return -1;
    }
    return secured() ? thumb_->getThumbnailWithSecurity(buffer, security_)
                     : thumb_->getThumbnail(buffer);
}

// A security object may be attached and yet switched off; both conditions must hold before
// anything is enciphered.
bool KvdPage::secured() const { return security_ != nullptr && security_->isSecurity() != 0; }

// Copies exactly kHashBytes, so the digest must be at least that long. A null digest leaves the
// earlier value. The copies are read when the tree encodes its secured references.
void KvdPage::keepHash(BulkObject which, const char* digest) {
    if (digest != nullptr) {
        std::memcpy(hashes_[which], digest, kHashBytes);
    }
}

void KvdPage::setHash(const char* digest) { keepHash(kImageObject, digest); }
void KvdPage::setIconHash(const char* digest) { keepHash(kIconObject, digest); }
void KvdPage::setOcrTextHash(const char* digest) { keepHash(kOcrTextObject, digest); }
void KvdPage::setOcrRectsHash(const char* digest) { keepHash(kOcrRectsObject, digest); }

// Answers the total length of the three storages written for this page, or -1 before anything is
// encoded when an argument or the image record is missing.
long KvdPage::encodeTreePage(KvdAsn1* asn, const char* name, const char* data) {
    if (asn == nullptr || image_ == nullptr || name == nullptr || data == nullptr) {
        return -1;
    }
    const long basic = encodeBasicPage(*asn);
    const long part = encodePart(*asn);
    return basic + part + encodeHeteroBodyContent(*asn, name, data);
}

long KvdPage::encodeBasicPage(KvdAsn1& asn) const {
    // An odd number of quarter turns exchanges the sides: 21000 by 29700 is written as 29700 by
    // 21000.
    const bool turned = (angle_ / 90) % 2 != 0;
    return kvdEncodeStorage(asn, 2, 0x1301, [&](KvdAsn1& a) {
        long n = a.encodeDimAttr(5, turned ? pageSize_[1] : pageSize_[0],
                                 turned ? pageSize_[0] : pageSize_[1]);
        n += a.encodeIntAttr(3, pageNumber_);
        n += a.encodeIntAttr(2001, signatureActive() ? 2 : 1);
        // The table header announces the length of its entries, so they are measured in a counting
        // encoder first.
        KvdAsn1 table;
        const long t = table.encodeAttrTableEntry(2001, 2, "lastmid");
        return n + a.encodeAttrTableHeader(t) + a.encodeAttrTableEntry(2001, 2, "lastmid");
    });
}

long KvdPage::encodePart(KvdAsn1& asn) const {
    const long h = presentedH();
    const long v = presentedV();
    const std::int64_t W = pageSize_[0];
    const std::int64_t H = pageSize_[1];
    const std::int64_t ox = offset_[0];
    const std::int64_t oy = offset_[1];
    return kvdEncodeStorage(asn, 3, 0x1302, [&](KvdAsn1& a) {
        // The offset is measured on the unturned page, and each case carries the image's corner
        // over to the turned one. h and v are already turned, so in cases 1 and 3 h comes from the
        // image's height.
        long n = 0;
        switch (quadrant(angle_)) {
            case 0:
                n += a.encodeDimAttr(52, ox, oy);
                break;
            case 1:
                // With H = 29700, oy = 1000 and h = 5080 the corner lies 23620 from the left and
                // ox from the top.
                n += a.encodeDimAttr(52, H - oy - h, ox);
                break;
            case 2:
                n += a.encodeDimAttr(52, W - (h + ox), H - oy - v);
                break;
            case 3:
                n += a.encodeDimAttr(52, oy, W - (v + ox));
                break;
            default:
                break;
        }
        n += a.encodeDimAttr(2001, h, v);
        KvdAsn1 table;
        const long t = table.encodeAttrTableEntry(2001, 107, "childdim");
        return n + a.encodeAttrTableHeader(t) + a.encodeAttrTableEntry(2001, 107, "childdim");
    });
}

long KvdPage::encodeHeteroBodyContent(KvdAsn1& asn, const char* name, const char* data) {
    // Has to run before the storage is encoded: resampled_ decides whether attributes 2007 and
    // 2008 exist, and the counting and the writing pass both rely on the answer.
    computeResampled();
    return kvdEncodeStorage(asn, 4, 0x8010, [&](KvdAsn1& a) {
        const long n = encodeBodyAttributes(a, name, data);
        KvdAsn1 table;
        const long t = encodeHBCAttrTable(table);
        return n + a.encodeAttrTableHeader(t) + encodeHBCAttrTable(a);
    });
}

long KvdPage::encodeBodyAttributes(KvdAsn1& a, const char* name, const char* data) const {
    const KvdImageRecord& im = *image_;
    long n = encodeBulkReferences(a);
    n += a.encodeIntAttr(3, 1);
    n += a.encodeDimAttr(5, presentedH(), presentedV());
    n += a.encodeIntAttr(14, im.colourFlag);
    n += a.encodeIntAttr(57, 1);
    n += a.encodeIntAttr(61, angle_);
    if (ocrEnabled_ != 0) {
        char label[300];
        // The precision limits data to 255 characters, so with two integers of up to 11 characters
        // the label needs at most 284 of its 300 bytes, and the version is not cut off.
        std::snprintf(label, sizeof label, "%.255s NAVO%d.%d", data, ocrVersionMajor_,
                      ocrVersionMinor_);
        n += a.encodeStringAttr(66, label);
        n += a.encodeIntAttr(67, ocrCharSet_);
    }
    auto dpiFor = [](float res, float zoom) {
        // Resolution as it appears on the page: 300 dpi shown at 50 % packs the same pixels into
        // half the length and gives 600. Adding 0.5 rounds to the nearest integer.
        const float q = res * 100.0f / zoom;
        return static_cast<long>(static_cast<double>(q) + 0.5);
    };
    const long dx = dpiFor(im.xResolution, zoom_[0]);
    const long dy = dpiFor(im.yResolution, zoom_[1]);
    const bool jpeg = im.dataKind == kJpeg;
    const bool layered = im.dataKind == kLayered;
    n += a.encodeIntAttr(2001, dx > dy ? dx : dy);
    n += a.encodeIntAttr(2002, jpeg || layered ? 22 : 21);
    n += a.encodeIntAttr(2003, jpeg ? 5 : (layered ? 9 : 1));
    n += a.encodeIntAttr(2004, static_cast<std::int64_t>(im.channels) * im.bits);
    n += a.encodeStringAttr(2005, name);
    n += a.encodeStringAttr(2006, data);
    // The original pixel size and resolution are written only for a scaled image.
    // encodeHBCAttrTable tests the same flag, so that attributes and table entries match.
    if (resampled_ != 0) {
        n += a.encodeDimAttr(2007, im.width, im.height);
        n += a.encodeDimAttr(2008, dotsPerMetre(im.xResolution), dotsPerMetre(im.yResolution));
    }
    return n;
}

// Secured references add the enciphered size, the object's start vector and its digest.
long KvdPage::encodeBulkReferences(KvdAsn1& a) const {
    if (!secured()) {
        long n = a.encodeBulkRef(7, imageObject_, imageBulkSize_);
        // The size stays 0 until a thumbnail head has been encoded, so a page without a thumbnail
        // gets no reference to one.
        if (iconBulkSize_ != 0) {
            n += a.encodeBulkRef(58, iconObject_, iconBulkSize_);
        }
        if (ocrEnabled_ != 0) {
            n += a.encodeCompressedBulkRef(63, ocrTextObject_, textSize_, textCompressed_);
            n += a.encodeCompressedBulkRef(64, ocrRectsObject_, rectsSize_, rectsCompressed_);
        }
        return n;
    }
    const std::int64_t hashBytes = security_->getBDHashBytes();
    // getEncryptedBytes receives the same plain size as it did for the object's head, so head and
    // reference announce the same enciphered length.
    auto ref = [&](unsigned tag, std::int64_t object, std::int64_t size, BulkObject which) {
        return a.encodeBulkRefWithSecurity(tag, object, size, security_->getEncryptedBytes(size),
                                           vectors_[which], hashes_[which], kVectorBytes,
                                           hashBytes);
    };
    // OCR streams are compressed first and enciphered after that, so the enciphered size follows
    // from the compressed size and not from the uncompressed one.
    auto compressedRef = [&](unsigned tag, std::int64_t object, std::int64_t size,
                             std::int64_t compressed, BulkObject which) {
        return a.encodeCompressedBulkRefWithSecurity(
            tag, object, size, compressed, security_->getEncryptedBytes(compressed),
            vectors_[which], hashes_[which], kVectorBytes, hashBytes);
    };
    long n = ref(7, imageObject_, imageBulkSize_, kImageObject);
    if (iconBulkSize_ != 0) {
        n += ref(58, iconObject_, iconBulkSize_, kIconObject);
    }
    if (ocrEnabled_ != 0) {
        n += compressedRef(63, ocrTextObject_, textSize_, textCompressed_, kOcrTextObject);
        n += compressedRef(64, ocrRectsObject_, rectsSize_, rectsCompressed_, kOcrRectsObject);
    }
    return n;
}

// Names the attributes from 2001 up that encodeBodyAttributes writes. An attribute added or made
// conditional there needs the same change here.
long KvdPage::encodeHBCAttrTable(KvdAsn1& a) const {
    long n = a.encodeAttrTableEntry(2001, 2, "dpi");
    n += a.encodeAttrTableEntry(2002, 2, "org");
    n += a.encodeAttrTableEntry(2003, 2, "cmp");
    n += a.encodeAttrTableEntry(2004, 2, "dpt");
    n += a.encodeAttrTableEntry(2005, 4, "pf");
    n += a.encodeAttrTableEntry(2006, 4, "pv");
    if (resampled_ != 0) {
        n += a.encodeAttrTableEntry(2007, 107, "imgsize");
        n += a.encodeAttrTableEntry(2008, 107, "imgreso");
    }
    return n;
}

}  // namespace kvdlib
