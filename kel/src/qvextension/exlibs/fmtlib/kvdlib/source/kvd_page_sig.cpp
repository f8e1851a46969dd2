// The signature object of the page that carries the document's signature: a part placing the
// signature image and a body holding the signature image information, built in steps.
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

namespace kvdlib {

namespace {

// An empty 84-byte metafile (window origin 0, 0 and extent 2000, 2000, background mode 1, text
// colours 0 and 1) through the bulk-data compressor.
constexpr std::uint8_t kEmptyMetafile[] = {
    0x00, 0x1F, 0x42, 0x0E, 0x69, 0x42, 0xBF, 0xE9, 0x08, 0x95, 0x81, 0x36, 0x48, 0xB8,
    0x38, 0xC5, 0x21, 0x44, 0x01, 0xA2, 0x21, 0x10, 0x03, 0x6C, 0x57, 0x62, 0xF3, 0x95,
    0xE8, 0xE9, 0x4B, 0xCB, 0xD4, 0x51, 0x3D, 0x1C, 0x5B, 0x7E, 0x3A, 0x8B, 0x73, 0xC1};
// Size before compression, announced next to the compressed size that sizeof supplies.
constexpr long kMetafileBytes = 84;
constexpr long kInfoPiece = 1024;

// The order is kNotStarted, kFirstBytes, kMoreBytes, kTailDone and back to kNotStarted. A step
// names what has already been written, so the next call writes what comes after it.
enum SignatureStep { kFirstBytes = 0, kMoreBytes = 1, kTailDone = 3, kNotStarted = 4 };

struct Position {
    int page = 0, x = 0, y = 0, width = 0, height = 0;
};

// Dereferences the signature without a test; encodeTreePageAdditional() has checked
// signatureActive() before any encoder gets here.
Position positionOf(const KvdSigInfo& signature) {
    Position p;
    signature.getPosition(&p.page, &p.x, &p.y, &p.width, &p.height);
    return p;
}

// Names the attributes that the head (2001 to 2003) and the tail (2004 to 2006) write. The sum
// returned is the table's length, which the tail needs for the header in front of it.
long encodeSignatureTable(KvdAsn1& a) {
    long n = a.encodeAttrTableEntry(2001, 2, "%smid");
    n += a.encodeAttrTableEntry(2002, 4, "%smin");
    n += a.encodeAttrTableEntry(2003, 4, "%spd");
    n += a.encodeAttrTableEntry(2004, 4, "%pdbv");
    n += a.encodeAttrTableEntry(2005, 4, "%sigver");
    return n + a.encodeAttrTableEntry(2006, 2, "%sigpos");
}

}  // namespace

// Keeps the pointer and not a copy, so the object must still exist while the page tree is encoded.
// Resetting the step makes the new signature begin with its part.
void KvdPage::setSignature(KvdSigInfo* signature) {
    signature_ = signature;
    signatureStep_ = kNotStarted;
}

bool KvdPage::signatureActive() const {
    return signature_ != nullptr && signature_->isSignature() != 0;
}

// Steps: the part and the object head, the image information in pieces, the tail, then
// nothing (and the next call starts over, for the writing pass after the measuring one).
long KvdPage::encodeTreePageAdditional(KvdAsn1* asn) {
    if (asn == nullptr || !signatureActive()) {
        return 0;
    }
    // A positive result is a piece written, 0 the end of the pass and a negative value an error.
    // Callers go on until 0, since only that call rearms the steps for the next pass.
    long n = 0;
    switch (signatureStep_) {
        case kNotStarted: {
            const long part = encodePartForSignature(*asn);
            const long head = encodeSignatureObjectHead(*asn);
            if (head < 0) return head;
            signatureInfoDone_ = 0;
            signatureStep_ = kFirstBytes;
            return part + head;
        }
        case kFirstBytes:
        case kMoreBytes:
            n = encodeSignatureObjectCont(*asn);
            // A negative result leaves here too, so an error never leads on to the tail. Only 0,
            // meaning that no image information is left, does, and the tail is written in that
            // same call.
            if (n != 0) {
                signatureStep_ = kMoreBytes;
                return n;
            }
            signatureStep_ = kTailDone;
            return encodeSignatureObjectTail(*asn);
        default:
            signatureStep_ = kNotStarted;
            return 0;
    }
}

// Negative coordinates count from the far edge of the page as presented.
long KvdPage::encodePartForSignature(KvdAsn1& asn) const {
    const Position p = positionOf(*signature_);
    // At 90 and 270 degrees the presented page has width and height exchanged, so the far edges
    // change places as well.
    const bool turned = (angle_ / 90) % 2 != 0;
    const std::int64_t W = turned ? pageSize_[1] : pageSize_[0];
    const std::int64_t H = turned ? pageSize_[0] : pageSize_[1];
    // With a page width of 21000, x = -5000 becomes 16000. The signature's own width is not
    // subtracted, and 0 means the near edge.
    const std::int64_t x = p.x < 0 ? W + p.x : p.x;
    const std::int64_t y = p.y < 0 ? H + p.y : p.y;
    return kvdEncodeStorage(asn, 3, 0x1302, [&](KvdAsn1& a) {
        long n = a.encodeDimAttr(52, x, y);
        n += a.encodeDimAttr(2001, p.width, p.height);
        // A first encoding into a separate KvdAsn1 yields the length for the table header; both
        // entries must stay identical.
        KvdAsn1 table;
        const long t = table.encodeAttrTableEntry(2001, 107, "childdim");
        return n + a.encodeAttrTableHeader(t) + a.encodeAttrTableEntry(2001, 107, "childdim");
    });
}

// Runs once to measure and once to write, so it must give the same bytes both times for an
// unchanged signature.
long KvdPage::encodeEnptyPD(KvdAsn1& asn) const {
    const Position p = positionOf(*signature_);
    const auto compressed = static_cast<std::int64_t>(sizeof kEmptyMetafile);
    long n = asn.encodeLocalInt(0, 1);
    n += asn.encodeLocalInt(1, kMetafileBytes);
    n += asn.encodeLocalInt(3, 8);
    n += asn.encodeLocalInt(4, p.width);
    n += asn.encodeLocalInt(5, p.height);
    n += asn.encodeLocalInt(13, 1);
    n += asn.encodeLocalInt(9, compressed);
    // The compressed bytes have to follow this header directly, as it announces their length.
    n += asn.encodeLocalHeader(6, compressed, 0);
    return n + asn.copyBytes(kEmptyMetafile, compressed);
}

// Everything of the signature body in front of the image information.
long KvdPage::encodeSignatureHeadAttributes(KvdAsn1& asn, long infoSize) {
    const Position p = positionOf(*signature_);
    char moduleName[64] = {};
    // The length is asked for before the copy, so a name of 64 or more characters is refused and
    // 63 still leaves room for the terminating zero.
    if (signature_->getModuleName(nullptr) >= static_cast<int>(sizeof moduleName) ||
        signature_->getModuleName(moduleName) < 0) {
        return -1;
    }
    KvdAsn1 counter;
    const long descriptor = encodeEnptyPD(counter);
    long n = asn.encodeIntAttr(3, 2);
    n += asn.encodeDimAttr(5, p.width, p.height);
    n += asn.encodeLocalHeader(7, descriptor, 0);
    n += encodeEnptyPD(asn);
    n += asn.encodeIntAttr(55, 1);
    n += asn.encodeIntAttr(56, 1);
    n += asn.encodeIntAttr(62, 0);
    n += asn.encodeIntAttr(2001, signature_->getModuleID());
    n += asn.encodeStringAttr(2002, moduleName);
    // Only the header of the image information; its content comes from the following calls of
    // encodeSignatureObjectCont().
    return n + asn.encodeLocalHeader(2003, infoSize, 0);
}

long KvdPage::encodeSignatureObjectHead(KvdAsn1& asn) {
    const long infoSize = signature_->getDataOnObject(nullptr, 0, 0);
    if (infoSize < 0) {
        return infoSize;
    }
    KvdAsn1 counter;
    const long head = encodeSignatureHeadAttributes(counter, infoSize);
    if (head < 0) {
        return head;
    }
    const long tail = encodeSignatureObjectTail(counter);
    // The storage header precedes its content, so head, image information and tail must all be
    // measured first. Sizes of 200, 2500 and 150 announce 2850, although this call writes only the
    // header and the 200.
    const long storage = asn.encodeStorage(head + infoSize + tail, 4, 0x8043);
    return storage + encodeSignatureHeadAttributes(asn, infoSize);
}

long KvdPage::encodeSignatureObjectCont(KvdAsn1& asn) {
    char piece[kInfoPiece];
    const long n = signature_->getDataOnObject(piece, static_cast<int>(signatureInfoDone_),
                                               static_cast<int>(kInfoPiece));
    if (n <= 0) {
        return n;
    }
    // The next read starts here: 2500 bytes go out as 1024, 1024 and 452, and the fourth read
    // returns 0.
    signatureInfoDone_ += n;
    return asn.copyBytes(piece, n);
}

// Also called by encodeSignatureObjectHead() to measure, long before the real tail is written, so
// its length must not depend on the progress of the steps.
long KvdPage::encodeSignatureObjectTail(KvdAsn1& asn) {
    char version[16] = {};
    if (signature_->getVersionStr(nullptr) > static_cast<int>(sizeof version)) {
        return -1;
    }
    signature_->getVersionStr(version);
    KvdAsn1 counter;
    const long descriptor = encodeEnptyPD(counter);
    long n = asn.encodeLocalHeader(2004, descriptor, 0);
    n += encodeEnptyPD(asn);
    n += asn.encodeStringAttr(2005, version);
    n += asn.encodeIntAttr(2006, 0);
    KvdAsn1 table;
    const long t = encodeSignatureTable(table);
    return n + asn.encodeAttrTableHeader(t) + encodeSignatureTable(asn);
}

}  // namespace kvdlib
