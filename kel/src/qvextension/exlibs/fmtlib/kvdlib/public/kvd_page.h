/*
 * Holds the state of one page and turns it into the pieces a KVD file needs. Setters gather
 * geometry, image and thumbnail parameters, object numbers and digests; the encoders then write
 * headers to a KvdBuffer and tree entries to a KvdAsn1. OCR output comes from a NAVO file that is
 * walked piece by piece through the compressor, with the position kept in one stream record so
 * that a full buffer can interrupt it. Optional security and signature layers are consulted
 * through pointers while they are attached.
 */
#pragma once

#include <cstdint>
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_feed.h"

namespace kvdlib {

// Forward declarations are enough here because these classes appear only as pointers and
// references; KvdPieceFeeder and KvdSecuredSink are held by value and need their full definitions
// from the includes.
class KvdAllocator;
class KvdAsn1;
class KvdBuffer;
class KvdSecuInfo;
class KvdSigInfo;
class KvdThumb;
class KvdWRQEncodePublic;

// The page image's parameters.
struct KvdImageRecord {
    std::int64_t dataSize;
    int width, height, channels, bits, colourFlag, dataKind;
    float xResolution, yResolution;
};

// The thumbnail's parameters; its data kind is always 0.
struct KvdIconRecord {
    // KvdThumb::storedSize() answers the smaller of raw and compressed size: 1000 raw and 400
    // compressed give 400, while 1000 raw and 1100 compressed give 1000.
    std::int64_t rawSize, storedSize;
    int width, height, channels, bits, colourFlag, dataKind;
    float xResolution, yResolution;
};

// What one page contributes to a KVD file: its image and thumbnail object headers, its entries
// in the document tree and, with a NAVO file, its compressed OCR text and rectangles. Results
// are 0 or a byte count, -1 for a refused value.
class KvdPage {
public:
    // 250 * 1024 * 1024.
    static constexpr std::int64_t kMaxCodedData = 262144000;
    // Excludes the terminator, so ocrPath_ has 1024 bytes.
    static constexpr int kMaxPath = 1023;
    static constexpr int kHashBytes = 32;
    static constexpr int kVectorBytes = 8;

    // The allocator is kept by reference and must outlive the page.
    explicit KvdPage(KvdAllocator& allocator);
    virtual ~KvdPage();
    // A copy would share the raw record pointers and the OCR stream's FILE with the original.
    KvdPage(const KvdPage&) = delete;
    KvdPage& operator=(const KvdPage&) = delete;

    int initialize(int pageNumber, KvdThumb* thumb, KvdWRQEncodePublic* compressor);
    void setPageSize(std::int64_t width, std::int64_t height);
    void setRestricted(int restricted) { restricted_ = restricted; }
    // offset, margin and zoom correspond to the two-element members offset_, margin_ and zoom_.
    int setPageAttrs(int angle, const int* offset, const int* margin, const float* zoom);
    int putImage(int dataSize, const int* size, int channels, int bits, int colourFlag,
                 int dataKind, const float* resolution);
    long setDataSize(long size);
    long getDataSize() const;
    int putThumbnail(int dataSize, const int* size, int channels, int bits, int colourFlag,
                     int dataKind, const float* resolution, int flag);
    int putImageLine(const char* row);

    long getImageHeader(KvdBuffer* buffer);
    long getThumbnailHeader(KvdBuffer* buffer);
    long getThumbnail(KvdBuffer* buffer);

    // A KvdAsn1 without an area only counts, so the same encoding code can serve a measuring pass
    // and a writing pass.
    long encodeTreePage(KvdAsn1* asn, const char* name, const char* data);
    long encodeTreePageAdditional(KvdAsn1* asn);

    // The layers the page consults while they are active; null detaches them.
    void setSecurity(KvdSecuInfo* security) { security_ = security; }
    void setSignature(KvdSigInfo* signature);
    // Digests of the page's objects (kHashBytes bytes each), kept for its bulk references.
    void setHash(const char* digest);
    void setIconHash(const char* digest);
    void setOcrTextHash(const char* digest);
    void setOcrRectsHash(const char* digest);

    void setOcrParams(int enable, const char* path, int value, int takeRotation);
    int prepareOcrAttributes();
    // Call the Init, Data and End methods of one stream in that order. Text and rectangles share
    // the single writing_ record, so finish one stream before starting the other.
    long getOcrTextDataInit(KvdBuffer* buffer);
    long getOcrTextData(KvdBuffer* buffer);
    int getOcrTextDataEnd();
    long getOcrRectsDataInit(KvdBuffer* buffer);
    long getOcrRectsData(KvdBuffer* buffer);
    int getOcrRectsDataEnd();
    void cleanNavoFile();
    // A word's pixel rectangle as (left, top, right, bottom) in 0.01 mm on the presented page.
    void makeMPRectFromPixelPos(long* rect, int x1, int y1, int x2, int y2) const;
    void addMPRectFromPixelPos(long* rect, int x1, int y1, int x2, int y2) const;

    // Object numbers come from the caller and stay 0 until set; set them before encoding the
    // references that carry them.
    void setImageObject(std::int64_t n) { imageObject_ = n; }
    void setIconObject(std::int64_t n) { iconObject_ = n; }
    void setOcrTextObject(std::int64_t n) { ocrTextObject_ = n; }
    void setOcrRectsObject(std::int64_t n) { ocrRectsObject_ = n; }
    void setTreeSize(std::int64_t n) { treeSize_ = n; }

    int pageNumber() const { return pageNumber_; }
    int angle() const { return angle_; }
    int ocrEnabled() const { return ocrEnabled_; }
    int ocrCharSet() const { return ocrCharSet_; }
    int resampled() const { return resampled_; }
    std::int64_t pageWidth() const { return pageSize_[0]; }
    std::int64_t pageHeight() const { return pageSize_[1]; }
    std::int64_t imageBulkSize() const { return imageBulkSize_; }
    std::int64_t iconBulkSize() const { return iconBulkSize_; }
    std::int64_t treeSize() const { return treeSize_; }
    // Null until the page has an image record, so check before use.
    const KvdImageRecord* image() const { return image_; }
    const KvdIconRecord* icon() const { return icon_; }

    // Extent in 0.01 mm of a pixel count at a zoom in percent and a resolution in dpi.
    static long extent(long pixels, float zoom, float dpi);
    // An inch is 0.0254 m, so 300 dpi is about 11811 dots per metre.
    static long dotsPerMetre(float dpi);

private:
    // One OCR stream: its NAVO file and where the walk through it stands.
    struct OcrStream {
        FILE* file = nullptr;
        // Selects which of the two contents the walk through the NAVO file yields.
        bool rects = false;
        bool ended = false;
        bool lineSeen = false;
        // Like the other flags here, it has to survive between calls, since the output buffer may
        // fill in the middle of a line.
        bool lineHasWord = false;
        bool feeding = false;  // a piece is in the compressor, maybe paused
        bool complete = false;
        bool flushPending = false;  // the cipher's last block waits for room
        long line[4] = {};
        // Lives in the stream rather than on the stack because a paused compressor still needs the
        // bytes at the next call. It has two bytes more than the text size of a word.
        std::uint8_t piece[FMTLIB_MP_TEXT_SIZE + 2] = {};
        KvdPieceFeeder feeder;
        std::int64_t uncompressed = 0;
    };

    // The values index the rows of vectors_ and hashes_. kBulkObjects is the row count, so a new
    // object goes before it.
    enum BulkObject { kImageObject, kIconObject, kOcrTextObject, kOcrRectsObject, kBulkObjects };

    bool secured() const;
    bool signatureActive() const;
    void keepHash(BulkObject which, const char* digest);
    long putSecuredObjectHeader(KvdBuffer& buffer, bool icon, const void* tail, long tailSize);
    long encodeBulkReferences(KvdAsn1& a) const;
    long encodePartForSignature(KvdAsn1& asn) const;
    // Head, Cont and Tail are not const: progress through the signature object is kept in the page
    // between calls.
    long encodeSignatureObjectHead(KvdAsn1& asn);
    long encodeSignatureObjectCont(KvdAsn1& asn);
    long encodeSignatureObjectTail(KvdAsn1& asn);
    long encodeSignatureHeadAttributes(KvdAsn1& asn, long infoSize);
    long encodeEnptyPD(KvdAsn1& asn) const;
    // The records must go back to the allocator they came from, allocator_.
    void releaseRecords();
    long presentedH() const;
    long presentedV() const;
    void computeResampled();
    long encodeBasicPage(KvdAsn1& asn) const;
    long encodePart(KvdAsn1& asn) const;
    long encodeHeteroBodyContent(KvdAsn1& asn, const char* name, const char* data);
    long encodeBodyAttributes(KvdAsn1& asn, const char* name, const char* data) const;
    long encodeHBCAttrTable(KvdAsn1& asn) const;
    long encodeNQPD(KvdAsn1& asn) const;
    long encodeIconPD(KvdAsn1& asn) const;
    long encodeObjectHeader(KvdAsn1& asn, bool icon);
    long putObjectHeader(KvdBuffer& buffer, bool icon, const void* tail, long tailSize);

    int readNavoParameters(FILE* file);
    // p and n return the next piece and its length. takeWord and takeLineEnd have the same outputs
    // because a word or a line end can each supply a piece.
    bool nextPiece(OcrStream& stream, const std::uint8_t*& p, long& n);
    bool takeWord(OcrStream& stream, const FMTLIBMpData& word, const std::uint8_t*& p, long& n);
    bool takeLineEnd(OcrStream& stream, const std::uint8_t*& p, long& n);
    // Sizes and checksum are found by a pass separate from the one that writes, so the NAVO file
    // must stay unchanged between them or the announced values no longer match the data.
    long measureStream(bool rects, std::int64_t& uncompressed, std::int64_t& compressed,
                       std::uint64_t& checksum);
    long startOcrObject(KvdBuffer& buffer, bool rects);
    int startOcrCipher(bool rects);
    long continueOcrObject(KvdBuffer& buffer);
    long finishOcrObject(KvdBuffer& buffer);
    int endOcrObject();

    KvdAllocator& allocator_;
    int pageNumber_ = -1;
    std::int64_t pageSize_[2] = {};
    int angle_ = 0;
    int offset_[2] = {};
    int margin_[2] = {};
    // In percent, 100 being unscaled: 300 pixels at 300 dpi span 2540 units of 0.01 mm, and at 50
    // percent 1270.
    float zoom_[2] = {100.0f, 100.0f};
    KvdImageRecord* image_ = nullptr;
    KvdIconRecord* icon_ = nullptr;
    KvdThumb* thumb_ = nullptr;
    KvdWRQEncodePublic* compressor_ = nullptr;
    std::int64_t imageObject_ = 0, iconObject_ = 0, ocrTextObject_ = 0, ocrRectsObject_ = 0;
    std::int64_t imageBulkSize_ = 0;
    std::int64_t iconBulkSize_ = 0;
    std::int64_t treeSize_ = 0;
    int restricted_ = 0;
    int resampled_ = 0;
    int ocrEnabled_ = 0;
    int takeRotation_ = 0;
    char ocrPath_[kMaxPath + 1] = {};
    int ocrValue_ = 0;
    int ocrCharSet_ = 0;
    int navoCharSet_ = 0;
    int ocrVersionMajor_ = 0;
    int ocrVersionMinor_ = 0;
    std::int64_t textSize_ = 0, textCompressed_ = 0;
    std::uint64_t textCheckSum_ = 0;
    std::int64_t rectsSize_ = 0, rectsCompressed_ = 0;
    std::uint64_t rectsCheckSum_ = 0;
    // The only stream record for writing, hence one OCR object at a time.
    OcrStream writing_;
    KvdSecuredSink ocrSink_ = {};
    // Both layers are borrowed and may be null; they must stay alive while attached.
    KvdSecuInfo* security_ = nullptr;
    KvdSigInfo* signature_ = nullptr;
    int signatureStep_ = 4;
    long signatureInfoDone_ = 0;
    // One row per BulkObject, as raw bytes without a terminator. A reader needs the same vector
    // that started an object's cipher, so a row must not change between enciphering and encoding
    // its reference.
    char vectors_[kBulkObjects][kVectorBytes] = {};
    char hashes_[kBulkObjects][kHashBytes] = {};
};

}  // namespace kvdlib
