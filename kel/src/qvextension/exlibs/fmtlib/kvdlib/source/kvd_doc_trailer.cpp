// The trailer of a KVD document, one step per call: the object offsets, the tree sizes and,
// with the layers active, the security label, data, tree digest and MAC, and on the signature
// road a second copy of tree and trailer that carries the signature of the first.
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

namespace kvdlib {

namespace {
constexpr long kStepArea = 1024;
}  // namespace

// The elements of the current step into asn; next and offsets receive what follows.
long KvdDoc::encodeTrailerStep(KvdAsn1& asn, int& next, int& offsets) {
    switch (progress_) {
        case kTrailerHead:
            encodeTrailerHeader(asn);
            encodeTrailerHeader2(asn);
            next = objectCount_ > 0 ? kTrailerOffsets : kTrailerSums;
            return 0;
        case kTrailerOffsets:
            offsets = objectCount_ - offsetsWritten_;
            if (offsets > kOffsetsPerStep) offsets = kOffsetsPerStep;
            encodeBulkDataTable(asn, offsetsWritten_, offsets);
            next = offsetsWritten_ + offsets < objectCount_ ? kTrailerOffsets : kTrailerSums;
            return 0;
        case kTrailerSums:
            encodeTrailerTrailer(asn);
            next = secured() ? kTrailerSecurityData : kTrailerMiddle;
            return 0;
        case kTrailerMiddle:
            if (secured() && security_->endTrailerMAC(mac_) < 0) return -101;
            encodeTrailerTrailer2(asn);
            encodeTrailerTrailer3(asn);
            next = signaturePass_ == kSecondPass ? kTrailerSignature : kTrailerLength;
            return 0;
        case kTrailerLength:
            encodeTrailerTrailer4(asn);
            next = kTrailerDone;
            return 0;
        default:
            return -1;
    }
}

long KvdDoc::writeTrailer(KvdBuffer& buffer) {
    if (progress_ == kTrailerSecurityData) return putSecurityData(buffer);
    if (progress_ == kTrailerSignature) return putSignatureData(buffer);
    if (progress_ == kTrailerDone) return static_cast<long>(buffer.count());
    std::uint8_t area[kStepArea];
    KvdAsn1 asn(area, sizeof area);
    int next = kTrailerDone;
    int offsets = 0;
    const long encoded = encodeTrailerStep(asn, next, offsets);
    if (encoded < 0) return encoded;
    // A step without elements (no layer active) only moves on.
    const long put = asn.length() > 0 ? kvdPutStep(buffer, asn) : 1;
    if (put < 0) return put;
    if (put == 0) return static_cast<long>(buffer.count());
    offsetsWritten_ += offsets;
    if (progress_ == kTrailerSums && next == kTrailerSecurityData &&
        security_->startTrailerMAC() < 0) {
        return -101;
    }
    const bool firstTrailerDone = progress_ == kTrailerLength && signaturePass_ == kFirstPass;
    progress_ = next;
    return firstTrailerDone ? finishFirstTrailer(buffer) : static_cast<long>(buffer.count());
}

// The security data goes to its file, then back through the trailer MAC into the buffer; the
// file is removed once read.
long KvdDoc::putSecurityData(KvdBuffer& buffer) {
    if (!secuDataOpen_) {
        char path[kPatternBytes + 16];
        if (!kvdFillFilePattern(secuPattern_, 0, path, sizeof path)) return -1;
        const long written = security_->getSecurityDataToFile(path);
        if (written < 0) return written;
        if (secuDisk_.initialize(path) != 0 || secuDisk_.openForRead() != 0) return -1;
        secuDataOpen_ = true;
        if (secuDisk_.size() != secuDataSize_) return -1;
    }
    for (;;) {
        const long got = buffer.readWithMAC(secuDisk_, security_);
        if (got < 0) return got;
        if (got == 0) break;
    }
    if (secuDisk_.position() < secuDisk_.size()) return static_cast<long>(buffer.count());
    secuDisk_.remove();
    secuDataOpen_ = false;
    progress_ = kTrailerMiddle;
    return static_cast<long>(buffer.count());
}

long KvdDoc::putSignatureData(KvdBuffer& buffer) {
    const long put = buffer.putBytes(signatureArea_ + signatureWritten_,
                                     static_cast<long>(signatureSize_ - signatureWritten_));
    if (put < 0) return put;
    signatureWritten_ += put;
    if (signatureWritten_ == signatureSize_) progress_ = kTrailerLength;
    return static_cast<long>(buffer.count());
}

// Everything up to here is signed: the slot of the final version gives the signature, the
// other slots are dropped and the buffer stops hashing. Then tree and trailer follow again.
long KvdDoc::finishFirstTrailer(KvdBuffer& buffer) {
    const int slot = getSlotIDfromFileVer(getFinalFileVersion());
    if (slot < 0) return -1;
    const long size = signature_->getSignatureData(slot, nullptr);
    if (size < 0) return size;
    if (size > kMaxSignature) {
        std::printf("kvdlib: %ld bytes SignedData is larger than my max %ld\n", size,
                    kMaxSignature);
        return -103;
    }
    const long n = signature_->getSignatureData(slot, reinterpret_cast<char*>(signatureArea_));
    if (n < 0) return n;
    signatureSize_ = n;
    signatureWritten_ = 0;
    signature_->cancelDoc();
    buffer.setSigInfo(nullptr);
    firstTrailerFinished_ = true;
    firstTrailerEnd_ = buffer.total();
    signaturePass_ = kSecondPass;
    offsetsWritten_ = 0;
    progress_ = 0;
    return static_cast<long>(buffer.count());
}

long KvdDoc::getFileTrailer(KvdBuffer* buffer) {
    if (buffer == nullptr || compressor_ == nullptr || writingArea_ == nullptr) return -1;
    firstTrailerFinished_ = false;
    raiseFeatureVersion();
    if (signing() && signaturePass_ == kNoSignature) signaturePass_ = kFirstPass;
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
        if (r != 0 || firstTrailerFinished_) return r;
    }
}

}  // namespace kvdlib
