// The security layer with a working back end (the test one over libcrypto), checked against
// libcrypto itself.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/write_buffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte k is (31k + 7) mod 256, so the data runs 7, 38, 69 and so on, wraps from 255 at k = 8 to 30
// at k = 9, and repeats after 256 bytes. Being computed, it gives the same input to the code under
// test and to libcrypto.
Bytes pattern(std::size_t n) {
    Bytes v(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<std::uint8_t>(k * 31 + 7);
    return v;
}

// The buffer starts at libcrypto's largest digest size and is cut to the length EVP_Digest
// reports: 20 bytes for SHA-1, 32 for SHA-256. Callers rely on that size when they compare or pad.
Bytes digestOf(const EVP_MD* md, const Bytes& data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned n = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &n, md, nullptr);
    out.resize(n);
    return out;
}

// AES-128-CBC with the given key and start block; padded as the test back end pads.
Bytes aes128(const Bytes& key, const Bytes& iv, const Bytes& data, bool pad) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
    // Padding is set after the init call, which sets up the context. With it off, the input has to
    // be a whole number of 16-byte blocks, or the final call fails and adds nothing.
    EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
    // The 32 spare bytes hold the extra block that padding adds: 3000 bytes of input become 3008,
    // and 32 bytes become 48.
    Bytes out(data.size() + 32);
    int n = 0, rest = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
    // The last block goes directly behind the n bytes already written, and the result is then cut
    // to n + rest.
    EVP_EncryptFinal_ex(ctx, out.data() + n, &rest);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + rest));
    return out;
}

// The test back end records its calls in state that outlives a single test, so the fixture clears
// it both before and after each one. A forced certificate size or old piece lengths would
// otherwise reach the next test.
class SecurityCryptoTest : public ::testing::Test {
protected:
    void SetUp() override { secfmt_testing::reset_calls(); }
    void TearDown() override { secfmt_testing::reset_calls(); }

    // As a fixture member, the allocator is destroyed after the test body's locals, so it outlives
    // the objects built on it there.
    testing::HeapAllocator allocator;
};

TEST_F(SecurityCryptoTest, EncipheredSizesRoundUpToWholeBlocks) {
    KvdSecuInfo info(allocator);
    ASSERT_EQ(info.setTypeOfSecurity(2), 0);
    EXPECT_EQ(info.blockSize(), 16);
    // Zero still takes one block, an exact multiple stays as it is (32 gives 32), and one byte
    // more opens a new block (33 gives 48).
    const long rows[][2] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}};
    for (const auto& row : rows) EXPECT_EQ(info.getEncryptedBytes(row[0]), row[1]) << row[0];
    // A negative length comes back as -1 and is not rounded up to a block.
    EXPECT_EQ(info.getEncryptedBytes(-1), -1);
    ASSERT_EQ(info.setTypeOfSecurity(1), 0);
    EXPECT_EQ(info.getEncryptedBytes(9), 16);
    // Before any block size is known nothing is rounded (and nothing divides by zero).
    KvdSecuInfo fresh(allocator);
    EXPECT_EQ(fresh.getEncryptedBytes(17), 17);
}

// The piece lengths show how the input is cut, and the comparison with a one-shot libcrypto digest
// shows that the cutting does not change the result.
TEST_F(SecurityCryptoTest, DigestsGoToTheBackEndInPiecesOf1024) {
    const Bytes data = pattern(2500);
    struct Row {
        int type;
        const EVP_MD* md;
    };
    // Type 2 hashes with SHA-1 and type 4 with SHA-256.
    for (const Row row : {Row{2, EVP_sha1()}, Row{4, EVP_sha256()}}) {
        SCOPED_TRACE(row.type);
        KvdSecuInfo info(allocator);
        info.setTypeOfSecurity(row.type);
        ASSERT_EQ(info.startHash(), 0);
        // Clearing the record after startHash leaves the pieces of proceedHash alone in the list:
        // 2500 = 1024 + 1024 + 452.
        secfmt_testing::reset_calls();
        ASSERT_EQ(info.proceedHash(reinterpret_cast<const char*>(data.data()), 2500), 0);
        EXPECT_EQ(secfmt_testing::lengths(), (std::vector<std::int64_t>{1024, 1024, 452}));
        // The buffer has room for the longer digest. For SHA-1 the comparison below covers the
        // first 20 bytes.
        Bytes digest(32, 0);
        ASSERT_EQ(info.endHash(reinterpret_cast<char*>(digest.data())), 0);
        const Bytes expected = digestOf(row.md, data);
        EXPECT_EQ(Bytes(digest.begin(), digest.begin() + static_cast<long>(expected.size())),
                  expected);
        // The context has ended: a second end touches nothing.
        Bytes untouched(32, 0x66);
        EXPECT_EQ(info.endHash(reinterpret_cast<char*>(untouched.data())), 0);
        EXPECT_EQ(untouched, Bytes(32, 0x66));
    }
}

TEST_F(SecurityCryptoTest, ThePasswordDigestsMatchLibcrypto) {
    KvdPswd pswd(allocator);
    const Bytes data = pattern(1500);
    // Both digests share this buffer. SHA-1 is compared over its first 20 bytes, then SHA-256
    // overwrites and is compared over all 32.
    Bytes digest(32, 0);
    ASSERT_EQ(pswd.SHA1Calc(reinterpret_cast<const char*>(data.data()), 1500,
                            reinterpret_cast<char*>(digest.data())),
              0);
    EXPECT_EQ(Bytes(digest.begin(), digest.begin() + 20), digestOf(EVP_sha1(), data));
    ASSERT_EQ(pswd.SHA256Calc(reinterpret_cast<const char*>(data.data()), 1500,
                              reinterpret_cast<char*>(digest.data())),
              0);
    EXPECT_EQ(digest, digestOf(EVP_sha256(), data));
}

// Types 2 and 3 encipher the zero-padded MAC digest with code 18 over a zero block. Type 2's
// password security gives no key, so its data key stays zero.
TEST_F(SecurityCryptoTest, TheTrailerMacIsTheEncipheredDigest) {
    KvdSecuInfo info(allocator);
    ASSERT_EQ(info.setTypeOfSecurity(2), 0);
    const Bytes data = pattern(3000);
    ASSERT_EQ(info.startTrailerMAC(), 0);
    ASSERT_EQ(info.proceedTrailerMAC(reinterpret_cast<const char*>(data.data()), 3000), 0);
    // The 0xAA fill makes any byte that endTrailerMAC leaves unwritten show up in the comparison
    // of all 32.
    Bytes mac(32, 0xAA);
    ASSERT_EQ(info.endTrailerMAC(reinterpret_cast<char*>(mac.data())), 0);
    // The SHA-1 digest has 20 bytes, and 12 zeros bring it to 32, which is two whole cipher
    // blocks. That is why the reference runs with padding off: padding would add a third block and
    // give 48 bytes.
    Bytes padded = digestOf(EVP_sha1(), data);
    padded.resize(32, 0);
    EXPECT_EQ(mac, aes128(Bytes(16, 0), Bytes(16, 0), padded, false));
    EXPECT_EQ(info.getTrailerMacBytes(), 32);
}

// One pass through the buffer has to yield the cipher text and, over the plain bytes, the digest.
// Both are therefore started before the first byte is put in.
TEST_F(SecurityCryptoTest, TheSecurityRoadOfTheOutputBuffer) {
    KvdSecuInfo info(allocator);
    ASSERT_EQ(info.setTypeOfSecurity(2), 0);
    const char vector[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(info.startEncryption(vector), 0);
    ASSERT_EQ(info.startHash(), 0);

    KvdBuffer buffer(allocator);
    ASSERT_EQ(buffer.initialize(2048), 0);
    const Bytes data = pattern(3000);
    // Room for the cipher's carry-over stays free.
    EXPECT_EQ(buffer.putBytesWithSecurity(data.data(), 3000, &info), 2048 - 16);
    Bytes out;
    void* p = nullptr;
    // getData hands out the filled part piece by piece and returns 0 once the buffer is empty,
    // which also makes room for the next put.
    for (long n; (n = buffer.getData(p)) > 0;) {
        out.insert(out.end(), static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + n);
    }
    // The remaining 3000 - 2032 = 968 bytes continue the same cipher chain and the same digest.
    EXPECT_EQ(buffer.putBytesWithSecurity(data.data() + 2032, 968, &info), 968);
    // 3000 is 187 blocks and 8 bytes. Those 8 bytes wait in the cipher until the flush, which pads
    // them to one last block of 16, so the total is 3008.
    EXPECT_EQ(buffer.flushWithSecurity(&info), 16);
    for (long n; (n = buffer.getData(p)) > 0;) {
        out.insert(out.end(), static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + n);
    }
    // The eight bytes given to startEncryption form the first half of the cipher's 16-byte start
    // block, and the other half is zero.
    Bytes iv(vector, vector + 8);
    iv.resize(16, 0);
    EXPECT_EQ(out, aes128(Bytes(16, 0), iv, data, true));
    // The total counts the enciphered bytes that left the buffer, 3008, not the 3000 put in.
    EXPECT_EQ(buffer.total(), static_cast<std::int64_t>(out.size()));
    Bytes digest(32, 0);
    ASSERT_EQ(info.endHash(reinterpret_cast<char*>(digest.data())), 0);
    EXPECT_EQ(Bytes(digest.begin(), digest.begin() + 20), digestOf(EVP_sha1(), data));

    KvdSecuInfo none(allocator);
    // Without security there is no held-back block, so the flush adds nothing, and a null object
    // is accepted in the same way. The put then takes its 10 bytes with no cipher or digest
    // started.
    EXPECT_EQ(buffer.flushWithSecurity(&none), 0);
    EXPECT_EQ(buffer.flushWithSecurity(nullptr), 0);
    EXPECT_EQ(buffer.putBytesWithSecurity(data.data(), 10, &none), 10);
}

// The same disk store is read twice through one buffer and one security object, first enciphered
// and then plain with a MAC, and both results are compared with libcrypto.
TEST_F(SecurityCryptoTest, StoresPassEncipheredOrThroughTheMac) {
    fmtlib_testing::TempDir dir;
    const Bytes data = pattern(5000);
    KvdDisk disk(allocator);
    ASSERT_EQ(disk.initialize(dir.file("store").c_str()), 0);
    ASSERT_EQ(disk.open(), 0);
    ASSERT_EQ(disk.write(data.data(), 5000, -1), 5000);
    ASSERT_EQ(disk.openForRead(), 0);

    KvdSecuInfo info(allocator);
    ASSERT_EQ(info.setTypeOfSecurity(2), 0);
    const char vector[8] = {};
    ASSERT_EQ(info.startEncryption(vector), 0);
    ASSERT_EQ(info.startHash(), 0);
    KvdBuffer buffer(allocator);
    ASSERT_EQ(buffer.initialize(2048), 0);
    Bytes out;
    void* p = nullptr;
    // A read returns 0 at the end of the store, and a negative result stops the test at the
    // assertion. The inner loop empties the buffer before each new read.
    for (long got; (got = buffer.readWithSecurity(disk, &info)) != 0;) {
        ASSERT_GT(got, 0);
        for (long n; (n = buffer.getData(p)) > 0;) {
            out.insert(out.end(), static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + n);
        }
    }
    // 5000 bytes are 312 blocks and 8 bytes, so a padded block is still due after the last read.
    // The complete output is 5008 bytes.
    ASSERT_GT(buffer.flushWithSecurity(&info), 0);
    for (long n; (n = buffer.getData(p)) > 0;) {
        out.insert(out.end(), static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + n);
    }
    EXPECT_EQ(out, aes128(Bytes(16, 0), Bytes(16, 0), data, true));

    // The same store read plainly, every byte also through the trailer MAC.
    disk.rewind();
    // The MAC starts afresh on the object that has just enciphered. The earlier run must not
    // affect it, as the last comparison uses the store's bytes alone.
    ASSERT_EQ(info.startTrailerMAC(), 0);
    out.clear();
    for (long got; (got = buffer.readWithMAC(disk, &info)) != 0;) {
        ASSERT_GT(got, 0);
        for (long n; (n = buffer.getData(p)) > 0;) {
            out.insert(out.end(), static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + n);
        }
    }
    EXPECT_EQ(out, data);
    Bytes mac(32, 0);
    ASSERT_EQ(info.endTrailerMAC(reinterpret_cast<char*>(mac.data())), 0);
    Bytes padded = digestOf(EVP_sha1(), data);
    padded.resize(32, 0);
    EXPECT_EQ(mac, aes128(Bytes(16, 0), Bytes(16, 0), padded, false));
}

// The certificate security: recipients by index, their certificates from the context.
class CertificateSecurityTest : public SecurityCryptoTest {
protected:
    // This override replaces the base SetUp, so it calls it by hand to clear the back end's record
    // first.
    void SetUp() override {
        SecurityCryptoTest::SetUp();
        ASSERT_TRUE(secfmt_testing::make_identity("KVD reader", &cert, &key));
        // The context holds the same pointer that TearDown frees, so the fixture stays the owner
        // of the certificate.
        context.recipients.push_back(cert);
        unsigned char* der = nullptr;
        // Given a null pointer, i2d_X509 allocates the output itself. The bytes are copied into
        // the context and the allocation goes back through OPENSSL_free.
        const int n = i2d_X509(cert, &der);
        context.certificate.assign(der, der + n);
        OPENSSL_free(der);
    }
    // googletest runs this even when SetUp stopped at its assertion. Both free calls accept null,
    // which is what the members start as.
    void TearDown() override {
        X509_free(cert);
        EVP_PKEY_free(key);
        SecurityCryptoTest::TearDown();
    }

    // Opens the enveloped data with the recipient's key.
    Bytes openEnvelope(const Bytes& der) {
        // d2i_PKCS7 moves the pointer it is given, so it works on a copy.
        const unsigned char* p = der.data();
        PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
        EXPECT_NE(p7, nullptr);
        // The expectation above does not leave the function, and a fatal assertion cannot be used
        // where a value is returned, hence the explicit return.
        if (p7 == nullptr) return {};
        BIO* out = BIO_new(BIO_s_mem());
        EXPECT_EQ(PKCS7_decrypt(p7, key, cert, out, 0), 1);
        char* bytes = nullptr;
        // These bytes belong to the memory BIO and have to be copied before it is freed.
        const long n = BIO_get_mem_data(out, &bytes);
        Bytes plain(bytes, bytes + n);
        BIO_free(out);
        PKCS7_free(p7);
        return plain;
    }

    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    secfmt_testing::Context context;
};

// Walks the encoded security data from the outside in, then opens the envelope with the
// recipient's private key and checks what it carries.
TEST_F(CertificateSecurityTest, SecurityDataCarriesTheKeyToTheOpenUsers) {
    fmtlib_testing::TempDir dir;
    struct Row {
        int type;
        std::size_t keyBytes;
        Bytes algorithm;
    };
    const Row rows[] = {
        {3, 16, {0x30, 0x0B, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x02}},
        {5, 32, {0x30, 0x0B, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2A}},
    };
    // Index 0 selects the first recipient in the context, the certificate made in SetUp.
    const int64_t index[] = {0};
    const FMTLIBCertificate open{1, 1, nullptr, index};
    const FMTLIBCertificate fullAccess{1, 0, nullptr, nullptr};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        KvdSecuInfo info(allocator);
        ASSERT_EQ(info.setTypeOfSecurity(row.type), 0);
        // A non-zero third restriction clears one bit of the permission byte, 0xF0 to 0xE0. That
        // value is expected twice below, in the clear part and inside the envelope.
        ASSERT_EQ(info.setRestriction(0, 0, 1, 0), 0);
        ASSERT_EQ(info.setCertificates(&open, &fullAccess, &context), 0);
        info.setFileName((dir.path() + "/data_s0_%d.tmp").c_str());

        // Asking for the size already builds the data and leaves it in a temporary file. Fetching
        // it afterwards returns the same number of bytes and removes the file.
        const long size = info.getSecurityDataBytes();
        ASSERT_GT(size, 0);
        EXPECT_EQ(fmtlib_testing::run_command("ls " + dir.path()), "data_s0_8.tmp\n")
            << "only the enveloped data may wait for the write";
        // Four extra bytes of 0xEE show a write past the announced size.
        Bytes data(static_cast<std::size_t>(size) + 4, 0xEE);
        ASSERT_EQ(info.getSecurityData(reinterpret_cast<char*>(data.data())), size);
        EXPECT_EQ(data[static_cast<std::size_t>(size)], 0xEE);
        data.resize(static_cast<std::size_t>(size));
        EXPECT_EQ(fmtlib_testing::run_command("ls " + dir.path()), "");

        // 30 L, INTEGER 1, the permission bits, 30 L, the enveloped-data identifier, A0 L, 00 L.
        ASSERT_EQ(data[0], 0x30);
        // In DER, a length byte of 0x82 means two length bytes follow, so the header is 4 bytes
        // long. Otherwise the one-byte form 0x81 is assumed, with 3. The content is too long for
        // the short form because it holds a whole certificate.
        const std::size_t body = data[1] == 0x82 ? 4 : 3;
        const Bytes head = {0x02, 0x01, 0x01, 0x03, 0x02, 0x00, 0xE0};
        ASSERT_EQ(Bytes(data.begin() + body, data.begin() + body + 7), head);
        std::size_t at = body + 7;
        ASSERT_EQ(data[at], 0x30);
        at += data[at + 1] == 0x82 ? 4 : 3;
        const Bytes oid = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};
        ASSERT_EQ(Bytes(data.begin() + at, data.begin() + at + 11), oid);
        at += 11;
        ASSERT_EQ(data[at], 0xA0);
        at += data[at + 1] == 0x82 ? 4 : 3;
        ASSERT_EQ(data[at], 0x00);
        at += data[at + 1] == 0x82 ? 4 : 3;

        const Bytes plain = openEnvelope(Bytes(data.begin() + at, data.end()));
        // 30 L, the permission bits, the open users (one entry around the certificate), the empty
        // full-access users, the key and the cipher identifier.
        Bytes entry = {0x30, 0x82, static_cast<std::uint8_t>(context.certificate.size() >> 8),
                       static_cast<std::uint8_t>(context.certificate.size())};
        entry.insert(entry.end(), context.certificate.begin(), context.certificate.end());
        Bytes expected;
        expected.reserve(8 + entry.size() + 4);
        expected.insert(expected.end(), {0x03, 0x02, 0x00, 0xE0, 0x31, 0x82,
                                         static_cast<std::uint8_t>(entry.size() >> 8),
                                         static_cast<std::uint8_t>(entry.size())});
        expected.insert(expected.end(), entry.begin(), entry.end());
        expected.insert(expected.end(),
                        {0x31, 0x00, 0x04, static_cast<std::uint8_t>(row.keyBytes)});
        // The ranges below count from both ends of the plain text, so a shorter one has to stop
        // the test before they are formed.
        ASSERT_GT(plain.size(), expected.size() + row.keyBytes);
        const std::size_t plainBody = plain[1] == 0x82 ? 4 : 3;
        EXPECT_EQ(Bytes(plain.begin() + plainBody,
                        plain.begin() + plainBody + static_cast<long>(expected.size())),
                  expected);
        // The key lies directly before the cipher identifier at the end. It is random, so it can
        // be checked for being non-zero but not for a value. The name hides the fixture's private
        // key in this scope.
        const Bytes key(plain.end() - static_cast<long>(row.algorithm.size() + row.keyBytes),
                        plain.end() - static_cast<long>(row.algorithm.size()));
        EXPECT_NE(key, Bytes(row.keyBytes, 0));
        EXPECT_EQ(Bytes(plain.end() - static_cast<long>(row.algorithm.size()), plain.end()),
                  row.algorithm);
        // Cleaning up succeeds although the temporary file is already gone.
        EXPECT_EQ(info.cleanUp(), 0);
    }
}

TEST_F(CertificateSecurityTest, SecurityDataToAFileAndTheUserLists) {
    fmtlib_testing::TempDir dir;
    const int64_t index[] = {0};
    const FMTLIBCertificate open{1, 1, nullptr, index};
    KvdSecuInfo info(allocator);
    ASSERT_EQ(info.setTypeOfSecurity(3), 0);
    ASSERT_EQ(info.setRestriction(0, 0, 0, 0), 0);
    info.setCertificates(&open, nullptr, &context);
    info.setFileName((dir.path() + "/s_%d.tmp").c_str());
    const long size = info.getSecurityDataBytes();
    ASSERT_GT(size, 0);
    const std::string path = dir.file("security");
    ASSERT_EQ(info.getSecurityDataToFile(path.c_str()), size);
    EXPECT_EQ(static_cast<long>(fmtlib_testing::read_file(path).size()), size);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The security data file is readable and writable by its owner and closed to group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    KvdPkiSecu pki(allocator);
    pki.setCertificates(&open, nullptr, &context);
    unsigned char lists[2] = {};
    WriteBuffer sink(lists);
    // With no full-access certificates the list is still written, as an empty set of two bytes.
    EXPECT_EQ(pki.EncodeFullAccessUsers(&sink), 2);
    EXPECT_EQ(Bytes(lists, lists + 2), (Bytes{0x31, 0x00}));
    // A null sink writes nothing and returns the length: the certificate plus two four-byte
    // headers, one for the entry and one for the set.
    EXPECT_EQ(pki.EncodeOpenUsers(nullptr), static_cast<long>(context.certificate.size()) + 8);

    // The back end is made to report unusable sizes, and each kind has its own code: negative
    // gives -104, above the limit -103, zero -101.
    secfmt_testing::set_certificate_size(-20);
    EXPECT_EQ(pki.EncodeOpenUsers(nullptr), -104);
    // This is one byte over the limit of 8192, and the one case here that is also checked for its
    // printed message.
    secfmt_testing::set_certificate_size(8193);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(pki.EncodeOpenUsers(nullptr), -103);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "kvdlib: 8193 bytes cert is larger than my max 8192\n");
    secfmt_testing::set_certificate_size(0);
    EXPECT_EQ(pki.EncodeOpenUsers(nullptr), -101);
}

// The buffers are longer than either key, so the zeros behind byte 32 and byte 16 show that each
// call keeps to its width.
TEST_F(CertificateSecurityTest, DataKeysAreFreshAndOfTheirWidth) {
    KvdPkiSecu pki(allocator);
    Bytes first(40, 0), second(40, 0);
    ASSERT_EQ(pki.getDataKey256(reinterpret_cast<char*>(first.data())), 0);
    ASSERT_EQ(pki.getDataKey128(reinterpret_cast<char*>(second.data())), 0);
    EXPECT_EQ(Bytes(second.begin() + 16, second.end()), Bytes(24, 0));
    EXPECT_EQ(Bytes(first.begin() + 32, first.end()), Bytes(8, 0));
    // The two keys are drawn separately. Equal first halves by chance would be a 1 in 2^128 event.
    EXPECT_NE(Bytes(first.begin(), first.begin() + 16), Bytes(second.begin(), second.begin() + 16));
    EXPECT_NE(Bytes(first.begin(), first.begin() + 32), Bytes(32, 0));
}

TEST(KvdGenerateRandomValue, FillsExactlyTheLengthAsked) {
    char a[40], b[40];
    // The fill value marks the eight bytes behind the 32 asked for, which have to survive the
    // call.
    std::memset(a, 0x5C, sizeof a);
    std::memset(b, 0x5C, sizeof b);
    ASSERT_EQ(KvdGenerateRandomValue(a, 32), 0);
    ASSERT_EQ(KvdGenerateRandomValue(b, 32), 0);
    for (int k = 32; k < 40; ++k) {
        EXPECT_EQ(a[k], 0x5C);
        EXPECT_EQ(b[k], 0x5C);
    }
    EXPECT_NE(std::memcmp(a, b, 32), 0);
    // A null target or a negative length is refused with -1.
    EXPECT_EQ(KvdGenerateRandomValue(nullptr, 4), -1);
    EXPECT_EQ(KvdGenerateRandomValue(a, -1), -1);
}

}  // namespace
}  // namespace kvdlib
