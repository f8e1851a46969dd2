// Encrypted and signed linearized files over the test security back end: qpdf checks them and
// decrypts them, pdfsig verifies the signature, and an abort from another thread stops the
// signature pass.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_pages.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"

namespace {

using fmtlib_testing::LpdfCallDriver;
using fmtlib_testing::LpdfInputPage;
using fmtlib_testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Builds pages in a fresh temporary directory, runs them through LpdfCallDriver and judges either
// the file that comes out or the return code. Most of the work goes through write(), which stores
// the output under a path that qpdf, pdfsig or the Python check then reads. Identity supplies the
// signing side: a certificate and key made at run time, the test context holding them, and the
// signature parameter naming the certificate. The file parameters keep bare addresses into the
// Identity, so it has to stay alive until the write has returned.
struct Identity {
    secfmt_testing::Context context;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    int64_t index[1] = {0};
    // certificate holds the address of index, and signature below holds the address of
    // certificate. An Identity therefore has to stay where it was built: a copy would point into
    // the original and would free cert and key a second time.
    FMTLIBCertificate certificate{1, 1, nullptr, index};
    FMTLIBPdfSigParam signature{1, 0, &certificate, 1, 2540, 2540, 5080, 2540, nullptr};
    Identity() {
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns from the function,
        // which a constructor does not allow. A failure is recorded and the test runs on.
        EXPECT_TRUE(secfmt_testing::make_identity("signer", &cert, &key));
        context.signer_cert = cert;
        context.signer_key = key;
    }
    // The two free functions do nothing on null, so pointers that were not filled in need no test
    // here.
    ~Identity() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// JPEG pages stand at even indexes and the other kind at odd ones, so a count of 3 gives JPEG,
// other, JPEG and a file mixes both. The count has to be at least 1, because the text goes on
// out[0].
std::vector<LpdfInputPage> pages(const TempDir& dir, int count) {
    std::vector<LpdfInputPage> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(i % 2 == 0 ? fmtlib_testing::lpdf_jpeg_page(dir.path(), 200, 160, true)
                                 : fmtlib_testing::lpdf_zefro_page(dir.path(), true));
    }
    fmtlib_testing::lpdf_add_ocr(out[0], dir.path(), "Secret");
    return out;
}

// Gathers the blocks in memory and stores them after the driver is done. The file is written also
// when the driver fails, possibly short or empty, so callers have to look at the return code
// before they read the path.
int write(const TempDir& dir, const FileParam& file, std::vector<LpdfInputPage> input,
          const std::string& path) {
    Bytes bytes;
    // The callback refers to bytes, which is declared first so that it outlives the driver.
    LpdfCallDriver driver(dir.path(), [&](const std::uint8_t* d, std::uint32_t n) {
        bytes.insert(bytes.end(), d, d + n);
    });
    const int r = driver.write(file, input);
    fmtlib_testing::write_file(path, bytes);
    return r;
}

// extra is pasted into the command line as it stands, so one string can carry several arguments,
// as in "--password user Secret". Trailing newlines are cut so that callers can compare with
// exactly "ok".
std::string check(const std::string& path, int pages, const std::string& extra) {
    std::string out = fmtlib_testing::run_python_file(
        "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/lpdf_file_check.py",
        path + " " + std::to_string(pages) + " " + extra);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(LinearizedSecurity, EncryptedFilesPassAndDecrypt) {
    for (uint32_t type : {FMTLIB_PDF_ENC_RC4_40, FMTLIB_PDF_ENC_RC4_128, FMTLIB_PDF_ENC_AES_128}) {
        SCOPED_TRACE(type);
        TempDir dir;
        const uint8_t permissions[32] = {};
        const FMTLIBPdfSecParam sec{
            FMTLIB_PDF_SEC_PASSWORD, type, 0, permissions, "user", "owner", nullptr};
        FileParam file = fmtlib_testing::lpdf_file_param(3);
        file.pdf.sec_param = &sec;
        const std::string path = dir.file("e.pdf");
        ASSERT_EQ(write(dir, file, pages(dir, 3), path), 0);
        // "Secret" is the text pages() puts on page 1, so the check is given both the password and
        // the words to look for.
        EXPECT_EQ(check(path, 3, "--password user Secret"), "ok");
        const std::string plain = dir.file("plain.pdf");
        // Starts at a failing value, so a command that leaves it unset cannot pass as a success.
        int status = -1;
        fmtlib_testing::run_command(
            "qpdf --password=user --decrypt " + path + " " + plain + " 2>&1", &status);
        EXPECT_EQ(status, 0);
        // No password is given this time. The source needs "user" to open, so this check passes
        // only if the copy has really lost its encryption. qpdf also exits with a nonzero status
        // on mere warnings, which makes 0 a strict result.
        fmtlib_testing::run_command("qpdf --check " + plain + " > /dev/null 2>&1", &status);
        EXPECT_EQ(status, 0);
    }
}

TEST(LinearizedSecurity, SignedFilesPassAndVerify) {
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        TempDir dir;
        Identity id;
        const uint8_t permissions[32] = {};
        const FMTLIBPdfSecParam sec{
            FMTLIB_PDF_SEC_PASSWORD, FMTLIB_PDF_ENC_RC4_128, 0, permissions, "", "owner", nullptr};
        FileParam file = fmtlib_testing::lpdf_file_param(2);
        file.pdf.sig_param = &id.signature;
        // The context field is an integer, so the address of the test context travels as a number.
        // Its type is not checked on the way: it must be the context the test back end expects.
        file.pdf.sec_context = reinterpret_cast<uintptr_t>(&id.context);
        if (encrypted) file.pdf.sec_param = &sec;
        const std::string path = dir.file("s.pdf");
        std::vector<LpdfInputPage> input = pages(dir, 2);
        // pages() has put text on page 1 already; this adds text to a page outside the first-page
        // section of the linearized file.
        fmtlib_testing::lpdf_add_ocr(input[1], dir.path(), "Later");
        ASSERT_EQ(write(dir, file, std::move(input), path), 0);
        EXPECT_EQ(fmtlib_testing::check_pdf_file(path), "ok");
        const std::string sig = fmtlib_testing::run_command("pdfsig " + path + " 2>&1");
        EXPECT_NE(sig.find("Signature is Valid."), std::string::npos) << sig;
        // pdfsig prints this when the signed ranges cover the whole file. It catches a signature
        // that is valid in itself but leaves part of the file out.
        EXPECT_NE(sig.find("Total document signed"), std::string::npos) << sig;
    }
}

// PDF/A-1b with its sRGB output intent and the OCR text in an embedded face meets the rules the
// black-box check judges; without the face, or encrypted, the file does not claim it.
TEST(LinearizedSecurity, PdfA1bIsClaimedWhereTheFileKeepsIt) {
    // The file parameters below take pointers into profile and font, so both live outside the loop
    // and stay unchanged across the cases.
    const Bytes profile = fmtlib_testing::srgb_profile();
    const Bytes font = fmtlib_testing::text_font_program();
    const uint8_t permissions[32] = {};
    // RC4 at 128 bits, because AES-128 together with the archive request is refused with a code,
    // as the version table below shows, and would leave no file to examine.
    const FMTLIBPdfSecParam sec{
        FMTLIB_PDF_SEC_PASSWORD, FMTLIB_PDF_ENC_RC4_128, 0, permissions, "user", "o", nullptr};
    struct Case {
        const char* name;
        bool font, encrypted, claimed;
    };
    const Case cases[] = {{"embedded face", true, false, true},
                          {"no face", false, false, false},
                          {"encrypted", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FileParam file = fmtlib_testing::lpdf_file_param(3);
        file.pdf.title = "A&B";
        file.pdf.archive_type = 2;
        file.pdf.archive_color_space = 1;
        file.pdf.icc_data = profile.data();
        file.pdf.icc_length = static_cast<uint32_t>(profile.size());
        if (c.font) {
            file.pdf.font_data = font.data();
            file.pdf.font_length = static_cast<uint32_t>(font.size());
        }
        if (c.encrypted) file.pdf.sec_param = &sec;
        std::vector<LpdfInputPage> input = pages(dir, 3);
        fmtlib_testing::lpdf_add_ocr(input[2], dir.path(), "Later");
        const std::string path = dir.file("a.pdf");
        ASSERT_EQ(write(dir, file, std::move(input), path), 0);
        const std::string password = c.encrypted ? "user" : "";
        // The file must be sound in all three cases: a PDF/A request that cannot be kept costs the
        // claim, not the file.
        EXPECT_EQ(fmtlib_testing::check_pdf_file(path, password), "ok");
        EXPECT_EQ(fmtlib_testing::claims_pdfa(path, password), c.claimed);
    }
}

// The version the security settings need, with and without PDF/A-1b, and the requested
// minimum on top.
TEST(LinearizedSecurity, VersionFromEncryptionSignatureAndArchive) {
    struct Case {
        uint32_t type;
        bool sign, archive;
        uint32_t ind_version;
        const char* expected;
    };
    // Rows are best read in pairs. AES-128 gives 1.6 with a requested minimum of 1 and 1.7 with 5,
    // so the higher need wins; with the archive request, the same minimum of 5 leaves RC4-128 at
    // 1.4.
    const Case cases[] = {
        {FMTLIB_PDF_ENC_RC4_40, false, false, 0, "%PDF-1.3"},
        {FMTLIB_PDF_ENC_RC4_128, true, false, 0, "%PDF-1.5"},
        // A signature raises 40-bit RC4 to 1.5, where the encryption layer's revision 4 has no
        // 40-bit crypt filter: refused there (0x10001040), as in the plain writer.
        {FMTLIB_PDF_ENC_RC4_40, true, false, 0, "code 268439616"},
        {FMTLIB_PDF_ENC_RC4_40, false, true, 0, "%PDF-1.4"},
        {FMTLIB_PDF_ENC_RC4_128, false, false, 0, "%PDF-1.4"},
        {FMTLIB_PDF_ENC_AES_128, false, false, 1, "%PDF-1.6"},
        {FMTLIB_PDF_ENC_AES_128, false, false, 5, "%PDF-1.7"},
        {FMTLIB_PDF_ENC_RC4_128, false, true, 5, "%PDF-1.4"},
        {FMTLIB_PDF_ENC_AES_128, false, true, 0, "code 268439808"},  // 0x10001100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TempDir dir;
        Identity id;
        const uint8_t permissions[32] = {};
        const FMTLIBPdfSecParam sec{
            FMTLIB_PDF_SEC_PASSWORD, c.type, 0, permissions, "u", "o", nullptr};
        FileParam file = fmtlib_testing::lpdf_file_param(1);
        file.pdf.sec_param = &sec;
        file.pdf.sec_context = reinterpret_cast<uintptr_t>(&id.context);
        if (c.sign) file.pdf.sig_param = &id.signature;
        file.pdf.archive_type = c.archive ? 2 : 0;
        file.pdf.ind_version = c.ind_version;
        const std::string path = dir.file("v.pdf");
        const int r =
            write(dir, file, {fmtlib_testing::lpdf_jpeg_page(dir.path(), 16, 16, false)}, path);
        const Bytes bytes = fmtlib_testing::read_file(path);
        // The code is looked at first, because a failed write may leave fewer than the eight bytes
        // the slice takes. std::to_string prints decimal, so 0x10001040 appears in the table as
        // 268439616.
        const std::string line =
            r != 0 ? "code " + std::to_string(r) : std::string(bytes.begin(), bytes.begin() + 8);
        EXPECT_EQ(line, c.expected);
    }
}

// The abort flag is set from a second thread while the file is being written, before its
// signature pass: the pass stops before its next block with 0x10002020, and a cancel then serves
// the next file. The setter is joined before the pass goes on, so the flag has landed however
// the threads are scheduled.
TEST(LinearizedSignature, AbortFromAnotherThreadStopsThePass) {
    TempDir dir;
    Identity id;
    FileParam file = fmtlib_testing::lpdf_file_param(12);
    file.pdf.sig_param = &id.signature;
    file.pdf.sec_context = reinterpret_cast<uintptr_t>(&id.context);
    LpdfCallDriver driver(dir.path(), [](const std::uint8_t*, std::uint32_t) {});
    driver.before_signature = [&] {
        // The flag has to be set after the file start: FmtLib_L_PDF_FileInit cancels first, which
        // would clear an earlier abort. The task pointer is captured by value, so the thread does
        // not touch the driver.
        std::thread([task = driver.task()] { FmtLib_L_PDF_Abort(0, task); }).join();
    };
    std::vector<LpdfInputPage> input(12, fmtlib_testing::lpdf_jpeg_page(dir.path(), 600, 800, true));
    ASSERT_EQ(driver.write(file, input), FMTLIB_L_PDF_ERR_ABORTED);
    // The cancel cleared the flag: the next file is written whole.
    driver.before_signature = nullptr;
    std::vector<LpdfInputPage> one{fmtlib_testing::lpdf_jpeg_page(dir.path(), 20, 20, false)};
    EXPECT_EQ(driver.write(fmtlib_testing::lpdf_file_param(1), one), 0);
}

}  // namespace
