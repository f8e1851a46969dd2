#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_certlist.h"

namespace kvdlib {

class WriteBuffer;

// Certificate signature of the KVD writer: up to kMaxSlots PKCS #7 signed-data digests of the
// back end (one per candidate file version), the signing time, and the DER encoders of the
// authenticated attribute and of the signature image information.
class KvdPkiSig {
public:
    static constexpr int kMaxSlots = 5;
    static constexpr long kMaxSignedData = 10240;
    static constexpr int kAuthAttributeBytes = 30;

    KvdPkiSig();
    virtual ~KvdPkiSig() = default;
    KvdPkiSig(const KvdPkiSig&) = delete;
    KvdPkiSig& operator=(const KvdPkiSig&) = delete;

    virtual int setCertificate(const FMTLIBCertificate* signer, void* context);
    virtual int setDimension(int d1, int d2);
    virtual int startDigest();
    virtual int cancelDigest(char* area);
    virtual int proceedDigest(const char* data, long length);
    virtual int proceedDigestToSlot(int slot, const char* data, long length);
    virtual int setSignedTime(const FMTLIBTime& time);
    // Without out the size of the signed data; with out the bytes written (room for
    // kMaxSignedData).
    virtual long getPKCS7Signed(int slot, char* out);
    virtual int getModuleName(char* out);
    virtual int getModuleID();
    // The image information into out, or its size for a null out.
    virtual long getDataOnObject(char* out);
    virtual int setDigestAlgorithm(int code);
    virtual int setSlotNum(int n);

    long EncodeAuthenticatedAttribute(WriteBuffer* sink);
    long EncodeNQSigImageInfo(WriteBuffer* sink);
    long EncodeTimeAttribute(WriteBuffer* sink);
    long EncodeSignedTime(WriteBuffer* sink);
    long EncodeSignerCert(WriteBuffer* sink);
    long EncodeSignRemark(WriteBuffer* sink);
    long EncodeStampInfo(WriteBuffer* sink);
    long EncodeStampColor(WriteBuffer* sink);
    long EncodeLogoInfo(WriteBuffer* sink);

    int slotCount() const { return slotCount_; }
    int digestCode() const { return digest_; }

private:
    long signedDataSize();
    bool digestStarted() const;

    KvdCertList signer_;
    FMTLIBTime time_{};
    int slots_[kMaxSlots] = {-1, -1, -1, -1, -1};
    int slotCount_ = 1;
    int digest_ = -1;
    int dimension1_ = 0;
    int dimension2_ = 0;
};

}  // namespace kvdlib
