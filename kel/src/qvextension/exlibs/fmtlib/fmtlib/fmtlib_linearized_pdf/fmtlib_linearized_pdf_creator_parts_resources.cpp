// Choices the page objects share: the procedure sets, the font character set of an OCR
// language, and the MediaBox.
#include <algorithm>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"

namespace {

// Logs the operation and the offending value, then returns the argument error so that a switch
// case can refuse in one statement.
int procset_error(int kind, const char* head, const char* format, int32_t value) {
    PARTS_ERR(kind, "%s", head);
    PARTS_ERR(kind, format, value);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

// Limits a page side to 3 to 14400 points, the range PDF viewers traditionally accept; a side of
// 20000 points becomes 14400.
double clamp_side(double v) { return std::clamp(v, 3.0, 14400.0); }

}  // namespace

extern "C" {

// Both image flags are cleared and the text flag set before the compression is examined, so a
// refused page still leaves those values in the outputs.
int Parts_ProcSetSet(int kind, const L_PDF_PageParam* page, int32_t* image_b, int32_t* image_c,
                     int32_t* text) {
    if (page == nullptr || image_b == nullptr || image_c == nullptr || text == nullptr) {
        PARTS_ERR(kind, "Parts_ProcSetSet() Invalid argument.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    *image_b = *image_c = 0;
    *text = page->ocr == 1 ? 1 : 0;
    const int32_t cs = page->colorSpace;
    // A layered page of one image shows it in colour only.
    const bool one_image = page->image_num != nullptr && *page->image_num == 1;
    switch (page->compression) {
        case 3:
        case 4:
        case 7:
        case 10:
        case 11:
            // Colour space 2 selects the colour flag and lower values the gray one; exactly one of
            // the two is set.
            if (cs > 2) return procset_error(kind, "ProcSetSet().\n", "(colorSpace = %d).\n", cs);
            (cs == 2 ? *image_c : *image_b) = 1;
            return 0;
        // With colour space 2, a page of three images sets both flags and a page of one image only
        // the colour flag. Colour spaces below 2 set only the gray flag.
        case 100:
            if (cs > 2) {
                return procset_error(kind, "Parts_ProcSetSet().\n", "(colorSpace = %d).\n", cs);
            }
            *image_b = cs == 2 && one_image ? 0 : 1;
            *image_c = cs == 2 ? 1 : 0;
            return 0;
        // The colour flag is set whatever the colour space, which is not checked here.
        case 101:
            *image_b = one_image ? 0 : 1;
            *image_c = 1;
            return 0;
        default:
            return procset_error(kind, "Parts_ProcSetSet().\n", "(dataType = %d).\n",
                                 page->compression);
    }
}

// The outputs are written only when the language is found; on failure the caller's values stay as
// they were.
int Parts_charSetSet(int kind, int32_t lang, uint32_t* char_set, int32_t* font_width) {
    if (char_set == nullptr || font_width == nullptr) {
        PARTS_ERR(kind, "Parts_FontSet() Invalid argument.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // The plain writer's OCR-text language table: one known language bit, its font class.
    const uint32_t found = FmtLibPdfMakerLang2CharSet(kind, static_cast<uint32_t>(lang), 0);
    // Zero means no match. Character sets from 0x10000 up get font width 2 and those below it get
    // 1.
    if (found != 0) {
        *char_set = found;
        *font_width = found >= 0x10000 ? 2 : 1;
        return 0;
    }
    PARTS_ERR(kind, "Parts_FontSet().\n");
    PARTS_ERR(kind, "lang error(lang = %d).\n", lang);
    return FMTLIB_L_PDF_ERR_SPACE;
}

void FmtLib_L_PDF_Creator_Parts_MediaBox(const L_PDF_PageParam* page, double size[2]) {
    using fmtlib_pdf_maker::mm100_points;
    using fmtlib_pdf_maker::points;
    // A nonzero paper size wins over the pixel size. Each side decides for itself, so a page may
    // take its width from the paper and its height from pixels and resolution.
    const auto side = [](int32_t paper, uint32_t pixels, uint32_t res) {
        return clamp_side(paper != 0
                              ? mm100_points(paper)
                              : points(static_cast<int32_t>(pixels), static_cast<int32_t>(res)));
    };
    size[0] = side(page->page_xdim, page->width, page->xres);
    size[1] = side(page->page_ydim, page->height, page->yres);
}

}  // extern "C"
