#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_pkisecu.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_pswd.h"

namespace kvdlib {

class KvdAllocator;

// The security layer of the KVD writer: the document's kind of security (0 none; 1, 2 and 4
// password; 3 and 5 certificate), its data key, encipherment, the body, icon, OCR and trailer
// digests, the security label and the security data. Cryptography is the back end's; -101
// reports a failed back-end call, -102 a missing key, -1 a request the type cannot take.
class KvdSecuInfo {
public:
    static constexpr int kKeyBytes = 32;
    static constexpr int kMacBytes = 32;

    explicit KvdSecuInfo(KvdAllocator& allocator);
    virtual ~KvdSecuInfo();
    KvdSecuInfo(const KvdSecuInfo&) = delete;
    KvdSecuInfo& operator=(const KvdSecuInfo&) = delete;

    virtual int setTypeOfSecurity(int type);
    virtual int setRestriction(int r1, int r2, int r3, int r4);
    virtual int setPasswords(const char* open, const char* fullAccess);
    virtual int setCertificates(const FMTLIBCertificate* openUsers,
                                const FMTLIBCertificate* fullAccessUsers, void* context);
    virtual int isSecurity() const;
    virtual long getEncryptedBytes(long n) const;
    virtual int startEncryption(const char* startVector);
    virtual long proceedEncryption(const char* in, long length, char* out);
    virtual long endEncryption(char* out);
    virtual int startHash();
    virtual int proceedHash(const char* data, long length);
    virtual int endHash(char* digest);
    virtual int startIconHash();
    virtual int proceedIconHash(const char* data, long length);
    virtual int endIconHash(char* digest);
    virtual int startOcrTextHash();
    virtual int proceedOcrTextHash(const char* data, long length);
    virtual int endOcrTextHash(char* digest);
    virtual int startOcrRectsHash();
    virtual int proceedOcrRectsHash(const char* data, long length);
    virtual int endOcrRectsHash(char* digest);
    virtual int startTrailerMAC();
    virtual int proceedTrailerMAC(const char* data, long length);
    // mac: kMacBytes bytes; getTrailerMacBytes() of them are the MAC.
    virtual int endTrailerMAC(char* mac);
    virtual void generateInitVector(char* out);
    virtual long getSecurityDataBytes();
    virtual long getSecurityData(char* out);
    virtual long getSecurityDataToFile(const char* path);
    virtual int getTrailerMacBytes() const;
    virtual void getSecurityLabel(char* out);
    virtual void setFileName(const char* pattern);
    virtual int cleanUp();
    virtual int getNeededVersion() const;
    virtual int getTreeHashBytes() const;
    virtual int getBDHashBytes() const;

    static int SecurityTypeToEncryptionAlgorithm(int type);

    int type() const { return type_; }
    int blockSize() const { return blockSize_; }

private:
    enum Digest { kBody, kIcon, kOcrText, kOcrRects, kMac, kDigests };

    int startDigest(Digest which);
    int proceedDigest(Digest which, const char* data, long length);
    int endDigest(Digest which, char* digest);
    int askDataKey();
    int encipherMac(char* mac);
    // call(delegate, operations) with the type's delegate in the type's variant; none for
    // the types without one.
    template <typename Result, typename Call>
    Result delegated(Result none, Call call);

    int type_ = 0;
    int r1_ = 0, r2_ = 0, r3_ = 0, r4_ = 0;
    int blockSize_ = 0;
    int cipher_ = -1;
    int cipherFailed_ = 0;
    unsigned char dataKey_[kKeyBytes] = {};
    KvdPswd pswd_;
    KvdPkiSecu pki_;
    int digests_[kDigests] = {-1, -1, -1, -1, -1};
    std::int64_t enciphered_ = 0;
};

// Random bytes for security material from the system's secure source; 0, or -1 when it
// cannot deliver (or for a null area or negative length).
int KvdGenerateRandomValue(char* out, int length);

}  // namespace kvdlib
