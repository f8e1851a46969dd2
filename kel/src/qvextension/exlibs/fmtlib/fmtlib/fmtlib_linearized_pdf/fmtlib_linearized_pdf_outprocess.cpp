// The output pass: the three sections in file order, each read in chunks of 96 KiB, every
// blank field of a chunk filled in memory before the chunk is handed out.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_outprocess.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_outprocess_internal.h"

namespace {

using namespace fmtlib_l_pdf_out;

// One chunk of a section being filled.
struct Chunk {
    int kind;
    L_PDF_OutProcess& out;
    FILE* section;
    // Offset of the chunk's first byte within its section.
    uint32_t start;
    // Starts as the number of bytes read, but filling a slot may raise it, so later checks must
    // use the current value.
    uint32_t length;
    const char* step; /* "OutputData_Header" and the like */
};

// 0 when filled or not here, else the failure.
int fill(Chunk& c, const L_PDF_Slot& slot, uint32_t type) {
    // The length goes in by address because the call may extend the chunk. Results 1 and 2 both
    // let the caller carry on with the next slot.
    const int r = FmtLib_L_PDF_outProcess_OutputData_Adjust(c.kind, &slot, type, c.section, c.start,
                                                            &c.length, c.out.buffer);
    if (r == 1 || r == 2) return 0;
    OUT_ERR(c.kind, "%s() Adjust err=%d.\n", c.step, r);
    return r;
}

// Tells a walk that it can stop until a later chunk. With start 1000 and length 500, position 1501
// is beyond but 1500 is not. The sum is taken in 64 bits so that it cannot wrap. A width of 0
// marks an unregistered slot, which is never beyond and so cannot block the walk.
bool beyond(const Chunk& c, const L_PDF_Slot& s) {
    return s.width != 0 && uint64_t{s.position} > uint64_t{c.start} + c.length;
}

// Fills list entries from `*next` on: one beyond the chunk, or one that lengthened it, ends
// the walk for this chunk; unregistered entries are passed over.
int walk(Chunk& c, const L_PDF_Slot* list, uint32_t count, uint32_t type, uint32_t* next) {
    while (*next < count) {
        const L_PDF_Slot& s = list[*next];
        if (beyond(c, s)) return 0;
        const uint32_t before = c.length;
        const int r = fill(c, s, type);
        if (r != 0) return r;
        // The cursor moves on before the length is compared, so the entry that lengthened the
        // chunk is not filled again in the next one.
        ++*next;
        if (c.length != before) return 0;
    }
    return 0;
}

// Single slots have no cursor: each is tried on each chunk of its section, and those lying
// elsewhere change nothing. The slot number doubles as the type.
int fill_singles(Chunk& c, std::initializer_list<uint32_t> slots) {
    for (const uint32_t n : slots) {
        const int r = fill(c, c.out.adjust->slots.single[n], n);
        if (r != 0) return r;
    }
    return 0;
}

int fill_header(Chunk& c) {
    L_PDF_SlotTable& t = c.out.adjust->slots;
    int r = fill_singles(c, {8, 9, 10, 11, 12});
    // The cursor lives in the output record, not in the chunk, so the next chunk resumes at the
    // first entry still to be filled.
    if (r == 0) r = walk(c, t.xref, t.xref_count, 21, &c.out.walk.fp_xref);
    return r == 0 ? fill_singles(c, {5, 3, 4, 13, 14, 15, 16}) : r;
}

int fill_first_page(Chunk& c) {
    L_PDF_SlotTable& t = c.out.adjust->slots;
    int r = fill_singles(c, {24, 25, 26, 17, 19});
    // Page 1's font entry belongs to this section; the walk in the pages section therefore starts
    // at index 1.
    if (r == 0) r = fill(c, t.font[0], 2);
    if (r == 0) r = walk(c, t.image, t.image_count, 20, &c.out.walk.image);
    // Slot 23 is filled only while sig_phase is 4; otherwise its field is left as read.
    if (r == 0 && c.out.sig_phase == 4) r = fill(c, t.single[23], 23);
    return r;
}

// The main cross-reference entries: records read one ahead from the record file.
int fill_xref(Chunk& c) {
    L_PDF_OutProcess& out = c.out;
    L_PDF_OutWalk& w = out.walk;
    while (w.xref_pending) {
        // The record is wrapped in a temporary slot, so it passes through the same range check and
        // fill as the table entries.
        const L_PDF_Slot s{w.xref.position, w.xref.width, w.xref.offset, 0, nullptr};
        // The record stays pending here and is tried again with the next chunk.
        if (beyond(c, s)) return 0;
        const uint32_t before = c.length;
        int r = fill(c, s, 22);
        if (r != 0) return r;
        // The record is used up, and the next one is loaded if any remain. With three records,
        // open_section loads the first, this loop loads the second and third, and after the third
        // is filled xref_consumed equals xref_count, so nothing is pending and the loop ends.
        w.xref_pending = 0;
        if (w.xref_consumed < out.adjust->xref_count) {
            r = FmtLib_L_PDF_outProcess_OutputData_Read_Xref(
                c.kind, &w.xref, out.adjust->base_offset, out.files[FMTLIB_L_PDF_READ_XREF].fp);
            if (r != 0) return r;
            ++w.xref_consumed;
            w.xref_pending = 1;
        }
        // Checked after the next record is loaded, so that record waits for the next chunk.
        if (c.length != before) return 0;
    }
    return 0;
}

int fill_pages(Chunk& c) {
    L_PDF_SlotTable& t = c.out.adjust->slots;
    uint32_t pages = c.out.file.page_num;
    // Keeps both walks within the page limit, even if the file parameter names more pages.
    if (pages > FMTLIB_L_PDF_PAGE_MAX) pages = FMTLIB_L_PDF_PAGE_MAX;
    int r = walk(c, t.parent, pages, 1, &c.out.walk.parent);
    if (r == 0) r = walk(c, t.font, pages, 2, &c.out.walk.font);
    if (r == 0) r = fill(c, t.single[0], 0);
    if (r == 0) r = fill_xref(c);
    return r == 0 ? fill_singles(c, {6, 7}) : r;
}

// Describes one section, so that next_block can handle all three alike: where to read, how many
// bytes, which function fills its fields, and which state follows once it is handed out.
struct Section {
    int index;
    const char* path;
    uint32_t size;
    const char* step;
    const char* file_error;
    int (*fill)(Chunk&);
    uint8_t next_state;
};

// PREPARED and HEADER both select the header section: the first is the state before its first
// chunk, the second the state between its chunks.
Section section_of(const L_PDF_OutProcess& out) {
    const L_PDF_OutputDesc& d = *out.output;
    switch (out.state) {
        case FMTLIB_L_PDF_OUT_PREPARED:
        case FMTLIB_L_PDF_OUT_HEADER:
            return {FMTLIB_L_PDF_READ_HEADER,   d.header_path, d.header_length,
                    "OutputData_Header",        "Header_FILE", fill_header,
                    FMTLIB_L_PDF_OUT_FIRST_PAGE};
        case FMTLIB_L_PDF_OUT_FIRST_PAGE:
            return {FMTLIB_L_PDF_READ_FIRST_PAGE, d.firstpage_path, d.firstpage_length,
                    "OutputData_FirstPage",       "FirstPage_FILE", fill_first_page,
                    FMTLIB_L_PDF_OUT_PAGES};
        default:
            return {FMTLIB_L_PDF_READ_PAGES,  d.pages_path, d.pages_length,
                    "OutputData_Pages",       "Pages_FILE", fill_pages,
                    FMTLIB_L_PDF_OUT_COMPLETE};
    }
}

int open_read(int kind, L_PDF_ReadFile& f, const char* path, const char* what) {
    if (FmtLib_L_PDF_fopen(kind, &f.fp, path, "rb") != 0) {
        OUT_ERR(kind, "FmtLib_L_PDF_fopen() %s error.\n", what);
        return FMTLIB_L_PDF_ERR_DISK;
    }
    // Set only after a successful open, so state 1 means that there is a handle to close.
    f.state = 1;
    return 0;
}

// Does nothing for a file that is not open, so it may be called for each file regardless of
// progress. State 2 is set before closing, which keeps a failed close from being tried twice.
int close_read(int kind, L_PDF_ReadFile& f, const char* what) {
    if (f.state != 1) return 0;
    f.state = 2;
    if (FmtLib_L_PDF_fclose(kind, &f.fp) != 0) {
        OUT_ERR(kind, "FmtLib_L_PDF_fclose() %s error.\n", what);
        return FMTLIB_L_PDF_ERR_DISK;
    }
    return 0;
}

// A section's first chunk: the file opened and its walks restarted.
int open_section(int kind, L_PDF_OutProcess& out, const Section& s) {
    int r = open_read(kind, out.files[s.index], s.path, s.file_error);
    if (r != 0) return r;
    out.handed[s.index] = 0;
    L_PDF_OutWalk& w = out.walk;
    if (s.index == FMTLIB_L_PDF_READ_HEADER) w.fp_xref = 0;
    if (s.index == FMTLIB_L_PDF_READ_FIRST_PAGE) w.image = 0;
    if (s.index != FMTLIB_L_PDF_READ_PAGES) return 0;
    w.parent = w.font = 1;  // page 1's entries are in the first-page section
    w.xref_consumed = 0;
    w.xref_pending = 0;
    L_PDF_ReadFile& x = out.files[FMTLIB_L_PDF_READ_XREF];
    if (x.state == 1) close_read(kind, x, "Xref_FILE");
    x.state = 0;
    r = open_read(kind, x, out.adjust->xref_path, "Xref_FILE");
    // With no records, nothing becomes pending and fill_xref returns at once.
    if (r != 0 || out.adjust->xref_count == 0) return r;
    r = FmtLib_L_PDF_outProcess_OutputData_Read_Xref(kind, &w.xref, out.adjust->base_offset, x.fp);
    if (r != 0) return r;
    // The first record is loaded here because fill_xref expects the one it works on to be in
    // memory already.
    w.xref_consumed = 1;
    w.xref_pending = 1;
    return 0;
}

// Reads one chunk, fills its fields and hands it out. Returns 1 when a block was delivered, also
// for the last one of a section; the change to the next section happens here, so the following
// call opens the next file.
int next_block(int kind, L_PDF_OutProcess& out, const uint8_t** block, uint32_t* length) {
    const Section s = section_of(out);
    L_PDF_ReadFile& f = out.files[s.index];
    int r = f.state != 1 ? open_section(kind, out, s) : 0;
    if (r != 0) return r;
    const uint32_t done = out.handed[s.index];
    const uint32_t chunk = FMTLIB_L_PDF_CHUNK;
    // The smaller of the rest of the section and the chunk size. A section of size 0 reads nothing
    // and still moves on to the next state.
    const uint32_t want = s.size - done < chunk ? s.size - done : chunk;
    if (std::fread(out.buffer, 1, want, f.fp) != want) {
        OUT_ERR(kind, "%s() Disk Error.\n", s.step);
        return FMTLIB_L_PDF_ERR_DISK;
    }
    Chunk c{kind, out, f.fp, done, want, s.step};
    r = s.fill(c);
    if (r != 0) return r;
    // Counts the length after filling, which may exceed `want`, so the next chunk starts behind
    // any bytes that were added.
    out.handed[s.index] += c.length;
    *block = out.buffer;
    *length = c.length;
    if (out.handed[s.index] < s.size) {
        constexpr uint8_t kInside[] = {FMTLIB_L_PDF_OUT_HEADER, FMTLIB_L_PDF_OUT_FIRST_PAGE,
                                       FMTLIB_L_PDF_OUT_PAGES};
        // Indexed by section. This is what turns PREPARED into HEADER when the header needs more
        // than one chunk.
        out.state = kInside[s.index];
        return 1;
    }
    r = close_read(kind, f, s.file_error);
    // The cross-reference records are read only while the pages section is filled, so their file
    // is closed together with it.
    if (r == 0 && s.index == FMTLIB_L_PDF_READ_PAGES) {
        r = close_read(kind, out.files[FMTLIB_L_PDF_READ_XREF], "Xref_FILE");
    }
    if (r != 0) return r;
    out.state = s.next_state;
    return 1;
}

const char* section_failure(uint8_t state) {
    switch (state) {
        case FMTLIB_L_PDF_OUT_PREPARED:
        case FMTLIB_L_PDF_OUT_HEADER:
            return "outProcess_OutputData_Hader() ret error .\n";
        case FMTLIB_L_PDF_OUT_FIRST_PAGE:
            return "outProcess_OutputData_FirstPage() ret error .\n";
        default:
            return "outProcess_OutputData_Pages() ret error .\n";
    }
}

}  // namespace

extern "C" {

int FmtLib_L_PDF_outProcess_Init(int kind, L_PDF_OutProcess** out, FMTLIBPdfAllocator* allocator) {
    if (out == nullptr || allocator == nullptr) return invalid(kind, "outProcess_Init");
    // The record comes zeroed, which puts the read files in state 0, meaning never opened. `*out`
    // is written only on success.
    auto* record = static_cast<L_PDF_OutProcess*>(
        fmtlib_linearized_pdf_calloc(allocator, sizeof(L_PDF_OutProcess)));
    if (record == nullptr) {
        OUT_ERR(kind, "outProcess_Init() malloc() error.\n");
        return FMTLIB_L_PDF_ERR_MEMORY;
    }
    record->state = FMTLIB_L_PDF_OUT_CREATED;
    *out = record;
    return 0;
}

int FmtLib_L_PDF_outProcess_Init2(int kind, L_PDF_OutProcess* out, const char* dir) {
    if (out == nullptr || dir == nullptr) return invalid(kind, "outProcess_Init2");
    if (out->state != FMTLIB_L_PDF_OUT_CREATED) {
        return state_error(kind, "outProcess_Init2", out->state);
    }
    const size_t length = std::strlen(dir);
    if (length > FMTLIB_L_PDF_DIR_MAX) {
        OUT_ERR(kind, "outProcess_Init2() path length(%d) too long.\n", static_cast<int>(length));
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // A path of exactly FMTLIB_L_PDF_DIR_MAX characters is accepted; the extra byte carries the
    // terminator.
    std::memcpy(out->dir, dir, length + 1);
    out->state = FMTLIB_L_PDF_OUT_READY;
    return 0;
}

int FmtLib_L_PDF_outProcess_FileInit(int kind, L_PDF_OutProcess* out, const FileParam* file) {
    if (out == nullptr || file == nullptr) return invalid(kind, "outProcess_FileInit");
    if (out->state != FMTLIB_L_PDF_OUT_READY) {
        return state_error(kind, "outProcess_FileInit", out->state);
    }
    // Must run before the parameters are copied, because it zeroes the record from `file` onward.
    const int r = FmtLib_L_PDF_outProcess_Cancel(kind, out);
    if (r != 0) return r;
    out->file = *file;
    out->state = FMTLIB_L_PDF_OUT_FILE;
    return 0;
}

int FmtLib_L_PDF_outProcess_OutputInit(int kind, L_PDF_OutProcess* out,
                                       const L_PDF_OutputDesc* output, L_PDF_AdjustData* adjust) {
    if (out == nullptr || output == nullptr || adjust == nullptr) {
        return invalid(kind, "outProcess_OutputInit");
    }
    if (out->state != FMTLIB_L_PDF_OUT_FILE) {
        return state_error(kind, "outProcess_OutputInit", out->state);
    }
    // Both pointers are kept, not copied. What they point to must stay valid while output is
    // fetched and until Cancel has run, since Cancel reads the file paths from it.
    out->output = output;
    out->adjust = adjust;
    out->state = FMTLIB_L_PDF_OUT_PREPARED;
    return 0;
}

// Call repeatedly: 1 means a block was delivered, 2 means all sections are out, anything else is a
// failure. The block lies in the record's own buffer and is overwritten by the next call, so the
// caller must use or copy it first.
int FmtLib_L_PDF_outProcess_OutputData(int kind, L_PDF_OutProcess* out, const uint8_t** block,
                                       uint32_t* length) {
    if (out == nullptr || block == nullptr || length == nullptr) {
        return invalid(kind, "outProcess_OutputData");
    }
    if (out->state < FMTLIB_L_PDF_OUT_PREPARED || out->state > FMTLIB_L_PDF_OUT_COMPLETE) {
        return state_error(kind, "outProcess_OutputData", out->state);
    }
    if (out->state == FMTLIB_L_PDF_OUT_COMPLETE) return 2;
    const uint8_t state = out->state;
    const int r = next_block(kind, *out, block, length);
    if (r != 1) {
        OUT_ERR(kind, "%s", section_failure(state));
        return r;
    }
    return 1;
}

// Closes and deletes the section files, then resets the record for another file. A failure does
// not stop the loop; the first one is returned after the rest has been cleaned up.
int FmtLib_L_PDF_outProcess_Cancel(int kind, L_PDF_OutProcess* out) {
    if (out == nullptr) return invalid(kind, "outProcess_Cancel");
    // The order matches the indexes of `files` and `names`. Paths stay null when OutputInit has
    // not run, and nothing is deleted for them.
    const char* paths[FMTLIB_L_PDF_READ_FILES] = {nullptr, nullptr, nullptr, nullptr};
    if (out->output != nullptr) {
        paths[0] = out->output->header_path;
        paths[1] = out->output->firstpage_path;
        paths[2] = out->output->pages_path;
    }
    if (out->adjust != nullptr) paths[3] = out->adjust->xref_path;
    const char* names[] = {"Header_FILE", "FirstPage_FILE", "Pages_FILE", "Xref_FILE"};
    int result = 0;
    for (int i = 0; i < FMTLIB_L_PDF_READ_FILES; ++i) {
        L_PDF_ReadFile& f = out->files[i];
        const int r = close_read(kind, f, names[i]);
        if (result == 0) result = r;
        // Only files that were opened at some point are deleted, and only after closing, as some
        // platforms refuse to delete an open file.
        if (f.state != 0 && paths[i] != nullptr) std::remove(paths[i]);
    }
    const size_t from = offsetof(L_PDF_OutProcess, file);
    std::memset(reinterpret_cast<unsigned char*>(out) + from, 0, sizeof *out - from);
    // Any state from READY on falls back to READY, so FileInit can follow directly. A lower state
    // is kept, because Init2 still has to supply the directory.
    if (out->state >= FMTLIB_L_PDF_OUT_READY) out->state = FMTLIB_L_PDF_OUT_READY;
    return result;
}

int FmtLib_L_PDF_outProcess_TaskEnd(int kind, L_PDF_OutProcess* out,
                                    FMTLIBPdfAllocator* allocator) {
    if (out == nullptr || allocator == nullptr) return invalid(kind, "outProcess_TaskEnd");
    const int r = FmtLib_L_PDF_outProcess_Cancel(kind, out);
    // The record is freed even if Cancel reported a failure, so the caller must not use the
    // pointer again whatever the result.
    fmtlib_linearized_pdf_free(allocator, out);
    return r;
}

}  // extern "C"
