// The creator's lifecycle: creation with its contexts and buffers, the work directory, the
// file start with its version choice and security set-up, cancel and task end.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_type1_program.h"

namespace {

using namespace fmtlib_l_pdf_creator;

constexpr uint32_t kBufferSize = FMTLIB_L_PDF_BUFFER_SIZE;

// Every buffer of the creator, for allocation and release in one place.
struct Blocks {
    // The address of the creator's own pointer, so allocation can fill the member and release can
    // read it back.
    void** slot;
    size_t size;
};

// Both create_parts and release walk this table, so a buffer listed here is allocated and freed
// alike. The parameter is a reference to an array of exactly nine, so a caller with another size
// does not compile.
void block_list(L_PDF_Creator& c, Blocks (&out)[9]) {
    out[0] = {reinterpret_cast<void**>(&c.buffers.work.buf), kBufferSize};
    out[1] = {reinterpret_cast<void**>(&c.buffers.comp.buf), kBufferSize};
    out[2] = {reinterpret_cast<void**>(&c.buffers.enc.buf), kBufferSize};
    out[3] = {reinterpret_cast<void**>(&c.names),
              sizeof(L_PDF_CustomName) * FMTLIB_L_PDF_CUSTOM_MAX};
    out[4] = {reinterpret_cast<void**>(&c.values),
              sizeof(L_PDF_CustomValue) * FMTLIB_L_PDF_CUSTOM_MAX};
    out[5] = {reinterpret_cast<void**>(&c.name_prefix), FMTLIB_L_PDF_CUSTOM_MAX};
    out[6] = {reinterpret_cast<void**>(&c.name_lengths),
              sizeof(uint32_t) * FMTLIB_L_PDF_CUSTOM_MAX};
    out[7] = {reinterpret_cast<void**>(&c.value_prefix), FMTLIB_L_PDF_CUSTOM_MAX};
    out[8] = {reinterpret_cast<void**>(&c.value_lengths),
              sizeof(uint32_t) * FMTLIB_L_PDF_CUSTOM_MAX};
}

// Releases the creator and whatever of it exists.
void release(int kind, L_PDF_Creator* c, FMTLIBPdfAllocator* allocator) {
    // The contexts go in the reverse of the order create_parts made them. The null tests cover a
    // creation that stopped partway, which relies on the creator having been zeroed when it was
    // allocated.
    if (c->sig != nullptr) FmtLibPdfSigDestroy(kind, c->sig, allocator);
    if (c->enc != nullptr) FmtLibPdfEncDestroy(kind, c->enc, allocator);
    if (c->flate != nullptr) FmtLibPdfFlateDestroy(kind, c->flate, allocator);
    if (c->disk != nullptr) FmtLib_L_PDF_Disk_TaskEnd(kind, c->disk, allocator);
    Blocks blocks[9];
    block_list(*c, blocks);
    for (const Blocks& b : blocks) fmtlib_linearized_pdf_free(allocator, *b.slot);
    // The creator goes last because the slots just read lie inside it.
    fmtlib_linearized_pdf_free(allocator, c);
}

// Stops at the first failure and leaves what it has made in place; FmtLib_L_PDF_Creator_Init then
// hands the partly built creator to release.
int create_parts(int kind, L_PDF_Creator& c, FMTLIBPdfAllocator* allocator) {
    Blocks blocks[9];
    block_list(c, blocks);
    for (const Blocks& b : blocks) {
        *b.slot = fmtlib_linearized_pdf_calloc(allocator, b.size);
        if (*b.slot == nullptr) {
            CREATOR_ERR(kind, "Creator_Init() malloc() error.\n");
            return FMTLIB_L_PDF_ERR_MEMORY;
        }
    }
    c.buffers.work.size = c.buffers.comp.size = c.buffers.enc.size = kBufferSize;
    int r = FmtLib_L_PDF_Disk_Init(kind, &c.disk, allocator);
    if (r != 0) return step_failed(kind, "Disk Init()", r);
    r = FmtLibPdfFlateCreate(kind, &c.flate, allocator);
    // Flate results are tested by their error bit, so a nonzero value without that bit still
    // counts as success. The encryption and signature calls fail on anything but 0, and their
    // codes need translating to result codes first.
    if (fmtlib_l_pdf_failed(r)) return step_failed(kind, "FlateCreate()", r);
    r = FmtLibPdfEncCreate(kind, &c.enc, allocator);
    if (r != 0) return step_failed(kind, "EncCreate()", FmtLib_L_PDF_cvtErrorNum(kind, r));
    r = FmtLibPdfSigCreate(kind, &c.sig, allocator);
    if (r != 0) return step_failed(kind, "SigCreate()", FmtLib_L_PDF_cvtErrorNum(kind, r));
    return 0;
}

// The version by the shared rule, then the file identifier and the encryption set-up.
int set_version(int kind, L_PDF_Creator& c) {
    const FMTLIBPdfFileParam& p = c.doc.pdf;
    if (!fmtlib_pdf_maker::required_version(p, c.version)) {
        CREATOR_ERR(kind, "VersionSet() Invalid argument.\n");
        return step_failed(kind, "Creator_VersionSet()", FMTLIB_L_PDF_ERR_ARGUMENT);
    }
    const uint32_t encrypt = FmtLib_L_PDF_EncryptSwitch(&c.doc);
    // Archive type 2 needs the file identifier even without encryption, as PDF/A requires one in
    // the trailer.
    if (encrypt != 0 || p.archive_type == 2) {
        const int r = FmtLibPdfEncSetFileId(kind, c.file_id);
        if (r != 0) return step_failed(kind, "EncSetFileId()", FmtLib_L_PDF_cvtErrorNum(kind, r));
    }
    // Runs after the identifier is set, because it takes c.file_id as input. The version it
    // receives is the one before the raise_to call further down.
    if (encrypt != 0) {
        const FMTLIBPdfVersion version{1, fmtlib_pdf_maker::minor_of(c.version)};
        // The file parameters carry the context as an integer; going through uintptr_t gives it
        // pointer width before the cast.
        void* context = reinterpret_cast<void*>(static_cast<uintptr_t>(p.sec_context));
        const int r = FmtLibPdfEncInitInfo(kind, c.enc, p.sec_param, &version, c.file_id, context);
        if (r != 0) return step_failed(kind, "EncInitInfo()", FmtLib_L_PDF_cvtErrorNum(kind, r));
    }
    if (p.archive_type == 2) {
        // Type 2 accepts version 1.4 and nothing else, so the ind_version step below is skipped
        // for it.
        if (c.version != fmtlib_pdf_maker::make_version(4)) {
            CREATOR_ERR(kind, "invalid version(%d.%d) in PDF/A-1b.\n", 1,
                        fmtlib_pdf_maker::minor_of(c.version));
            return FMTLIB_L_PDF_ERR_PDFA_VERSION;
        }
    } else if (p.ind_version >= 1) {
        // An ind_version of 1 gives 3, and 5 gives 7. FmtLib_L_PDF_Creator_FileInit has refused
        // larger values, so the narrowing to uint8_t loses nothing.
        fmtlib_pdf_maker::raise_to(c.version, static_cast<uint8_t>(p.ind_version + 2));
    }
    return 0;
}

// Works on the creator's copy of the file parameters, which must be filled in before the call. A
// failure partway undoes nothing here: the state stays ready, and the next file start begins with
// a cancel that clears the remains.
int start_file(int kind, L_PDF_Creator& c) {
    int r = FmtLib_L_PDF_Disk_FileInit(kind, c.disk, &c.doc);
    if (r != 0) return step_failed(kind, "Disk_FileInit()", r);
    r = set_version(kind, c);
    if (r != 0) return r;
    if (signed_file(c.doc)) {
        void* context = reinterpret_cast<void*>(static_cast<uintptr_t>(c.doc.pdf.sec_context));
        r = FmtLibPdfSigInitInfo(kind, c.sig, c.doc.pdf.sig_param, context, c.doc.pdf.time);
        if (r != 0) return step_failed(kind, "SigInitInfo()", FmtLib_L_PDF_cvtErrorNum(kind, r));
    }
    // Numbering starts at 1 because PDF reserves object 0 for the head of the free list.
    c.counter = L_PDF_ObjCounter{1, 0};
    // The font is parsed only as a check, so a bad program is refused before any page is taken;
    // the parsed result is dropped on return. A length of 0 means there is no font to check.
    fmtlib_pdf_font::Type1Program program{};
    if (c.doc.pdf.font_length > 0 &&
        !fmtlib_pdf_font::parse_type1(c.doc.pdf.font_data, c.doc.pdf.font_length, &program)) {
        CREATOR_ERR(kind, "font program error.\n");
        return step_failed(kind, "CheckFontProgram()", FMTLIB_L_PDF_ERR_ARGUMENT);
    }
    if (c.doc.pdf.customMeta != nullptr) {
        CREATOR_ERR(kind, "KEL can't accept customMetaData when linearized PDF is selected.\n");
        return step_failed(kind, "CheckCustomMetaData()", FMTLIB_L_PDF_ERR);
    }
    return 0;
}

}  // namespace

extern "C" {

// The caller's pointer is written only on success. After a failure everything already made has
// been released, so there is nothing for the caller to end.
int FmtLib_L_PDF_Creator_Init(int kind, L_PDF_Creator** creator, FMTLIBPdfAllocator* allocator) {
    if (creator == nullptr || allocator == nullptr) return argument_error(kind, "Creator_Init");
    auto* c =
        static_cast<L_PDF_Creator*>(fmtlib_linearized_pdf_calloc(allocator, sizeof(L_PDF_Creator)));
    if (c == nullptr) {
        CREATOR_ERR(kind, "Creator_Init() malloc() error.\n");
        return FMTLIB_L_PDF_ERR_MEMORY;
    }
    const int r = create_parts(kind, *c, allocator);
    if (r != 0) {
        release(kind, c, allocator);
        return r;
    }
    c->state = FMTLIB_L_PDF_CR_CREATED;
    *creator = c;
    return 0;
}

// Must follow creation and can succeed only once, as it requires the created state and leaves the
// ready state. The state moves on after all four parts have accepted their set-up, so a failure in
// between leaves it at created.
int FmtLib_L_PDF_Creator_Init2(int kind, L_PDF_Creator* c, const L_PDF_WorkDir* dir) {
    if (c == nullptr || dir == nullptr || dir->dir == nullptr) {
        return argument_error(kind, "Creator_Init2");
    }
    if (c->state != FMTLIB_L_PDF_CR_CREATED) return state_error(kind, "Creator_Init2", c->state);
    const size_t length = std::strlen(dir->dir);
    // A directory of exactly FMTLIB_L_PDF_DIR_MAX characters is still accepted;
    // FmtLib_L_PDF_WorkPath relies on this limit for its fixed-size buffer.
    if (length > FMTLIB_L_PDF_DIR_MAX) {
        CREATOR_ERR(kind, "Creator_Init2() path length(%d) too long.\n", static_cast<int>(length));
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    int r = FmtLib_L_PDF_Disk_Init2(kind, c->disk, dir->dir);
    if (r != 0) return step_failed(kind, "Disk Init2()", r);
    r = FmtLibPdfFlateDiskInit(kind, c->flate, dir->instance);
    if (fmtlib_l_pdf_failed(r)) return step_failed(kind, "FlateDiskInit()", r);
    r = FmtLibPdfEncDiskInit(kind, c->enc, dir->instance, dir->dir);
    if (r != 0) return step_failed(kind, "EncDiskInit()", FmtLib_L_PDF_cvtErrorNum(kind, r));
    r = FmtLibPdfSigDiskInit(kind, c->sig, dir->instance, dir->dir);
    if (r != 0) return step_failed(kind, "SigDiskInit()", FmtLib_L_PDF_cvtErrorNum(kind, r));
    c->state = FMTLIB_L_PDF_CR_READY;
    return 0;
}

int FmtLib_L_PDF_Creator_FileInit(int kind, L_PDF_Creator* c, const FileParam* file) {
    if (c == nullptr || file == nullptr) return argument_error(kind, "Creator_FileInit");
    // This check and the state check come before the cancel, so a call they refuse leaves the
    // creator as it was.
    if (file->pdf.ind_version > 5) {
        CREATOR_ERR(kind, "invalid ind version(%d).\n", static_cast<int>(file->pdf.ind_version));
        return FMTLIB_L_PDF_ERR_IND_VERSION;
    }
    if (c->state != FMTLIB_L_PDF_CR_READY) return state_error(kind, "Creator_FileInit", c->state);
    // Clears whatever an earlier file left behind before the new parameters are stored.
    int r = FmtLib_L_PDF_Creator_Cancel(kind, c);
    if (r != 0) return r;
    // The copy is shallow: what sec_param and the other pointers refer to still belongs to the
    // caller and must stay valid while the file is being made.
    c->doc = *file;
    if (file->linearized == 0) {
        CREATOR_ERR(kind, "() Invalid FileParam.linearized = %d.\n", file->linearized);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    r = start_file(kind, *c);
    if (r != 0) return r;
    c->state = FMTLIB_L_PDF_CR_FILE;
    return 0;
}

// Drops the current file and makes the creator ready for another. FmtLib_L_PDF_Creator_FileInit
// also uses it to start from a clean slate, and FmtLib_L_PDF_Creator_TaskEnd calls it before
// releasing.
int FmtLib_L_PDF_Creator_Cancel(int kind, L_PDF_Creator* c) {
    if (c == nullptr) return argument_error(kind, "Creator_Cancel");
    // The open file and the OCR text file are dealt with before the wipe below, while the members
    // that lead to them still hold their values.
    if (c->navo != nullptr) FmtLib_L_PDF_fclose(kind, &c->navo);
    if (c->navo_state != 0 && c->page.ocr_file != nullptr) std::remove(c->page.ocr_file);
    const size_t from = offsetof(L_PDF_Creator, counter);
    // Zeroes every member from counter to the end of the record. The contexts, the buffers and the
    // state are used after this, so they must be declared before counter; a new member's place
    // decides whether it survives a cancel.
    std::memset(reinterpret_cast<unsigned char*>(c) + from, 0, sizeof *c - from);
    // A failure does not stop the remaining parts from being cancelled, and the first one found is
    // what the caller gets.
    int result = FmtLib_L_PDF_Disk_Cancel(kind, c->disk);
    const int flate = FmtLibPdfFlateCancel(kind, c->flate);
    if (result == 0 && fmtlib_l_pdf_failed(flate)) result = flate;
    const int enc = FmtLibPdfEncCancel(kind, c->enc);
    if (result == 0 && enc != 0) result = FmtLib_L_PDF_cvtErrorNum(kind, enc);
    // The signature context is left alone until FmtLib_L_PDF_Creator_Init2 has completed.
    if (c->state >= FMTLIB_L_PDF_CR_READY) {
        const int sig = FmtLibPdfSigCancel(kind, c->sig);
        if (result == 0 && sig != 0) result = FmtLib_L_PDF_cvtErrorNum(kind, sig);
    }
    // Later states fall back to ready, while a creator without its work directory stays at
    // created. Both tests depend on the numeric order of the states.
    if (c->state >= FMTLIB_L_PDF_CR_READY) c->state = FMTLIB_L_PDF_CR_READY;
    return result;
}

// The creator is released even when the cancel fails, so a nonzero result does not mean the
// pointer can be used again. The allocator must be the one given at creation, since the buffers go
// back to it.
int FmtLib_L_PDF_Creator_TaskEnd(int kind, L_PDF_Creator* c, FMTLIBPdfAllocator* allocator) {
    if (c == nullptr || allocator == nullptr) return argument_error(kind, "Creator_TaskEnd");
    const int r = FmtLib_L_PDF_Creator_Cancel(kind, c);
    release(kind, c, allocator);
    return r;
}

}  // extern "C"
