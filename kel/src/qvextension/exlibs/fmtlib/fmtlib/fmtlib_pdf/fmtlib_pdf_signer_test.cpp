/*
 * Checks the life of a signer handle: creation, set-up of its temporary files, settings,
 * cancelling and destruction, with emphasis on which status each step needs or leaves. Every test
 * works through a fixture that owns a temporary directory, a counting allocator and the handle,
 * and that fails the test when memory is still live at the end. One test watches the directory's
 * file names, the other runs a table of settings against a single handle.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

namespace fs = std::filesystem;
using fmtlib_testing::TempDir;

constexpr const char* kSpills[] = {"fmtl_pdf_signerfield.tmp", "fmtl_pdf_signerannot.tmp",
                                   "fmtl_pdf_signersig.tmp"};

std::set<std::string> names(const TempDir& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) out.insert(e.path().filename());
    return out;
}

// The destructor body runs before the members go, so the handle is destroyed while its directory
// and allocator still exist.
struct Signer {
    TempDir dir;
    fmtlib_testing::CountingAllocator allocator;
    FMTLIBPdfSignerParam_t* hdl = nullptr;
    Signer() { EXPECT_EQ(FmtLibPdfSigCreate(7, &hdl, &allocator.record), 0); }
    ~Signer() {
        // A test that destroys the handle itself must set `hdl` to null, or it would be destroyed
        // twice.
        if (hdl != nullptr) {
            EXPECT_EQ(FmtLibPdfSigDestroy(7, hdl, &allocator.record), 0);
        }
        EXPECT_EQ(allocator.live, 0);
    }
};

TEST(FmtLibPdfSigner, DiskSetUpRemovesLeftoversOfItsNumberAndCreatesNone) {
    Signer s;
    // Files of number 4 are there to show that setting up number 3 leaves other signers' files
    // alone.
    for (const char* name : kSpills) {
        fmtlib_testing::write_file(s.dir.file(std::string("3") + name), {1, 2});
        fmtlib_testing::write_file(s.dir.file(std::string("4") + name), {1, 2});
    }
    // Has the right number but is not a spill file, and is expected to survive.
    fmtlib_testing::write_file(s.dir.file("3fmtl_pdf_signerread.tmp"), {1});
    EXPECT_EQ(FmtLibPdfSigCancel(7, s.hdl), FMTLIB_PDF_ERR_STATUS);  // before set-up
    ASSERT_EQ(FmtLibPdfSigDiskInit(7, s.hdl, 3, s.dir.path().c_str()), 0);
    const std::set<std::string> expected = {"4fmtl_pdf_signerfield.tmp",
                                            "4fmtl_pdf_signerannot.tmp", "4fmtl_pdf_signersig.tmp",
                                            "3fmtl_pdf_signerread.tmp"};
    EXPECT_EQ(names(s.dir), expected);
    EXPECT_EQ(FmtLibPdfSigDiskInit(7, s.hdl, 3, s.dir.path().c_str()), FMTLIB_PDF_ERR_STATUS);
    EXPECT_EQ(FmtLibPdfSigCancel(7, s.hdl), 0);
    EXPECT_EQ(FmtLibPdfSigDestroy(7, s.hdl, &s.allocator.record), 0);
    s.hdl = nullptr;
    // Neither cancelling nor destroying may add or remove a file here.
    EXPECT_EQ(names(s.dir), expected);
}

TEST(FmtLibPdfSigner, SettingsRefusedOrStoppedAtTheSystemBackEnd) {
    Signer s;
    ASSERT_EQ(FmtLibPdfSigDiskInit(7, s.hdl, 0, s.dir.path().c_str()), 0);
    const int64_t index[] = {0};
    const FMTLIBCertificate one{1, 1, nullptr, index};
    const FMTLIBCertificate two{1, 2, nullptr, index};
    const FMTLIBCertificate bad_type{3, 1, nullptr, index};
    FMTLIBTime time{};
    struct Case {
        const char* what;
        uint8_t signature, timestamp;
        const FMTLIBCertificate* cert;
        int result;
        uint8_t status;
    };
    // Only the first row succeeds. The plain signature row passes the checks on its settings and
    // then stops in the security library; the others are refused for a value or a certificate.
    const Case cases[] = {
        {"none", 0, 0, nullptr, 0, FMTLIB_PDF_SIG_PARAM_SET},
        {"signature", 1, 0, &one, FMTLIB_PDF_ERR_SECLIB, FMTLIB_PDF_SIG_FILES_READY},
        {"time stamp 2", 1, 2, &one, FMTLIB_PDF_ERR_BAD_VALUE, FMTLIB_PDF_SIG_FILES_READY},
        {"time stamp 1", 1, 1, &one, FMTLIB_PDF_ERR_BAD_VALUE, FMTLIB_PDF_SIG_FILES_READY},
        {"certification", 2, 0, &one, FMTLIB_PDF_ERR_BAD_VALUE, FMTLIB_PDF_SIG_FILES_READY},
        {"type 3", 3, 0, &one, FMTLIB_PDF_ERR_BAD_VALUE, FMTLIB_PDF_SIG_FILES_READY},
        {"no certificate", 1, 0, nullptr, FMTLIB_PDF_ERR_DATA, FMTLIB_PDF_SIG_FILES_READY},
        {"two certificates", 1, 0, &two, FMTLIB_PDF_ERR_CERT, FMTLIB_PDF_SIG_FILES_READY},
        {"certificate type 3", 1, 0, &bad_type, FMTLIB_PDF_ERR_CERT, FMTLIB_PDF_SIG_FILES_READY},
    };
    // The rows share one handle, so their order counts: the first leaves it at
    // FMTLIB_PDF_SIG_PARAM_SET, and the second shows that a failure takes it back to
    // FMTLIB_PDF_SIG_FILES_READY.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FMTLIBPdfSigParam param{c.signature, c.timestamp, c.cert, 1, 0, 0, 0, 0, nullptr};
        EXPECT_EQ(FmtLibPdfSigInitInfo(7, s.hdl, &param, nullptr, &time), c.result);
        EXPECT_EQ(s.hdl->status, c.status);
        EXPECT_EQ(s.hdl->context, -1);
    }
    // The last row failed, so the settings have to be made again before the calls below get past
    // the status.
    const FMTLIBPdfSigParam none{};
    ASSERT_EQ(FmtLibPdfSigInitInfo(7, s.hdl, &none, nullptr, &time), 0);
    uint8_t area[64];
    const FMTLIBPdfBuffer buf{sizeof area, area};
    EXPECT_EQ(FmtLibPdfSigAddObject(7, s.hdl, &buf), FMTLIB_PDF_ERR_INTERNAL);
    EXPECT_EQ(FmtLibPdfSigAddObject(7, s.hdl, nullptr), FMTLIB_PDF_ERR_DATA);
    // No signature was started: nothing may be digested.
    EXPECT_EQ(FmtLibPdfSigAddDigest(7, s.hdl, area, 4), FMTLIB_PDF_ERR_STATUS);
}

}  // namespace
