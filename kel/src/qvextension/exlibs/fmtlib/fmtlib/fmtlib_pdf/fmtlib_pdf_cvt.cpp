// The converter's state machine: task, file and page life cycle, the conversion step and the
// hand-out of the single output buffer.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_cvt_internal.h"

namespace {

using namespace fmtlib_pdf_cvt;

// Result codes of the internal numbers -132 to -101, indexed by the number plus 132.
constexpr uint32_t kErrorTable[32] = {
    0x10001101, 0x10001101, 0x10008121, 0x10008120, 0x10008110, 0x10008110, 0x10008110, 0x10001008,
    0x10008111, 0x10001040, 0x10001040, 0x10008110, 0x10001040, 0x10001040, 0x10001040, 0x10001040,
    0x10001040, 0x10001040, 0x10001040, 0x10001040, 0x10001008, 0x10001020, 0x10001010, 0x10008104,
    0x10008102, 0x10008101, 0x10008100, 0x10001100, 0x10001008, 0x10001040, 0x10001001, 0x10002001};

// The largest signed 32-bit value; the blocks handed out for one page may total this many bytes
// and no more.
constexpr int32_t kPageLimit = 2147483647;

// Reports a call made in the wrong state. The task is not changed, so the caller can still go on
// with the call that fits.
uint32_t status_error(int kind, const char* name, const FMTLIBPdfParam& p) {
    CVT_ERR(kind, "%s() Status error(status = %d).\n", name, p.status);
    return FMTLIB_PDF_RESULT_STATUS;
}

// Hands the waiting output out and counts it for the page.
uint32_t put_outbuf(int kind, FMTLIBPdfParam& p, uint8_t** data, uint32_t* length) {
    *data = p.outbuf.buf;
    *length = static_cast<uint32_t>(p.outbuf.used);
    // Counting happens at hand-out, so a block offered twice counts twice. With 2147483000 bytes
    // counted, a block of 1000 gives 2147484000, which is over the limit and returns the size
    // error, although *data and *length are already set.
    p.page_count += p.outbuf.used;
    if (p.page_count > kPageLimit) {
        CVT_ERR(kind, "FmtLibPdfCvtPutOutbuf() Page size error(Page size = %lld).\n",
                static_cast<long long>(p.page_count));
        CVT_ERR(kind, "FmtLibPdfCvtPutOutbuf() Page size error(Max size = %d).\n", kPageLimit);
        return FMTLIB_PDF_RESULT_SIZE;
    }
    return FMTLIB_PDF_RESULT_OUTPUT;
}

// A step's result: finished (the next step follows), more to come, or an error.
uint32_t after_step(int kind, FMTLIBPdfParam& p, int r, uint8_t** data, uint32_t* length) {
    // Only a finished step moves on. With a "more" result substatus stays, so the next conversion
    // calls the same function again for its next piece. A step that wrote nothing still yields
    // OUTPUT, with length 0.
    if (r == 0) ++p.substatus;
    if (r == 0 || r == FMTLIB_PDF_MAKER_MORE || r == FMTLIB_PDF_ENC_MORE) {
        return put_outbuf(kind, p, data, length);
    }
    // A positive result that is neither "more" value is turned into 0, which lies outside the
    // error table and so becomes the internal error.
    return FmtLibPdfCvtError(kind, r < 0 ? r : 0);
}

// Translates the parser's image description into the maker's layer record. The palette is passed
// as a pointer, not copied.
FMTLIBPdfMakerLayer layer_of(const FMTLIBPdfParserImage& image) {
    FMTLIBPdfMakerLayer l{};
    l.kind = static_cast<uint8_t>(image.object_type);
    l.compression = image.compression;
    l.color_space = image.color;
    l.bits = image.bits;
    l.width = image.width;
    l.height = image.height;
    // The length is that of the destination, so separation must hold at least as many bytes as
    // fill.
    std::memcpy(l.fill, image.separation, sizeof l.fill);
    // place holds x, y, width and height in that order.
    l.x = image.place[0];
    l.y = image.place[1];
    l.placed_width = image.place[2];
    l.placed_height = image.place[3];
    l.length = image.data_size;
    l.palette_absent = static_cast<uint32_t>(image.palette_absent);
    l.palette_length = image.palette_size;
    l.palette = image.palette;
    l.palette_cs = image.palette_cs;
    return l;
}

// Used when an image event does not fit substatus, such as a new image starting before the
// previous one delivered its last data.
int busy(int kind, const FMTLIBPdfParam& p) {
    CVT_ERR(kind, "FmtLibPdfCvtBusy() Status error(substatus = %d).\n", p.substatus);
    return FMTLIB_PDF_ERR_STATUS;
}

// One image event of the page's data; 0 or an internal error number.
int page_data_step(int kind, FMTLIBPdfParam& p, int* event) {
    FMTLIBPdfParserImage image{};
    const uint8_t* data = nullptr;
    int32_t size = 0;
    // The event is also stored for the caller, because a return of 0 covers both an image step and
    // a request for input.
    const int e = *event = FmtLibPdfParserGetImage(kind, &p.parser, &image, &data, &size);
    if (e < 0 || e == FMTLIB_PDF_PARSER_NEED_INPUT) return e < 0 ? e : 0;
    FMTLIBPdfMakerParam* m = &p.maker;
    // While the page's data runs, substatus tells where the image stands: 1 after its header, 2
    // after its last data with the trailer still owed, 0 with no image open.
    if (e == FMTLIB_PDF_PARSER_IMAGE_BEGINS) {
        if (p.substatus == 1) return busy(kind, p);
        // The trailer of the previous image is held back until now, so it shares one output block
        // with the next header. The last image has no successor; its trailer is written in the
        // DATA_END state.
        if (p.substatus == 2) {
            const int r = FmtLibPdfMakerImageTrailer(kind, m, &p.outbuf);
            p.substatus = 0;
            if (r != 0) return r;
        }
        const FMTLIBPdfMakerLayer layer = layer_of(image);
        const int r = FmtLibPdfMakerImageHeader(kind, m, &p.outbuf, &layer);
        p.substatus = 1;
        return r;
    }
    if (e == FMTLIB_PDF_PARSER_IMAGE_DATA || e == FMTLIB_PDF_PARSER_IMAGE_LAST) {
        if (p.substatus != 1) return busy(kind, p);
        // An event may carry no bytes; the maker is then not called, but a last event still closes
        // the image's data below.
        const int r = size > 0 ? FmtLibPdfMakerImageData(kind, m, &p.outbuf, data, size) : 0;
        if (e == FMTLIB_PDF_PARSER_IMAGE_LAST) p.substatus = 2;
        return r;
    }
    CVT_ERR(kind, "FmtLibPdfCvtBus() FmtLibPdfParserGetImage Result error(result = %d).\n", e);
    return FMTLIB_PDF_ERR_INTERNAL;
}

uint32_t convert_by_status(int kind, FMTLIBPdfParam& p, uint8_t** data, uint32_t* length) {
    FMTLIBPdfMakerParam* m = &p.maker;
    switch (p.status) {
        case FMTLIB_PDF_CVT_FILE_END:
            // The steps have run out. Going back to idle here is what allows FmtLibPdfCvtFileInit
            // to start another file on the same task.
            if (p.substatus >= FMTLIB_PDF_CVT_FILE_STEPS) {
                set_status(p, FMTLIB_PDF_CVT_IDLE);
                return FMTLIB_PDF_RESULT_DONE;
            }
            return after_step(kind, p,
                              FmtLibPdfCvtFBufoutFuncArray[p.substatus](kind, m, &p.outbuf), data,
                              length);
        case FMTLIB_PDF_CVT_PAGE_CLOSE: {
            // The status stays as it is, so PAGE_DONE is returned again until FmtLibPdfCvtPageEnd
            // is called.
            if (p.substatus >= FMTLIB_PDF_CVT_PAGE_STEPS) return FMTLIB_PDF_RESULT_PAGE_DONE;
            int32_t size[2] = {0, 0}, res[2] = {0, 0};
            // Size and resolution are fetched from the parser for each step, since the three page
            // functions share one signature that takes both pairs.
            const int r = FmtLibPdfParserGetPageParam(kind, &p.parser, size, res);
            if (r < 0) return FmtLibPdfCvtError(kind, r);
            const int s = FmtLibPdfCvtPBufoutFuncArray[p.substatus](
                kind, m, &p.outbuf, FMTLIBPdfMakerPair{size[0], size[1]},
                FMTLIBPdfMakerPair{res[0], res[1]});
            return after_step(kind, p, s, data, length);
        }
        case FMTLIB_PDF_CVT_PAGE_DATA: {
            int event = 0;
            const int r = page_data_step(kind, p, &event);
            if (r != 0) return FmtLibPdfCvtError(kind, r);
            // Nothing was written for this event, so there is no block to hand out; the caller
            // must supply data or end the page's data.
            if (event == FMTLIB_PDF_PARSER_NEED_INPUT) return FMTLIB_PDF_RESULT_NEED_INPUT;
            return put_outbuf(kind, p, data, length);
        }
        case FMTLIB_PDF_CVT_DATA_END: {
            // Closes the page's last image. FmtLibPdfCvtBufferEnd lets the task get here only
            // after an image header was written, so there is an image to close.
            const int r = FmtLibPdfMakerImageTrailer(kind, m, &p.outbuf);
            if (r != 0) return FmtLibPdfCvtError(kind, r);
            return put_outbuf(kind, p, data, length);
        }
        default:
            return put_outbuf(kind, p, data, length);
    }
}

}  // namespace

extern "C" {

// Indexed by substatus, so the order here is the order in the file. The cross-reference table
// records byte offsets of the objects, so it has to come after them, with the trailer last. An
// entry missing at the end would be a null pointer that the conversion step calls.
const FMTLIBPdfCvtFileStep FmtLibPdfCvtFBufoutFuncArray[FMTLIB_PDF_CVT_FILE_STEPS] = {
    FmtLibPdfMakerFileForm,         FmtLibPdfMakerFileCatalog,    FmtLibPdfMakerFileAppeaData,
    FmtLibPdfMakerFileN0,           FmtLibPdfMakerFileN2,         FmtLibPdfMakerFileSecondLv,
    FmtLibPdfMakerFileTopLv,        FmtLibPdfMakerFileAnnot,      FmtLibPdfMakerFileMetadata,
    FmtLibPdfMakerFileOutputIntent, FmtLibPdfMakerFileICCProfile, FmtLibPdfMakerFileFont,
    FmtLibPdfMakerFilePages,        FmtLibPdfMakerFileEncrypt,    FmtLibPdfMakerFileSignature,
    FmtLibPdfMakerFileXref,         FmtLibPdfMakerFileTrailer};

// The steps that close a page, run in this order after the trailer of its last image.
const FMTLIBPdfCvtPageStep FmtLibPdfCvtPBufoutFuncArray[FMTLIB_PDF_CVT_PAGE_STEPS] = {
    FmtLibPdfMakerPageOCRContent, FmtLibPdfMakerPageImageContent, FmtLibPdfMakerPagePage};

uint32_t FmtLibPdfCvtError(int kind, int error) {
    // For example, -103 gives index 29 and 0x10001040, and -101 gives index 31 and 0x10002001. The
    // bounds must change together with the table.
    if (error >= -132 && error <= -101) return kErrorTable[error + 132];
    CVT_ERR(kind, "FmtLibPdfCvtError() Unknown error(error_num = %d).\n", error);
    return FMTLIB_PDF_RESULT_INTERNAL;
}

uint32_t FmtLibPdfCvtTaskInit(int kind, FMTLIBPdfParam** handle, uint32_t max_pages,
                              uint32_t ability, const FMTLIBPdfAllocator* allocator) {
    if (handle == nullptr || allocator == nullptr) {
        CVT_ERR(kind, "FmtLibPdfCvtTaskInit() : Invalid argument.\n");
        return FMTLIB_PDF_RESULT_ARGUMENT;
    }
    // The copy is needed because the record that will keep the allocator is itself allocated with
    // it. From then on the callbacks get the address of the task's copy, not of the caller's
    // record.
    FMTLIBPdfAllocator copy = *allocator;
    auto* p = static_cast<FMTLIBPdfParam*>(fmtlib_pdf_calloc(&copy, sizeof(FMTLIBPdfParam)));
    if (p == nullptr) {
        CVT_ERR(kind, "FmtLibPdfCvtTaskInit() : calloc() error(FMTLIBPdfParam).\n");
        return FMTLIB_PDF_RESULT_MEMORY;
    }
    p->allocator = copy;
    // Left uncleared: only bytes below `used`, each written first, are read or handed out, so
    // the pages a file never reaches are never touched.
    p->outbuf.buf =
        static_cast<uint8_t*>(fmtlib_pdf_malloc(&p->allocator, FMTLIB_PDF_CVT_OUTBUF_SIZE));
    if (p->outbuf.buf == nullptr) {
        CVT_ERR(kind, "FmtLibPdfCvtTaskInit() : calloc() error(Output Buffer).\n");
        fmtlib_pdf_free(&p->allocator, p);
        return FMTLIB_PDF_RESULT_MEMORY;
    }
    p->outbuf.size = FMTLIB_PDF_CVT_OUTBUF_SIZE;
    p->caller_kind = kind;
    int r = FmtLibPdfParserInit(kind, &p->parser, &p->allocator);
    if (r == 0) r = FmtLibPdfMakerInit(kind, &p->maker, max_pages, ability, &p->allocator);
    // When the parser fails, the maker was never started, and its end call then works on the
    // zeroed bytes from calloc. The record goes last because it holds the allocator used by the
    // other releases.
    if (r != 0) {
        FmtLibPdfMakerEnd(kind, &p->maker, &p->allocator);
        FmtLibPdfParserEnd(kind, &p->parser, &p->allocator);
        fmtlib_pdf_free(&p->allocator, p->outbuf.buf);
        fmtlib_pdf_free(&p->allocator, p);
        return FmtLibPdfCvtError(kind, r);
    }
    set_status(*p, FMTLIB_PDF_CVT_IDLE);
    // Kept for the file and page checks, which hold later requests against it.
    p->ability = ability;
    *handle = p;
    return 0;
}

uint32_t FmtLibPdfCvtTaskInit2(int kind, FMTLIBPdfParam* p, int32_t instance, const char* dir) {
    // Accepted only in the idle state, so it cannot change the maker while a file is being
    // written.
    if (p->status != FMTLIB_PDF_CVT_IDLE) return status_error(kind, "FmtLibPdfCvtTaskInit2", *p);
    const int r = FmtLibPdfMakerInit2(kind, &p->maker, instance, dir);
    return r == 0 ? 0 : FmtLibPdfCvtError(kind, r);
}

// There is no status check, so a task can be ended in the middle of a file.
uint32_t FmtLibPdfCvtTaskEnd(int kind, FMTLIBPdfParam* p) {
    FmtLibPdfCvtFreeText(p);
    // A failing end is reported, but the task is released all the same: the handle is gone.
    int r = FmtLibPdfMakerEnd(kind, &p->maker, &p->allocator);
    const int parser = FmtLibPdfParserEnd(kind, &p->parser, &p->allocator);
    // The maker's error wins; the parser's is reported only when the maker ended without one.
    if (r == 0) r = parser;
    // The allocator lies inside the block about to be freed, and the free callback gets its
    // address, so the last two calls work on a copy on the stack.
    FMTLIBPdfAllocator allocator = p->allocator;
    fmtlib_pdf_free(&allocator, p->outbuf.buf);
    fmtlib_pdf_free(&allocator, p);
    return r < 0 ? FmtLibPdfCvtError(kind, r) : 0;
}

uint32_t FmtLibPdfCvtCheckFileParam(int kind, FMTLIBPdfParam* p, const FMTLIBPdfFileParam* f) {
    // A null sec_param, or one with encrypt 0, asks for no encryption and needs no ability.
    if (f->sec_param != nullptr && f->sec_param->encrypt != 0 &&
        (p->ability & FMTLIB_PDF_ABILITY_ENCRYPT) == 0) {
        CVT_ERR(kind, "can't encrypt: fileParam->encrypt=%d, ability:0x%x.\n",
                f->sec_param->encrypt, p->ability);
        return FMTLIB_PDF_RESULT_ERROR;
    }
    if (f->sig_param != nullptr && f->sig_param->type_of_signature != 0 &&
        (p->ability & FMTLIB_PDF_ABILITY_SIGN) == 0) {
        CVT_ERR(kind, "can't PKI sign: fileParam->sig=%d, ability:0x%x.\n",
                f->sig_param->type_of_signature, p->ability);
        return FMTLIB_PDF_RESULT_ERROR;
    }
    return 0;
}

uint32_t FmtLibPdfCvtCheckPageParam(int kind, FMTLIBPdfParam* p, const FMTLIBPdfPageParam* g) {
    constexpr uint8_t kFlate = 12;
    // textComp counts only when OCR is on: with ocr 0 and textComp 12 the page passes without the
    // Flate ability, while bgComp 12 needs it either way.
    const bool flate =
        g->bgComp == kFlate || g->maskComp == kFlate || (g->ocr != 0 && g->textComp == kFlate);
    if (flate && (p->ability & FMTLIB_PDF_ABILITY_FLATE) == 0) {
        CVT_ERR(kind,
                "can't flate comp: pageParam->bgComp=%d, maskComp=%d, textComp=%d, ability:0x%x.\n",
                g->bgComp, g->maskComp, g->textComp, p->ability);
        return FMTLIB_PDF_RESULT_ERROR;
    }
    // The OCR text needs the OCR work file, which only the OCR ability creates.
    if (g->ocr != 0 && (p->ability & FMTLIB_PDF_ABILITY_OCR) == 0) {
        CVT_ERR(kind, "can't OCR: pageParam->ocr=%d, ability:0x%x.\n", g->ocr, p->ability);
        return FMTLIB_PDF_RESULT_ERROR;
    }
    return 0;
}

uint32_t FmtLibPdfCvtFileInit(int kind, FMTLIBPdfParam* p, const FMTLIBPdfFileParam* f) {
    if (p->status != FMTLIB_PDF_CVT_IDLE) return status_error(kind, "FmtLibPdfCvtFileInit", *p);
    p->page_count = 0;
    // Drops output left from an earlier file or a failed start; the header and the information
    // written below then wait here until the first page's conversion.
    p->outbuf.used = 0;
    FMTLIBPdfMakerParam* m = &p->maker;
    int r = FmtLibPdfMakerInitParam(kind, m);
    if (r == 0) r = FmtLibPdfMakerSetParam(kind, m, f);
    if (r == 0) r = FmtLibPdfMakerFileHeader(kind, m, &p->outbuf);
    if (r == 0) {
        r = FmtLibPdfMakerFileInfo(kind, m, &p->outbuf, f->creator, f->author, f->keywords,
                                   f->title, f->subject, f->customMeta, f->char_set, f->time);
    }
    if (r != 0) return FmtLibPdfCvtError(kind, r);
    // Reached only when all the steps succeeded. After a failure the task is still idle, and a new
    // attempt starts again with an empty buffer.
    set_status(*p, FMTLIB_PDF_CVT_FILE);
    return 0;
}

uint32_t FmtLibPdfCvtPageInit(int kind, FMTLIBPdfParam* p, uint32_t* input_size,
                              const FMTLIBPdfParserPageParam* parser_page,
                              const FMTLIBPdfMakerPageParam* maker_page) {
    // A page may start right after the file was opened or after the previous page was ended.
    if (p->status != FMTLIB_PDF_CVT_FILE && p->status != FMTLIB_PDF_CVT_PAGE_ENDED) {
        return status_error(kind, "FmtLibPdfCvtPageInit", *p);
    }
    // Parser and maker are both reset before either is given the new values, so settings of the
    // previous page do not carry over. The input size is asked for last, once the parser knows the
    // page.
    int r = FmtLibPdfParserInitParam(kind, &p->parser);
    if (r == 0) r = FmtLibPdfMakerInitPageParam(kind, &p->maker);
    if (r == 0) r = FmtLibPdfParserSetParam(kind, &p->parser, parser_page);
    if (r == 0) r = FmtLibPdfMakerSetPageParam(kind, &p->maker, maker_page);
    if (r == 0) r = FmtLibPdfParserGetInbufSize(kind, &p->parser, input_size);
    if (r != 0) return FmtLibPdfCvtError(kind, r);
    // Starts the page's byte count. The file's opening output still waits in the buffer and is
    // counted when it is handed out, as part of the first page.
    p->page_count = 0;
    set_status(*p, FMTLIB_PDF_CVT_PAGE);
    return 0;
}

// The step between two conversions: it empties the output buffer, except on the first call of a
// page, and moves the task on where a state is finished.
uint32_t FmtLibPdfCvtGetProcessData(int kind, FMTLIBPdfParam* p) {
    switch (p->status) {
        case FMTLIB_PDF_CVT_IDLE:
        case FMTLIB_PDF_CVT_FILE:
        case FMTLIB_PDF_CVT_PAGE_ENDED:
            return status_error(kind, "FmtLibPdfCvtGetProcessData", *p);
        case FMTLIB_PDF_CVT_PAGE:
            // Waiting file-start output goes out with the page's first hand-out.
            set_status(*p, FMTLIB_PDF_CVT_PAGE_DATA);
            break;
        case FMTLIB_PDF_CVT_DATA_END:
            // The last image's trailer has been taken, so the page's closing steps can start with
            // an empty buffer.
            set_status(*p, FMTLIB_PDF_CVT_PAGE_CLOSE);
            p->outbuf.used = 0;
            break;
        default:
            // Covers the page's data, its closing and the file end. Without this reset the next
            // conversion would find the old bytes and not produce new ones.
            p->outbuf.used = 0;
    }
    return FMTLIB_PDF_RESULT_CONVERT;
}

uint32_t FmtLibPdfCvtPutOriginalData(int kind, FMTLIBPdfParam* p, const uint8_t* data,
                                     int32_t length, void* arg1, void* arg2) {
    // Input is taken only after the first FmtLibPdfCvtGetProcessData of the page has switched the
    // state.
    if (p->status != FMTLIB_PDF_CVT_PAGE_DATA) {
        return status_error(kind, "FmtLibPdfCvtPutOriginalData", *p);
    }
    const int r = FmtLibPdfParserSetData(kind, &p->parser, data, length, arg1, arg2);
    return r == 0 ? uint32_t{FMTLIB_PDF_RESULT_CONVERT} : FmtLibPdfCvtError(kind, r);
}

uint32_t FmtLibPdfCvtConvertData(int kind, FMTLIBPdfParam* p, uint8_t** data, uint32_t* length) {
    if (p == nullptr || data == nullptr || length == nullptr) {
        CVT_ERR(kind, "FmtLibPdfCvtConvertData() Invalid argument.\n");
        return FMTLIB_PDF_RESULT_ARGUMENT;
    }
    switch (p->status) {
        case FMTLIB_PDF_CVT_IDLE:
        case FMTLIB_PDF_CVT_FILE:
        case FMTLIB_PDF_CVT_PAGE:
        case FMTLIB_PDF_CVT_PAGE_ENDED:
            return status_error(kind, "FmtLibPdfCvtConvertData", *p);
        default:
            break;
    }
    // Output is still waiting. During the page's data, or before a step has finished, it is handed
    // out. Otherwise the call is refused: after the first closing step substatus is 1 and the
    // buffer is full of that step's bytes, so FmtLibPdfCvtGetProcessData has to come first.
    if (p->outbuf.used > 0) {
        if (p->status == FMTLIB_PDF_CVT_PAGE_DATA || p->substatus == 0) {
            return put_outbuf(kind, *p, data, length);
        }
        return FMTLIB_PDF_RESULT_DATA;
    }
    return convert_by_status(kind, *p, data, length);
}

uint32_t FmtLibPdfCvtBufferEnd(int kind, FMTLIBPdfParam* p) {
    if (p->status != FMTLIB_PDF_CVT_PAGE_DATA)
        return status_error(kind, "FmtLibPdfCvtBufferEnd", *p);
    // At least one image must have begun. State 1 is accepted too, so the data may end without a
    // last-data event, and the trailer is written all the same.
    if (p->substatus != 1 && p->substatus != 2) {
        CVT_ERR(kind, "FmtLibPdfCvtBufferEnd() Status error(substatus = %d).\n", p->substatus);
        return FMTLIB_PDF_RESULT_STATUS;
    }
    set_status(*p, FMTLIB_PDF_CVT_DATA_END);
    return FMTLIB_PDF_RESULT_CONVERT;
}

// Gives the bytes handed out since FmtLibPdfCvtPageInit. Only the status is tested, not whether
// the closing steps are finished, so the caller should wait for PAGE_DONE.
uint32_t FmtLibPdfCvtPageEnd(int kind, FMTLIBPdfParam* p, uint32_t* count) {
    if (p->status != FMTLIB_PDF_CVT_PAGE_CLOSE)
        return status_error(kind, "FmtLibPdfCvtPageEnd", *p);
    *count = static_cast<uint32_t>(p->page_count);
    FmtLibPdfCvtFreeText(p);
    set_status(*p, FMTLIB_PDF_CVT_PAGE_ENDED);
    return 0;
}

uint32_t FmtLibPdfCvtFileEnd(int kind, FMTLIBPdfParam* p) {
    // Needs a page that was ended, so a file without pages cannot be closed this way.
    if (p->status != FMTLIB_PDF_CVT_PAGE_ENDED)
        return status_error(kind, "FmtLibPdfCvtFileEnd", *p);
    set_status(*p, FMTLIB_PDF_CVT_FILE_END);
    return FMTLIB_PDF_RESULT_CONVERT;
}

// Works from any state and returns 0 whatever the two resets report. The task itself stays
// allocated: it can start a new file, and it must still be released with FmtLibPdfCvtTaskEnd.
uint32_t FmtLibPdfCvtCancel(int kind, FMTLIBPdfParam* p) {
    FmtLibPdfCvtFreeText(p);
    set_status(*p, FMTLIB_PDF_CVT_IDLE);
    p->outbuf.used = 0;
    FmtLibPdfParserInitParam(kind, &p->parser);
    FmtLibPdfMakerInitParam(kind, &p->maker);
    return 0;
}

}  // extern "C"
