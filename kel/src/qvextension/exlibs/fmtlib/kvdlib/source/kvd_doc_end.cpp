// The end of a KVD document: the document tree, measured first and then written compressed,
// and the trailer with the object offsets, the tree sizes and its own length.
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_docattr.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

namespace kvdlib {

namespace {

constexpr long kStepArea = 1024;
constexpr int kUncompressedTree = 1;

// Puts one whole step: its size, 0 when the buffer must be emptied first, -1 when it can
// never fit.
long putStep(KvdBuffer& buffer, const KvdAsn1& asn) {
    const long n = static_cast<long>(asn.length());
    if (n > asn.capacity() || n > buffer.capacity()) return -1;
    if (buffer.capacity() - buffer.count() < n) return 0;
    return kvdPutWhole(buffer, asn.area(), n);
}

}  // namespace

long KvdDoc::encodeAttrTable(KvdAsn1& asn, std::int64_t id, std::int64_t type, const char* name) {
    KvdAsn1 counter;
    const long n = counter.encodeAttrTableEntry(id, type, name);
    return asn.encodeAttrTableHeader(n) + asn.encodeAttrTableEntry(id, type, name);
}

long KvdDoc::encodeMetaPaperAttributes(KvdAsn1& asn) const {
    return attributes_ != nullptr ? attributes_->encode(asn) : 0;
}

long KvdDoc::encodeMetaPaper(KvdAsn1& asn) const {
    return kvdEncodeStorage(asn, 0, 0xC013,
                            [this](KvdAsn1& a) { return encodeMetaPaperAttributes(a); });
}

long KvdDoc::encodePageRoot(KvdAsn1& asn) const {
    return kvdEncodeStorage(asn, 1, 0x1303, [this](KvdAsn1& a) {
        return a.encodeIntAttr(2001, pagesAdded_) + encodeAttrTable(a, 2001, 2, "lastmid");
    });
}

long KvdDoc::encodeTreeHeader(KvdAsn1& asn) const {
    const long meta = encodeMetaPaper(asn);
    return meta + encodePageRoot(asn);
}

long KvdDoc::encodeProfile(KvdAsn1& asn) { return asn.encodeStorage(0, 1, 0x1304); }
long KvdDoc::encodeContDocRoot(KvdAsn1& asn) { return asn.encodeStorage(0, 1, 0x1306); }
long KvdDoc::encodePaperRoot(KvdAsn1& asn) { return asn.encodeStorage(0, 1, 0x1305); }

long KvdDoc::encodeTreeTrailer(KvdAsn1& asn) {
    const long profile = encodeProfile(asn);
    const long continued = encodeContDocRoot(asn);
    return profile + continued + encodePaperRoot(asn);
}

KvdPage* KvdDoc::pageInTreeOrder(int i) { return &pages_[reverse_ != 0 ? pagesAdded_ - 1 - i : i]; }

// Piece 0 is the document storage and the page root with the first page (or, without pages,
// the closing storages); then one piece per further page; then the closing storages.
int KvdDoc::treePieces() const { return pagesAdded_ > 0 ? pagesAdded_ + 1 : 1; }

long KvdDoc::encodeTreePiece(KvdAsn1& asn, int piece) {
    long n = piece == 0 ? encodeTreeHeader(asn) : 0;
    const int page = piece;
    const bool closing = pagesAdded_ == 0 || piece == pagesAdded_;
    if (closing) {
        n += encodeTreeTrailer(asn);
    } else {
        KvdPage* p = pageInTreeOrder(page);
        long own = p->encodeTreePage(&asn, "Other", creator_);
        if (own < 0) return -1;
        for (long more = p->encodeTreePageAdditional(&asn); more > 0;
             more = p->encodeTreePageAdditional(&asn)) {
            own += more;
        }
        p->setTreeSize(own);
        n += own;
    }
    return asn.length() > asn.capacity() ? -1 : n;
}

long KvdDoc::computeTreeSize() {
    compressor_->startEncoder(nullptr, nullptr);
    treeSize_ = 0;
    for (int piece = 0; piece < treePieces(); ++piece) {
        KvdAsn1 asn(measuringArea_, kEncodingArea);
        const long n = encodeTreePiece(asn, piece);
        if (n < 0 || compressor_->encodeBuffer(measuringArea_, static_cast<unsigned long>(n)) < 0) {
            return -1;
        }
        treeSize_ += n;
    }
    if (kvdEndCounting(*compressor_) < 0) return -1;
    checkSum_ = compressor_->getCheckSum();
    storedTreeSize_ = (flags_ & kUncompressedTree) != 0 ? treeSize_ : compressor_->getCount();
    return 0;
}

long KvdDoc::startTree(KvdBuffer& buffer) {
    if (computeTreeSize() < 0) return -1;
    std::uint8_t area[16];
    KvdAsn1 asn(area, sizeof area);
    const bool raw = (flags_ & kUncompressedTree) != 0;
    if (raw) {
        encodeTreeTag(asn, treeSize_);
    } else {
        encodeCompressedTag(asn, storedTreeSize_);
        compressor_->startEncoder(kvdBufferSink, &buffer);
    }
    if (putStep(buffer, asn) <= 0) return -1;
    piece_ = -1;
    ending_ = false;
    progress_ = 1;
    return nextTreePiece() < 0 ? -1 : 0;
}

// The next piece into the writing area; 0 when there is none.
long KvdDoc::nextTreePiece() {
    if (++piece_ >= treePieces()) return 0;
    KvdAsn1 asn(writingArea_, kEncodingArea);
    pieceLength_ = encodeTreePiece(asn, piece_);
    if (pieceLength_ < 0) return -1;
    feeder_.start(writingArea_, pieceLength_);
    rawPosition_ = 0;
    return pieceLength_ > 0 ? pieceLength_ : nextTreePiece();
}

long KvdDoc::writeTree(KvdBuffer& buffer) {
    for (;;) {
        if (!ending_) {
            const KvdFeedResult r = feeder_.feed(*compressor_, buffer);
            if (r == KvdFeedResult::kError) return -1;
            if (r == KvdFeedResult::kPaused) {
                if (buffer.count() > 0) return static_cast<long>(buffer.count());
                continue;
            }
            const long next = nextTreePiece();
            if (next < 0) return -1;
            ending_ = next == 0;
            continue;
        }
        const long r = compressor_->endEncoder();
        if (r < 0) return r;
        if (r > 0) {
            if (buffer.count() > 0) return static_cast<long>(buffer.count());
            continue;
        }
        return endTree(buffer);
    }
}

long KvdDoc::writeRawTree(KvdBuffer& buffer) {
    for (;;) {
        const long put = buffer.putBytes(writingArea_ + rawPosition_, pieceLength_ - rawPosition_);
        if (put < 0) return put;
        rawPosition_ += put;
        if (rawPosition_ < pieceLength_) return static_cast<long>(buffer.count());
        const long next = nextTreePiece();
        if (next < 0) return -1;
        if (next == 0) return endTree(buffer);
    }
}

// Both passes produced the same bytes, or the sizes already written would be wrong.
long KvdDoc::endTree(KvdBuffer& buffer) {
    if ((flags_ & kUncompressedTree) == 0 && compressor_->getCount() != storedTreeSize_) {
        return -1;
    }
    progress_ = kTrailerHead;
    ending_ = false;
    return static_cast<long>(buffer.count());
}

long KvdDoc::encodeTrailerHeader(KvdAsn1& asn) {
    KvdAsn1 counter;
    encodeTrailerHeader2(counter);
    encodeTrailerTrailer(counter);
    trailerLength_ = counter.length() + 2 + 4 + 4L * objectCount_;
    return asn.encodeHeader(0x65, trailerLength_);
}

long KvdDoc::encodeTrailerHeader2(KvdAsn1& asn) const {
    long n = asn.encodeInt(0x80, objectCount_);
    if (objectCount_ > 0) n += asn.encodeHeader(0x81, 4L * objectCount_);
    return n;
}

long KvdDoc::encodeBulkDataTable(KvdAsn1& asn, int first, int count) const {
    long n = 0;
    for (int i = first; i < first + count; ++i) n += asn.copyLittleEndian(objects_[i]);
    return n;
}

long KvdDoc::encodeTrailerTrailer(KvdAsn1& asn) const {
    long n = asn.encodeInt(0x82, 0);
    n += asn.encodeInt(0x83, treeSize_);
    n += asn.encodeInt(0x84, storedTreeSize_);
    return n + asn.encodeInt(0x85, static_cast<std::int64_t>(checkSum_));
}

long KvdDoc::encodeTrailerTrailer4(KvdAsn1& asn) const {
    return asn.encodeHeader(0x86, 4) + asn.copyLittleEndian(trailerLength_);
}

long KvdDoc::writeTrailer(KvdBuffer& buffer) {
    std::uint8_t area[kStepArea];
    KvdAsn1 asn(area, sizeof area);
    int next = kTrailerDone;
    int offsets = 0;
    switch (progress_) {
        case kTrailerHead:
            encodeTrailerHeader(asn);
            encodeTrailerHeader2(asn);
            next = objectCount_ > 0 ? kTrailerOffsets : kTrailerSums;
            break;
        case kTrailerOffsets:
            offsets = objectCount_ - offsetsWritten_;
            if (offsets > kOffsetsPerStep) offsets = kOffsetsPerStep;
            encodeBulkDataTable(asn, offsetsWritten_, offsets);
            next = offsetsWritten_ + offsets < objectCount_ ? kTrailerOffsets : kTrailerSums;
            break;
        case kTrailerSums:
            encodeTrailerTrailer(asn);
            next = kTrailerLength;
            break;
        case kTrailerLength:
            encodeTrailerTrailer4(asn);
            break;
        default:
            return static_cast<long>(buffer.count());
    }
    const long put = putStep(buffer, asn);
    if (put < 0) return put;
    if (put == 0) return static_cast<long>(buffer.count());
    offsetsWritten_ += offsets;
    progress_ = next;
    return static_cast<long>(buffer.count());
}

long KvdDoc::getFileTrailer(KvdBuffer* buffer) {
    if (buffer == nullptr || compressor_ == nullptr || writingArea_ == nullptr) return -1;
    for (;;) {
        long r;
        if (progress_ == 0) {
            r = startTree(*buffer);
        } else if (progress_ > 0) {
            r = (flags_ & kUncompressedTree) != 0 ? writeRawTree(*buffer) : writeTree(*buffer);
        } else if (progress_ == kTrailerDone) {
            return static_cast<long>(buffer->count());
        } else {
            r = writeTrailer(*buffer);
        }
        if (r != 0) return r;
    }
}

}  // namespace kvdlib
