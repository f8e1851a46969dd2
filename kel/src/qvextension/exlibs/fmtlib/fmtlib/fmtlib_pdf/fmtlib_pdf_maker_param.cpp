// File and page parameters: the version choice, the file identifier, encryption and signature
// set-up, rotation, OCR modes and languages, and the Flate flags.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_type1_program.h"

namespace {

using fmtlib_pdf_maker::kSourcePath;
using fmtlib_pdf_maker::use_font_class;

// Compression code that turns deflating on. It is compared with four input fields, and any other
// code leaves the matching m.flate flag as it was, since the flags are set here and not cleared.
constexpr uint8_t kFlateComp = 12;

using fmtlib_pdf_maker::make_version;
using fmtlib_pdf_maker::minor_of;
using fmtlib_pdf_maker::raise_to;

// The version from the feature code, the archive type and the encryption; 0 or -115.
int choose_version(int kind, FMTLIBPdfMakerParam& m, const FMTLIBPdfFileParam& p) {
    // Comes first in FmtLibPdfMakerSetParam, because the encryption set-up and the archive check
    // both read m.version.
    if (!fmtlib_pdf_maker::required_version(p, m.version)) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetParam() unknown encrypt type(%d).\n",
                  static_cast<int>(p.sec_param->type));
        return FMTLIB_PDF_ERR_ENC_TYPE;
    }
    return 0;
}

// The file identifier is made for an encrypted file and also for archive type 2 without
// encryption. Other files leave at once with 0, with no identifier and with m.enc.on untouched.
int set_encryption(int kind, FMTLIBPdfMakerParam& m, const FMTLIBPdfFileParam& p) {
    const bool encrypted = p.sec_param->encrypt != FMTLIB_PDF_SEC_NONE;
    if (!encrypted && p.archive_type != 2) return 0;
    // The identifier must exist before FmtLibPdfEncInitInfo, which takes it as input.
    int r = FmtLibPdfEncSetFileId(kind, m.file_id);
    if (r != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetParam() set file ID err(%d).\n", r);
        return r;
    }
    if (!encrypted) return 0;
    const FMTLIBPdfVersion version{1, minor_of(m.version)};
    void* context = reinterpret_cast<void*>(static_cast<uintptr_t>(p.sec_context));
    // A missing encryption handle is turned into a data error instead of being passed on.
    r = m.enc.hdl == nullptr
            ? FMTLIB_PDF_ERR_DATA
            : FmtLibPdfEncInitInfo(kind, m.enc.hdl, p.sec_param, &version, m.file_id, context);
    if (r != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetParam() FmtLibPdfEncInitInfo error(%d).\n", r);
        return r;
    }
    // Set only after the set-up has succeeded, since FmtLibPdfMakerPutDataMain encrypts as soon as
    // this is 1.
    m.enc.on = 1;
    m.enc.aes = p.sec_param->type == FMTLIB_PDF_ENC_AES_128 ? 1 : 0;
    return 0;
}

// Accepts one form of appearance image only: no rotation, compression code 7, 8 bits per component
// and one of two colour layouts. The layer is filled after all checks, but appea_on and the file
// name are set earlier and stay set on an error.
int set_appearance(int kind, FMTLIBPdfMakerParam& m, const FMTLIBPdfSigAppea& a) {
    m.sig.appea_on = 1;
    // The >= keeps one byte for the terminating zero, so strcpy below stays within the buffer.
    if (a.filename == nullptr || std::strlen(a.filename) >= sizeof m.sig.appea_file) {
        MAKER_ERR(
            kind,
            "FmtLibPdfMakerSetSigParam() Data error(fileparam->sig_param->Appea->filename).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    std::strcpy(m.sig.appea_file, a.filename);
    if (a.rotate != 0) {
        MAKER_ERR(kind,
                  "FmtLibPdfMakerSetSigParam() Data error(fileparam->sig_param->Appea.rotate).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (a.compression != 7) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetSigParam() compression = %d.\n", a.compression);
        return FMTLIB_PDF_ERR_DATA;
    }
    if (a.BitsPerComponent != 8) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetSigParam() BitsPerComponent = %d.\n", a.BitsPerComponent);
        return FMTLIB_PDF_ERR_DATA;
    }
    // Both colour fields must agree: ColorSpace 1 with 1 component gives 0x10001, ColorSpace 2
    // with 3 components gives 0x30004, and a mixed pair such as 1 with 3 is refused.
    int32_t color_space = 0;
    if (a.ColorSpace == 1 && a.ComponentsPerPixel == 1) {
        color_space = 0x10001;
    } else if (a.ColorSpace == 2 && a.ComponentsPerPixel == 3) {
        color_space = 0x30004;
    } else {
        MAKER_ERR(kind, "FmtLibPdfMakerSetSigParam() ColorSpace = %d.\n", a.ColorSpace);
        MAKER_ERR(kind, "FmtLibPdfMakerSetSigParam() ComponentsPerPixel = %d.\n",
                  a.ComponentsPerPixel);
        return FMTLIB_PDF_ERR_DATA;
    }
    // Starts from an empty layer, so that fields not assigned below hold no values from an earlier
    // set-up. Input code 7, checked above, is stored as FMTLIB_PDF_COMP_DCT.
    m.sig.appea = FMTLIBPdfMakerLayer{};
    m.sig.appea.kind = FMTLIB_PDF_LAYER_IMAGE;
    m.sig.appea.compression = FMTLIB_PDF_COMP_DCT;
    m.sig.appea.color_space = color_space;
    m.sig.appea.bits = 8;
    m.sig.appea.width = a.width;
    m.sig.appea.height = a.height;
    m.sig.appea_size = a.size;
    return 0;
}

// Expects p.sig_param to be non-null, which FmtLibPdfMakerSetParam has checked. The signature
// handle is initialised first, then the page and rectangle are taken over, and the appearance is
// handled only if one is given.
int FmtLibPdfMakerSetSigParam(int kind, FMTLIBPdfMakerParam& m, const FMTLIBPdfFileParam& p) {
    const FMTLIBPdfSigParam& s = *p.sig_param;
    int r = m.sig.hdl == nullptr
                ? FMTLIB_PDF_ERR_DATA
                : FmtLibPdfSigInitInfo(
                      kind, m.sig.hdl, &s,
                      reinterpret_cast<void*>(static_cast<uintptr_t>(p.sec_context)), p.time);
    if (r != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetSigParam() FmtLibPdfSigInitInfo error.\n");
        return r;
    }
    m.sig.on = 1;
    // Pages count from 1, and max_pages must already be in m. With max_pages 3, pages 1 to 3 pass
    // while 0 and 4 are refused.
    if (s.Page < 1 || s.Page > m.page.max_pages) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetSigParam() Page error(sig_param->Page = %d).\n", s.Page);
        MAKER_ERR(kind, "FmtLibPdfMakerSetSigParam() Page error(max_pages = %d).\n",
                  m.page.max_pages);
        return FMTLIB_PDF_ERR_DATA;
    }
    m.sig.pageNum = s.Page;
    // The rectangle is kept as x, y, width and height, not as two corners.
    m.sig.rect[0] = s.x, m.sig.rect[1] = s.y, m.sig.rect[2] = s.width, m.sig.rect[3] = s.height;
    return s.Appea != nullptr ? set_appearance(kind, m, *s.Appea) : 0;
}

// With PDF/A the version must be 1.4; otherwise the requested minimum raises it.
int apply_archive_and_minimum(int kind, FMTLIBPdfMakerParam& m, const FMTLIBPdfFileParam& p) {
    // The font is parsed only to prove that it is readable; the parsed result is dropped on
    // return. A length of 0 skips the check, and a bad font leaves m.archive unchanged.
    fmtlib_pdf_font::Type1Program program{};
    if (p.font_length > 0 && !fmtlib_pdf_font::parse_type1(p.font_data, p.font_length, &program)) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetParam() font program error.\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    m.archive = {p.archive_type, p.archive_color_space, p.icc_data,
                 p.icc_length,   p.font_data,           p.font_length};
    if (p.archive_type == 2) {
        // The version is not lowered to fit: if the chosen features or encryption led to anything
        // but 1.4, the call fails. For this archive type ind_version is not applied at all.
        if (m.version != make_version(4)) {
            MAKER_ERR(kind, "FmtLibPdfMakerSetParam() invalid version(%d.%d) in PDF/A-1b.\n", 1,
                      minor_of(m.version));
            return FMTLIB_PDF_ERR_INTERNAL;
        }
        return 0;
    }
    // Values 1 to 5 ask for minor versions 3 to 7, for example 2 + 2 = 4 for version 1.4. 0 asks
    // for no minimum, and 6 or more was refused by the caller.
    if (p.ind_version >= 1) raise_to(m.version, static_cast<uint8_t>(p.ind_version + 2));
    return 0;
}

// One row joins the language bits that share a class. The class has two forms, and the caller's
// text_interface argument picks which one is returned.
struct LangEntry {
    uint32_t codes_mask;
    uint32_t ocr_class;
    uint32_t text_class;
};

// No language bit occurs in two rows, so the row order does not matter. The two forms differ in
// the last four rows only: 0x800000 gives 0x10000 for OCR and 0x100000 for the text interface.
constexpr LangEntry kLanguages[] = {
    {0x100 | 0x400 | 0x2000 | 0x40000, 1, 1},
    {0x200, 2, 2},
    {1 | 2 | 4 | 8 | 16 | 32 | 64 | 0x80 | 0x800 | 0x1000 | 0x4000 | 0x8000 | 0x20000 | 0x100000, 4,
     4},
    {0x10000, 8, 8},
    {0x80000, 16, 16},
    {0x800000, 0x10000, 0x100000},
    {0x200000, 0x20000, 0x200000},
    {0x400000, 0x40000, 0x400000},
    {0x1000000, 0x80000, 0x800000},
};

// Maps a class, in either form, to the object numbers of its fonts; second is 0 where one font is
// enough.
struct FontEntry {
    uint32_t ocr_class;
    uint32_t text_class;
    int32_t first;
    int32_t second;
};

// Every class in kLanguages has a row here. A new class needs one too, or take_language fails for
// its languages.
constexpr FontEntry kFonts[] = {
    {1, 1, 10, 0},
    {2, 2, 11, 0},
    {4, 4, 12, 0},
    {8, 8, 13, 0},
    {16, 16, 14, 0},
    {0x10000, 0x100000, 15, 16},
    {0x20000, 0x200000, 17, 18},
    {0x40000, 0x400000, 19, 20},
    {0x80000, 0x800000, 21, 22},
};

// One language: class and fonts kept, class ORed into the used fonts; 0 or -103.
int take_language(int kind, FMTLIBPdfMakerParam& m, uint32_t lang, int text_interface) {
    m.page.lang_class = FmtLibPdfMakerLang2CharSet(kind, lang, text_interface);
    // A class without fonts is reset to 0, so that no half-accepted language stays in the page
    // data.
    if (m.page.lang_class == 0 ||
        FmtLibPdfMakerSetFontObj(m.page.lang_class, m.page.font_objno) != 0) {
        m.page.lang_class = 0;
        MAKER_ERR(kind, "FmtLibPdfMakerSetPageParam() Lang error.\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    use_font_class(m, m.page.lang_class);
    return 0;
}

// A null name counts as success and keeps the name already stored. set_ocr therefore tests
// ocr_file itself, while text_file may be absent.
int copy_name(int kind, FMTLIBPdfMakerParam& m, const char* name) {
    if (name == nullptr) return 0;
    if (std::strlen(name) >= sizeof m.page.ocr_file) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetPageParam() Data error(ocr file name is too long).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    std::strcpy(m.page.ocr_file, name);
    return 0;
}

// Both blocks can run for one page. The text block runs second, so its language class, its font
// numbers and its name, if given, replace those of the OCR block, while the used fonts collect
// both classes.
int set_ocr(int kind, FMTLIBPdfMakerParam& m, const FMTLIBPdfMakerPageParam& p) {
    if (p.ocr == 1) {
        m.page.ocr_mode[0] = 1;
        if (p.ocr_file == nullptr) return FMTLIB_PDF_ERR_DATA;
        int r = copy_name(kind, m, p.ocr_file);
        if (r != 0) return r;
        if (p.textComp == kFlateComp) m.flate.content = 1;
        r = take_language(kind, m, p.ocr_lang, 0);
        if (r != 0) return r;
    }
    if ((p.text_flags & 0x10) != 0) {
        // The text interface sets both mode entries; plain OCR above sets only the first.
        m.page.ocr_mode[0] = m.page.ocr_mode[1] = 1;
        int r = copy_name(kind, m, p.text_file);
        if (r != 0) return r;
        if (p.text_textComp == kFlateComp) m.flate.content = 1;
        r = take_language(kind, m, p.text_lang, 1);
        if (r != 0) return r;
    }
    return 0;
}

}  // namespace

extern "C" {

uint32_t FmtLibPdfMakerLang2CharSet(int kind, uint32_t lang, int text_interface) {
    for (const LangEntry& e : kLanguages) {
        // Exactly one known language bit.
        if (lang != 0 && (lang & (lang - 1)) == 0 && (e.codes_mask & lang) != 0) {
            return text_interface != 0 ? e.text_class : e.ocr_class;
        }
    }
    MAKER_ERR(kind, "FmtLibPdfMakerLang2CharSet() invalid lang(%d).\n", static_cast<int>(lang));
    return 0;
}

// Either form of the class may be passed, as no value stands for different rows. An unknown class
// leaves font_objno unchanged.
int FmtLibPdfMakerSetFontObj(uint32_t font_class, int32_t font_objno[2]) {
    for (const FontEntry& e : kFonts) {
        if (font_class == e.ocr_class || font_class == e.text_class) {
            font_objno[0] = e.first;
            font_objno[1] = e.second;
            return 0;
        }
    }
    return FMTLIB_PDF_ERR_DATA;
}

// Runs the steps in a fixed order: version, encryption, signature, then archive and minimum
// version. The first error ends the call, and what earlier steps stored in m stays there.
int FmtLibPdfMakerSetParam(int kind, FMTLIBPdfMakerParam* maker, const FMTLIBPdfFileParam* param) {
    if (maker == nullptr || param == nullptr || param->sec_param == nullptr ||
        param->sig_param == nullptr) {
        // The tests repeat the order of the condition above, so the message names the first
        // missing argument and no null pointer is followed.
        MAKER_ERR(kind, maker == nullptr   ? "FmtLibPdfMakerSetParam() Data error(pparam).\n"
                        : param == nullptr ? "FmtLibPdfMakerSetParam() Data error(fileparam).\n"
                        : param->sec_param == nullptr
                            ? "FmtLibPdfMakerSetParam() Data error(fileparam->sec_param).\n"
                            : "FmtLibPdfMakerSetParam() Data error(fileparam->sig_param).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (param->ind_version >= 6) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetParam() Data error(fileparam->ind_version(%d)).\n",
                  static_cast<int>(param->ind_version));
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    int r = choose_version(kind, m, *param);
    if (r == 0) r = set_encryption(kind, m, *param);
    if (r != 0) return r;
    // Type 0 means no signature, and the rest of sig_param is then not read.
    if (param->sig_param->type_of_signature != 0) {
        r = FmtLibPdfMakerSetSigParam(kind, m, *param);
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerSetParam() FmtLibPdfMakerSetSigParam error(%d).\n", r);
            return r;
        }
    }
    return apply_archive_and_minimum(kind, m, *param);
}

int FmtLibPdfMakerSetPageParam(int kind, FMTLIBPdfMakerParam* maker,
                               const FMTLIBPdfMakerPageParam* param) {
    if (maker == nullptr || param == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetPageParam() Data error(pparam, inparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    const int16_t rotate = param->rotate;
    // Only quarter turns are accepted; 360 or -90 must be brought into this range by the caller.
    if (rotate != 0 && rotate != 90 && rotate != 180 && rotate != 270) {
        MAKER_ERR(kind, "FmtLibPdfMakerSetPageParam() Rotate error(rotate = %d).\n", rotate);
        return FMTLIB_PDF_ERR_DATA;
    }
    m.page.rotate = rotate;
    const int r = set_ocr(kind, m, *param);
    if (r != 0) return r;
    if (param->ocr_rotate == 1) m.page.ocr_rotate = 1;
    // A skew of 1 is refused, and the call ends before the compression flags and the geometry are
    // taken over.
    if (param->skew == 1) {
        m.page.skew = 1;
        MAKER_ERR(kind, "FmtLibPdfMakerSetPageParam() SKEW error(%d).\n", param->skew);
        return FMTLIB_PDF_ERR_DATA;
    }
    if (param->maskComp == kFlateComp) m.flate.mask = 1;
    // The background code controls the flag that to_be_deflated reads for DCT image layers, so
    // such data is deflated on top of its DCT coding.
    if (param->bgComp == kFlateComp) m.flate.dct = 1;
    m.page.geometry[0] = param->page_xdim;
    m.page.geometry[1] = param->page_ydim;
    m.page.geometry[2] = param->x_offset;
    m.page.geometry[3] = param->y_offset;
    return 0;
}

}  // extern "C"
