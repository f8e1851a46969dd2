#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_feed.h"

namespace kvdlib {

class KvdAllocator;
class KvdAsn1;
class KvdBuffer;
class KvdDocAttributes;
class KvdPage;
class KvdSecuInfo;
class KvdSigInfo;
class KvdThumb;
class KvdWRQEncodePublic;

// One KVD document while it is written: its pages, the offsets of their objects, the document
// attributes, the versions, the file header, and at the end the compressed document tree and
// the trailer, one step per call. Results are 0 or a byte count, negative on failure.
class KvdDoc {
public:
    static constexpr long kEncodingArea = 356200;
    static constexpr int kObjectsPerPage = 4;
    static constexpr int kOffsetsPerStep = 128;
    static constexpr int kCreatorBytes = 256;
    static constexpr int kPatternBytes = 1024;
    static constexpr long kMaxSignature = 10240;
    static constexpr int kDigestBytes = 32;

    explicit KvdDoc(KvdAllocator& allocator);
    virtual ~KvdDoc();
    KvdDoc(const KvdDoc&) = delete;
    KvdDoc& operator=(const KvdDoc&) = delete;

    int initialize(int maxPages);
    void terminate();
    int create(int version, int reverse, const char* creator, int flags);
    void close();
    void setFileName(const char* path);
    // The security data file's pattern: a path with one integer conversion.
    void setSecuFilePattern(const char* pattern);
    // Attach the layers the document consults while they are active (null: none).
    void setSecurity(KvdSecuInfo* security);
    void setSignature(KvdSigInfo* signature);
    // The signature road's record of where the first trailer ended: set by the step that
    // finishes it, cleared by the next step.
    bool hasFinishedFirstTrailer() const { return firstTrailerFinished_; }
    void setFirstTrailerEnd(long offset) { firstTrailerEnd_ = offset; }

    KvdPage* getPage(int n);
    KvdPage* addPage(const int* size, int rotate, const int* offset, const int* margin,
                     const float* zoom);
    // The object number of an object starting at this file offset; -1 when the table is full.
    long addObject(long offset);
    static int getSlotIDfromFileVer(int v);

    long getFileHeader(KvdBuffer* buffer);
    long getImageHeader(KvdBuffer* buffer);
    long getThumbnailHeader(KvdBuffer* buffer);
    // One step of the document end: the buffer's fill, 0 once the end is complete.
    long getFileTrailer(KvdBuffer* buffer);
    int getFinalFileVersion() const;

    void clearDocAttributes();
    int addDocAttribute(int type, const char* name, const char* value);
    bool hasSameNameAtt(const short* name) const;
    bool hasStringDocAtt() const;

    int pagesAdded() const { return pagesAdded_; }
    int objectCount() const { return objectCount_; }
    std::int64_t treeSize() const { return treeSize_; }
    std::int64_t storedTreeSize() const { return storedTreeSize_; }
    std::uint64_t checkSum() const { return checkSum_; }
    int startVersion() const { return startVersion_; }

    // Element encoders: each answers the bytes it added to asn.
    long encodeKvdHeader(KvdAsn1& asn) const;
    long encodeKvdHeaderBody(KvdAsn1& asn) const;
    static long encodeUpdateBodyHeader(KvdAsn1& asn, std::int64_t n);
    static long encodeTreeTag(KvdAsn1& asn, std::int64_t n);
    static long encodeCompressedTag(KvdAsn1& asn, std::int64_t n);
    long encodeTreeHeader(KvdAsn1& asn) const;
    long encodeMetaPaper(KvdAsn1& asn) const;
    long encodeMetaPaperAttributes(KvdAsn1& asn) const;
    static long encodeAttrTable(KvdAsn1& asn, std::int64_t id, std::int64_t type, const char* name);
    long encodePageRoot(KvdAsn1& asn) const;
    static long encodeProfile(KvdAsn1& asn);
    static long encodeContDocRoot(KvdAsn1& asn);
    static long encodePaperRoot(KvdAsn1& asn);
    static long encodeTreeTrailer(KvdAsn1& asn);
    long encodeTrailerHeader(KvdAsn1& asn);
    long encodeTrailerHeader2(KvdAsn1& asn) const;
    long encodeBulkDataTable(KvdAsn1& asn, int first, int count) const;
    long encodeTrailerTrailer(KvdAsn1& asn) const;
    long encodeTrailerTrailer2(KvdAsn1& asn) const;
    long encodeTrailerTrailer3(KvdAsn1& asn) const;
    long encodeTrailerTrailer4(KvdAsn1& asn) const;

private:
    enum TrailerStep {
        kTrailerHead = -1,
        kTrailerOffsets = -2,
        kTrailerSums = -3,
        kTrailerSecurityData = -4,
        kTrailerMiddle = -5,
        kTrailerSignature = -6,
        kTrailerLength = -7,
        kTrailerDone = -8
    };
    static constexpr int kUncompressedTree = 1;  // flags bit 0
    enum SignaturePass { kNoSignature = 0, kFirstPass = 1, kSecondPass = 2 };

    void freeAll();
    int headerVersion() const;
    KvdPage* pageInTreeOrder(int i);
    int treePieces() const;
    long encodeTreePiece(KvdAsn1& asn, int piece);
    long computeTreeSize();
    long startTree(KvdBuffer& buffer);
    long writeTree(KvdBuffer& buffer);
    long nextTreePiece();
    long writeRawTree(KvdBuffer& buffer);
    long endTree(KvdBuffer& buffer);
    long writeTrailer(KvdBuffer& buffer);
    long encodeTrailerStep(KvdAsn1& asn, int& next, int& offsets);
    long putSecurityData(KvdBuffer& buffer);
    long putSignatureData(KvdBuffer& buffer);
    long finishFirstTrailer(KvdBuffer& buffer);
    long endSecuredTree(KvdBuffer& buffer);
    long encodeHeaderOfVersion(std::uint8_t* area, long size, int version) const;
    bool secured() const;
    bool signing() const;
    void raiseFeatureVersion();
    void attachSignatureToPages();

    KvdAllocator& allocator_;
    int maxPages_ = 0;
    int pagesAdded_ = 0;
    unsigned reverse_ = 0;
    int startVersion_ = 7;
    char creator_[kCreatorBytes] = {};
    int flags_ = 0;
    int objectCount_ = 0;
    std::int64_t* objects_ = nullptr;
    int offsetsWritten_ = 0;
    int progress_ = 0;
    KvdPage* pages_ = nullptr;
    KvdThumb* thumb_ = nullptr;
    KvdWRQEncodePublic* compressor_ = nullptr;
    std::int64_t treeSize_ = 0;
    std::int64_t storedTreeSize_ = 0;
    std::uint64_t checkSum_ = 0;
    std::int64_t trailerLength_ = 0;
    int piece_ = 0;
    long pieceLength_ = 0;
    long rawPosition_ = 0;
    bool ending_ = false;
    KvdPieceFeeder feeder_;
    std::uint8_t* writingArea_ = nullptr;
    std::uint8_t* measuringArea_ = nullptr;
    int contentVersion_ = 7;
    int featureVersion_ = 7;
    KvdDocAttributes* attributes_ = nullptr;
    bool treeEnded_ = false;
    KvdSecuInfo* security_ = nullptr;
    char treeHash_[kDigestBytes] = {};
    std::int64_t encipheredTreeSize_ = 0;
    char mac_[kDigestBytes] = {};
    std::int64_t secuDataSize_ = 0;
    char secuPattern_[kPatternBytes] = {};
    KvdDisk secuDisk_;
    bool secuDataOpen_ = false;
    KvdSecuredSink treeSink_ = {};
    KvdSigInfo* signature_ = nullptr;
    int signaturePass_ = kNoSignature;
    std::int64_t signatureSize_ = 0;
    std::uint8_t signatureArea_[kMaxSignature] = {};
    std::int64_t signatureWritten_ = 0;
    bool firstTrailerFinished_ = false;
    std::int64_t firstTrailerEnd_ = 0;
};

}  // namespace kvdlib
