// The input side's lifecycle and page path: the first page is stored, later pages pass through
// to the creator as one image or as a layered page split into its objects.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_inprocess.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_inprocess_internal.h"

namespace {

using namespace fmtlib_l_pdf_in;

// The splitter delivers an object record as raw words that are copied straight over this struct,
// so a field added to it without a matching change of the record must stop the build.
static_assert(sizeof(L_PDF_ImageParam) == 4 * FMTLIB_AMF_RECORD_WORDS);

constexpr uint8_t kMagic[4] = {'#', 'A', 'M', 'F'};

// Logs the name of the entry point and gives the argument error, so that callers can return it in
// one statement.
int invalid(int kind, const char* operation) {
    IN_ERR(kind, "%s() Invalid argument.\n", operation);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

// Appends one image as a row spread over parallel arrays, with colour indexed by component first.
// There is no bounds check here: the caller must have cleared the list or compared the count with
// the maximum.
void add_row(L_PDF_PageImageList& list, const L_PDF_ImageParam& i) {
    const uint32_t k = list.count++;
    list.width[k] = i.width;
    list.x[k] = i.x;
    list.height[k] = i.height;
    list.y[k] = i.y;
    list.object_type[k] = i.object_type;
    list.color_space[k] = i.color_space;
    for (int c = 0; c < 4; ++c) list.color[c][k] = i.color[c];
}

// A page of one coded image: its image record built from the page parameters.
int through_init(int kind, L_PDF_InProcess& in) {
    const L_PDF_PageParam& p = in.page;
    // Zeroed so that position and colour, which are not set below, are 0 for an image that fills
    // the page.
    L_PDF_ImageParam image{};
    image.object_type = FMTLIB_L_PDF_OBJ_IMAGE;
    image.width = image.data_width = p.width;
    image.height = image.data_height = p.height;
    // Translates the page's compression code into the image's own: 3 gives 100, 4 gives 110, 7
    // gives 300, and the remaining accepted codes 10 and 11 give 120.
    switch (p.compression) {
        case 3:
            image.compression = 100;
            break;
        case 4:
            image.compression = 110;
            break;
        case 7:
            image.compression = 300;
            break;
        default:
            image.compression = 120;
            break;
    }
    // Only compression 7 looks at the page's colour space, and it accepts just 1 and 2. The
    // refusal comes before the creator has started a page, so nothing has to be undone there.
    if (p.compression == 7) {
        if (p.colorSpace != 1 && p.colorSpace != 2) {
            IN_ERR(kind, "inProcess_ThroughInit() Error colorSpace(%d).\n", p.colorSpace);
            return FMTLIB_L_PDF_ERR_ARGUMENT;
        }
        image.color_space = p.colorSpace == 1 ? 0x10001u : 0x30004u;
    } else {
        image.color_space = 0x10002u;
    }
    int r = FmtLib_L_PDF_Creator_PageInit(kind, in.creator, &in.page);
    if (r != 0) return step_failed(kind, "Creator_PageInit()", r);
    // The list is cleared and given its single row now, because the creator reads it again when
    // the page ends.
    in.images = L_PDF_PageImageList{};
    add_row(in.images, image);
    r = FmtLib_L_PDF_Creator_ImageInit(kind, in.creator, &image);
    return r != 0 ? step_failed(kind, "Creator_ImageInit()", r) : 0;
}

// The codes that through_init can translate. A code added here without a case in that switch would
// silently be written as 120.
bool passes_through(int32_t compression) {
    return compression == 3 || compression == 4 || compression == 7 || compression == 10 ||
           compression == 11;
}

// A later page: one image, or a layered page whose creator page starts with its header.
int later_page_init(int kind, L_PDF_InProcess& in) {
    if (passes_through(in.page.compression)) {
        const int r = through_init(kind, in);
        if (r != 0) return step_failed(kind, "inProcess_ThroughInit()", r);
        in.state = FMTLIB_L_PDF_IN_THROUGH;
        return 0;
    }
    // The creator's page is not started yet: that waits until the splitter has delivered a header
    // with the right magic. The splitter and the list are reset because both build up over the
    // page.
    if (in.page.compression == 100 || in.page.compression == 101) {
        in.zefro = FmtLibAmfSplitter{};
        in.images = L_PDF_PageImageList{};
        in.state = FMTLIB_L_PDF_IN_ZEFRO_FIRST;
        return 0;
    }
    IN_ERR(kind, "inProcess_PageInit() Error Compression(%d).\n", in.page.compression);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

// The splitter's objects go to the creator.
struct ZefroSink {
    // Built on the stack for one input call. What has to last between calls lives in the record it
    // points to.
    int kind;
    L_PDF_InProcess* in;
};

// Runs once the splitter has a whole header. With a wrong magic the creator's page is never
// started and the state stays at ZEFRO_FIRST, so ending the page is refused as well.
int zefro_header(void* user, const uint8_t header[FMTLIB_AMF_HEADER_BYTES]) {
    const ZefroSink& s = *static_cast<ZefroSink*>(user);
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        IN_ERR(s.kind, "Error zefro MagicNumber = %x%x%x%x).\n", header[0], header[1], header[2],
               header[3]);
        return step_failed(s.kind, "inProcess_ZEFROInput1()", FMTLIB_L_PDF_ERR);
    }
    const int r = FmtLib_L_PDF_Creator_PageInit(s.kind, s.in->creator, &s.in->page);
    if (r != 0) return step_failed(s.kind, "Creator_PageInit()", r);
    s.in->state = FMTLIB_L_PDF_IN_ZEFRO;
    return 0;
}

int zefro_object_start(void* user, const uint32_t words[FMTLIB_AMF_RECORD_WORDS]) {
    const ZefroSink& s = *static_cast<ZefroSink*>(user);
    L_PDF_PageImageList& list = s.in->images;
    // The page-end record holds 522 objects.
    if (list.count >= FMTLIB_L_PDF_IMAGE_MAX) {
        IN_ERR(s.kind, "inProcess_AMFInput2() too many objects(%u).\n", list.count + 1);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    L_PDF_ImageParam image;
    // Copying avoids reading the words through a pointer of another type; the static_assert above
    // guarantees that the sizes match.
    std::memcpy(&image, words, sizeof image);
    add_row(list, image);
    const int r = FmtLib_L_PDF_Creator_ImageInit(s.kind, s.in->creator, &image);
    return r != 0 ? step_failed(s.kind, "Creator_ImageInit()", r) : 0;
}

// Data goes on as it arrives, without buffering, so one object may reach the creator in many
// pieces.
int zefro_object_data(void* user, const uint8_t* data, uint32_t length) {
    const ZefroSink& s = *static_cast<ZefroSink*>(user);
    const int r = FmtLib_L_PDF_Creator_ImageInput(s.kind, s.in->creator, data, length);
    return r != 0 ? step_failed(s.kind, "Creator_ImageInput()", r) : 0;
}

int zefro_object_end(void* user) {
    const ZefroSink& s = *static_cast<ZefroSink*>(user);
    const int r = FmtLib_L_PDF_Creator_ImageEnd(s.kind, s.in->creator);
    return r != 0 ? step_failed(s.kind, "Creator_ImageEnd()", r) : 0;
}

// The state decides what is still open. A layered page has already ended its images through the
// splitter's callbacks, so only the page is left, while a single image must be ended before its
// page. A layered page whose header never arrived falls to the default and is refused.
int page_end(int kind, L_PDF_InProcess& in) {
    int r = 0;
    switch (in.state) {
        case FMTLIB_L_PDF_IN_ZEFRO:
            r = FmtLib_L_PDF_Creator_PageEnd(kind, in.creator, &in.images);
            if (r != 0) {
                step_failed(kind, "Creator_PageEnd()", r);
                return step_failed(kind, "inProcess_ZEFROInputEnd()", r);
            }
            return 0;
        case FMTLIB_L_PDF_IN_THROUGH:
            r = FmtLib_L_PDF_Creator_ImageEnd(kind, in.creator);
            if (r == 0) r = FmtLib_L_PDF_Creator_PageEnd(kind, in.creator, &in.images);
            return r != 0 ? step_failed(kind, "inProcess_ThroughEnd()", r) : 0;
        case FMTLIB_L_PDF_IN_STORING:
            return store_page_end(kind, in);
        default:
            IN_ERR(kind, "inProcess_PageEnd() Error outStat(%d).\n", in.state);
            return FMTLIB_L_PDF_ERR_STATE;
    }
}

}  // namespace

extern "C" {

// The caller's pointer is set only after the creator exists too. On failure the record is freed
// and the pointer is left as it was.
int FmtLib_L_PDF_inProcess_Init(int kind, L_PDF_InProcess** in, FMTLIBPdfAllocator* allocator) {
    if (in == nullptr || allocator == nullptr) return invalid(kind, "inProcess_Init");
    auto* record = static_cast<L_PDF_InProcess*>(
        fmtlib_linearized_pdf_calloc(allocator, sizeof(L_PDF_InProcess)));
    if (record == nullptr) {
        IN_ERR(kind, "inProcess_Init() malloc() error.\n");
        return FMTLIB_L_PDF_ERR_MEMORY;
    }
    const int r = FmtLib_L_PDF_Creator_Init(kind, &record->creator, allocator);
    if (r != 0) {
        fmtlib_linearized_pdf_free(allocator, record);
        return step_failed(kind, "Creator_Init()", r);
    }
    record->state = FMTLIB_L_PDF_IN_CREATED;
    *in = record;
    return 0;
}

// Accepted once, right after creation. If the creator refuses the directory, the state stays
// CREATED and the call can be repeated.
int FmtLib_L_PDF_inProcess_Init2(int kind, L_PDF_InProcess* in, const L_PDF_WorkDir* dir) {
    if (in == nullptr || dir == nullptr || dir->dir == nullptr) {
        return invalid(kind, "inProcess_Init2");
    }
    if (in->state != FMTLIB_L_PDF_IN_CREATED) {
        IN_ERR(kind, "inProcess_Init2() Error Stat(%d).\n", in->state);
        return FMTLIB_L_PDF_ERR_STATE;
    }
    const size_t length = std::strlen(dir->dir);
    if (length > FMTLIB_L_PDF_DIR_MAX) {
        IN_ERR(kind, "inProcess_Init2() path length(%d) too long.\n", static_cast<int>(length));
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // The extra byte copies the terminator. A path of exactly the maximum length is accepted, so
    // the field needs room for one byte more than that.
    std::memcpy(in->dir, dir->dir, length + 1);
    const int r = FmtLib_L_PDF_Creator_Init2(kind, in->creator, dir);
    if (r != 0) return step_failed(kind, "Creator_Init2()", r);
    in->state = FMTLIB_L_PDF_IN_READY;
    return 0;
}

int FmtLib_L_PDF_inProcess_FileInit(int kind, L_PDF_InProcess* in, const FileParam* file) {
    if (in == nullptr || file == nullptr) return invalid(kind, "inProcess_FileInit");
    if (in->state != FMTLIB_L_PDF_IN_READY) {
        IN_ERR(kind, "inProcess_FileInit() Error Stat(%d).\n", in->state);
        return FMTLIB_L_PDF_ERR_STATE;
    }
    // This copies the struct but not the text its pointers refer to, such as the title, so those
    // strings still belong to the caller.
    in->file = *file;
    const int r = FmtLib_L_PDF_Creator_FileInit(kind, in->creator, file);
    if (r != 0) return step_failed(kind, "Creator_FileInit()", r);
    in->state = FMTLIB_L_PDF_IN_FILE;
    return 0;
}

int FmtLib_L_PDF_inProcess_PageInit(int kind, L_PDF_InProcess* in, const L_PDF_PageParam* page) {
    if (in == nullptr || page == nullptr) return invalid(kind, "inProcess_PageInit");
    // The first page after FileInit goes to the store and does not reach the creator until
    // FileEnd. If storing cannot start, the state stays FILE.
    if (in->state == FMTLIB_L_PDF_IN_FILE) {
        in->page = *page;
        const int r = store_init(kind, *in);
        if (r != 0) return r;
        in->state = FMTLIB_L_PDF_IN_STORING;
        return 0;
    }
    if (in->state != FMTLIB_L_PDF_IN_PAGE_DONE) {
        IN_ERR(kind, "inProcess_PageInit() Error Stat(%d).\n", in->state);
        return FMTLIB_L_PDF_ERR_STATE;
    }
    in->page = *page;
    return later_page_init(kind, *in);
}

int FmtLib_L_PDF_inProcess_PageInput(int kind, L_PDF_InProcess* in, const uint8_t* data,
                                     uint32_t length) {
    if (in == nullptr || data == nullptr) return invalid(kind, "inProcess_PageInput");
    // The same call feeds three different consumers, picked by the state that PageInit left
    // behind.
    switch (in->state) {
        case FMTLIB_L_PDF_IN_STORING:
            return store_write(kind, *in, data, length);
        case FMTLIB_L_PDF_IN_THROUGH: {
            const int r = FmtLib_L_PDF_Creator_ImageInput(kind, in->creator, data, length);
            return r != 0 ? step_failed(kind, "Creator_ImageInput()", r) : 0;
        }
        // Both states lead to the splitter, because the header may be completed in the middle of a
        // block, and its callback then moves the state on while the rest of the block is still
        // being handled.
        case FMTLIB_L_PDF_IN_ZEFRO_FIRST:
        case FMTLIB_L_PDF_IN_ZEFRO: {
            const int r = FmtLib_L_PDF_inProcess_AMFInput2(kind, in, data, length);
            return r != 0 ? step_failed(kind, "inProcess_ZEFROInput2()", r) : 0;
        }
        default:
            IN_ERR(kind, "inProcess_PageInit() Error outStat(%d).\n", in->state);
            return FMTLIB_L_PDF_ERR_STATE;
    }
}

// Feeds one block to the splitter, which reports headers, records and data through the callbacks.
// Its position is kept in the record, so a block may end anywhere.
int FmtLib_L_PDF_inProcess_AMFInput2(int kind, L_PDF_InProcess* in, const uint8_t* data,
                                     uint32_t length) {
    if (in == nullptr || data == nullptr) return invalid(kind, "inProcess_AMFInput2");
    ZefroSink sink{kind, in};
    const FmtLibAmfSink callbacks{&sink, zefro_header, zefro_object_start, zefro_object_data,
                                  zefro_object_end};
    return FmtLibAmfSplit(&in->zefro, &callbacks, data, length);
}

int FmtLib_L_PDF_inProcess_PageEnd(int kind, L_PDF_InProcess* in) {
    if (in == nullptr) return invalid(kind, "inProcess_PageEnd");
    const int r = page_end(kind, *in);
    if (r != 0) return r;
    // Cleared only after success. The first page's parameters and image list are wiped here too,
    // so whatever its replay needs must have been put aside by store_page_end.
    in->zefro = FmtLibAmfSplitter{};
    in->page = L_PDF_PageParam{};
    in->images = L_PDF_PageImageList{};
    in->state = FMTLIB_L_PDF_IN_PAGE_DONE;
    return 0;
}

int FmtLib_L_PDF_inProcess_FileEnd(int kind, L_PDF_InProcess* in, L_PDF_OutputDesc** output,
                                   L_PDF_AdjustData** adjust) {
    if (in == nullptr || output == nullptr || adjust == nullptr) {
        return invalid(kind, "inProcess_FileEnd");
    }
    // PAGE_DONE is reached only by ending a page, so a file without pages is refused, as is one
    // whose last page is still open.
    if (in->state != FMTLIB_L_PDF_IN_PAGE_DONE) {
        IN_ERR(kind, "inProcess_FileEnd() Error Stat(%d).\n", in->state);
        return FMTLIB_L_PDF_ERR_STATE;
    }
    // The stored first page is given to the creator now, after all later pages, and has to be
    // complete before the creator closes the file.
    int r = store_replay(kind, *in);
    if (r != 0) return r;
    r = FmtLib_L_PDF_Creator_FileEnd(kind, in->creator, output, adjust);
    if (r != 0) return step_failed(kind, "Creator_FileEnd()", r);
    in->state = FMTLIB_L_PDF_IN_FILE_DONE;
    return 0;
}

int FmtLib_L_PDF_inProcess_Cancel(int kind, L_PDF_InProcess* in) {
    if (in == nullptr) return invalid(kind, "inProcess_Cancel");
    // The file is closed before it is removed, and both removals come before the memset, which
    // wipes the path of the OCR copy.
    if (in->image_file != nullptr) FmtLib_L_PDF_fclose(kind, &in->image_file);
    if (in->image_state != 0) std::remove(in->image_path);
    if (in->ocr_copy != 0) std::remove(in->ocr_copy_path);
    // Clears the record from this field to its end, so the order of the struct's fields matters:
    // the directory, the creator and the state must be declared before it, as they are needed
    // afterwards.
    const size_t from = offsetof(L_PDF_InProcess, ocr_copy_path);
    std::memset(reinterpret_cast<unsigned char*>(in) + from, 0, sizeof *in - from);
    const int r = FmtLib_L_PDF_Creator_Cancel(kind, in->creator);
    // Relies on the numeric order of the states. A record that has its directory goes back to
    // READY and can take a new file without Init2, while one still at CREATED stays there. This
    // happens even if the creator's cancel failed.
    if (in->state >= FMTLIB_L_PDF_IN_READY) in->state = FMTLIB_L_PDF_IN_READY;
    return r != 0 ? step_failed(kind, "Creator_Cancel()", r) : 0;
}

// Cancel comes first because it still needs the creator, and the record is freed last. The record
// is gone even when an error is returned, so the pointer must not be used again. The allocator has
// to be the one given to Init, where the record was allocated.
int FmtLib_L_PDF_inProcess_TaskEnd(int kind, L_PDF_InProcess* in, FMTLIBPdfAllocator* allocator) {
    if (in == nullptr || allocator == nullptr) return invalid(kind, "inProcess_TaskEnd");
    const int r = FmtLib_L_PDF_inProcess_Cancel(kind, in);
    FmtLib_L_PDF_Creator_TaskEnd(kind, in->creator, allocator);
    fmtlib_linearized_pdf_free(allocator, in);
    return r;
}

}  // extern "C"
