// The signature widget's geometry, the appearance matrix, and the behaviour of the signature
// steps without a signature.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_maker_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::DriverFile;
using fmtlib_testing::MakerDriver;
using fmtlib_testing::TempDir;

// Checks the four rotations and the negative offsets on a 600 by 800 point page.
TEST(FmtLibPdfMakerSig, PlacementBecomesTheUnrotatedRectangle) {
    struct Case {
        int16_t rotate;
        int32_t placement[4];
        double rect[4];
    };
    // The placement is 72 points from the left and 144 from the top, 144 wide and 216 high.
    // Unrotated, its bottom is 800 - 144 - 216 = 440 and its top 656. With y = -5080 the bottom
    // edge is the base, so the rectangle runs from 144 to 360.
    const Case cases[] = {
        {0, {2540, 5080, 5080, 7620}, {72, 440, 216, 656}},
        {90, {2540, 5080, 5080, 7620}, {144, 72, 360, 216}},
        {180, {2540, 5080, 5080, 7620}, {384, 144, 528, 360}},
        {270, {2540, 5080, 5080, 7620}, {240, 584, 456, 728}},
        {0, {-2540, 5080, 5080, 7620}, {384, 440, 528, 656}},
        {0, {2540, -5080, 5080, 7620}, {72, 144, 216, 360}},
    };
    const double media[2] = {600, 800};
    for (const Case& c : cases) {
        double rect[4] = {};
        ASSERT_EQ(FmtLibPdfMakerCnvRectangle(7, rect, c.placement, c.rotate, media), 0);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(rect[i], c.rect[i], 1e-9) << c.rotate << " " << i;
    }
    double rect[4];
    // An angle that is no quarter turn and a missing result are both refused before any coordinate
    // is written.
    EXPECT_EQ(FmtLibPdfMakerCnvRectangle(7, rect, cases[0].placement, 45, media),
              FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfMakerCnvRectangle(7, nullptr, cases[0].placement, 0, media),
              FMTLIB_PDF_ERR_DATA);
}

// The 200 by 100 image goes into a square of 144 points. The width limits the scale to 144 / 200 =
// 0.72, the height becomes 72, and the 72 points left over are halved into the vertical offset of
// 36.
TEST(FmtLibPdfMakerSig, AppearanceImageIsFittedIntoTheWidget) {
    TempDir dir;
    MakerDriver d(dir.path());
    ASSERT_EQ(d.start_file(DriverFile{}), 0);
    FMTLIBPdfMakerParam& m = d.maker();
    m.sig.on = m.sig.appea_on = 1;
    m.sig.digest_on = 0;  // no signer behind this form
    m.sig.appea.width = 200;
    m.sig.appea.height = 100;
    m.sig.appea.color_space = FMTLIB_PDF_CS_YCC;
    m.sig.rect[2] = m.sig.rect[3] = 5080;  // 144 points square
    m.sig.media[0] = 600, m.sig.media[1] = 800;
    // No image object is written here; the number only has to reappear as the reference "/Im0 40 0
    // R".
    m.sig.appea_objno = 40;
    std::vector<uint8_t> out(1 << 16);
    FMTLIBPdfOutBuf pbuf{1 << 16, 0, out.data()};
    ASSERT_EQ(FmtLibPdfMakerFileN2(7, &m, &pbuf), 0);
    const std::string form(out.begin(), out.begin() + pbuf.used);
    // The length object holds 43, the bytes from "q" up to the newline after "Q". The newline
    // before "endstream" is not part of the stream.
    EXPECT_EQ(form,
              "25 0 obj\n<<\n/Type /XObject\n/Subtype /Form\n/Length 26 0 R\n/Name /FRM\n"
              "/Resources <<\n/XObject <<\n/Im0 40 0 R\n>>\n/ProcSet [ /PDF /ImageC ]\n>>\n"
              "/Matrix [ 0.720000 0.000000 0.000000 0.720000 0.000000 36.000000 ]\n"
              "/BBox [ 0.00 0.00 200.00 100.00 ]\n/FormType 1\n>>\nstream\n"
              "q\n200.00 0 0 100.00 0.00 0.00 cm\n/Im0 Do\nQ\n\nendstream\nendobj\n"
              "26 0 obj\n43\nendobj\n");
}

// A page is added first, so the steps run on a file with content and still have nothing to do.
TEST(FmtLibPdfMakerSig, WithoutSignatureTheStepsWriteNothing) {
    TempDir dir;
    MakerDriver d(dir.path());
    ASSERT_EQ(d.start_file(DriverFile{}), 0);
    ASSERT_EQ(d.add_page(fmtlib_testing::single_image_page(1, 1, 72, FMTLIB_PDF_COMP_DCT,
                                                           FMTLIB_PDF_CS_GRAY, 8, {1})),
              0);
    FMTLIBPdfMakerParam& m = d.maker();
    std::vector<uint8_t> out(1 << 16);
    FMTLIBPdfOutBuf pbuf{1 << 16, 0, out.data()};
    // The steps share one signature and one buffer. A byte written by any of them would show in
    // the fill level checked at the end.
    for (const auto step :
         {FmtLibPdfMakerFileForm, FmtLibPdfMakerFileAppeaData, FmtLibPdfMakerFileN0,
          FmtLibPdfMakerFileN2, FmtLibPdfMakerFileSecondLv, FmtLibPdfMakerFileTopLv,
          FmtLibPdfMakerFileAnnot, FmtLibPdfMakerFileSignature, FmtLibPdfMakerFileEncrypt,
          FmtLibPdfMakerFileMetadata, FmtLibPdfMakerFileOutputIntent,
          FmtLibPdfMakerFileICCProfile}) {
        EXPECT_EQ(step(7, &m, &pbuf), 0);
    }
    EXPECT_EQ(pbuf.used, 0);
}

// Page 3 of 2 must be refused before the annotation lists are started, which the empty buffer
// proves. The check also comes before the first signer call, so no signer has to be set up.
TEST(FmtLibPdfMakerSig, SignatureOnAPageBeyondTheFileIsRefusedAtTheWidget) {
    TempDir dir;
    MakerDriver d(dir.path());
    ASSERT_EQ(d.start_file(DriverFile{}), 0);
    FMTLIBPdfMakerParam& m = d.maker();
    m.sig.on = 1;
    m.sig.pageNum = 3;
    m.page.num = 2;
    std::vector<uint8_t> out(1 << 16);
    FMTLIBPdfOutBuf pbuf{1 << 16, 0, out.data()};
    EXPECT_EQ(FmtLibPdfMakerFileAnnot(7, &m, &pbuf), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(pbuf.used, 0);
}

}  // namespace
