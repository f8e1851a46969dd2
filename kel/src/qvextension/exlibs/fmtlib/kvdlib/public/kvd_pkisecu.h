#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_certlist.h"

namespace kvdlib {

class KvdAllocator;
class WriteBuffer;

// Certificate security of the KVD writer: restrictions, the users named by certificate, a
// random data key, and the security data as DER around a PKCS #7 enveloped-data object that
// the back end makes for the open users. Width 0 is the 128-bit form, 1 the 256-bit form.
class KvdPkiSecu {
public:
    enum SecuType { kWidth128 = 0, kWidth256 = 1 };
    static constexpr int kPatternBytes = 304;
    static constexpr int kKeyBytes = 32;

    explicit KvdPkiSecu(KvdAllocator& allocator);
    virtual ~KvdPkiSecu();
    KvdPkiSecu(const KvdPkiSecu&) = delete;
    KvdPkiSecu& operator=(const KvdPkiSecu&) = delete;

    virtual void setRestriction(int r1, int r2, int r3, int r4);
    virtual void setCertificates(const FMTLIBCertificate* openUsers,
                                 const FMTLIBCertificate* fullAccessUsers, void* context);
    virtual int getDataKey128(char* out);
    virtual int getDataKey256(char* out);
    // Security data into out or a new file: its size or a negative result; 0 for null.
    virtual long getSecurityData128(char* out);
    virtual long getSecurityData128ToFile(const char* path);
    virtual long getSecurityData256(char* out);
    virtual long getSecurityData256ToFile(const char* path);
    // Measures the security data; this makes the enveloped-data file that writing consumes.
    virtual long getSecurityDataBytes();
    virtual long getSecurityDataBytes256();
    virtual void getSecurityLabel(char* out);
    virtual void getSecurityLabel256(char* out);
    virtual void setFileName(const char* pattern);
    virtual int cleanUp();

    int createRandom(unsigned char* out, int count);
    int clearDataFile();
    int SHA1Calc(const char* data, int length, char* digest);

    long EncodeNQSecurityInfo(WriteBuffer* sink, SecuType width);
    long EncodePermissionData(WriteBuffer* sink);
    long EncodeSecurityContentInfo(WriteBuffer* sink, SecuType width);
    long EncodeSecurityContent(WriteBuffer* sink, SecuType width);
    long EncodeEnvelopedData(WriteBuffer* sink, SecuType width);
    long GetEnvelopedData(WriteBuffer* sink, SecuType width);
    long EncodeSecurityData(WriteBuffer* sink, SecuType width);
    long EncodeOpenUsers(WriteBuffer* sink);
    long EncodeFullAccessUsers(WriteBuffer* sink);
    long EncodeNQUserInfo(WriteBuffer* sink, KvdCertList& list, long entry);
    long EncodeDataEncryptionKey(WriteBuffer* sink, SecuType width);
    long EncodeDataEncryptionAlgorithm(WriteBuffer* sink, SecuType width);

    unsigned char permissionByte() const;

private:
    // The temporary file of the pattern with the number (9 plain, 8 enveloped); false when
    // there is no usable pattern.
    bool dataFileName(int number, char* out) const;
    long EncodeUsers(WriteBuffer* sink, KvdCertList& list);
    int newDataKey(char* out, int bytes);
    long securityDataToFile(const char* path, SecuType width);
    long securityDataToMemory(char* out, SecuType width);
    long makeEnvelopedData(SecuType width, const char* plainPath, const char* envelopedPath);

    int r1_ = 0, r2_ = 0, r3_ = 0, r4_ = 0;
    KvdCertList openUsers_;
    KvdCertList fullAccessUsers_;
    unsigned char dataKey_[kKeyBytes] = {};
    char pattern_[kPatternBytes] = {};
};

}  // namespace kvdlib
