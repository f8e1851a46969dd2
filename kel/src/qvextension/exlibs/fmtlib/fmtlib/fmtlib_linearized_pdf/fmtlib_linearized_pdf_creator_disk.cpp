// The section files' life: opening and closing each section in the order the linearized file
// needs, per-page and hint statistics, the output description and the adjustment data.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_disk.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_disk_internal.h"

namespace {

using namespace fmtlib_l_pdf_disk;

// Callers return this result directly, before they touch the context, so a call made in the wrong
// state leaves the context as it was.
int state_error(int kind, const char* operation, int state) {
    DISK_ERR(kind, "%s() Error Stat(%d).\n", operation, state);
    return FMTLIB_L_PDF_ERR_STATE;
}

int argument_error(int kind, const char* operation) {
    DISK_ERR(kind, "%s() Invalid argument.\n", operation);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

// "<dir>/<name>", the directory without one trailing "/".
void build_path(const L_PDF_Disk* disk, const char* name, char* path) {
    FmtLib_L_PDF_WorkPath(disk->dir, name, path);
}

// The state turns to open only after success. A failed open therefore leaves the file at
// FMTLIB_L_PDF_FILE_NEVER, and Cancel will neither close nor delete it. Length restarts at 0
// because it doubles as the offset of the next byte within the section.
int open_file(int kind, L_PDF_DiskFile& file, const char* mode, const char* what) {
    const int r = FmtLib_L_PDF_fopen(kind, &file.fp, file.path, mode);
    if (r != 0) {
        DISK_ERR(kind, "FmtLib_L_PDF_fopen() %s error.\n", what);
        return r;
    }
    file.state = FMTLIB_L_PDF_FILE_OPEN;
    file.length = 0;
    return 0;
}

// Harmless on a file that was never opened or is already closed, which lets Cancel call it for all
// four. The state changes before the close itself, so a close that fails is reported once and not
// tried again.
int close_file(int kind, L_PDF_DiskFile& file, const char* what) {
    if (file.state != FMTLIB_L_PDF_FILE_OPEN) return 0;
    file.state = FMTLIB_L_PDF_FILE_CLOSED;
    const int r = FmtLib_L_PDF_fclose(kind, &file.fp);
    if (r != 0) DISK_ERR(kind, "FmtLib_L_PDF_fclose() %s error.\n", what);
    return r;
}

// The remaining section and the record file, each opened only once.
int open_remaining(int kind, L_PDF_Disk* disk, const char* xref_mode) {
    // Each later page comes through here, and a second "wb" open would truncate the pages already
    // written; the state test prevents that.
    if (disk->pages.state == FMTLIB_L_PDF_FILE_NEVER) {
        const int r = open_file(kind, disk->pages, "wb", "Pages_FILE");
        if (r != 0) return r;
    }
    // Tested apart from the section file: if only this open failed, a repeated call keeps the open
    // section and tries just the record file.
    if (disk->xref.state == FMTLIB_L_PDF_FILE_NEVER) {
        const int r = open_file(kind, disk->xref, xref_mode, "Xref_FILE");
        if (r != 0) return r;
    }
    return 0;
}

// Copies the page into the context. PageEnd indexes its tables with page_no - 1 and does not check
// again, so the range test here is what keeps those writes inside the arrays.
int take_page(int kind, L_PDF_Disk* disk, const L_PDF_PageParam* page, const char* operation) {
    if (page == nullptr) return argument_error(kind, operation);
    // The per-page tables hold pages 1 to 1000.
    if (!page_in_range(page->page_no)) {
        DISK_ERR(kind, "%s() page number(%u) out of range.\n", operation, page->page_no);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    disk->page = *page;
    return 0;
}

// A least value of 0 means none yet: the first value is always taken.
void keep_least(uint32_t& least, uint32_t value) {
    // The subtraction is unsigned: with least 0 it wraps to 0xFFFFFFFF, which is at least any
    // value. With least 500, a value of 400 is taken since 499 >= 400, while 500 is not. A 0 that
    // gets stored reads as "none yet" on the next call.
    if (least - 1u >= value) least = value;
}

void keep_greatest(uint32_t& greatest, uint32_t value) {
    if (value > greatest) greatest = value;
}

// Turns offsets counted within a section into file offsets, now that the lengths h (header), f
// (first page) and p (remaining) are final. With h = 1000, f = 5000 and p = 20000, slot 8 gets
// 26000, slot 10 gets 6000, and a free entry at 18000 in the remaining section gives slot 11 the
// value 23999, the byte just before that entry. The hint offset needs no base because the header
// section starts the file.
void fill_file_end_slots(L_PDF_Disk* disk, uint32_t h, uint32_t f, uint32_t p) {
    L_PDF_Slot* s = disk->adjust.slots.single;
    const L_PDF_DiskNumbers& n = disk->numbers;
    s[8].value = h + f + p;
    s[9].value = n.first_page_number;
    s[10].value = h + f;
    s[11].value = n.free_entry_offset + h + f - 1;
    s[12].value = n.hint_offset;
    s[12].value2 = n.hint_length;
    s[0].value = n.first_page_number;
    s[3].value = n.encrypt_number;
    s[6].value = n.encrypt_number;
    s[4].value = n.main_table_offset + h + f;
    s[5].value = n.catalog_number;
    s[7].value = n.fp_table_offset;
    // First-page section objects follow the header section in the file.
    for (uint32_t i = 0; i < FMTLIB_L_PDF_FP_OBJECT_MAX; ++i) {
        // Objects placed in the header section keep their value; one at 300 in the first-page
        // section becomes 1300 when h is 1000. The addition is made in place, so it may run only
        // once per file, which FileEnd's state check ensures.
        if (disk->fp_place[i] == FMTLIB_L_PDF_IN_FIRST_PAGE) disk->adjust.slots.xref[i].value += h;
    }
}

}  // namespace

namespace fmtlib_l_pdf_disk {

int write_failure(int error) {
    return error == ENOMEM ? FMTLIB_L_PDF_ERR_DISK_FULL : FMTLIB_L_PDF_ERR_DISK;
}

// Appends to whichever section the current state selects. The section length grows only after a
// successful write, because later offsets are read from it.
int write_current(int kind, L_PDF_Disk* disk, const void* bytes, uint32_t count) {
    FILE* file = nullptr;
    uint32_t* length = nullptr;
    int r = FmtLib_L_Disk_getFile(kind, disk, &file, &length);
    if (r != 0) return r;
    r = FmtLib_L_Disk_Write(kind, disk, bytes, count, file);
    // Success returns the byte count, not 0, so the result has to be tested for the error bit
    // instead of against zero.
    if (fmtlib_l_pdf_failed(r)) return r;
    *length += count;
    return 0;
}

}  // namespace fmtlib_l_pdf_disk

extern "C" {

// The record is owned by the caller until TaskEnd frees it. Later steps count on it starting as
// zeros: 0 is FMTLIB_L_PDF_FILE_NEVER, so the section files begin as never opened.
int FmtLib_L_PDF_Disk_Init(int kind, L_PDF_Disk** disk, FMTLIBPdfAllocator* allocator) {
    if (disk == nullptr) return argument_error(kind, "Disk_Init");
    *disk = static_cast<L_PDF_Disk*>(fmtlib_linearized_pdf_calloc(allocator, sizeof **disk));
    if (*disk == nullptr) {
        DISK_ERR(kind, "Disk_Init() malloc() error.\n");
        return FMTLIB_L_PDF_ERR_MEMORY;
    }
    (*disk)->state = FMTLIB_L_PDF_DISK_CREATED;
    return 0;
}

// Needed once per context: the directory lies before the part that Cancel clears, so further files
// can follow without calling this again.
int FmtLib_L_PDF_Disk_Init2(int kind, L_PDF_Disk* disk, const char* dir) {
    if (disk == nullptr || dir == nullptr) return argument_error(kind, "Disk_Init2");
    if (disk->state != FMTLIB_L_PDF_DISK_CREATED) {
        return state_error(kind, "Disk_Init2", disk->state);
    }
    const std::size_t length = std::strlen(dir);
    if (length > FMTLIB_L_PDF_DIR_MAX) {
        DISK_ERR(kind, "Disk_Init2() path length(%d) too long.\n", static_cast<int>(length));
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // The buffer has FMTLIB_L_PDF_DIR_MAX + 1 bytes, so a directory of exactly the maximum length
    // still fits with its terminator.
    std::memcpy(disk->dir, dir, length + 1);
    disk->state = FMTLIB_L_PDF_DISK_READY;
    return 0;
}

int FmtLib_L_PDF_Disk_FileInit(int kind, L_PDF_Disk* disk, const FileParam* file) {
    if (disk == nullptr || file == nullptr) return argument_error(kind, "Disk_FileInit");
    if (disk->state != FMTLIB_L_PDF_DISK_READY) {
        return state_error(kind, "Disk_FileInit", disk->state);
    }
    // Captures "for every page" index the per-page tables by the page count.
    if (file->page_num > FMTLIB_L_PDF_PAGE_MAX) {
        DISK_ERR(kind, "Disk_FileInit() page count(%u) too large.\n", file->page_num);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    disk->file = *file;
    // Only the paths are set here; each file is opened when its section begins. Cancel wipes the
    // paths, so they are built anew for every file.
    build_path(disk, "tmp_HEADER", disk->header.path);
    build_path(disk, "tmp_FIRSTPAGE", disk->firstpage.path);
    build_path(disk, "tmp_PAGES", disk->pages.path);
    build_path(disk, "tmp_XREF", disk->xref.path);
    disk->state = FMTLIB_L_PDF_DISK_FILE;
    return 0;
}

// Begins one of the later pages. It is accepted straight after FileInit or after another later
// page has ended, so it repeats once per page, all of them appending to the same remaining
// section.
int FmtLib_L_PDF_Disk_PagesInit(int kind, L_PDF_Disk* disk, const L_PDF_PageParam* page,
                                const L_PDF_ObjCounter* counter) {
    if (disk == nullptr || counter == nullptr) return argument_error(kind, "Disk_PagesInit");
    if (disk->state != FMTLIB_L_PDF_DISK_FILE && disk->state != FMTLIB_L_PDF_DISK_PAGE_DONE) {
        return state_error(kind, "Disk_PagesInit", disk->state);
    }
    int r = take_page(kind, disk, page, "Disk_PagesInit");
    // The r == 0 test also guards the pointer, as take_page rejects a null page. The first page
    // with OCR text and a nonzero language decides the value; later pages do not change it.
    if (r == 0 && page->ocr == 1 && disk->numbers.later_font_lang == 0) {
        disk->numbers.later_font_lang = page->lang;
    }
    if (r == 0) r = open_remaining(kind, disk, "wb");
    if (r != 0) return r;
    disk->state = FMTLIB_L_PDF_DISK_PAGE;
    return 0;
}

// Ends either a later page or the first page, told apart by the state, and gathers the statistics
// for the hint tables.
int FmtLib_L_PDF_Disk_PageEnd(int kind, L_PDF_Disk* disk, const L_PDF_ObjCounter* counter) {
    if (disk == nullptr || counter == nullptr) return argument_error(kind, "Disk_PageEnd");
    const bool first = disk->state == FMTLIB_L_PDF_DISK_FIRST_PAGE;
    if (!first && disk->state != FMTLIB_L_PDF_DISK_PAGE) {
        return state_error(kind, "Disk_PageEnd", disk->state);
    }
    const L_PDF_DiskFile& section = first ? disk->firstpage : disk->pages;
    // Both figures are differences from marks recorded when the page began. A section now 52000
    // bytes long with a start mark of 40000 gives a page of 12000 bytes; a counter at 31 with a
    // start of 25 gives 6 objects.
    const uint32_t length = section.length - disk->numbers.page_start_offset;
    const uint32_t objects = counter->number - disk->numbers.page_start_number;
    L_PDF_HintData& hint = disk->hint;
    keep_greatest(hint.page_length_max, length);
    keep_least(hint.page_length_min, length);
    keep_greatest(hint.page_objects_max, objects);
    keep_least(hint.page_objects_min, objects);
    hint.page_length[disk->page.page_no - 1] = length;
    hint.page_objects[disk->page.page_no - 1] = objects;
    // A slot width of 0 means the field was never registered, so this stores 1 only for a page
    // that has a font field.
    hint.page_fonts[disk->page.page_no - 1] =
        disk->adjust.slots.font[disk->page.page_no - 1].width != 0;
    if (!first) {
        disk->state = FMTLIB_L_PDF_DISK_PAGE_DONE;
        return 0;
    }
    // The first-page section holds a single page, so its file is closed here and its length is
    // final before the header section starts. The state moves on even if the close fails; the
    // error is still returned.
    disk->state = FMTLIB_L_PDF_DISK_FIRST_PAGE_DONE;
    return close_file(kind, disk->firstpage, "FirstPage_FILE");
}

int FmtLib_L_PDF_Disk_TrailerInit(int kind, L_PDF_Disk* disk) {
    if (disk == nullptr) return argument_error(kind, "Disk_TrailerInit");
    // Still in the file state means no later page was begun, so the remaining section and the
    // record file are opened here. After a later page they are already open.
    if (disk->state == FMTLIB_L_PDF_DISK_FILE) {
        const int r = open_remaining(kind, disk, "w+b");
        if (r != 0) return r;
    } else if (disk->state != FMTLIB_L_PDF_DISK_PAGE_DONE) {
        return state_error(kind, "Disk_TrailerInit", disk->state);
    }
    disk->state = FMTLIB_L_PDF_DISK_TRAILER;
    return 0;
}

int FmtLib_L_PDF_Disk_TrailerEnd(int kind, L_PDF_Disk* disk) {
    if (disk == nullptr) return argument_error(kind, "Disk_TrailerEnd");
    if (disk->state != FMTLIB_L_PDF_DISK_TRAILER) {
        return state_error(kind, "Disk_TrailerEnd", disk->state);
    }
    disk->state = FMTLIB_L_PDF_DISK_TRAILER_DONE;
    // Both files are closed even if the first close fails, and the earlier error is the one
    // returned.
    const int r = close_file(kind, disk->pages, "Pages_FILE");
    const int x = close_file(kind, disk->xref, "Xref_FILE");
    return r != 0 ? r : x;
}

// Accepted only after TrailerEnd, so the remaining section is complete before the first byte of
// the first-page section. If the open fails the state stays as it was and the call can be
// repeated.
int FmtLib_L_PDF_Disk_FirstPageInit(int kind, L_PDF_Disk* disk, const L_PDF_PageParam* page,
                                    const L_PDF_ObjCounter* counter) {
    if (disk == nullptr || counter == nullptr) return argument_error(kind, "Disk_FirstPageInit");
    if (disk->state != FMTLIB_L_PDF_DISK_TRAILER_DONE) {
        return state_error(kind, "Disk_FirstPageInit", disk->state);
    }
    int r = take_page(kind, disk, page, "Disk_FirstPageInit");
    if (r == 0) r = open_file(kind, disk->firstpage, "wb", "FirstPage_FILE");
    if (r != 0) return r;
    disk->state = FMTLIB_L_PDF_DISK_FIRST_PAGE;
    return 0;
}

// The header section comes first in the file but is written last, because HintInit needs the
// finished length of the first-page section.
int FmtLib_L_PDF_Disk_HeaderInit(int kind, L_PDF_Disk* disk) {
    if (disk == nullptr) return argument_error(kind, "Disk_HeaderInit");
    if (disk->state != FMTLIB_L_PDF_DISK_FIRST_PAGE_DONE) {
        return state_error(kind, "Disk_HeaderInit", disk->state);
    }
    const int r = open_file(kind, disk->header, "wb", "Header_FILE");
    if (r != 0) return r;
    disk->state = FMTLIB_L_PDF_DISK_HEADER;
    return 0;
}

// Call it when the header section has been written up to where the hint stream goes: its length at
// that moment becomes the hint offset. The returned pointer refers into the context and its
// contents last until Cancel.
int FmtLib_L_PDF_Disk_HintInit(int kind, L_PDF_Disk* disk, L_PDF_HintData** hint) {
    if (disk == nullptr || hint == nullptr) return argument_error(kind, "Disk_HintInit");
    if (disk->state != FMTLIB_L_PDF_DISK_HEADER) {
        return state_error(kind, "Disk_HintInit", disk->state);
    }
    // Offsets in the hint tables count as if the hint stream were absent.
    L_PDF_HintData& h = disk->hint;
    disk->numbers.hint_offset = disk->header.length;
    h.hint_offset = disk->header.length;
    // Both offsets were counted within their own sections and are rebased in place, so this must
    // happen once per file. With a hint offset of 900 and a first-page section of 5000 bytes,
    // document information at 200 in the remaining section moves to 6100.
    h.first_page_offset += h.hint_offset;
    h.info_offset += h.hint_offset + disk->firstpage.length;
    // The extremes for pages were kept up to date by PageEnd; those for first-page objects are
    // worked out here. With no objects both stay 0.
    for (uint32_t i = 0; i < h.fp_count; ++i) {
        keep_greatest(h.fp_length_max, h.fp_length[i]);
        keep_least(h.fp_length_min, h.fp_length[i]);
    }
    *hint = &h;
    disk->state = FMTLIB_L_PDF_DISK_HINT;
    return 0;
}

int FmtLib_L_PDF_Disk_HintEnd(int kind, L_PDF_Disk* disk, L_PDF_HintData** hint,
                              uint32_t stream_length, uint32_t shared_offset, uint32_t shared_end,
                              uint32_t info_offset) {
    if (disk == nullptr || hint == nullptr) return argument_error(kind, "Disk_HintEnd");
    if (disk->state != FMTLIB_L_PDF_DISK_HINT) {
        return state_error(kind, "Disk_HintEnd", disk->state);
    }
    L_PDF_Slot* s = disk->adjust.slots.single;
    // These are known only once the stream has been built, so they go to slots for the output
    // assembly. The slot order differs from the parameter order: the information offset comes
    // before the two shared values.
    s[13].value = stream_length;
    s[14].value = info_offset;
    s[15].value = shared_offset;
    s[16].value = shared_end;
    *hint = &disk->hint;
    // From this state on getFile finds no current section, so anything still meant for the header
    // section has to be written before this call.
    disk->state = FMTLIB_L_PDF_DISK_HINT_DONE;
    return 0;
}

int FmtLib_L_PDF_Disk_HeaderEnd(int kind, L_PDF_Disk* disk) {
    if (disk == nullptr) return argument_error(kind, "Disk_HeaderEnd");
    if (disk->state != FMTLIB_L_PDF_DISK_HINT_DONE) {
        return state_error(kind, "Disk_HeaderEnd", disk->state);
    }
    disk->state = FMTLIB_L_PDF_DISK_HEADER_DONE;
    return close_file(kind, disk->header, "Header_FILE");
}

// Hands over what the output assembly needs. Both results point into the context, so they must be
// used before Cancel, which clears them and deletes the section files. The enc and sig pointers
// are stored as given and must stay valid for as long as the adjustment data is used.
int FmtLib_L_PDF_Disk_FileEnd(int kind, L_PDF_Disk* disk, L_PDF_OutputDesc** output,
                              L_PDF_AdjustData** adjust, FMTLIBPdfEncHdl* enc,
                              FMTLIBPdfSignerParam_t* sig) {
    if (disk == nullptr || output == nullptr || adjust == nullptr) {
        return argument_error(kind, "Disk_FileEnd");
    }
    if (disk->state != FMTLIB_L_PDF_DISK_HEADER_DONE) {
        return state_error(kind, "Disk_FileEnd", disk->state);
    }
    // All section files are closed by now, so these lengths no longer change.
    const uint32_t h = disk->header.length, f = disk->firstpage.length, p = disk->pages.length;
    L_PDF_OutputDesc& out = disk->output;
    std::memcpy(out.header_path, disk->header.path, sizeof out.header_path);
    std::memcpy(out.firstpage_path, disk->firstpage.path, sizeof out.firstpage_path);
    std::memcpy(out.pages_path, disk->pages.path, sizeof out.pages_path);
    out.header_length = h;
    out.firstpage_length = f;
    out.pages_length = p;
    fill_file_end_slots(disk, h, f, p);
    L_PDF_AdjustData& a = disk->adjust;
    // Added to offsets within the remaining section: with h = 1000 and f = 5000, an object
    // recorded at 200 lies at 6200 in the file.
    a.base_offset = h + f;
    std::memcpy(a.xref_path, disk->xref.path, sizeof a.xref_path);
    a.enc = enc;
    a.sig = sig;
    a.sig_number = disk->numbers.sig_number;
    *output = &out;
    *adjust = &a;
    disk->state = FMTLIB_L_PDF_DISK_COMPLETE;
    return 0;
}

// Accepted in any state, and also the normal way to get ready for the next file. A failed close
// does not stop the loop; the first error is returned after everything has been cleaned up.
int FmtLib_L_PDF_Disk_Cancel(int kind, L_PDF_Disk* disk) {
    if (disk == nullptr) return argument_error(kind, "Disk_Cancel");
    struct Named {
        L_PDF_DiskFile* file;
        const char* what;
    };
    const Named files[] = {{&disk->header, "Header_FILE"},
                           {&disk->firstpage, "FirstPage_FILE"},
                           {&disk->pages, "Pages_FILE"},
                           {&disk->xref, "Xref_FILE"}};
    int result = 0;
    for (const Named& n : files) {
        const bool opened = n.file->state != FMTLIB_L_PDF_FILE_NEVER;
        const int r = close_file(kind, *n.file, n.what);
        if (result == 0) result = r;
        // Sections that were finished and closed earlier are deleted too. Closing comes first
        // since some platforms refuse to delete an open file, and this must precede the clearing
        // below, which erases the path.
        if (opened) std::remove(n.file->path);
    }
    // Field order in L_PDF_Disk matters here: whatever stands before stream_state survives a
    // cancel, and whatever is added after it is reset for each file.
    const std::size_t from = offsetof(L_PDF_Disk, stream_state);
    std::memset(reinterpret_cast<unsigned char*>(disk) + from, 0, sizeof *disk - from);
    disk->state = FMTLIB_L_PDF_DISK_READY;
    return result;
}

// The context is freed even when Cancel reports an error, so the pointer must not be used again
// whatever the result.
int FmtLib_L_PDF_Disk_TaskEnd(int kind, L_PDF_Disk* disk, FMTLIBPdfAllocator* allocator) {
    if (disk == nullptr) return argument_error(kind, "Disk_TaskEnd");
    const int r = FmtLib_L_PDF_Disk_Cancel(kind, disk);
    fmtlib_linearized_pdf_free(allocator, disk);
    return r;
}

// The state alone decides where bytes go. The caller receives a pointer to the section's length
// and must advance it itself, as write_current does.
int FmtLib_L_Disk_getFile(int kind, L_PDF_Disk* disk, FILE** file, uint32_t** length) {
    if (disk == nullptr || file == nullptr || length == nullptr) {
        return argument_error(kind, "Disk_getFile");
    }
    L_PDF_DiskFile* section = nullptr;
    switch (disk->state) {
        case FMTLIB_L_PDF_DISK_FIRST_PAGE:
            section = &disk->firstpage;
            break;
        case FMTLIB_L_PDF_DISK_PAGE:
        // The trailer section has no file of its own; it follows the later pages in the remaining
        // section.
        case FMTLIB_L_PDF_DISK_TRAILER:
            section = &disk->pages;
            break;
        case FMTLIB_L_PDF_DISK_HEADER:
        case FMTLIB_L_PDF_DISK_HINT:
            section = &disk->header;
            break;
        // Between sections, for example after a page has ended and before the next begins, there
        // is nowhere to write, so the call is refused.
        default:
            DISK_ERR(kind, "Disk_WriteData() Error stat=(%d).\n", disk->state);
            return FMTLIB_L_PDF_ERR_STATE;
    }
    *file = section->fp;
    *length = &section->length;
    return 0;
}

int FmtLib_L_Disk_Write(int kind, L_PDF_Disk* disk, const void* bytes, uint32_t count, FILE* file) {
    // The result carries the count: a count with the error bit could not be told apart.
    if (disk == nullptr || file == nullptr || (bytes == nullptr && count > 0) ||
        count >= FMTLIB_L_PDF_ERR) {
        return argument_error(kind, "FmtLib_L_Disk_Write");
    }
    // A count of 0 skips the write, succeeds and returns 0, and in that case a null buffer is
    // allowed.
    if (count > 0 && std::fwrite(bytes, 1, count, file) != count) {
        const int error = errno;
        DISK_ERR(kind, error == ENOMEM ? "FmtLib_L_Disk_Write() Disk FULL.\n"
                                       : "FmtLib_L_Disk_Write() Disk Error.\n");
        return write_failure(error);
    }
    // The sum is made in 64 bits so that it cannot overflow before the test. A total of 2147483000
    // plus 1000 gives 2147484000, above INT32_MAX (2147483647), and is refused with the stored
    // total unchanged. The limit also keeps the sum of the section lengths in FileEnd within 32
    // bits.
    const int64_t total = static_cast<int64_t>(disk->total) + count;
    if (total > INT32_MAX) {
        DISK_ERR(kind, "FmtLib_L_Disk_Write() Disk Over = %u.\n", static_cast<uint32_t>(total));
        DISK_ERR(kind, "buf = %p size = %d n = %d fp = %p.\n", bytes, 1, static_cast<int>(count),
                 static_cast<void*>(file));
        return FMTLIB_L_PDF_ERR_TOO_LARGE;
    }
    disk->total = static_cast<int32_t>(total);
    return static_cast<int>(count);
}

}  // extern "C"
