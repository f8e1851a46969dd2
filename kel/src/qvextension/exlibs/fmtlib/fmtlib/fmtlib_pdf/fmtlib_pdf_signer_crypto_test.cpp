/*
 * Signs small hand-made PDF fragments with a test identity and checks that the signature fits the
 * bytes around it. A shared fixture creates the signer, opens its spill files and starts a
 * signature; the tests then feed a prefix to the digest, read the signature dictionary and join
 * the pieces into a file image. The central check takes the byte range from the signer, cuts the
 * contents out of that image and compares the rest with what the back end was given. The
 * dictionary is read both in small pieces and in two steps with the tail digested in between. Form
 * and widget entries are checked as text.
 */
#include <gtest/gtest.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fmtlib_testing::TempDir;

// Object number 6, generation 0, matching the "6 0 obj" that opens the dictionary in the piecewise
// test.
constexpr FMTLIBPdfSigRef kSigObject = 6;

struct SignedRun {
    TempDir dir;
    FMTLIBPdfAllocator system{};
    FMTLIBPdfSignerParam_t* hdl = nullptr;
    FMTLIBPdfEncHdl* enc = nullptr;
    // A member, not a local of start(), because the signer keeps a pointer to it in signer.data
    // until it is cancelled.
    secfmt_testing::Context context;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;

    SignedRun() {
        EXPECT_TRUE(secfmt_testing::make_identity("signer", &cert, &key));
        context.signer_cert = cert;
        context.signer_key = key;
        EXPECT_EQ(FmtLibPdfSigCreate(7, &hdl, &system), 0);
        EXPECT_EQ(FmtLibPdfSigDiskInit(7, hdl, 1, dir.path().c_str()), 0);
    }
    // Cancelling comes first: it ends a signature still open in the back end, which may need the
    // certificate and key freed at the end. The members, among them the allocator and the
    // directory, are destroyed only after this body has run.
    ~SignedRun() {
        FmtLibPdfSigCancel(7, hdl);
        FmtLibPdfSigDestroy(7, hdl, &system);
        if (enc != nullptr) FmtLibPdfEncDestroy(7, enc, &system);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    // Gives the run an encryption handle, which the dictionary calls take to encrypt their
    // strings. It stays null otherwise, and the strings are then written plain.
    void encrypt_strings() {
        ASSERT_EQ(FmtLibPdfEncCreate(7, &enc, &system), 0);
        ASSERT_EQ(FmtLibPdfEncDiskInit(7, enc, 1, dir.path().c_str()), 0);
        const uint8_t parray[32] = {};
        const FMTLIBPdfSecParam sec{1, 3, 0, parray, "user", "owner", nullptr};
        const FMTLIBPdfVersion version{1, 6};
        ASSERT_EQ(FmtLibPdfEncInitInfo(7, enc, &sec, &version, nullptr, nullptr), 0);
    }
    int start() {
        // May be a local, since the signer copies index[0] during the call.
        const int64_t index[] = {0};
        const FMTLIBCertificate certificate{1, 1, nullptr, index};
        const FMTLIBPdfSigParam param{1, 0, &certificate, 1, 0, 0, 0, 0, nullptr};
        FMTLIBTime time{};
        time.time = 1707440700u;
        return FmtLibPdfSigInitInfo(7, hdl, &param, &context, &time);
    }
    // Reads one dictionary in parts of `room` bytes; the results are collected.
    template <typename Read>
    std::string drain(std::size_t room, std::vector<int>& results, Read read) {
        Bytes area(room);
        const FMTLIBPdfBuffer buf{static_cast<uint32_t>(room), area.data()};
        std::string joined;
        int r = FMTLIB_PDF_SIG_MORE;
        while (r == FMTLIB_PDF_SIG_MORE) {
            int32_t written = -1;
            r = read(&buf, &written);
            results.push_back(r);
            if (r >= 0) joined.append(reinterpret_cast<char*>(area.data()), written);
        }
        return joined;
    }
};

TEST(FmtLibPdfSignerCrypto, NoSignatureMakesNoBackEndCall) {
    SignedRun run;
    // Comes after the fixture is built, so calls made while it was set up do not count.
    secfmt_testing::reset_calls();
    // All zero means signature type 0, for which the null time is allowed too.
    const FMTLIBPdfSigParam none{};
    EXPECT_EQ(FmtLibPdfSigInitInfo(7, run.hdl, &none, &run.context, nullptr), 0);
    EXPECT_EQ(run.hdl->status, FMTLIB_PDF_SIG_PARAM_SET);
    EXPECT_EQ(secfmt_testing::calls(), 0);
}

TEST(FmtLibPdfSignerCrypto, SignatureDictionaryInPiecesCoversTheDigestedBytes) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        SignedRun run;
        if (encrypted) run.encrypt_strings();
        ASSERT_EQ(run.start(), 0);
        // Ends with the opening << because the signer delivers only the entries between the
        // brackets; the closing >> is the start of the tail.
        const std::string prefix = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n6 0 obj\n<<\n";
        ASSERT_EQ(FmtLibPdfSigAddDigest(7, run.hdl, reinterpret_cast<const uint8_t*>(prefix.data()),
                                        static_cast<int32_t>(prefix.size())),
                  0);
        const std::string tail = ">>\nendobj\nxref\n0 7\ntrailer\n<< /Size 7 >>\n%%EOF\n";
        const std::string tail_path = run.dir.file("tail");
        fmtlib_testing::write_file(tail_path, Bytes(tail.begin(), tail.end()));
        int32_t size = 0;
        // The size is asked for before anything is read, and must later match the joined pieces
        // exactly, encrypted or not.
        ASSERT_EQ(FmtLibPdfSigGetSigDicSize(7, run.hdl, &size, run.enc, kSigObject), 0);
        std::vector<int> results;
        const std::string dic =
            run.drain(1000, results, [&](const FMTLIBPdfBuffer* buf, int32_t* written) {
                return FmtLibPdfSigReadSigDic(7, run.hdl, buf, written, run.enc, tail_path.c_str(),
                                              kSigObject);
            });
        // Pieces of 1000 bytes must take at least three reads, so the path through the spill file
        // is really used: 6 for each read but the last, then 0.
        ASSERT_GE(results.size(), 3u);
        EXPECT_EQ(results.back(), 0);
        for (std::size_t k = 0; k + 1 < results.size(); ++k) EXPECT_EQ(results[k], 6);
        EXPECT_EQ(dic.size(), static_cast<std::size_t>(size));
        int32_t written = 0;
        uint8_t area[16];
        const FMTLIBPdfBuffer buf{sizeof area, area};
        // Once the dictionary has been read to its end, another read is a status error, not an
        // empty piece.
        EXPECT_EQ(FmtLibPdfSigReadSigDic(7, run.hdl, &buf, &written, run.enc, tail_path.c_str(),
                                         kSigObject),
                  FMTLIB_PDF_ERR_STATUS);

        const std::string file = prefix + dic + tail;
        const int32_t* range = run.hdl->byte_range;
        EXPECT_EQ(range[0], 0);
        // The gap between the two ranges includes the angle brackets: range[1] is the offset of <
        // and range[2] the first offset after >. The second range must reach the end of the file.
        EXPECT_EQ(file[static_cast<std::size_t>(range[1])], '<');
        EXPECT_EQ(file[static_cast<std::size_t>(range[2]) - 1], '>');
        EXPECT_EQ(static_cast<std::size_t>(range[2]) + range[3], file.size());
        const std::string covered = file.substr(0, range[1]) + file.substr(range[2]);
        const Bytes digested = secfmt_testing::signed_bytes();
        EXPECT_EQ(covered, std::string(digested.begin(), digested.end()));

        // The contents are a detached signature over exactly those bytes.
        const std::string contents = file.substr(range[1] + 1, range[2] - range[1] - 2);
        Bytes der;
        for (std::size_t k = 0; k + 1 < contents.size(); k += 2) {
            der.push_back(static_cast<uint8_t>(std::stoi(contents.substr(k, 2), nullptr, 16)));
        }
        // d2i_PKCS7 moves the pointer it is given, so it gets a copy. It reads a single DER
        // object, so padding after the signature does no harm.
        const unsigned char* p = der.data();
        PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
        ASSERT_NE(p7, nullptr);
        BIO* data = BIO_new_mem_buf(covered.data(), static_cast<int>(covered.size()));
        // PKCS7_NOVERIFY skips the certificate chain, as no trust store holds the test identity;
        // the digest and the signature are still checked. With no certificates passed in, the
        // signer's own must be inside the signature.
        EXPECT_EQ(PKCS7_verify(p7, nullptr, nullptr, data, nullptr, PKCS7_NOVERIFY | PKCS7_BINARY),
                  1);
        BIO_free(data);
        PKCS7_free(p7);
    }
}

// The linearized writer's two steps: first half with the byte range, then the contents.
TEST(FmtLibPdfSignerCrypto, TwoStepSignatureDictionaryCoversTheDigestedBytes) {
    SignedRun run;
    ASSERT_EQ(run.start(), 0);
    const std::string prefix = "%PDF-1.5\n1 0 obj\n<<\n";
    const std::string tail = ">>\nendobj\n%%EOF\n";
    ASSERT_EQ(FmtLibPdfSigAddDigest(7, run.hdl, reinterpret_cast<const uint8_t*>(prefix.data()),
                                    static_cast<int32_t>(prefix.size())),
              0);
    int32_t size = 0;
    ASSERT_EQ(FmtLibPdfSigGetSigDicSize(7, run.hdl, &size, nullptr, kSigObject), 0);
    Bytes first(512), rest(static_cast<std::size_t>(size) + 64);
    const FMTLIBPdfBuffer first_area{static_cast<uint32_t>(first.size()), first.data()};
    const FMTLIBPdfBuffer rest_area{static_cast<uint32_t>(rest.size()), rest.data()};
    int32_t first_length = 0, rest_length = 0;
    // The byte range is written and digested before the tail is seen, so the length of the whole
    // file has to be known in advance.
    const auto file_size = static_cast<int32_t>(prefix.size() + size + tail.size());
    // Must also digest the dictionary bytes that follow the contents, because the tail is fed next
    // and the comparison below depends on file order.
    ASSERT_EQ(FmtLibPdfSigAddDigestSigDic(7, run.hdl, nullptr, &first_area, &first_length,
                                          kSigObject, file_size),
              0);
    ASSERT_EQ(FmtLibPdfSigAddDigest(7, run.hdl, reinterpret_cast<const uint8_t*>(tail.data()),
                                    static_cast<int32_t>(tail.size())),
              0);
    // The signature can be made only now, after the tail has been digested.
    ASSERT_EQ(FmtLibPdfSigReadOnlySigDic(7, run.hdl, &rest_area, &rest_length), 0);
    const std::string file = prefix + std::string(first.begin(), first.begin() + first_length) +
                             std::string(rest.begin(), rest.begin() + rest_length) + tail;
    EXPECT_EQ(file.size(), static_cast<std::size_t>(file_size));
    const int32_t* range = run.hdl->byte_range;
    const std::string covered = file.substr(0, range[1]) + file.substr(range[2]);
    const Bytes digested = secfmt_testing::signed_bytes();
    EXPECT_EQ(covered, std::string(digested.begin(), digested.end()));
    EXPECT_EQ(static_cast<std::size_t>(range[2]) + range[3], file.size());
    // The dictionary is already finished, so the status error is expected whatever the size of the
    // area.
    const FMTLIBPdfBuffer small{40, rest.data()};
    EXPECT_EQ(FmtLibPdfSigReadOnlySigDic(7, run.hdl, &small, &rest_length), FMTLIB_PDF_ERR_STATUS);
}

TEST(FmtLibPdfSignerCrypto, FormAndAnnotationEntriesDrainInParts) {
    SignedRun run;
    ASSERT_EQ(run.start(), 0);
    std::vector<int> results;
    // Areas of 16 bytes are far shorter than the text, which forces many rounds. A reference of
    // plain 4 has generation 0 and comes out as "4 0 R".
    const std::string field =
        run.drain(16, results, [&](const FMTLIBPdfBuffer* buf, int32_t* written) {
            return FmtLibPdfSigReadFieldDic(7, run.hdl, buf, written, nullptr, 4, 0);
        });
    EXPECT_EQ(field.rfind("/Fields 4 0 R\n/DA(/Helv 0 Tf 0 g )\n/DR <<\n", 0), 0u);
    // "/SigFlags 3" and its line end are 12 characters, so this pins the last entry and shows that
    // no text was lost at the end.
    EXPECT_EQ(field.substr(field.size() - 12), "/SigFlags 3\n");
    EXPECT_EQ(results.back(), 0);
    results.clear();
    const double rect[4] = {72, 440, 216, 656};
    const std::string annot =
        run.drain(4096, results, [&](const FMTLIBPdfBuffer* buf, int32_t* written) {
            return FmtLibPdfSigReadAnnotDic(7, run.hdl, buf, written, nullptr, 25, 6, 31, rect, 0);
        });
    // The area holds the whole text, so one read must finish with 0 and never report 6.
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_NE(annot.find("/Rect [ 72.00 440.00 216.00 656.00 ]\n/FT /Sig\n/P 25 0 R\n"),
              std::string::npos);
    EXPECT_NE(annot.find("/AP<<\n/N 31 0 R\n>>\n"), std::string::npos);
    // A null area is refused before the status is looked at; the valid call below gets through
    // both checks and reports the missing function.
    EXPECT_EQ(FmtLibPdfSigAddObject(7, run.hdl, nullptr), FMTLIB_PDF_ERR_DATA);
    uint8_t area[8];
    const FMTLIBPdfBuffer buf{sizeof area, area};
    EXPECT_EQ(FmtLibPdfSigAddObject(7, run.hdl, &buf), FMTLIB_PDF_ERR_INTERNAL);
}

}  // namespace
