// The signature layer with a working back end (the test one over libcrypto).
#include <gtest/gtest.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/write_buffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Gives each test its own signer key and certificate in context, which the fixture owns and frees
// in TearDown. The certificate bytes come from a file instead and are the ones the image
// information has to contain.
class SignatureCryptoTest : public ::testing::Test {
protected:
    void SetUp() override {
        secfmt_testing::reset_calls();
        ASSERT_TRUE(
            secfmt_testing::make_identity("KVD signer", &context.signer_cert, &context.signer_key));
        // Without this variable in the environment every test of the fixture fails during its
        // setup.
        const char* root = std::getenv("MFP_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        context.certificate =
            fmtlib_testing::read_file(std::string(root) + "/testdata/kvd/test_cert.der");
        ASSERT_FALSE(context.certificate.empty());
    }
    void TearDown() override {
        X509_free(context.signer_cert);
        EVP_PKEY_free(context.signer_key);
        secfmt_testing::reset_calls();
    }

    // A type-1 or type-2 signature by index, signed on 2024-01-05 09:03:07.
    void configure(KvdSigInfo& sig, int type) {
        // The type has to be set before the other values, since KvdSigInfo drops a certificate or
        // time given while the type is 0.
        sig.setTypeOfSignature(type);
        sig.setCertificate(&signer, &context);
        sig.setPosition(1, 0, 0, 600, 200);
        FMTLIBTime time{};
        // Years count from 1900, so 124 is 2024; the month stays 0, which is January.
        time.tm_year = 124;
        time.tm_mday = 5;
        time.tm_hour = 9;
        time.tm_min = 3;
        time.tm_sec = 7;
        sig.setSignedTime(time);
    }

    secfmt_testing::Context context;
    // signer refers to this array by pointer, so the array has to outlive each use of signer.
    const int64_t index[1] = {0};
    const FMTLIBCertificate signer{1, 1, nullptr, index};
};

TEST_F(SignatureCryptoTest, TheImageInformationParsesAndComesInPieces) {
    KvdSigInfo sig;
    configure(sig, 1);
    const long size = sig.getDataOnObject(nullptr, 0, 0);
    ASSERT_GT(size, 200);
    // The parts around the certificate add up to 52 bytes. The first 4 and 3 are the outer header
    // and INTEGER 1, the 15 is a UTCTime of 13 characters with tag and length, and the last two
    // fours are the dimensions.
    EXPECT_EQ(size,
              static_cast<long>(context.certificate.size()) + 4 + 3 + 15 + 2 + 4 + 11 + 5 + 4 + 4);

    Bytes whole;
    char area[100];
    // The first round, at offset 0, fills the cache that the other rounds read, so the pieces must
    // be asked for in this order.
    for (int offset = 0; offset < size; offset += 100) {
        const long n = sig.getDataOnObject(area, offset, 100);
        ASSERT_EQ(n, size - offset < 100 ? size - offset : 100);
        whole.insert(whole.end(), area, area + n);
    }
    ASSERT_EQ(static_cast<long>(whole.size()), size);
    // At its end a request gets nothing; further on it is refused.
    EXPECT_EQ(sig.getDataOnObject(area, static_cast<int>(size), 100), 0);
    EXPECT_EQ(sig.getDataOnObject(area, static_cast<int>(size) + 50, 100), -1);
    // Two INTEGERs, with d2 before d1: 0x00C8 is 200 and 0x0258 is 600. The zero byte before C8
    // keeps the value positive, as DER integers are signed.
    const Bytes tail = {0x02, 0x02, 0x00, 0xC8, 0x02, 0x02, 0x02, 0x58};
    EXPECT_EQ(Bytes(whole.end() - 8, whole.end()), tail);
    // The certificate follows INTEGER 1 unchanged.
    EXPECT_EQ(
        Bytes(whole.begin() + 7, whole.begin() + 7 + static_cast<long>(context.certificate.size())),
        context.certificate);

    fmtlib_testing::TempDir dir;
    fmtlib_testing::write_file(dir.file("info.der"), whole);
    int status = -1;
    // A separate parser checks the encoding, so the openssl program has to be available where the
    // test runs.
    const std::string parsed = fmtlib_testing::run_command(
        "openssl asn1parse -inform DER -in " + dir.file("info.der"), &status);
    ASSERT_EQ(status, 0) << parsed;
    EXPECT_NE(parsed.find(":KVD test signer"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("UTCTIME           :240105090307Z"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("BOOLEAN           :0"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("INTEGER           :0258"), std::string::npos) << parsed;
}

TEST_F(SignatureCryptoTest, SizeAnswersOfTheBackEnd) {
    struct Row {
        std::int64_t answer;
        int result;
        const char* message;
    };
    // The limit itself is still accepted: 10240 starts and 10241 is refused. Only the refusal for
    // size prints a message; -20 turns into -104 and -5 into -101.
    const Row rows[] = {
        {10241, -103, "kvdlib: 10241 bytes SignedData is larger than my max 10240\n"},
        {-20, -104, ""},
        {-5, -101, ""},
        {10240, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        KvdSigInfo sig;
        configure(sig, 1);
        secfmt_testing::set_signed_data_size(row.answer);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(sig.startDoc(), row.result);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), row.message);
        // The row with 10240 does start a digest, and its context has to be given back to the back
        // end.
        sig.cancelDoc();
    }
    KvdSigInfo sig;
    configure(sig, 1);
    secfmt_testing::set_signed_data_size(-20);
    // A null target asks for the size alone, which works without startDoc. An answer of 0 counts
    // as a failure and becomes -101.
    EXPECT_EQ(sig.getSignatureData(0, nullptr), -104);
    secfmt_testing::set_signed_data_size(0);
    EXPECT_EQ(sig.getSignatureData(0, nullptr), -101);
    secfmt_testing::set_signed_data_size(3000);
    EXPECT_EQ(sig.getSignatureData(0, nullptr), 3000);

    secfmt_testing::set_certificate_size(9000);
    ::testing::internal::CaptureStdout();
    // The certificate has its own limit of 8192, checked inside pki_; its -103 passes through
    // imageInfoSize, which adds no second message.
    EXPECT_EQ(sig.getDataOnObject(nullptr, 0, 0), -103);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "kvdlib: 9000 bytes cert is larger than my max 8192\n");
    secfmt_testing::set_certificate_size(-20);
    char area[64];
    // Offset 0 with a real target measures first, so this failure is returned before anything is
    // written to the cache.
    EXPECT_EQ(sig.getDataOnObject(area, 0, 64), -104);
}

TEST_F(SignatureCryptoTest, CancelEndsTheSlotsThatStarted) {
    // The test back end has 16 contexts: without the cancel the third round would run out.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        KvdSigInfo sig;
        configure(sig, 1);
        ASSERT_EQ(sig.setSlotNum(4), 0);
        ASSERT_EQ(sig.startDoc(), 0);
        // Going from 4 to 5 slots is normally allowed, but not while the digests run; after the
        // cancel below the same call succeeds.
        EXPECT_EQ(sig.setSlotNum(5), -1);
        EXPECT_EQ(sig.cancelDoc(), 0);
        EXPECT_EQ(sig.setSlotNum(5), 0);
    }
}

// The output buffer feeds every slot while the signature is active, and the header variants to
// their own slot; the slot of the final version gives a signature over what it was fed.
TEST_F(SignatureCryptoTest, TheOutputBufferFeedsTheSlots) {
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        KvdSigInfo sig;
        configure(sig, type);
        ASSERT_EQ(sig.setSlotNum(2), 0);
        ASSERT_EQ(sig.startDoc(), 0);
        testing::HeapAllocator allocator;
        KvdBuffer buffer(allocator);
        ASSERT_EQ(buffer.initialize(2048), 0);
        buffer.setSigInfo(&sig);
        // These bytes enter the buffer but no digest, so HEAD is missing from the signed bytes
        // checked below.
        EXPECT_EQ(buffer.putBytesWithoutHashing("HEAD", 4), 4);
        // Bytes for a slot go to its digest and not into the buffer. Slot 1 is fed before slot 0
        // to show that the order between slots has no effect.
        EXPECT_EQ(buffer.putBytesToHashSlot(1, "v9", 2), 2);
        EXPECT_EQ(buffer.putBytesToHashSlot(0, "v8", 2), 2);
        EXPECT_EQ(buffer.putBytes("body", 4), 4);
        // Four bytes of HEAD and four of body; v8 and v9 are not counted.
        EXPECT_EQ(buffer.count(), 8);
        if (type == 2) {
            // Type 2 hands out no signature, so the cancel is what ends its digest. That digest
            // saw only the body, because the slot calls do nothing for this type.
            EXPECT_EQ(sig.getSignatureData(0, nullptr), -1);
            EXPECT_EQ(sig.cancelDoc(), 0);
            EXPECT_EQ(secfmt_testing::signed_bytes(), text("body"));
            continue;
        }
        Bytes out(KvdPkiSig::kMaxSignedData);
        const long n = sig.getSignatureData(1, reinterpret_cast<char*>(out.data()));
        ASSERT_GT(n, 0);
        EXPECT_EQ(secfmt_testing::signed_bytes(), text("v9body"));
        // d2i_PKCS7 moves the pointer it is given past the parsed data, so it gets a copy rather
        // than the start of out.
        const unsigned char* p = out.data();
        PKCS7* p7 = d2i_PKCS7(nullptr, &p, n);
        ASSERT_NE(p7, nullptr);
        BIO* content = BIO_new_mem_buf("v9body", 6);
        // The signature is detached, so the content is supplied separately. PKCS7_NOVERIFY skips
        // the certificate chain of the made-up signer but still checks the signature, and
        // PKCS7_BINARY keeps the content from being treated as text.
        EXPECT_EQ(
            PKCS7_verify(p7, nullptr, nullptr, content, nullptr, PKCS7_NOVERIFY | PKCS7_BINARY), 1);
        BIO_free(content);
        PKCS7_free(p7);
        // A slot gives its signature once, and a second request fails. Slot 0 is not affected and
        // can still be finished afterwards.
        EXPECT_EQ(sig.getSignatureData(1, reinterpret_cast<char*>(out.data())), -1);
        ASSERT_GT(sig.getSignatureData(0, reinterpret_cast<char*>(out.data())), 0);
        EXPECT_EQ(secfmt_testing::signed_bytes(), text("v8body"));
    }
}

}  // namespace
}  // namespace kvdlib
