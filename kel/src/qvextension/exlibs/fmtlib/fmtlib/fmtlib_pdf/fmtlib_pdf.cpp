// The plain PDF writer's public calls: each checks its arguments and forwards to the converter,
// which keeps all state. No exception leaves a call.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf.h"

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_cvt.h"

namespace {

// The path has no extension and goes into each report made from this module, so a log line can be
// traced back here.
constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf";

// The caller kind of a task; before the handle is known nothing is tagged.
int kind_of(const FMTLIBPdfParam* p) { return p != nullptr ? p->caller_kind : 0; }

// Logs the failing call's name and yields the argument error, so a call can refuse its arguments
// in one return statement. The format adds the parentheses, so name is given without them.
uint32_t invalid(int kind, const char* name) {
    FMTLIB_REPORT(kind, "PDF", kSourcePath, "%s() Invalid argument.\n", name);
    return FMTLIB_PDF_RESULT_ARGUMENT;
}

// The parser's and the maker's shares of the page parameters.
FMTLIBPdfParserPageParam parser_share(const FMTLIBPdfPageParam& g) {
    // The braces zero each field, so when no palette is taken below, palette_size stays 0 and
    // palette stays null.
    FMTLIBPdfParserPageParam in{};
    in.input_kind = g.mrc;
    in.image_size = g.image_size;
    in.width = g.width;
    in.height = g.height;
    in.channels = g.channels;
    in.bits = g.bits;
    in.color_space = g.color;
    in.compression = g.comp;
    in.x_resolution = g.x_resolution;
    in.y_resolution = g.y_resolution;
    // The flag's sense changes between the two records: palette_kind 0 gives palette_absent 0 and
    // copies the palette fields, while palette_kind 1, for instance, leaves palette_absent at 1
    // and ignores whatever the caller put in them.
    in.palette_absent = 1;
    if (g.palette_kind == 0) {
        in.palette_absent = 0;
        in.palette_size = g.palette_size;
        // Only the pointer is copied; the table stays in the caller's memory.
        in.palette = g.palette;
        in.palette_cs = g.palette_base;
    }
    return in;
}

// Carries placement, OCR and text settings across unchanged. ocr_file and text_file are copied as
// pointers, so the strings remain the caller's. A field added to FMTLIBPdfMakerPageParam needs a
// line here, or it reaches the maker as 0.
FMTLIBPdfMakerPageParam maker_share(const FMTLIBPdfPageParam& g) {
    FMTLIBPdfMakerPageParam m{};
    m.rotate = g.rotate;
    m.page_xdim = g.page_xdim;
    m.page_ydim = g.page_ydim;
    m.x_offset = g.x_offset;
    m.y_offset = g.y_offset;
    m.maskComp = g.maskComp;
    m.bgComp = g.bgComp;
    m.ocr = g.ocr;
    m.ocr_file = g.ocr_file;
    m.textComp = g.textComp;
    m.ocr_lang = g.ocr_lang;
    m.ocr_rotate = g.ocr_rotate;
    m.skew = g.skew;
    m.text_flags = g.text_flags;
    m.text_lang = g.text_lang;
    m.text_file = g.text_file;
    m.text_textComp = g.text_textComp;
    return m;
}

// Runs a converter call; an unexpected exception becomes the internal error.
template <typename Call>
uint32_t guarded(Call call) {
    // The public functions have C linkage and a C caller cannot handle a C++ exception, so it has
    // to stop here. The callable runs before this function returns, which lets the lambdas below
    // capture their caller's locals by reference.
    try {
        return call();
    } catch (...) {
        return FMTLIB_PDF_RESULT_INTERNAL;
    }
}

}  // namespace

extern "C" {

uint32_t FmtLibPdfTaskInit(int32_t, const FMTLIBPdfTaskParam* param) {
    // param is tested first because the other two tests read through it.
    if (param == nullptr || param->allocator == nullptr || param->handle_out == nullptr) {
        return invalid(param != nullptr ? param->caller_kind : 0, "FmtLibPdfTaskInit");
    }
    return guarded([&] {
        // The kind comes from the parameters because no handle exists yet. handle_out is written
        // only when the converter succeeds, so after an error it still holds what the caller had
        // there.
        return FmtLibPdfCvtTaskInit(param->caller_kind, param->handle_out, param->max_pages,
                                    param->ability, param->allocator);
    });
}

// Unlike the other calls here, this one uses instance. dir is the address of a string pointer and
// is dereferenced once before forwarding.
uint32_t FmtLibPdfTaskInit2(int32_t instance, FMTLIBPdfParam* handle, const char* const* dir) {
    if (handle == nullptr || dir == nullptr) return invalid(kind_of(handle), "FmtLibPdfTaskInit2");
    return guarded(
        [&] { return FmtLibPdfCvtTaskInit2(handle->caller_kind, handle, instance, *dir); });
}

uint32_t FmtLibPdfTaskEnd(int32_t, FMTLIBPdfParam* handle) {
    if (handle == nullptr) return invalid(0, "FmtLibPdfTaskEnd");
    // caller_kind is passed by value because the converter frees the record it is read from. The
    // handle must not be used again, even when an error comes back.
    return guarded([&] { return FmtLibPdfCvtTaskEnd(handle->caller_kind, handle); });
}

uint32_t FmtLibPdfFileInit(int32_t, FMTLIBPdfParam* handle, const FMTLIBPdfFileParam* param) {
    if (handle == nullptr || param == nullptr) return invalid(kind_of(handle), "FmtLibPdfFileInit");
    const int kind = handle->caller_kind;
    return guarded([&] {
        // The ability check comes before any state changes, so a refused file leaves the task
        // ready for another attempt. The check's own code, 0x10000000, is replaced: the caller
        // sees 0x10001040.
        if (FmtLibPdfCvtCheckFileParam(kind, handle, param) != 0) {
            FMTLIB_REPORT(kind, "PDF", kSourcePath, "FmtLibPdfCvtCheckFileParam() err.\n");
            return FMTLIB_PDF_RESULT_DATA;
        }
        return FmtLibPdfCvtFileInit(kind, handle, param);
    });
}

uint32_t FmtLibPdfPageInit(int32_t, FMTLIBPdfParam* handle, const FMTLIBPdfPageParam* param,
                           uint32_t* input_size, void* unused1, void* unused2) {
    // unused1 and unused2 are not forwarded, yet a null in either refuses the call.
    if (handle == nullptr || param == nullptr || input_size == nullptr || unused1 == nullptr ||
        unused2 == nullptr) {
        return invalid(kind_of(handle), "FmtLibPdfPageInit");
    }
    const int kind = handle->caller_kind;
    return guarded([&] {
        if (FmtLibPdfCvtCheckPageParam(kind, handle, param) != 0) {
            FMTLIB_REPORT(kind, "PDF", kSourcePath, "FmtLibPdfCvtCheckPageParam() err.\n");
            return FMTLIB_PDF_RESULT_DATA;
        }
        // Both shares are locals of this lambda, so the addresses handed on are valid only while
        // the converter call runs.
        const FMTLIBPdfParserPageParam in = parser_share(*param);
        const FMTLIBPdfMakerPageParam mk = maker_share(*param);
        return FmtLibPdfCvtPageInit(kind, handle, input_size, &in, &mk);
    });
}

uint32_t FmtLibPdfPutOriginalData(int32_t, FMTLIBPdfParam* handle, const uint8_t* data,
                                  int32_t length, void* arg1, void* arg2) {
    // A length of 0 is an argument error and not an end mark; the end of a page's data is told by
    // FmtLibPdfBufferEnd.
    if (handle == nullptr || data == nullptr || length <= 0 || arg1 == nullptr || arg2 == nullptr) {
        return invalid(kind_of(handle), "FmtLibPdfPutOriginalData");
    }
    return guarded([&] {
        return FmtLibPdfCvtPutOriginalData(handle->caller_kind, handle, data, length, arg1, arg2);
    });
}

uint32_t FmtLibPdfConvertData(int32_t, FMTLIBPdfParam* handle, void* unused, uint8_t** data,
                              uint32_t* length) {
    if (handle == nullptr || unused == nullptr || data == nullptr || length == nullptr) {
        return invalid(kind_of(handle), "FmtLibPdfConvertData");
    }
    // On FMTLIB_PDF_RESULT_OUTPUT, *data points into the task's own output buffer. The caller must
    // use or copy the bytes before FmtLibPdfGetProcessData, which lets the buffer be filled again
    // from its start.
    return guarded(
        [&] { return FmtLibPdfCvtConvertData(handle->caller_kind, handle, data, length); });
}

uint32_t FmtLibPdfGetProcessData(int32_t, FMTLIBPdfParam* handle, void* arg1, void* arg2,
                                 void* arg3) {
    if (handle == nullptr || arg1 == nullptr || arg2 == nullptr || arg3 == nullptr) {
        return invalid(kind_of(handle), "FmtLibPdfGetProcessData");
    }
    // The three pointers are only tested for null; the converter needs just the handle to mark the
    // last block as taken.
    return guarded([&] { return FmtLibPdfCvtGetProcessData(handle->caller_kind, handle); });
}

uint32_t FmtLibPdfBufferEnd(int32_t, FMTLIBPdfParam* handle, void* arg1, void* arg2) {
    if (handle == nullptr || arg1 == nullptr || arg2 == nullptr) {
        return invalid(kind_of(handle), "FmtLibPdfBufferEnd");
    }
    return guarded([&] { return FmtLibPdfCvtBufferEnd(handle->caller_kind, handle); });
}

uint32_t FmtLibPdfPageEnd(int32_t, FMTLIBPdfParam* handle, void* arg1, void* arg2,
                          uint32_t* count) {
    if (handle == nullptr || arg1 == nullptr || arg2 == nullptr || count == nullptr) {
        return invalid(kind_of(handle), "FmtLibPdfPageEnd");
    }
    return guarded([&] { return FmtLibPdfCvtPageEnd(handle->caller_kind, handle, count); });
}

uint32_t FmtLibPdfFileEnd(int32_t, FMTLIBPdfParam* handle, void* arg1, void* arg2) {
    if (handle == nullptr || arg1 == nullptr || arg2 == nullptr) {
        return invalid(kind_of(handle), "FmtLibPdfFileEnd");
    }
    return guarded([&] { return FmtLibPdfCvtFileEnd(handle->caller_kind, handle); });
}

uint32_t FmtLibPdfCancel(int32_t, FMTLIBPdfParam* handle) {
    if (handle == nullptr) return invalid(0, "FmtLibPdfCancel");
    return guarded([&] { return FmtLibPdfCvtCancel(handle->caller_kind, handle); });
}

uint32_t FmtLibPdfBeginText(int32_t, FMTLIBPdfParam* handle) {
    if (handle == nullptr) return invalid(0, "FmtLibPdfBeginText");
    return guarded([&] {
        // Any non-zero result becomes the argument error, so the converter's own code does not
        // reach the caller.
        return FmtLibPdfCvtBeginText(handle->caller_kind, handle) == 0 ? 0u
                                                                       : FMTLIB_PDF_RESULT_ARGUMENT;
    });
}

uint32_t FmtLibPdfCreateFont(int32_t, FMTLIBPdfParam* handle, int32_t font, int32_t point,
                             int32_t value1, int32_t value2, int32_t char_set, uint32_t lang,
                             int32_t direction, const char* face_name) {
    if (handle == nullptr) return invalid(0, "FmtLibPdfCreateFont");
    return guarded([&] {
        return FmtLibPdfCvtCreateFont(handle->caller_kind, handle, font, point, value1, value2,
                                      char_set, lang, direction, face_name);
    });
}

uint32_t FmtLibPdfSelectFont(int32_t, FMTLIBPdfParam* handle, int32_t font) {
    // Font number 0 is accepted; a negative one is refused before the converter sees it.
    if (handle == nullptr || font < 0) return invalid(kind_of(handle), "FmtLibPdfSelectFont");
    return guarded([&] { return FmtLibPdfCvtSelectFont(handle->caller_kind, handle, font); });
}

uint32_t FmtLibPdfDrawText(int32_t, FMTLIBPdfParam* handle, const char* text, int32_t length,
                           int32_t x, int32_t y, int32_t zero1, int32_t zero2, int32_t value) {
    if (handle == nullptr || text == nullptr) return invalid(kind_of(handle), "FmtLibPdfDrawText");
    return guarded([&] {
        const int kind = handle->caller_kind;
        const uint32_t r =
            FmtLibPdfCvtDrawText(kind, handle, text, length, x, y, zero1, zero2, value);
        // Each successful draw is followed by a line feed, whose result is the one returned. A
        // failing draw returns its own code and adds no line feed.
        return r == 0 ? FmtLibPdfCvtLineFeed(kind, handle) : r;
    });
}

uint32_t FmtLibPdfSetTextColor(int32_t, FMTLIBPdfParam* handle, int32_t colour1, int32_t colour2) {
    if (handle == nullptr) return invalid(0, "FmtLibPdfSetTextColor");
    return guarded(
        [&] { return FmtLibPdfCvtSetTextColor(handle->caller_kind, handle, colour1, colour2); });
}

}  // extern "C"
