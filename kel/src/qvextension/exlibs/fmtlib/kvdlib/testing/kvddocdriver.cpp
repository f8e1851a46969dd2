/*
 * Drives a document builder from start to end and checks finished files with a Python reader.
 * writeDocument sets up attributes, security and signature before the file header, passes each
 * page to writePage and finishes with the trailer. Both share one Run, whose ok empties the ring
 * into the output after a step and keeps the first failure; from then on ok answers false, which
 * cuts the sequence short. checkWithReader works separately, on bytes and check text it puts in a
 * temporary folder.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"

namespace kvdlib::testing {

namespace {

// Serves both as the ring's size and as the largest piece of image data offered in one call.
constexpr int kRing = 2048;

// State shared by the steps of one document. It holds references, so the buffer and the output
// must outlive it.
struct Run {
    KvdBuffer& buffer;
    DocOutput& out;
    KvdSecuInfo* security;
    // Only the first negative result is stored, with its step name. The ring is drained even after
    // a failure, so bytes written before the error still reach out.file. The answer depends on the
    // stored status, not on r alone: a good step after a failed one also gets false.
    bool ok(long r, const char* step) {
        if (r < 0 && out.status == 0) {
            out.status = static_cast<int>(r);
            out.failedStep = step;
        }
        drain(buffer, out.file);
        return out.status == 0;
    }
    // Calls step until it answers 0, emptying the buffer after each call.
    template <typename Step>
    bool repeat(Step step, const char* name) {
        // The cap turns a step that keeps answering above 0 into status -999 instead of an endless
        // loop.
        for (int guard = 0; guard < 10000000; ++guard) {
            const long r = step();
            if (!ok(r, name)) return false;
            if (r == 0) return true;
        }
        return ok(-999, name);
    }
};

// Writes one page in a fixed order: image, optional thumbnail, then OCR text and OCR rectangles if
// a NAVO file is named. Each object is registered with the buffer's total before its own header or
// data is written.
bool writePage(KvdDoc& doc, const PageInput& in, Run& run) {
    KvdPage* page = doc.addPage(in.pageSize, in.rotate, in.offset, in.margin, in.zoom);
    if (page == nullptr) return run.ok(-1, "addPage");
    const bool ocr = !in.navo.empty();
    page->setOcrParams(ocr ? 1 : 0, in.navo.c_str(), 0, in.takeRotation);
    const int size = in.sizeLater ? 0 : static_cast<int>(in.data.size());
    if (!run.ok(page->putImage(size, in.size, in.channels, in.bits, in.colourFlag, in.dataKind,
                               in.resolution),
                "putImage")) {
        return false;
    }
    if (in.sizeLater &&
        !run.ok(page->setDataSize(static_cast<long>(in.data.size())), "setDataSize")) {
        return false;
    }
    // Kept for the test to look at but not passed to ok, so a negative value here does not stop
    // the page.
    if (ocr) run.out.ocrResult = page->prepareOcrAttributes();
    page->setImageObject(doc.addObject(static_cast<long>(run.buffer.total())));
    if (!run.ok(doc.getImageHeader(&run.buffer), "getImageHeader")) return false;
    for (std::size_t at = 0; at < in.data.size();) {
        // The call may take less than it is offered, so the position moves by n and the rest is
        // offered again. 5000 bytes go as 2048, 2048 and 904 when each piece is taken whole.
        const long n = run.buffer.putBytesWithSecurity(
            in.data.data() + at,
            static_cast<long>(std::min<std::size_t>(in.data.size() - at, kRing)), run.security);
        if (!run.ok(n, "image data")) return false;
        at += static_cast<std::size_t>(n);
    }
    char digest[KvdPage::kHashBytes] = {};
    if (run.security != nullptr) {
        // The flush comes before endHash so that image bytes still held back by the security layer
        // are written first.
        if (!run.ok(run.buffer.flushWithSecurity(run.security), "image flush") ||
            !run.ok(run.security->endHash(digest), "endHash")) {
            return false;
        }
        page->setHash(digest);
    }
    if (!in.thumbRows.empty()) {
        const float res[2] = {12.5f, 12.5f};
        if (!run.ok(page->putThumbnail(0, in.thumbSize, in.thumbChannels, in.thumbBits,
                                       in.colourFlag, 0, res, in.thumbFlag),
                    "putThumbnail")) {
            return false;
        }
        // All rows are handed over before the thumbnail object is registered and its header
        // written; getThumbnail then produces the data in repeated calls.
        for (const auto& row : in.thumbRows) {
            if (!run.ok(page->putImageLine(reinterpret_cast<const char*>(row.data())),
                        "putImageLine")) {
                return false;
            }
        }
        page->setIconObject(doc.addObject(static_cast<long>(run.buffer.total())));
        if (!run.ok(doc.getThumbnailHeader(&run.buffer), "getThumbnailHeader")) return false;
        if (!run.repeat([&] { return page->getThumbnail(&run.buffer); }, "getThumbnail")) {
            return false;
        }
        if (run.security != nullptr) {
            if (!run.ok(run.security->endIconHash(digest), "endIconHash")) return false;
            page->setIconHash(digest);
        }
    }
    if (ocr) {
        page->setOcrTextObject(doc.addObject(static_cast<long>(run.buffer.total())));
        run.out.ocrTextResult = page->getOcrTextDataInit(&run.buffer);
        if (!run.ok(run.out.ocrTextResult, "getOcrTextDataInit") ||
            !run.repeat([&] { return page->getOcrTextData(&run.buffer); }, "getOcrTextData")) {
            // This early return skips the common ending below, so the NAVO file is cleaned up here
            // as well.
            page->cleanNavoFile();
            return false;
        }
        page->getOcrTextDataEnd();
        if (run.security != nullptr) {
            // The answer of ok is not tested here. A failure stays in run.out.status, makes the
            // rectangle steps below answer false, and still lets their cleanup run.
            run.ok(run.security->endOcrTextHash(digest), "endOcrTextHash");
            page->setOcrTextHash(digest);
        }
        page->setOcrRectsObject(doc.addObject(static_cast<long>(run.buffer.total())));
        // The outcome is held in a variable so that getOcrRectsDataEnd and cleanNavoFile run on
        // failure too.
        const bool rects =
            run.ok(page->getOcrRectsDataInit(&run.buffer), "getOcrRectsDataInit") &&
            run.repeat([&] { return page->getOcrRectsData(&run.buffer); }, "getOcrRectsData");
        page->getOcrRectsDataEnd();
        page->cleanNavoFile();
        if (run.security != nullptr) {
            run.ok(run.security->endOcrRectsHash(digest), "endOcrRectsHash");
            page->setOcrRectsHash(digest);
        }
        // The status is tested as well, because endOcrRectsHash can fail after rects was set.
        return rects && run.out.status == 0;
    }
    return true;
}

}  // namespace

// Loops until the count is 0, since one getData call may hand out only part of what the ring
// holds.
void drain(KvdBuffer& buffer, std::vector<std::uint8_t>& out) {
    while (buffer.count() > 0) {
        void* p = nullptr;
        const long n = buffer.getData(p);
        const auto* bytes = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), bytes, bytes + n);
    }
}

DocOutput writeDocument(KvdAllocator& allocator, const DocInput& input) {
    DocOutput out;
    KvdBuffer buffer(allocator);
    auto doc = std::make_unique<KvdDoc>(allocator);
    Run run{buffer, out, input.security};
    if (!run.ok(buffer.initialize(kRing), "buffer") ||
        !run.ok(doc->initialize(input.maxPages), "initialize")) {
        return out;
    }
    for (const auto& a : input.attributes) {
        std::u16string name = a.name + u'\0';
        std::u16string text = a.text + u'\0';
        // Type 4 passes a pointer to the UTF-16 text; other types pass the address of the 32-bit
        // value.
        const char* value = a.type == 4 ? reinterpret_cast<const char*>(text.data())
                                        : reinterpret_cast<const char*>(&a.value);
        // Results are collected without ok, so a refused attribute does not end the document.
        out.attributeResults.push_back(
            doc->addDocAttribute(a.type, reinterpret_cast<const char*>(name.data()), value));
    }
    doc->create(input.version, input.reverse, input.creator.c_str(), input.flags);
    if (!input.thumbFile.empty()) doc->setFileName(input.thumbFile.c_str());
    doc->setSecuFilePattern(input.secuPattern.c_str());
    doc->setSecurity(input.security);
    doc->setSignature(input.signature);
    // The buffer gets the signature layer too, before the file header puts the first bytes through
    // it.
    buffer.setSigInfo(input.signature);
    if (!run.ok(doc->getFileHeader(&buffer), "getFileHeader")) return out;
    for (const PageInput& page : input.pages) {
        if (!writePage(*doc, page, run)) return out;
    }
    const bool ended = run.repeat(
        [&] {
            const long r = doc->getFileTrailer(&buffer);
            // Run::ok drains only after this step returns, so the ring is emptied here first.
            // Otherwise out.file.size() would miss the bytes still waiting, and the end reported
            // to the builder would be too small.
            if (doc->hasFinishedFirstTrailer()) {
                drain(buffer, out.file);
                out.firstTrailerEnd = static_cast<std::int64_t>(out.file.size());
                doc->setFirstTrailerEnd(static_cast<long>(out.firstTrailerEnd));
            }
            return r;
        },
        "getFileTrailer");
    if (!ended) {
        doc->close();
        return out;
    }
    out.finalVersion = doc->getFinalFileVersion();
    doc->close();
    return out;
}

}  // namespace kvdlib::testing

namespace kvdlib::testing {

// The script reads the file into data and runs the checks from standard input. An exception's
// traceback goes to standard output, so it becomes part of the answer.
std::string checkWithReader(const std::vector<std::uint8_t>& file, const std::string& checks) {
    fmtlib_testing::TempDir dir;
    const std::string path = dir.file("doc.kvd");
    fmtlib_testing::write_file(path, file);
    const char* source = std::getenv("MFP_SOURCE_DIR");
    const std::string script =
        "import sys, traceback\n"
        "sys.path.insert(0, '" +
        std::string(source != nullptr ? source : ".") +
        "/testdata/kvd')\n"
        "import kvd_read\n"
        "data = open('" +
        path +
        "', 'rb').read()\n"
        "dump = '" +
        dir.path() +
        "'\n"
        "try:\n"
        "    s = kvd_read.read_file(data, dump)\n"
        "    exec(compile(sys.stdin.read(), 'checks', 'exec'))\n"
        "except Exception:\n"
        "    traceback.print_exc(file=sys.stdout)\n"
        "    sys.exit(1)\n"
        "print('ok')\n";
    const std::string checksPath = dir.file("checks.py");
    fmtlib_testing::write_file(checksPath, std::vector<std::uint8_t>(checks.begin(), checks.end()));
    int status = -1;
    const std::string out = fmtlib_testing::run_python(script, "< " + checksPath, &status);
    // Both exit status 0 and exactly "ok\n" are required, so checks that print something of their
    // own get that output back instead of "".
    return status == 0 && out == "ok\n" ? "" : out;
}

}  // namespace kvdlib::testing
