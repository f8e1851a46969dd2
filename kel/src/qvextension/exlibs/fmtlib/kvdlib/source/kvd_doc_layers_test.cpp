// The document's security and signature roads with the refusing back end of the image library:
// every request stops with -101 and leaves nothing half-written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_thumb.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using testing::DocInput;
using testing::HeapAllocator;
using testing::PageInput;
using testing::writeDocument;

constexpr std::size_t kHeaderBytes = 18;

// The thumbnail is 4 by 4 pixels at three bytes a pixel, so each of its 4 rows takes 4 * 3 = 12
// bytes.
PageInput pageWithThumbnail() {
    PageInput p;
    p.data.assign(100, 7);
    p.thumbSize[0] = p.thumbSize[1] = 4;
    p.thumbRows.assign(4, std::vector<std::uint8_t>(12, 0x40));
    return p;
}

// A security object whose configuration failed keeps its type: attached all the same, the
// document meets the refusing back end at the first object, or at the tree without pages.
TEST(KvdDocumentLayers, RefusedSecurityStopsBeforeAnyByteOfItsObject) {
    HeapAllocator allocator;
    KvdSecuInfo security(allocator);
    ASSERT_EQ(security.setTypeOfSecurity(3), -101);
    // The failed call above still leaves the type set. Were isSecurity() 0 here, the document
    // would take the road without security and the refusal would never be met.
    ASSERT_EQ(security.isSecurity(), 1);
    for (const bool withPage : {true, false}) {
        SCOPED_TRACE(withPage);
        fmtlib_testing::TempDir dir;
        DocInput in;
        in.security = &security;
        in.thumbFile = dir.file("thumb.tmp");
        if (withPage) in.pages.push_back(pageWithThumbnail());
        const auto out = writeDocument(allocator, in);
        EXPECT_EQ(out.status, -101);
        // With a page, the image header is the first object to need the back end. Without one no
        // object is written, so the refusal waits until the trailer call that starts the tree.
        EXPECT_STREQ(out.failedStep.c_str(), withPage ? "getImageHeader" : "getFileTrailer");
        // The file header is already out when the refusal comes. One byte more would mean that
        // part of a refused object had reached the file.
        EXPECT_EQ(out.file.size(), kHeaderBytes);
    }
    // The security object is still alive here, so zero means that it holds no memory itself and
    // that both stopped documents gave theirs back.
    EXPECT_EQ(allocator.live(), 0);
}

// writeDocument ends at the refused image header and cannot get as far as the later objects, so
// this test drives the page by hand and asks for the thumbnail and both OCR objects one by one.
TEST(KvdDocumentLayers, RefusedSecurityForThumbnailAndOcrObjects) {
    HeapAllocator allocator;
    KvdSecuInfo security(allocator);
    ASSERT_EQ(security.setTypeOfSecurity(3), -101);
    fmtlib_testing::TempDir dir;
    KvdDoc doc(allocator);
    ASSERT_EQ(doc.initialize(2), 0);
    doc.create(7, 0, "t", 0);
    doc.setFileName(dir.file("thumb.tmp").c_str());
    doc.setSecurity(&security);
    KvdBuffer buffer(allocator);
    ASSERT_EQ(buffer.initialize(2048), 0);
    const int pageSize[2] = {21000, 29700};
    const int zero[2] = {0, 0};
    const float zoom[2] = {100, 100};
    KvdPage* page = doc.addPage(pageSize, 0, zero, zero, zoom);
    ASSERT_NE(page, nullptr);
    const int size[2] = {4, 4};
    const float thumbRes[2] = {12.5f, 12.5f};
    ASSERT_EQ(page->putThumbnail(0, size, 3, 8, 1, 0, thumbRes, 0), 0);
    const std::vector<char> row(12, 0x40);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(page->putImageLine(row.data()), 0);
    EXPECT_EQ(page->getThumbnailHeader(&buffer), -101);
    const std::string navo = dir.file("p.navo");
    const std::string text = "V;1,0\nR;0\nS;0\nL;SJIS,JA\nG;\nW;1,1,20,20,0,2,ab\n";
    fmtlib_testing::write_file(navo, std::vector<std::uint8_t>(text.begin(), text.end()));
    page->setOcrParams(1, navo.c_str(), 0, 0);
    const float res[2] = {300, 300};
    ASSERT_EQ(page->putImage(16, size, 1, 8, 0, 0, res), 0);
    // Preparation succeeds in spite of the refused security; -101 comes only when the text or the
    // rectangle object is begun.
    ASSERT_EQ(page->prepareOcrAttributes(), 0);
    EXPECT_EQ(page->getOcrTextDataInit(&buffer), -101);
    EXPECT_EQ(page->getOcrRectsDataInit(&buffer), -101);
    // Three refused steps have used this buffer, and none may leave bytes that a later step would
    // send out.
    EXPECT_EQ(buffer.count(), 0);
    page->cleanNavoFile();
    doc.close();
}

// Signing covers the file from its first byte, so the refusal comes one step earlier than with
// security: not even the 18 header bytes are written and the file stays empty.
TEST(KvdDocumentLayers, RefusedSignatureStopsAtTheFileHeader) {
    HeapAllocator allocator;
    KvdSigInfo signature;
    signature.setTypeOfSignature(1);
    ASSERT_EQ(signature.setSlotNum(4), 0);
    ASSERT_EQ(signature.startDoc(), -101);
    fmtlib_testing::TempDir dir;
    DocInput in;
    in.signature = &signature;
    in.thumbFile = dir.file("thumb.tmp");
    in.pages.push_back(pageWithThumbnail());
    const auto out = writeDocument(allocator, in);
    EXPECT_EQ(out.status, -101);
    EXPECT_EQ(out.failedStep, "getFileHeader");
    EXPECT_TRUE(out.file.empty());
    signature.cancelDoc();
}

// Layers that are attached but not active change nothing.
TEST(KvdDocumentLayers, InactiveLayersLeaveTheFileAsItWas) {
    HeapAllocator allocator;
    KvdSecuInfo security(allocator);
    KvdSigInfo signature;
    fmtlib_testing::TempDir dir;
    DocInput plain;
    plain.thumbFile = dir.file("thumb.tmp");
    plain.pages.push_back(pageWithThumbnail());
    // Copied from the plain input, so the two runs differ in nothing but the attached layers and
    // their files can be compared byte for byte.
    DocInput attached = plain;
    // Neither layer was given a type, which is what keeps it inactive.
    attached.security = &security;
    attached.signature = &signature;
    const auto a = writeDocument(allocator, plain);
    const auto b = writeDocument(allocator, attached);
    ASSERT_EQ(a.status, 0) << a.failedStep;
    ASSERT_EQ(b.status, 0) << b.failedStep;
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(b.finalVersion, 7);
}

}  // namespace
}  // namespace kvdlib
