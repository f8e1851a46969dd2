/*
 * Builds a linearized document by calling the writer's disk and creator steps one by one, without
 * a task. write_document() keeps the order the calls need: the later pages, the trailer, page 1,
 * and last the header with its hints. counter_ runs through all of them and supplies the object
 * numbers; the trailer takes first_objects_ from the later pages and yields page_tree_ for page 1
 * and info_ for the header. The first non-zero code skips the remaining steps. After a run,
 * section() and slot_listing() give the section files and the slot table as text to compare.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace fmtlib_testing {

namespace {

constexpr uint32_t kBlock = 10300;
constexpr int kKind = 0;

// Bytes of a coded image: its start and end markers around a fixed pseudo-random body, so
// that deflate keeps them about as long as they are.
std::vector<std::uint8_t> coded_bytes(std::size_t n, std::uint32_t seed, bool jpeg) {
    std::vector<std::uint8_t> out(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::uint8_t& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    if (jpeg && n >= 4) {
        out[0] = 0xFF, out[1] = 0xD8, out[n - 2] = 0xFF, out[n - 1] = 0xD9;
    }
    return out;
}

LpdfImage image(uint32_t type, uint32_t colour_space, uint32_t compression, uint32_t width,
                uint32_t height, std::size_t bytes, std::uint32_t seed) {
    LpdfImage i;
    i.param.object_type = type;
    i.param.width = i.param.data_width = width;
    i.param.height = i.param.data_height = height;
    i.param.color_space = colour_space;
    i.param.compression = compression;
    if (type != FMTLIB_L_PDF_OBJ_FILL) i.data = coded_bytes(bytes, seed, compression == 300);
    i.param.data_length = static_cast<uint32_t>(i.data.size());
    return i;
}

L_PDF_PageParam a4_page(uint32_t number, int32_t compression, int32_t colour) {
    L_PDF_PageParam p{};
    p.page_no = number;
    p.compression = compression;
    p.colorSpace = colour;
    // A4 at 300 dpi: 210 mm / 25.4 * 300 is about 2480, and 297 mm gives about 3508.
    p.width = 2480;
    p.height = 3508;
    p.xres = p.yres = 300;
    return p;
}

constexpr const char* kNavoHead = "V;1,0\nR;0\nS;0\nL;CP1252,EN\nF;0,10,0,0,0,\"H\"\n";

}  // namespace

// The kinds repeat every three pages: 1, 4, 7 are a colour JPEG with OCR text, 2, 5, 8 a gray JPEG
// without text, and 3, 6, 9 a layered page of fill, JPEG and mask with text. The content depends
// only on the number, so a repeated call gives the same page.
LpdfPage lpdf_test_page(uint32_t number) {
    LpdfPage page;
    switch ((number - 1) % 3) {
        case 0:
            page.param = a4_page(number, 7, 2);
            page.images.push_back(image(1, 0x30004, 300, 2480, 3508, 25000, number));
            page.navo = std::string(kNavoHead) + "C;0\nW;100,200,400,260,250,5,(A)\\b\nG;\n";
            break;
        case 1:
            page.param = a4_page(number, 7, 1);
            page.images.push_back(image(1, 0x10001, 300, 2480, 3508, 12000, number));
            break;
        default: {
            page.param = a4_page(number, 101, 2);
            page.param.page_xdim = 21000;
            page.param.page_ydim = 29700;
            page.param.x_offset = 100;
            page.param.y_offset = 200;
            page.param.bgComp = FMTLIB_L_PDF_DEFLATE;
            page.param.maskComp = FMTLIB_L_PDF_DEFLATE;
            page.param.textComp = FMTLIB_L_PDF_DEFLATE;
            LpdfImage fill = image(3, 0x30004, 0, 2480, 600, 0, number);
            fill.param.color[0] = 255, fill.param.color[1] = 128, fill.param.color[2] = 128;
            LpdfImage mask = image(2, 0x30001, 110, 1200, 400, 3000, number + 7);
            mask.param.x = 300, mask.param.y = 2000;
            mask.param.color[0] = 200;
            page.images = {fill, image(1, 0x30004, 300, 2480, 1200, 30000, number + 3), mask};
            page.navo =
                std::string(kNavoHead) + "C;0\nW;10,20,900,80,70,4,Page\nW;950,20,1300,80,0,2,3!\n";
            break;
        }
    }
    page.param.ocr = page.navo.empty() ? 0 : 1;
    page.param.lang = 0x1;
    // The caller's count of a layered page includes one entry more than its objects.
    page.image_count = static_cast<int32_t>(page.images.size()) + (page.param.compression >= 100);
    return page;
}

LpdfSectionDriver::LpdfSectionDriver(const std::string& dir, uint32_t page_count)
    : dir_(dir),
      work_(FMTLIB_L_PDF_BUFFER_SIZE),
      comp_(FMTLIB_L_PDF_BUFFER_SIZE),
      enc_(FMTLIB_L_PDF_BUFFER_SIZE) {
    file_.linearized = 1;
    file_.page_num = page_count;
    file_.pdf.creator = "section driver";
    file_.pdf.char_set = 12;
    time_.time = 1707440700u;
    time_.timezone = 540;
    // file_ holds the address of the time_ member, so it is only valid while this driver lives.
    file_.pdf.time = &time_;
    first_objects_.assign(FMTLIB_L_PDF_PAGE_MAX, 0);
}

// start() may have stopped half way, so both pointers are checked. With keep_ set, only the disk
// object's memory is freed and its task end is not run.
LpdfSectionDriver::~LpdfSectionDriver() {
    if (flate_ != nullptr) FmtLibPdfFlateDestroy(kKind, flate_, &allocator_);
    if (disk_ == nullptr) return;
    if (keep_) {
        fmtlib_linearized_pdf_free(&allocator_, disk_);
    } else {
        FmtLib_L_PDF_Disk_TaskEnd(kKind, disk_, &allocator_);
    }
}

int LpdfSectionDriver::start() {
    int r = FmtLib_L_PDF_Disk_Init(kKind, &disk_, &allocator_);
    if (r == 0) r = FmtLib_L_PDF_Disk_Init2(kKind, disk_, dir_.c_str());
    if (r == 0) r = FmtLib_L_PDF_Disk_FileInit(kKind, disk_, &file_);
    if (r == 0) r = FmtLibPdfFlateCreate(kKind, &flate_, &allocator_);
    if (r == 0) r = FmtLibPdfFlateDiskInit(kKind, flate_, 0);
    return r;
}

// The context points into this driver and at `page`, so it must not outlive either. That is why
// trailer() and header() pass a named empty page and not a temporary.
L_PDF_PartsContext LpdfSectionDriver::parts(const L_PDF_PageParam& page) {
    const uint32_t size = FMTLIB_L_PDF_BUFFER_SIZE;
    return L_PDF_PartsContext{
        disk_,     flate_, enc,  {{size, work_.data()}, {size, comp_.data()}, {size, enc_.data()}},
        &counter_, &file_, &page};
}

// Image start, its data in blocks and image end, as the creator's image steps do.
int LpdfSectionDriver::page_images(LpdfPage& page, const L_PDF_PartsContext& p) {
    image_objects_.clear();
    for (LpdfImage& i : page.images) {
        // Recorded before the image start, as the number the image is about to take; page_end()
        // hands the list on in the same order as page.images.
        image_objects_.push_back(counter_.number);
        int r = FmtLib_L_PDF_Creator_Parts_ImageInit(kKind, &p, &i.param);
        if (r != 0) return r;
        uint32_t bytes = 0;
        const bool has_data = i.param.object_type != FMTLIB_L_PDF_OBJ_FILL;
        const int32_t comp =
            i.param.object_type == FMTLIB_L_PDF_OBJ_MASK ? page.param.maskComp : page.param.bgComp;
        // 25000 bytes go out as 10300, 10300 and 4400; a fill skips the loop and ends with a
        // length of 0.
        for (std::size_t at = 0; has_data && at < i.data.size(); at += kBlock) {
            const uint32_t n =
                static_cast<uint32_t>(std::min<std::size_t>(kBlock, i.data.size() - at));
            uint32_t written = 0;
            r = FmtLib_L_PDF_Creator_Parts_StreamCvt(
                kKind, disk_, flate_, enc, FMTLIB_L_PDF_DATA_STREAM, &p.buffers.comp,
                &p.buffers.enc, comp, FmtLib_L_PDF_EncryptSwitch(&file_), i.data.data() + at, n,
                &written);
            if (r != 0) return r;
            // The image end gets the size after conversion, which can differ from data_length once
            // the data is deflated.
            bytes += written;
        }
        r = FmtLib_L_PDF_Creator_Parts_ImageEnd(kKind, &p, &i.param, bytes);
        if (r != 0) return r;
    }
    return 0;
}

// The page-end record, the OCR text's parameters and the page end of the page writers.
int LpdfSectionDriver::page_end(LpdfPage& page, const L_PDF_PartsContext& p) {
    // The record holds one array for each property, with the image index last: color[0][2] is the
    // first colour component of the third image.
    L_PDF_PageImageList list{};
    list.count = static_cast<uint32_t>(page.images.size());
    for (std::size_t k = 0; k < page.images.size(); ++k) {
        const L_PDF_ImageParam& i = page.images[k].param;
        list.width[k] = i.width, list.x[k] = i.x, list.height[k] = i.height, list.y[k] = i.y;
        list.object_type[k] = i.object_type;
        list.color_space[k] = i.color_space;
        for (int c = 0; c < 4; ++c) list.color[c][k] = i.color[c];
    }
    FMTLIBMpParam navo{};
    FILE* file = nullptr;
    if (!page.navo.empty()) {
        // The parser reads from an open file, so the text is written to page.navo and opened
        // again. The handle stays open because the page end is given it too.
        const std::string path = dir_ + "/page.navo";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) return FMTLIB_L_PDF_ERR_DISK;
        std::fwrite(page.navo.data(), 1, page.navo.size(), out);
        std::fclose(out);
        file = std::fopen(path.c_str(), "rb");
        uint32_t status = 0;
        if (file == nullptr || FmtLibNavoGetParameter(file, &navo, &status) != 0) {
            if (file != nullptr) std::fclose(file);
            return FMTLIB_L_PDF_ERR_DISK;
        }
    }
    int r =
        FmtLib_L_PDF_Creator_Parts_PageEnd(kKind, &p, &list, &navo, file, image_objects_.data());
    if (file != nullptr) std::fclose(file);
    if (!page.navo.empty()) std::remove((dir_ + "/page.navo").c_str());
    if (r == 0) r = FmtLib_L_PDF_Disk_PageEnd(kKind, disk_, &counter_);
    return r;
}

// Writes one page after the first. It changes `page`, taking one off a layered page's count, so
// the same object must not be passed twice.
int LpdfSectionDriver::later_page(LpdfPage& page) {
    page.param.image_num = &page.image_count;
    if (page.param.compression >= 100) --page.image_count;
    if (page.param.ocr == 1) page.param.lang = ocr_lang;
    if (page.param.page_no >= 1 && page.param.page_no <= FMTLIB_L_PDF_PAGE_MAX) {
        // Noted before the page's own steps use the counter. Page 2 fills entry 1; entry 0 stays
        // 0, since page 1 goes through first_page().
        first_objects_[page.param.page_no - 1] = counter_.number;
    }
    const L_PDF_PartsContext p = parts(page.param);
    int r = FmtLib_L_PDF_Disk_PagesInit(kKind, disk_, &page.param, &counter_);
    if (r == 0)
        r = FmtLib_L_PDF_Creator_Parts_PagesInit(kKind, disk_, &p.buffers.work, &counter_,
                                                 &page.param);
    if (r == 0) r = page_images(page, p);
    return r == 0 ? page_end(page, p) : r;
}

int LpdfSectionDriver::trailer(int32_t first_font_lang) {
    names_ = std::make_unique<L_PDF_CustomName[]>(FMTLIB_L_PDF_CUSTOM_MAX);
    name_prefix_.resize(FMTLIB_L_PDF_CUSTOM_MAX);
    name_lengths_.resize(FMTLIB_L_PDF_CUSTOM_MAX);
    values_ = std::make_unique<L_PDF_CustomValue[]>(FMTLIB_L_PDF_CUSTOM_MAX);
    value_prefix_.resize(FMTLIB_L_PDF_CUSTOM_MAX);
    value_lengths_.resize(FMTLIB_L_PDF_CUSTOM_MAX);
    const L_PDF_PageParam none{};
    const L_PDF_PartsContext p = parts(none);
    int r = FmtLib_L_PDF_Disk_TrailerInit(kKind, disk_);
    // Page 1 is written after the trailer, so its OCR language has to be handed in beforehand; 0
    // stands for no text. disk_ is used without a check, so start() must have succeeded.
    disk_->numbers.first_font_lang = first_font_lang;
    if (r == 0) {
        r = FmtLib_L_PDF_Creator_Parts_Trailer(
            kKind, disk_, flate_, enc, &p.buffers.work, &p.buffers.comp, &p.buffers.enc, &counter_,
            &file_, first_objects_.data(), &page_tree_, &info_, names_.get(), name_prefix_.data(),
            name_lengths_.data(), values_.get(), value_prefix_.data(), value_lengths_.data());
    }
    return r == 0 ? FmtLib_L_PDF_Disk_TrailerEnd(kKind, disk_) : r;
}

// Must follow trailer(), which sets the page_tree_ passed on here. No entry goes into
// first_objects_, as the trailer has already been given it.
int LpdfSectionDriver::first_page(LpdfPage& page) {
    page.param.image_num = &page.image_count;
    if (page.param.compression >= 100) --page.image_count;
    if (page.param.ocr == 1) page.param.lang = ocr_lang;
    const L_PDF_PartsContext p = parts(page.param);
    int r = FmtLib_L_PDF_Disk_FirstPageInit(kKind, disk_, &page.param, &counter_);
    if (r == 0) {
        r = FmtLib_L_PDF_Creator_Parts_FirstPageInit(
            kKind, disk_, flate_, enc, sig, &p.buffers.work, &p.buffers.comp, &p.buffers.enc,
            &counter_, &file_, &page.param, page_tree_);
    }
    if (r == 0) r = page_images(page, p);
    return r == 0 ? page_end(page, p) : r;
}

int LpdfSectionDriver::header() {
    // Both values are read before the header and hint steps can move counter_. With first_number
    // 40 and the counter at 52, `used` is 12.
    const uint32_t first = disk_->numbers.first_number;
    const uint32_t used = counter_.number - first;
    const L_PDF_PageParam none{};
    const L_PDF_PartsContext p = parts(none);
    int r = FmtLib_L_PDF_Disk_HeaderInit(kKind, disk_);
    if (r == 0) {
        r = FmtLib_L_PDF_Creator_Parts_Header(kKind, disk_, flate_, enc, &p.buffers.work, &counter_,
                                              &file_, version, file_id, first, used, info_);
    }
    L_PDF_HintData* hint = nullptr;
    if (r == 0) r = FmtLib_L_PDF_Disk_HintInit(kKind, disk_, &hint);
    uint32_t length = 0, shared = 0, shared_end = 0, info = 0;
    if (r == 0) {
        r = FmtLib_L_PDF_Creator_Parts_Hint(kKind, disk_, flate_, enc, &p.buffers.work,
                                            &p.buffers.comp, &p.buffers.enc, &counter_, &file_,
                                            hint, &length, &shared, &shared_end, &info);
    }
    if (r == 0)
        r = FmtLib_L_PDF_Disk_HintEnd(kKind, disk_, &hint, length, shared, shared_end, info);
    if (r == 0) r = FmtLib_L_PDF_Disk_HeaderEnd(kKind, disk_);
    L_PDF_OutputDesc* output = nullptr;
    L_PDF_AdjustData* adjust = nullptr;
    return r == 0 ? FmtLib_L_PDF_Disk_FileEnd(kKind, disk_, &output, &adjust, enc, sig) : r;
}

// `pages` should match the constructor's page_count, which went into file_.page_num. With 1 the
// loop is skipped and only page 1 is written.
int LpdfSectionDriver::write_document(uint32_t pages) {
    int r = start();
    for (uint32_t n = 2; r == 0 && n <= pages; ++n) {
        LpdfPage page = lpdf_test_page(n);
        r = later_page(page);
    }
    LpdfPage first = lpdf_test_page(1);
    if (r == 0) r = trailer(first.param.ocr == 1 ? ocr_lang : 0);
    if (r == 0) r = first_page(first);
    return r == 0 ? header() : r;
}

std::string LpdfSectionDriver::section(const std::string& name) const {
    // The writer's open streams may still buffer bytes that the second handle opened below would
    // not see.
    for (FILE* open : {disk_->header.fp, disk_->firstpage.fp, disk_->pages.fp, disk_->xref.fp}) {
        if (open != nullptr) std::fflush(open);
    }
    std::string bytes;
    FILE* in = std::fopen((dir_ + "/" + name).c_str(), "rb");
    if (in == nullptr) return bytes;
    char buf[8192];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, n);
    std::fclose(in);
    return bytes;
}

// Lists the used slots as "slot index section position width": a single slot 4 at position 120
// with width 10 reads "4 0 tmp_HEADER 120 10". Width 0 marks an unused slot, which is left out.
std::string LpdfSectionDriver::slot_listing() const {
    std::ostringstream out;
    const L_PDF_SlotTable& t = disk_->adjust.slots;
    const auto line = [&](int slot, uint32_t index, const char* section, const L_PDF_Slot& s) {
        if (s.width != 0) {
            out << slot << ' ' << index << ' ' << section << ' ' << s.position << ' ' << s.width
                << '\n';
        }
    };
    for (int s = 0; s < FMTLIB_L_PDF_SLOTS; ++s) {
        // Slots 3 to 5 and 8 to 16 lie in the header, 17 and up except 22 in the first page, and
        // the rest (0 to 2, 6, 7 and 22) in the pages section.
        const bool header = (s >= 3 && s <= 5) || (s >= 8 && s <= 16);
        const bool first_page = s >= 17 && s != 22;
        line(s, 0, header ? "tmp_HEADER" : first_page ? "tmp_FIRSTPAGE" : "tmp_PAGES", t.single[s]);
    }
    for (uint32_t p = 0; p < FMTLIB_L_PDF_PAGE_MAX; ++p) {
        line(1, p, "tmp_PAGES", t.parent[p]);
        // Index 0 is page 1, whose font slot lies in the first-page section.
        line(2, p, p == 0 ? "tmp_FIRSTPAGE" : "tmp_PAGES", t.font[p]);
    }
    for (uint32_t i = 0; i < t.image_count; ++i) line(20, i, "tmp_FIRSTPAGE", t.image[i]);
    for (uint32_t i = 0; i < t.xref_count; ++i) line(21, i, "tmp_HEADER", t.xref[i]);
    return out.str();
}

}  // namespace fmtlib_testing
