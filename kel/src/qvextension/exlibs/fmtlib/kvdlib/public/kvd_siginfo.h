#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_pkisig.h"

namespace kvdlib {

// The signature layer of the KVD writer: type 0 none, 1 certificate signature with SHA-1
// (digest code 33), 2 with SHA-256 (code 36). Checks the type and forwards to the certificate
// signature. Results: -1 refused, -101 back-end failure, -103 too large, -104 and -105
// distinguished back-end failures.
class KvdSigInfo {
public:
    static constexpr int kImageInfoBytes = 9216;

    KvdSigInfo() = default;
    virtual ~KvdSigInfo() = default;
    KvdSigInfo(const KvdSigInfo&) = delete;
    KvdSigInfo& operator=(const KvdSigInfo&) = delete;

    virtual int setTypeOfSignature(int type);
    virtual int setCertificate(const FMTLIBCertificate* signer, void* context);
    virtual int setSignedTime(const FMTLIBTime& time);
    virtual int isSignature() const;
    virtual int setSlotNum(int n);
    virtual int startDoc();
    virtual int cancelDoc();
    virtual int proceedHash(const char* data, long length);
    virtual int proceedHashToSlot(int slot, const char* data, long length);
    virtual long getSignatureData(int slot, char* out);
    virtual int setPosition(int page, int a, int b, int d1, int d2);
    virtual int getPosition(int* page, int* a, int* b, int* d1, int* d2) const;
    virtual int getModuleName(char* out);
    virtual int getModuleID();
    virtual int getVersionStr(char* out) const;
    // The image information in pieces: offset 0 encodes it afresh.
    virtual long getDataOnObject(char* out, int offset, int length);
    virtual int getNeededVersion() const;

    int type() const { return type_; }
    KvdPkiSig& pkiSig() { return pki_; }

private:
    bool isCertificateSignature() const { return type_ == 1 || type_ == 2; }
    long imageInfoSize();

    KvdPkiSig pki_;
    int type_ = 0;
    int position_[5] = {};
    unsigned char cache_[kImageInfoBytes] = {};
    std::int64_t cacheLength_ = 0;
};

}  // namespace kvdlib
