// Page 1's document objects in the first-page section: encryption dictionary, catalog,
// interactive form, annotation array, signature widget and signature dictionary, then the page
// object with its blank fields. The form's objects come before the page so that page 1's
// consecutive range holds only its own objects. Numbers decided later are blank fields.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"

namespace {

using namespace fmtlib_l_pdf_parts;

// The name under which errors from this part are logged.
constexpr const char* kOp = "Parts_FirstPageInit";

// A signature type of 0 counts as unsigned, the same as no signature parameters at all.
bool signed_document(const FileParam& doc) {
    return doc.pdf.sig_param != nullptr && doc.pdf.sig_param->type_of_signature != 0;
}

// The signature layer gets the encryption handle only when the document is encrypted. A handle
// passed along with a plain document is ignored.
FMTLIBPdfEncHdl* encryption(const Section& w) {
    return FmtLib_L_PDF_EncryptSwitch(w.parts.doc) != 0 ? w.parts.enc : nullptr;
}

// Generation in the high 32 bits, number in the low 32: object 14 of generation 0 is 14, of
// generation 1 it is 0x10000000E. The cast comes before the shift because shifting a 32-bit value
// by 32 is undefined.
FMTLIBPdfSigRef reference(uint32_t number, uint32_t generation = 0) {
    return static_cast<FMTLIBPdfSigRef>(generation) << 32 | number;
}

// The counter keeps the number of the open object until end() moves it on. Between start() and
// end() this is therefore the object being written, and number + 1 is the one that follows.
FMTLIBPdfSigRef counter_reference(const Section& w) {
    return reference(w.parts.counter->number, w.parts.counter->generation);
}

// Logs the message and turns a result of the encryption or signature layer into this module's own
// error code. The message goes through "%s", so a percent sign in it is harmless.
int back_end_error(int kind, const char* message, int result) {
    PARTS_ERR(kind, "%s", message);
    return FmtLib_L_PDF_cvtErrorNum(kind, result);
}

// Text produced by the encryption or signature layer, one work buffer at a time while the
// layer has more; `read` gives its result and the bytes it placed in the buffer.
template <typename Read>
int copy_layer_text(const Section& w, const char* failure, int more, Read read) {
    for (;;) {
        uint32_t count = 0;
        const int r = read(&count);
        if (r < 0) return back_end_error(w.kind, failure, r);
        // Checked before the copy, since a larger count would make data() read past the end of the
        // work buffer.
        if (count > w.parts.buffers.work.size)
            return back_end_error(w.kind, failure, FMTLIB_PDF_ERR_INTERNAL);
        const int d = w.data(w.parts.buffers.work.buf, count);
        if (d != 0) return d;
        // Tested only after the bytes are written, because the last round carries data too: a read
        // giving `more` with 4096 bytes and then 0 with 904 writes 5000 bytes in two rounds.
        if (r != more) return 0;
    }
}

// Goes first in the section, so the encryption dictionary takes 10 and moves the catalog to 11.
int put_encryption(const Section& w) {
    int r = w.start(FMTLIB_L_PDF_KIND_ENCRYPT);
    if (r == 0) {
        r = copy_layer_text(
            w, "FmtLibPdfEncReadDic() ret error.\n", FMTLIB_PDF_ENC_MORE, [&](uint32_t* count) {
                return FmtLibPdfEncReadDic(w.kind, w.parts.enc, &w.parts.buffers.work, count);
            });
    }
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_ENCRYPT) : r;
}

// The page tree's number is known from the trailer step and is written at once. The form, output
// intent and metadata are registered as blanks under slots 24, 25 and 26. A width of 14 fits the
// longest reference, "4294967295 0 R".
int put_catalog(const Section& w, uint32_t page_tree) {
    const FileParam& doc = *w.parts.doc;
    int r = w.start(FMTLIB_L_PDF_KIND_CATALOG);
    if (r == 0) r = w.line("/Type /Catalog\n/Pages %u 0 R\n", page_tree);
    if (r == 0 && signed_document(doc)) r = w.field("/AcroForm ", 14, 24);
    if (r == 0 && doc.pdf.archive_type == 2) {
        if (doc.pdf.archive_color_space == 1) {
            // Only the opening bracket is written here, so the text filled in later must bring the
            // closing one: 14 characters for the reference and 2 for " ]" make 16.
            r = w.field("/OutputIntents [ ", 16, 25);
        }
        if (r == 0) r = w.field("/Metadata ", 14, 26);
    }
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_CATALOG) : r;
}

int put_form(const Section& w, FMTLIBPdfSignerParam_t* sig) {
    int r = w.start(FMTLIB_L_PDF_KIND_ACROFORM);
    // The annotation array, the next number, serves as the form's field list.
    const FMTLIBPdfSigRef fields = reference(w.parts.counter->number + 1);
    if (r == 0) {
        r = copy_layer_text(
            w, "SigReadFieldDic() ret error.\n", FMTLIB_PDF_SIG_MORE, [&](uint32_t* count) {
                // The layer reports a signed length. A negative one becomes 0, as the conversion
                // to unsigned would otherwise turn it into a huge count.
                int32_t written = 0;
                const int s = FmtLibPdfSigReadFieldDic(w.kind, sig, &w.parts.buffers.work, &written,
                                                       encryption(w), fields, counter_reference(w));
                *count = written > 0 ? static_cast<uint32_t>(written) : 0;
                return s;
            });
    }
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_ACROFORM) : r;
}

// The OCR fonts live in page 1's section and later pages' OCR text names them too; page 1
// names them as well, also without OCR text of its own, so that they count among its objects.
int32_t font_lang(const Section& w) {
    // 0 means no fonts. The resources and the final step of the section both ask this function, so
    // /F0 is named exactly when the fonts are written.
    const L_PDF_PageParam& page = *w.parts.page;
    return page.ocr == 1 ? page.lang : w.parts.disk->numbers.later_font_lang;
}

int put_resources(const Section& w) {
    const L_PDF_PageParam& page = *w.parts.page;
    int r = w.text("/Resources\n<<\n");
    if (r == 0)
        r = FmtLib_L_PDF_Creator_Parts_ProcSet(w.kind, w.parts.disk, &w.parts.buffers.work, &page);
    if (r == 0 && font_lang(w) != 0) {
        r = w.text("/Font\n<<\n");
        // The field also takes the end of the /Font dictionary.
        if (r == 0) r = w.field("/F0 ", 36, 2);
    }
    if (r == 0) r = w.text("/XObject\n<<\n");
    // One blank field per image that the page names, all registered under slot 20; the image's
    // number and reference are both part of the blank.
    for (int32_t k = named_images(page); r == 0 && k > 0; --k) {
        r = w.field("/Im", 25, 20);
    }
    // Closes /XObject and then /Resources. The /Font dictionary is already closed by its own
    // field.
    return r == 0 ? w.text(">>\n>>\n") : r;
}

// The annotation array, widget and signature dictionary come right before the page.
constexpr uint32_t kAnnotsBeforePage = 3;

int put_page(const Section& w, uint32_t page_tree, const double media[2]) {
    const L_PDF_PageParam& page = *w.parts.page;
    // Read before the object is written, while the counter already stands at the page's number.
    const uint32_t own = w.parts.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_FIRST_PAGE);
    if (r == 0) {
        r = w.line("/Type /Page\n/MediaBox [ 0.00 0.00 %.2f %.2f ]\n", media[0], media[1]);
    }
    if (r == 0 && signed_document(*w.parts.doc)) {
        // With the page at 15 this names 12, the annotation array. A further object between the
        // array and the page would need a larger kAnnotsBeforePage.
        r = w.line("/Annots %u 0 R\n", own - kAnnotsBeforePage);
    }
    // With OCR text 14 more blanks follow the field: room for the second reference.
    if (r == 0) {
        r = w.field("/Contents [ ", 31, 17, page.ocr == 1 ? "              \n" : "\n");
    }
    if (r == 0) r = w.line("/Parent %u 0 R\n", page_tree);
    if (r == 0) r = w.field("/Rotate ", 14, 19);
    if (r == 0) r = put_resources(w);
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_FIRST_PAGE) : r;
}

// Writes the widget with references to objects that do not exist yet: with the widget at 13, the
// signature dictionary is 14 and the page 15. put_signature() and put_page() must therefore follow
// directly, in that order.
int put_widget(const Section& w, FMTLIBPdfSignerParam_t* sig, const double media[2]) {
    const uint32_t own = w.parts.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_SIG_ANNOT);
    if (r != 0) return r;
    const FMTLIBPdfSigParam& s = *w.parts.doc->pdf.sig_param;
    const int32_t rotate = w.parts.page->rotate;
    // Only quarter turns can be placed. The check also keeps the value within int16_t for the
    // conversion below. The object is already open here, so a refusal leaves it unfinished in the
    // section.
    if (rotate != 0 && rotate != 90 && rotate != 180 && rotate != 270) {
        PARTS_ERR(w.kind, "Parts_RectangleSet().\n");
        PARTS_ERR(w.kind, "Rotate error(rotate = %d).\n", rotate);
        PARTS_ERR(w.kind, "Parts_RectangleSet() ret error.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    const int32_t placement[4] = {s.x, s.y, s.width, s.height};
    double rect[4];
    // Turns the signature's placement into the widget's rectangle, using the same media size that
    // put_page() writes as /MediaBox.
    FmtLibPdfMakerCnvRectangle(w.kind, rect, placement, static_cast<int16_t>(rotate), media);
    r = copy_layer_text(
        w, "SigReadAnnoDic() ret error.\n", FMTLIB_PDF_SIG_MORE, [&](uint32_t* count) {
            int32_t written = 0;
            const int a = FmtLibPdfSigReadAnnotDic(
                w.kind, sig, &w.parts.buffers.work, &written, encryption(w), reference(own + 2),
                reference(own + 1), reference(0), rect, counter_reference(w));
            *count = written > 0 ? static_cast<uint32_t>(written) : 0;
            return a;
        });
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_SIG_ANNOT) : r;
}

// The signature dictionary's place: as many blanks as the finished dictionary will take.
int put_signature(const Section& w, FMTLIBPdfSignerParam_t* sig) {
    int r = w.start(FMTLIB_L_PDF_KIND_SIGNATURE);
    if (r != 0) return r;
    int32_t size = 0;
    // The size is asked for with the same encryption handle and object reference that the
    // signature dictionary belongs to, since the blanks must match the finished text.
    const int s =
        FmtLibPdfSigGetSigDicSize(w.kind, sig, &size, encryption(w), counter_reference(w));
    if (s != 0) return back_end_error(w.kind, "FmtLibPdfSigGetSigDicSize() ret error.\n", s);
    const FMTLIBPdfBuffer& work = w.parts.buffers.work;
    // A size equal to the buffer is refused as well, because the terminating null needs one more
    // byte: a buffer of 8192 bytes allows 8191 blanks.
    if (size < 0 || static_cast<uint32_t>(size) >= work.size) {
        PARTS_ERR(w.kind, "FmtLibPdfSigGetSigDicSize() size error(%d).\n", size);
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    std::memset(work.buf, ' ', static_cast<std::size_t>(size));
    work.buf[size] = '\0';
    r = FmtLib_L_PDF_Disk_WriteUnknownString(w.kind, w.parts.disk,
                                             reinterpret_cast<char*>(work.buf), 0,
                                             static_cast<uint32_t>(size), 23);
    if (r != 0) {
        PARTS_ERR(w.kind, "WriteUnknownString wUnknown_1_DiskCall ret error\n");
        PARTS_ERR(w.kind, "%s() Disk err=%d.\n", w.op, r);
        return r;
    }
    return w.end(FMTLIB_L_PDF_KIND_SIGNATURE);
}

// Array, widget and signature dictionary take three consecutive numbers, and put_form(),
// put_widget() and put_page() compute their references from this order.
int put_signature_objects(const Section& w, FMTLIBPdfSignerParam_t* sig, const double media[2]) {
    int r = w.start(FMTLIB_L_PDF_KIND_ANNOTS);
    if (r == 0) r = w.line("[ %u 0 R ]\n", w.parts.counter->number + 1);
    if (r == 0) r = w.end(FMTLIB_L_PDF_KIND_ANNOTS);
    if (r == 0) r = put_widget(w, sig, media);
    return r == 0 ? put_signature(w, sig) : r;
}

}  // namespace

extern "C" {

int FmtLib_L_PDF_Creator_Parts_FirstPageInit(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                             FMTLIBPdfEncHdl* enc, FMTLIBPdfSignerParam_t* sig,
                                             const FMTLIBPdfBuffer* work,
                                             const FMTLIBPdfBuffer* comp,
                                             const FMTLIBPdfBuffer* enc_buf,
                                             L_PDF_ObjCounter* counter, const FileParam* doc,
                                             const L_PDF_PageParam* page, uint32_t page_tree) {
    // The signer and the encryption handle are required only when the document is signed or
    // encrypted; otherwise they may be null.
    if (disk == nullptr || work == nullptr || work->buf == nullptr || comp == nullptr ||
        enc_buf == nullptr || counter == nullptr || doc == nullptr || page == nullptr ||
        (signed_document(*doc) && sig == nullptr) ||
        (FmtLib_L_PDF_EncryptSwitch(doc) != 0 && enc == nullptr)) {
        PARTS_ERR(kind, "Parts_FirstPageInit() Invalid argument.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // Refuses a bad page before this function has written anything.
    int r = check_page(kind, *page, kOp);
    if (r != 0) return r;
    const L_PDF_PartsContext parts{disk, flate, enc, {*work, *comp, *enc_buf}, counter, doc, page};
    const Section w{kind, parts, kOp};
    // The order fixes the numbers. With encryption and a signature, starting at 10: encryption
    // dictionary 10, catalog 11, form 12, annotation array 13, widget 14, signature dictionary 15,
    // page 16.
    if (FmtLib_L_PDF_EncryptSwitch(doc) != 0) r = put_encryption(w);
    if (r == 0) r = put_catalog(w, page_tree);
    const bool signing = signed_document(*doc);
    if (r == 0 && signing) r = put_form(w, sig);
    double media[2] = {};
    FmtLib_L_PDF_Creator_Parts_MediaBox(page, media);
    if (r == 0 && signing) r = put_signature_objects(w, sig, media);
    if (r == 0) r = put_page(w, page_tree, media);
    // The fonts follow the page object so that they fall into page 1's consecutive range. They are
    // written only when every earlier step succeeded.
    return r == 0 && font_lang(w) != 0 ? put_fonts(w, font_lang(w)) : r;
}

}  // extern "C"
