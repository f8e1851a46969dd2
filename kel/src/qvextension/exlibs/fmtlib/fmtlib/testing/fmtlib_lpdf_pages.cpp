/*
 * Each maker fills the page parameters through page_of() and then the data, which comes from a
 * Python script run by shapes(), from files under testdata/jbig2, or from an AMF stream read out
 * by pull(). The layered page uses the gray JPEG of shapes() as one of its layers. Pages come back
 * by value with the page number and the image count pointer unset, because LpdfCallDriver fills
 * those in.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_pages.h"

#include <cstdlib>
#include <fstream>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/amf/public/kel_mltimagetoamf.h"
#include "kel/src/qvextension/amf/testing/kel_amfexample.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace fmtlib_testing {

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

LpdfInputPage page_of(int32_t compression, int32_t colour, int width, int height) {
    LpdfInputPage p;
    p.param.compression = compression;
    p.param.colorSpace = colour;
    p.param.width = static_cast<uint32_t>(width);
    p.param.height = static_cast<uint32_t>(height);
    p.param.xres = p.param.yres = 300;
    return p;
}

// The random seed comes from the size alone: 240x180 gives seed 1860. For "g4" the bare coded data
// is cut out of a TIFF by its tags 273 (strip offsets) and 279 (strip byte counts); only the first
// strip is taken, so the image has to be stored as one strip.
constexpr const char* kShapes = R"(
import sys, random
from PIL import Image, ImageDraw
kind, w, h, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
random.seed(w * 7 + h)
im = Image.new("RGB", (w, h), "white")
d = ImageDraw.Draw(im)
for k in range(12):
    x, y = random.randrange(w), random.randrange(h)
    d.ellipse((x, y, x + w // 4, y + h // 5), fill=(random.randrange(256), 60, 200 - k * 9))
if kind == "jpeg3":
    im.save(out, "JPEG", quality=85)
elif kind == "jpeg1":
    im.convert("L").save(out, "JPEG", quality=85)
else:
    im.convert("1").save(out + ".tif", "TIFF", compression="group4")
    im2 = Image.open(out + ".tif")
    off, count = im2.tag_v2[273][0], im2.tag_v2[279][0]
    data = open(out + ".tif", "rb").read()
    open(out, "wb").write(data[off:off + count])
)";

std::vector<std::uint8_t> shapes(const std::string& dir, const char* kind, int w, int h) {
    // Kind and size are in the name, so different images do not overwrite each other in one
    // directory; a repeated request rewrites the same file.
    const std::string out =
        dir + "/shapes_" + kind + "_" + std::to_string(w) + "x" + std::to_string(h);
    run_python(kShapes,
               std::string(kind) + " " + std::to_string(w) + " " + std::to_string(h) + " " + out);
    return read_file(out);
}

std::vector<std::uint8_t> pull(kel::KEL_Engine* engine) {
    std::vector<std::uint8_t> out;
    kel::KEL_SrcBuffer* reader = engine->src_buffer();
    unsigned char block[4096];
    reader->block_bytes(sizeof block);
    unsigned long n = 0;
    while (reader->get(block, &n)) {
        // The bytes are copied out before release(), and the next get() fills the same array
        // again.
        out.insert(out.end(), block, block + n);
        reader->release();
    }
    reader->destroy();
    return out;
}

}  // namespace

LpdfInputPage lpdf_jpeg_page(const std::string& dir, int width, int height, bool colour) {
    LpdfInputPage p = page_of(7, colour ? 2 : 1, width, height);
    p.data = shapes(dir, colour ? "jpeg3" : "jpeg1", width, height);
    return p;
}

LpdfInputPage lpdf_mmr_page(const std::string& dir, int width, int height) {
    LpdfInputPage p = page_of(4, 0, width, height);
    p.data = shapes(dir, "g4", width, height);
    return p;
}

LpdfInputPage lpdf_jbig2_page() {
    const char* source = std::getenv("MFP_SOURCE_DIR");
    // Without MFP_SOURCE_DIR the test data is looked for below the current directory.
    const std::string root = std::string(source != nullptr ? source : ".") + "/testdata/jbig2/";
    const std::vector<std::uint8_t> pbm = read_file(root + "generic.pbm");
    // "P4\nW H\n": the size from the header.
    const std::string head(pbm.begin(), pbm.begin() + std::min<std::size_t>(pbm.size(), 32));
    // Both stay 0 when the header does not match. The size comes from the PBM but the data from
    // generic.jb2, so the two files have to hold the same image.
    int width = 0, height = 0;
    std::sscanf(head.c_str(), "P4 %d %d", &width, &height);
    LpdfInputPage p = page_of(10, 0, width, height);
    p.data = read_file(root + "generic.jb2");
    return p;
}

std::vector<std::uint8_t> lpdf_amf_stream(const std::string& dir, int width, int height) {
    const std::vector<std::uint8_t> jpeg = shapes(dir, "jpeg1", width, height);
    kel::amf_example::Mask mask;
    mask.width = static_cast<std::uint64_t>(width / 2);
    mask.height = static_cast<std::uint64_t>(height / 3);
    // Rows are padded to whole bytes: a 240x180 page gives a 120x60 mask with 15 bytes a row, 900
    // in all.
    const std::size_t row = (mask.width + 7) / 8;
    for (std::uint64_t y = 0; y < mask.height; ++y) {
        for (std::size_t x = 0; x < row; ++x) {
            mask.rows.push_back(static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0xFF : 0x18));
        }
    }
    Job job;
    kel::KEL_MLTImage* page = kel::amf_example::make_page(job, jpeg, mask);
    if (page == nullptr) return {};
    kel::KEL_Engine* stream = kel::KEL_MLTImageToAMF(job).engine(page, kel::KEL_WriteAMFOption());
    return stream == nullptr ? std::vector<std::uint8_t>{} : pull(stream);
}

LpdfInputPage lpdf_zefro_page(const std::string& dir, bool deflate_mask) {
    constexpr int kWidth = 240, kHeight = 180;
    LpdfInputPage p = page_of(100, 2, kWidth, kHeight);
    p.data = lpdf_amf_stream(dir, kWidth, kHeight);
    p.param.maskComp = deflate_mask ? 12 : 0;
    p.image_count = 3;  // its two objects and one more, as the caller counts them
    return p;
}

void lpdf_add_ocr(LpdfInputPage& page, const std::string& dir, const std::string& word) {
    // The writer deletes the file, so each call makes a new one: ocr1.navo, ocr2.navo and so on.
    // The counter has no lock, so calls must not overlap.
    static int serial = 0;
    const std::string path = dir + "/ocr" + std::to_string(++serial) + ".navo";
    // The stream is a temporary, so the file is closed at the end of this statement. The word's
    // length in bytes goes before it: "Page" gives "4,Page".
    std::ofstream(path, std::ios::binary)
        << "V;1,0\nR;0\nS;0\nL;CP1252,EN\nF;0,10,0,0,0,\"H\"\nC;0\nW;4,4,200,40,30," << word.size()
        << "," << word << "\n";
    page.ocr_path = path;
    page.param.ocr = 1;
    page.param.lang = 0x1;
}

}  // namespace fmtlib_testing
