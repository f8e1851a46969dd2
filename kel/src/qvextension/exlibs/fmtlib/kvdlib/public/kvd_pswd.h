#pragma once

#include <cstdint>

namespace kvdlib {

class KvdAllocator;

// Password security of the KVD writer (64-, 128- and 256-bit variants): restrictions, two
// passwords and two random values, the fixed-size security data record and its label. It
// derives no data key: the key getters answer -102.
class KvdPswd {
public:
    static constexpr int kPasswordBytes = 256;
    static constexpr int kVerifierBytes = 32;
    static constexpr int kPatternBytes = 304;
    static constexpr int kRecordBytes = 68;
    static constexpr int kRecordBytes256 = 92;

    explicit KvdPswd(KvdAllocator& allocator);
    virtual ~KvdPswd();
    KvdPswd(const KvdPswd&) = delete;
    KvdPswd& operator=(const KvdPswd&) = delete;

    virtual void setRestriction(int r1, int r2, int r3, int r4);
    virtual void setPasswords(const char* open, const char* fullAccess);
    virtual int getDataKey64(char* out);
    virtual int getDataKey128(char* out);
    virtual int getDataKey256(char* out);
    // The record into out; its size, or 0 for a null area.
    virtual long getSecurityData64(char* out);
    virtual long getSecurityData128(char* out);
    virtual long getSecurityData256(char* out);
    // The record into a new file; its size, or -1.
    virtual long getSecurityData64ToFile(const char* path);
    virtual long getSecurityData128ToFile(const char* path);
    virtual long getSecurityData256ToFile(const char* path);
    virtual long getSecurityDataBytes64();
    virtual long getSecurityDataBytes128();
    virtual long getSecurityDataBytes256();
    virtual void getSecurityLabel64(char* out);
    virtual void getSecurityLabel128(char* out);
    virtual void getSecurityLabel256(char* out);
    virtual void setFileName(const char* pattern);
    virtual void cleanUp();

    int getDataKey64_inner(char* out);
    int getDataKey128_inner(char* out);
    int getDataKey256_inner(char* out);
    static void int2fourBytes(int v, char* out);
    void perm2fourBytes(char* out) const;
    int SHA1Calc(const char* data, int length, char* digest);
    int SHA256Calc(const char* data, int length, char* digest);

private:
    // Variant 1, 2 or 3 (64-, 128-, 256-bit).
    int buildRecord(int variant, char* out) const;
    long recordToFile(int variant, const char* path);
    void wipeSecrets();

    int r1_ = 0, r2_ = 0, r3_ = 0, r4_ = 0;
    std::uint32_t random1_ = 0;
    std::uint32_t random2_ = 0;
    char openPassword_[kPasswordBytes] = {};
    char fullAccessPassword_[kPasswordBytes] = {};
    char verifier1_[kVerifierBytes] = {};
    char verifier2_[kVerifierBytes] = {};
    char pattern_[kPatternBytes] = {};
    KvdAllocator& allocator_;
};

}  // namespace kvdlib
