// The end of a KVD document: the document tree, measured first and then written compressed
// (and, with security, enciphered).
#include "Common/MRVSecureWipe.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_docattr.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

namespace kvdlib {

// The header has to state the entry's length, so the entry is first encoded into a KvdAsn1 without
// an area, which only counts. Both entry calls must get the same arguments, or the stated length
// no longer fits the bytes.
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

// The page count is read from pagesAdded_ while encoding, so pages must not be added between the
// measuring and the writing pass.
long KvdDoc::encodePageRoot(KvdAsn1& asn) const {
    return kvdEncodeStorage(asn, 1, 0x1303, [this](KvdAsn1& a) {
        return a.encodeIntAttr(2001, pagesAdded_) + encodeAttrTable(a, 2001, 2, "lastmid");
    });
}

long KvdDoc::encodeTreeHeader(KvdAsn1& asn) const {
    // The meta storage is encoded in a statement of its own because C++ leaves the evaluation
    // order of the operands of + open, and both calls append to asn.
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

// With reverse_ set the last page added comes first: of 3 pages, i = 0 gives pages_[2] and i = 2
// gives pages_[0]. The caller keeps i within 0 and pagesAdded_ - 1.
KvdPage* KvdDoc::pageInTreeOrder(int i) { return &pages_[reverse_ != 0 ? pagesAdded_ - 1 - i : i]; }

// Piece 0 is the document storage and the page root with the first page (or, without pages,
// the closing storages); then one piece per further page; then the closing storages.
int KvdDoc::treePieces() const { return pagesAdded_ > 0 ? pagesAdded_ + 1 : 1; }

// Both passes go through here, so the result may depend only on state that stays the same between
// them. With 3 pages, piece 0 is the header and page 0, pieces 1 and 2 are the other pages and
// piece 3 closes the tree. Returns the piece's length, or -1.
long KvdDoc::encodeTreePiece(KvdAsn1& asn, int piece) {
    long n = piece == 0 ? encodeTreeHeader(asn) : 0;
    const int page = piece;
    // Without pages, piece 0 is also the closing piece, so header and trailer storages share it.
    const bool closing = pagesAdded_ == 0 || piece == pagesAdded_;
    if (closing) {
        n += encodeTreeTrailer(asn);
    } else {
        KvdPage* p = pageInTreeOrder(page);
        long own = p->encodeTreePage(&asn, "Other", creator_);
        if (own < 0) return -1;
        // A page may come in several parts: the call is repeated until it returns 0, and a
        // negative result ends the whole piece.
        for (long more = p->encodeTreePageAdditional(&asn); more != 0;
             more = p->encodeTreePageAdditional(&asn)) {
            if (more < 0) return -1;
            own += more;
        }
        // The page is told its own bytes only; for piece 0 the header's length in n is left out.
        p->setTreeSize(own);
        n += own;
    }
    // Checked once after encoding, so a piece that outgrows its area fails instead of being passed
    // on cut short.
    return asn.length() > asn.capacity() ? -1 : n;
}

// The measuring pass: the encoder runs without a sink, only for its count and checksum, because
// the element written ahead of the tree must already state the size.
long KvdDoc::computeTreeSize() {
    attachSignatureToPages();
    compressor_->startEncoder(nullptr, nullptr);
    treeSize_ = 0;
    for (int piece = 0; piece < treePieces(); ++piece) {
        // Each piece starts again at the front of the area, which therefore has to hold the
        // largest piece and not the whole tree.
        KvdAsn1 asn(measuringArea_, kEncodingArea);
        const long n = encodeTreePiece(asn, piece);
        if (n < 0 || compressor_->encodeBuffer(measuringArea_, static_cast<unsigned long>(n)) < 0) {
            return -1;
        }
        treeSize_ += n;
    }
    // Count and checksum are read only after the encoder has ended, when all its output is
    // counted.
    if (kvdEndCounting(*compressor_) < 0) return -1;
    checkSum_ = compressor_->getCheckSum();
    storedTreeSize_ = (flags_ & kUncompressedTree) != 0 ? treeSize_ : compressor_->getCount();
    encipheredTreeSize_ = secured() ? security_->getEncryptedBytes(storedTreeSize_) : 0;
    return 0;
}

// With security the compressed tree is enciphered (with a zero start vector: the document's
// data key is its own) and hashed as it goes out; its element announces the enciphered size.
long KvdDoc::startTree(KvdBuffer& buffer) {
    const bool raw = (flags_ & kUncompressedTree) != 0;
    // Enciphering hangs on the compressor's sink, and an uncompressed tree bypasses the
    // compressor, so the two cannot be combined.
    if (raw && secured()) return -1;
    if (computeTreeSize() < 0) return -1;
    std::uint8_t area[16];
    KvdAsn1 asn(area, sizeof area);
    if (raw) {
        encodeTreeTag(asn, treeSize_);
    } else {
        encodeCompressedTag(asn, secured() ? encipheredTreeSize_ : storedTreeSize_);
    }
    // The tag must fit whole; otherwise the call fails before cipher, digest or encoder is
    // started.
    if (buffer.capacity() - buffer.count() < static_cast<long>(asn.length())) return -1;
    if (secured()) {
        const char startVector[KvdPage::kVectorBytes] = {};
        int r = security_->startEncryption(startVector);
        if (r >= 0) r = security_->startHash();
        if (r < 0) return r;
        // The sink is a member because the encoder keeps using its address in later writeTree
        // calls.
        treeSink_ = {&buffer, security_, &KvdSecuInfo::proceedHash};
        compressor_->startEncoder(kvdSecuredSink, &treeSink_);
    } else if (!raw) {
        compressor_->startEncoder(kvdBufferSink, &buffer);
    }
    if (kvdPutStep(buffer, asn) <= 0) return -1;
    treeEnded_ = false;
    // nextTreePiece increments before it looks, so -1 makes the call below load piece 0.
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
    // The piece is set up for both roads: the feeder serves writeTree, rawPosition_ serves
    // writeRawTree.
    rawPosition_ = 0;
    // Callers take 0 as the end of the tree, so an empty piece is skipped rather than reported.
    return pieceLength_ > 0 ? pieceLength_ : nextTreePiece();
}

// Feeds piece after piece to the compressor, then ends it. Whenever the buffer has to be emptied
// it returns the fill, and the next call resumes from feeder_, piece_, ending_ and treeEnded_.
long KvdDoc::writeTree(KvdBuffer& buffer) {
    if (treeEnded_) return endTree(buffer);
    for (;;) {
        if (!ending_) {
            const KvdFeedResult r = feeder_.feed(*compressor_, buffer);
            if (r == KvdFeedResult::kError) return -1;
            if (r == KvdFeedResult::kPaused) {
                // A pause with an empty buffer leaves the caller nothing to take, so feeding goes
                // on at once.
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
        // A positive result means the encoder has more to deliver; ending_ stays set, so the next
        // call comes straight back here.
        if (r > 0) {
            if (buffer.count() > 0) return static_cast<long>(buffer.count());
            continue;
        }
        // Set before endTree, which may return for lack of room: the next call must not end the
        // encoder again.
        treeEnded_ = true;
        return endTree(buffer);
    }
}

long KvdDoc::writeRawTree(KvdBuffer& buffer) {
    for (;;) {
        const long put = buffer.putBytes(writingArea_ + rawPosition_, pieceLength_ - rawPosition_);
        if (put < 0) return put;
        rawPosition_ += put;
        // A short put means the buffer is full; rawPosition_ marks where the next call continues.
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
    if (secured()) {
        const long r = endSecuredTree(buffer);
        // A positive result is the buffer's fill, not success: treeEnded_ stays set and writeTree
        // enters endTree again.
        if (r != 0) return r;
        // Measured once: for certificate security this prepares the data the trailer carries.
        secuDataSize_ = security_->getSecurityDataBytes();
        if (secuDataSize_ < 0) return static_cast<long>(secuDataSize_);
    }
    treeEnded_ = false;
    progress_ = kTrailerHead;
    ending_ = false;
    return static_cast<long>(buffer.count());
}

// Zero bytes through the cipher up to the enciphered size (the tree digest covers the stored
// tree only), then the cipher and the digest end. 0 when done, the buffer's fill while it
// lacks room, or a negative result.
long KvdDoc::endSecuredTree(KvdBuffer& buffer) {
    constexpr long kBlockRoom = 48;
    // Room for padding and last cipher output is demanded before anything is enciphered, so the
    // call can be repeated unharmed. An empty buffer that is still too small will never do, hence
    // the error.
    if (buffer.capacity() - buffer.count() < kBlockRoom) {
        return buffer.count() > 0 ? static_cast<long>(buffer.count()) : -1;
    }
    const long padding = static_cast<long>(encipheredTreeSize_ - storedTreeSize_);
    const char zeros[kBlockRoom] = {};
    // At most 48 / 3 = 16 bytes are accepted. A stored size of 100 with an enciphered size of 112
    // gives 12 zero bytes.
    if (padding < 0 || padding > kBlockRoom / 3) return -1;
    const long put = kvdPutEnciphered(buffer, *security_, nullptr, zeros, padding);
    if (put < 0) return put;
    const long last = buffer.flushWithSecurity(security_);
    if (last < 0) return last;
    // The plain tree is not kept once enciphered.
    mfp::secureWipe(writingArea_, kEncodingArea);
    mfp::secureWipe(measuringArea_, kEncodingArea);
    return security_->endHash(treeHash_) < 0 ? -101 : 0;
}

// Runs all parts over a counter, then adds the bytes they announce but do not write: the object
// table, the security data and, in the second pass, the signature. Six objects add 24 bytes. Those
// sizes must be final before this call.
long KvdDoc::encodeTrailerHeader(KvdAsn1& asn) {
    KvdAsn1 counter;
    encodeTrailerHeader2(counter);
    encodeTrailerTrailer(counter);
    encodeTrailerTrailer2(counter);
    encodeTrailerTrailer3(counter);
    encodeTrailerTrailer4(counter);
    trailerLength_ = counter.length() + 4L * objectCount_;
    if (secured()) trailerLength_ += secuDataSize_;
    if (signaturePass_ == kSecondPass) trailerLength_ += signatureSize_;
    return asn.encodeHeader(0x65, trailerLength_);
}

long KvdDoc::encodeTrailerHeader2(KvdAsn1& asn) const {
    long n = asn.encodeInt(0x80, objectCount_);
    if (objectCount_ > 0) n += asn.encodeHeader(0x81, 4L * objectCount_);
    return n;
}

// Takes a range so that the table can go out in portions; together they must fill the 4 bytes per
// object announced under 0x81.
long KvdDoc::encodeBulkDataTable(KvdAsn1& asn, int first, int count) const {
    long n = 0;
    for (int i = first; i < first + count; ++i) n += asn.copyLittleEndian(objects_[i]);
    return n;
}

long KvdDoc::encodeTrailerTrailer(KvdAsn1& asn) const {
    long n = asn.encodeInt(0x82, 0);
    n += asn.encodeInt(0x83, treeSize_);
    n += asn.encodeInt(0x84, storedTreeSize_);
    n += asn.encodeInt(0x85, static_cast<std::int64_t>(checkSum_));
    if (secured()) {
        char label[8] = {};
        security_->getSecurityLabel(label);
        n += asn.encodeHeader(0x88, sizeof label) + asn.copyBytes(label, sizeof label);
        // Only the header is written here; the security data itself must follow directly, before
        // encodeTrailerTrailer2.
        n += asn.encodeHeader(0x89, secuDataSize_);
    }
    return n;
}

long KvdDoc::encodeTrailerTrailer2(KvdAsn1& asn) const {
    if (!secured()) return 0;
    const long hashBytes = security_->getTreeHashBytes();
    const long n = asn.encodeInt(0x8A, encipheredTreeSize_);
    return n + asn.encodeHeader(0x8B, hashBytes) + asn.copyBytes(treeHash_, hashBytes);
}

long KvdDoc::encodeTrailerTrailer3(KvdAsn1& asn) const {
    long n = 0;
    if (secured()) {
        const long macBytes = security_->getTrailerMacBytes();
        n += asn.encodeHeader(0x8C, macBytes) + asn.copyBytes(mac_, macBytes);
    }
    if (signaturePass_ == kSecondPass) {
        // Here too only the header of 0x8F is written, and the signature's bytes come next, ahead
        // of encodeTrailerTrailer4.
        n += asn.encodeInt(0x8E, 1) + asn.encodeHeader(0x8F, signatureSize_);
    }
    return n;
}

long KvdDoc::encodeTrailerTrailer4(KvdAsn1& asn) const {
    long n = signaturePass_ == kSecondPass ? asn.encodeInt(0x90, firstTrailerEnd_) : 0;
    // The length closes the trailer in a fixed 4 bytes, so a reader can find the trailer's start
    // from the end of the file. The fixed width also lets encodeTrailerHeader count this element
    // before trailerLength_ is set.
    return n + asn.encodeHeader(0x86, 4) + asn.copyLittleEndian(trailerLength_);
}

}  // namespace kvdlib
