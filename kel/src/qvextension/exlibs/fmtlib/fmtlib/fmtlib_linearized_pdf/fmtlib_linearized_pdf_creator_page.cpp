// The creator's page steps: page start (page 1 after the trailer section), images and their
// data, page end with the OCR text, and the file end that writes the header section.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_internal.h"

namespace {

using namespace fmtlib_l_pdf_creator;

// Compression 100 and 101 are the two layered modes; PageInit takes one image off the count of
// such a page.
bool layered(const L_PDF_PageParam& p) { return p.compression == 100 || p.compression == 101; }

// Page 1: the trailer section after every later page, then the first-page section's start.
int start_first_page(int kind, L_PDF_Creator& c) {
    // The trailer section is opened, filled and closed before the first-page section opens,
    // because fp_start is read from the counter between the two. Each failing step returns at once
    // with its own code, and PageInit then leaves the state as it was.
    int r = FmtLib_L_PDF_Disk_TrailerInit(kind, c.disk);
    if (r != 0) return step_failed(kind, "Disk_TrailerInit()", r);
    // The trailer's XMP packet depends on the fonts, which page 1's language may choose.
    c.disk->numbers.first_font_lang = c.page.ocr == 1 ? c.page.lang : 0;
    // first_objects is handed over as it stands at this moment, so pages 2 and up must have passed
    // PageInit before page 1 starts; a page started afterwards would miss the table that the
    // trailer section is written from.
    r = FmtLib_L_PDF_Creator_Parts_Trailer(
        kind, c.disk, c.flate, c.enc, &c.buffers.work, &c.buffers.comp, &c.buffers.enc, &c.counter,
        &c.doc, c.first_objects, &c.page_tree, &c.info, c.names, c.name_prefix, c.name_lengths,
        c.values, c.value_prefix, c.value_lengths);
    if (r != 0) return step_failed(kind, "Parts_Trailer()", r);
    r = FmtLib_L_PDF_Disk_TrailerEnd(kind, c.disk);
    if (r != 0) return step_failed(kind, "Disk_TrailerEnd()", r);
    // Taken after the trailer's objects and before page 1's own, so that end_page can get the
    // first-page object count by subtraction.
    c.fp_start = c.counter.number;
    r = FmtLib_L_PDF_Disk_FirstPageInit(kind, c.disk, &c.page, &c.counter);
    if (r != 0) return step_failed(kind, "Disk_FirstPageInit()", r);
    r = FmtLib_L_PDF_Creator_Parts_FirstPageInit(kind, c.disk, c.flate, c.enc, c.sig,
                                                 &c.buffers.work, &c.buffers.comp, &c.buffers.enc,
                                                 &c.counter, &c.doc, &c.page, c.page_tree);
    return r != 0 ? step_failed(kind, "Parts_FirstPageInit()", r) : 0;
}

int start_later_page(int kind, L_PDF_Creator& c) {
    int r = FmtLib_L_PDF_Disk_PagesInit(kind, c.disk, &c.page, &c.counter);
    if (r != 0) return step_failed(kind, "Disk_PagesInit()", r);
    r = FmtLib_L_PDF_Creator_Parts_PagesInit(kind, c.disk, &c.buffers.work, &c.counter, &c.page);
    return r != 0 ? step_failed(kind, "Parts_PagesInit()", r) : 0;
}

// The page's OCR text parameters from its open NAVO file.
int open_navo(int kind, L_PDF_Creator& c) {
    // navo_state follows the OCR file: PageInit sets 2 for a page with OCR text, a successful open
    // sets 1, and close_navo sets 0.
    if (FmtLib_L_PDF_fopen(kind, &c.navo, c.page.ocr_file, "rb") != 0) {
        CREATOR_ERR(kind, "FmtLib_L_PDF_fopen() NAVO_FILE error.\n");
        return FMTLIB_L_PDF_ERR_DISK;
    }
    c.navo_state = 1;
    uint32_t status = 0;
    if (FmtLibNavoGetParameter(c.navo, &c.navo_param, &status) != 0) {
        CREATOR_ERR(kind, "NavoGetParameter error.\n");
        return FMTLIB_L_PDF_ERR_DISK;
    }
    return 0;
}

int close_navo(int kind, L_PDF_Creator& c) {
    // The close result is kept while the file is deleted and the state reset, so both happen even
    // when closing fails. The OCR file is thus consumed by its page and cannot be read again
    // afterwards.
    const int r = c.navo != nullptr ? FmtLib_L_PDF_fclose(kind, &c.navo) : 0;
    if (c.page.ocr_file != nullptr) std::remove(c.page.ocr_file);
    c.navo_state = 0;
    return r;
}

// Opens the OCR file if the page has one, writes the page's closing objects, closes the file and
// then ends the page in the disk layer. The OCR file has to stay open until Parts_PageEnd returns,
// since the text stream is read from it.
int end_page(int kind, L_PDF_Creator& c, const L_PDF_PageImageList* images) {
    const bool ocr = c.page.ocr == 1;
    int r = ocr ? open_navo(kind, c) : 0;
    if (r != 0) return r;
    const L_PDF_PartsContext parts = parts_of(c);
    // A page without OCR passes a null file; navo_param is passed all the same and then holds
    // nothing that belongs to this page.
    r = FmtLib_L_PDF_Creator_Parts_PageEnd(kind, &parts, images, &c.navo_param,
                                           ocr ? c.navo : nullptr, c.image_objects);
    if (r != 0) return step_failed(kind, "Parts_PageEnd()", r);
    if (ocr) {
        r = close_navo(kind, c);
        if (r != 0) return r;
    }
    r = FmtLib_L_PDF_Disk_PageEnd(kind, c.disk, &c.counter);
    if (r != 0) return step_failed(kind, "Disk_PageEnd()", r);
    // With fp_start 40 and the counter at 52 once page 1 is complete, fp_count becomes 12.
    // write_header passes both numbers on to the header writer.
    if (c.page.page_no == 1) c.fp_count = c.counter.number - c.fp_start;
    // The table and its count belong to one page, so both are cleared here; otherwise the next
    // page's images would be numbered after this page's entries.
    std::memset(c.image_objects, 0, sizeof c.image_objects);
    c.image_count = 0;
    return 0;
}

// Runs after the pages because the header needs fp_start and fp_count, which exist only once page
// 1 has ended. The header section stays open around the hint steps: HeaderInit, header objects,
// hint, HeaderEnd, and last FileEnd, which fills the caller's output and adjust pointers.
int write_header(int kind, L_PDF_Creator& c, L_PDF_OutputDesc** output, L_PDF_AdjustData** adjust) {
    int r = FmtLib_L_PDF_Disk_HeaderInit(kind, c.disk);
    if (r != 0) return step_failed(kind, "Disk_HeaderInit()", r);
    r = FmtLib_L_PDF_Creator_Parts_Header(kind, c.disk, c.flate, c.enc, &c.buffers.work, &c.counter,
                                          &c.doc, c.version, c.file_id, c.fp_start, c.fp_count,
                                          c.info);
    if (r != 0) return step_failed(kind, "Parts_Header()", r);
    L_PDF_HintData* hint = nullptr;
    r = FmtLib_L_PDF_Disk_HintInit(kind, c.disk, &hint);
    if (r != 0) return step_failed(kind, "Disk_HintStart()", r);
    // Parts_Hint fills in the hint's length, its two shared offsets and hint_info; Disk_HintEnd
    // needs these values, so the two calls cannot be swapped.
    r = FmtLib_L_PDF_Creator_Parts_Hint(
        kind, c.disk, c.flate, c.enc, &c.buffers.work, &c.buffers.comp, &c.buffers.enc, &c.counter,
        &c.doc, hint, &c.hint_length, &c.hint_shared, &c.hint_shared_end, &c.hint_info);
    if (r != 0) return step_failed(kind, "Parts_Hint()", r);
    r = FmtLib_L_PDF_Disk_HintEnd(kind, c.disk, &hint, c.hint_length, c.hint_shared,
                                  c.hint_shared_end, c.hint_info);
    if (r != 0) return step_failed(kind, "Disk_HintEnd()", r);
    r = FmtLib_L_PDF_Disk_HeaderEnd(kind, c.disk);
    if (r != 0) return step_failed(kind, "Disk_HeaderEnd()", r);
    // The encryption and signer handles are passed on only if the document's parameters ask for
    // them; a null pointer tells Disk_FileEnd that the feature is off, even when the creator holds
    // a handle.
    FMTLIBPdfEncHdl* enc = FmtLib_L_PDF_EncryptSwitch(&c.doc) != 0 ? c.enc : nullptr;
    FMTLIBPdfSignerParam_t* sig = signed_file(c.doc) ? c.sig : nullptr;
    r = FmtLib_L_PDF_Disk_FileEnd(kind, c.disk, output, adjust, enc, sig);
    return r != 0 ? step_failed(kind, "Disk_FileEnd()", r) : 0;
}

}  // namespace

extern "C" {

// Starts a page, either as the first after the file start or after a finished page. The state
// moves to PAGE only when all the start steps succeed.
int FmtLib_L_PDF_Creator_PageInit(int kind, L_PDF_Creator* c, const L_PDF_PageParam* page) {
    if (c == nullptr || page == nullptr) return argument_error(kind, "Creator_PageInit");
    if (c->state != FMTLIB_L_PDF_CR_FILE && c->state != FMTLIB_L_PDF_CR_PAGE_DONE) {
        return state_error(kind, "Creator_PageInit", c->state);
    }
    // The per-page tables hold pages 1 to 1000.
    if (page->page_no < 1 || page->page_no > FMTLIB_L_PDF_PAGE_MAX) {
        CREATOR_ERR(kind, "Creator_PageInit() page number(%u).\n", page->page_no);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    c->page = *page;
    if (c->page.ocr == 1) c->navo_state = 2;
    // Page 3 stores its first object number in slot 2. It is read before start_later_page gets the
    // counter to number objects with. Page 1 is left out because its objects begin only after the
    // trailer's, where fp_start records them.
    if (c->page.page_no != 1) c->first_objects[c->page.page_no - 1] = c->counter.number;
    // The page parameters are copied shallowly, so image_num still points at the caller's variable
    // and the caller sees the lowered count.
    if (layered(c->page) && c->page.image_num != nullptr) --*c->page.image_num;
    const int r = c->page.page_no == 1 ? start_first_page(kind, *c) : start_later_page(kind, *c);
    if (r != 0) return r;
    c->state = FMTLIB_L_PDF_CR_PAGE;
    return 0;
}

int FmtLib_L_PDF_Creator_ImageInit(int kind, L_PDF_Creator* c, const L_PDF_ImageParam* image) {
    if (c == nullptr || image == nullptr) return argument_error(kind, "Creator_ImageInit");
    if (c->state != FMTLIB_L_PDF_CR_PAGE && c->state != FMTLIB_L_PDF_CR_IMAGE_DONE) {
        return state_error(kind, "Creator_ImageInit", c->state);
    }
    // Checked before the slot is written, so image_count never indexes past the table's
    // FMTLIB_L_PDF_IMAGE_MAX entries.
    if (c->image_count >= FMTLIB_L_PDF_IMAGE_MAX) {
        CREATOR_ERR(kind, "Creator_ImageInit() too many images(%u).\n", c->image_count + 1);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    c->image = *image;
    // The number is taken before Parts_ImageInit writes anything, so the slot names the image's
    // first object; Parts_PageEnd later uses the table to refer to the images.
    c->image_objects[c->image_count++] = c->counter.number;
    c->image_bytes = 0;
    const L_PDF_PartsContext parts = parts_of(*c);
    const int r = FmtLib_L_PDF_Creator_Parts_ImageInit(kind, &parts, &c->image);
    if (r != 0) return step_failed(kind, "Parts_ImageInit()", r);
    c->state = FMTLIB_L_PDF_CR_IMAGE;
    return 0;
}

// May be called repeatedly for one image, each call passing a further block through the stream
// that ImageInit started.
int FmtLib_L_PDF_Creator_ImageInput(int kind, L_PDF_Creator* c, const uint8_t* data,
                                    uint32_t length) {
    if (c == nullptr || data == nullptr) return argument_error(kind, "Creator_ImageInput");
    if (c->state != FMTLIB_L_PDF_CR_IMAGE && c->state != FMTLIB_L_PDF_CR_IMAGE_DATA) {
        return state_error(kind, "Creator_ImageInput", c->state);
    }
    const uint32_t type = c->image.object_type;
    if (type == FMTLIB_L_PDF_OBJ_IMAGE || type == FMTLIB_L_PDF_OBJ_MASK) {
        // Masks and other images have separate compression settings on the page, so the type
        // chooses which one the pipeline follows.
        const int32_t comp = type == FMTLIB_L_PDF_OBJ_MASK ? c->page.maskComp : c->page.bgComp;
        uint32_t written = 0;
        const int r = FmtLib_L_PDF_Creator_Parts_StreamCvt(
            kind, c->disk, c->flate, c->enc, FMTLIB_L_PDF_DATA_STREAM, &c->buffers.comp,
            &c->buffers.enc, comp, FmtLib_L_PDF_EncryptSwitch(&c->doc), data, length, &written);
        if (r != 0) return step_failed(kind, "Parts_StreamCvt()", r);
        // Counts bytes as appended after deflate and encryption, not the input length: blocks
        // appended as 300 and 200 bytes give 500. ImageEnd needs this sum for the stream's length
        // object.
        c->image_bytes += written;
    } else if (type != FMTLIB_L_PDF_OBJ_FILL) {
        CREATOR_ERR(kind, "FmtLib_L_PDF_Creator_ImageInput() Data error(Object_type = %d).\n",
                    static_cast<int>(type));
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    c->state = FMTLIB_L_PDF_CR_IMAGE_DATA;
    return 0;
}

// Also accepted straight after ImageInit, so an image may end without any data call.
int FmtLib_L_PDF_Creator_ImageEnd(int kind, L_PDF_Creator* c) {
    if (c == nullptr) return argument_error(kind, "Creator_ImageEnd");
    if (c->state != FMTLIB_L_PDF_CR_IMAGE && c->state != FMTLIB_L_PDF_CR_IMAGE_DATA) {
        return state_error(kind, "Creator_ImageEnd", c->state);
    }
    const L_PDF_PartsContext parts = parts_of(*c);
    const int r = FmtLib_L_PDF_Creator_Parts_ImageEnd(kind, &parts, &c->image, c->image_bytes);
    if (r != 0) return step_failed(kind, "Parts_ImageEnd()", r);
    c->image_bytes = 0;
    c->state = FMTLIB_L_PDF_CR_IMAGE_DONE;
    return 0;
}

int FmtLib_L_PDF_Creator_PageEnd(int kind, L_PDF_Creator* c, const L_PDF_PageImageList* images) {
    if (c == nullptr || images == nullptr) return argument_error(kind, "Creator_PageEnd");
    // Only a finished image leads here, so a page needs at least one image before it can end.
    if (c->state != FMTLIB_L_PDF_CR_IMAGE_DONE)
        return state_error(kind, "Creator_PageEnd", c->state);
    const int r = end_page(kind, *c, images);
    if (r != 0) return r;
    c->state = FMTLIB_L_PDF_CR_PAGE_DONE;
    return 0;
}

int FmtLib_L_PDF_Creator_FileEnd(int kind, L_PDF_Creator* c, L_PDF_OutputDesc** output,
                                 L_PDF_AdjustData** adjust) {
    if (c == nullptr || output == nullptr || adjust == nullptr) {
        return argument_error(kind, "Creator_FileEnd");
    }
    // At least one page must be complete and none may be open. Afterwards the state is FILE_DONE,
    // which no step here accepts, so the file cannot be extended or ended twice.
    if (c->state != FMTLIB_L_PDF_CR_PAGE_DONE)
        return state_error(kind, "Creator_FileEnd", c->state);
    const int r = write_header(kind, *c, output, adjust);
    if (r != 0) return r;
    c->state = FMTLIB_L_PDF_CR_FILE_DONE;
    return 0;
}

}  // extern "C"
