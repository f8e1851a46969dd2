// The maker's life cycle: task start and end, and the resets of every file and page.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"

namespace {

using fmtlib_pdf_maker::kSourcePath;

// Allocates a maker's tables, work files and service handles, gives them back at task end, and in
// between resets the record for each new file and page. FmtLibPdfMakerInit decides from the
// ability bits which optional records exist; the later steps test those pointers, not the bits.
// FmtLibPdfMakerInit2 then names the work files, so it needs the records made before.
// FmtLibPdfMakerInitParam clears the state of a file and calls FmtLibPdfMakerInitPageParam for the
// page part; both write into the tables without a null check, so they may run only after a
// successful start.
template <typename T>
T* calloc_table(FMTLIBPdfAllocator* allocator, std::size_t count) {
    return static_cast<T*>(fmtlib_pdf_calloc(allocator, count * sizeof(T)));
}

// Stops at the first failure and frees nothing: tables already made stay in the record, where
// FmtLibPdfMakerEnd finds them. Pointers not yet reached keep what the caller left in them, and
// FmtLibPdfMakerEnd reads them all, so the record must come in zeroed if it is to be ended after a
// failure.
int alloc_tables(int kind, FMTLIBPdfMakerParam* m, uint32_t abilities,
                 FMTLIBPdfAllocator* allocator) {
    m->object.xref_tbl = calloc_table<uint32_t>(allocator, FMTLIB_PDF_MAKER_XREF_BLOCK);
    if (m->object.xref_tbl == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() calloc() error(Maker object.xref_tbl).\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    // One entry for each allowed page. FmtLibPdfMakerInitParam clears the same number of entries,
    // so `max_pages` must not change while this table lives.
    m->page.objno_tbl = calloc_table<int32_t>(allocator, m->page.max_pages);
    if (m->page.objno_tbl == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() calloc() error(Maker page.objno_tbl).\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    m->image.param_tbl = calloc_table<FMTLIBPdfMakerLayer>(allocator, FMTLIB_PDF_MAKER_LAYERS);
    if (m->image.param_tbl == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() calloc() error(Maker image.param_tbl).\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    // Uncleared (640 KB): an entry is read only below `custom_num`, once filled, its name and
    // value ended by the characters written with them.
    m->meta.custom = static_cast<FMTLIBPdfMakerCustom*>(fmtlib_pdf_malloc(
        allocator, FMTLIB_PDF_MAKER_CUSTOMMETA_NUM * sizeof(FMTLIBPdfMakerCustom)));
    if (m->meta.custom == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() calloc() error(Maker customMeta).\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    // Set empty before the test of the abilities, so that a maker without encryption and
    // compression has a null buffer of size 0 here and not a leftover value.
    m->middlebuf = FMTLIBPdfOutBuf{0, 0, nullptr};
    if ((abilities & (FMTLIB_PDF_ABILITY_ENCRYPT | FMTLIB_PDF_ABILITY_FLATE)) != 0) {
        // Uncleared like the converter's output buffer: what is read of it was written first.
        m->middlebuf.buf =
            static_cast<uint8_t*>(fmtlib_pdf_malloc(allocator, FMTLIB_PDF_MAKER_MIDDLE_SIZE));
        if (m->middlebuf.buf == nullptr) {
            MAKER_ERR(kind, "FmtLibPdfMakerInit() calloc() error(Maker middlebuf).\n");
            return FMTLIB_PDF_ERR_MEMORY;
        }
        // The size follows only after the allocation has succeeded; a nonzero size therefore means
        // that the buffer exists.
        m->middlebuf.size = FMTLIB_PDF_MAKER_MIDDLE_SIZE;
    }
    return 0;
}

// Creates the optional records by ability bit; only the xref work file is made for every maker.
// The first failure returns at once and leaves what was already created in the record for
// FmtLibPdfMakerEnd.
int create_services(int kind, FMTLIBPdfMakerParam* m, uint32_t abilities,
                    FMTLIBPdfAllocator* allocator) {
    const bool sign = (abilities & FMTLIB_PDF_ABILITY_SIGN) != 0;
    // Addresses of the maker's own pointers, so that each new record lands directly in its field.
    // A null entry stands for a file that is not wanted without the signature ability, and the
    // loop passes over it as a success.
    FMTLIBPdfDiskParam** files[] = {&m->object.xref_disk, sign ? &m->sig.sign_disk : nullptr,
                                    sign ? &m->sig.appea_disk : nullptr};
    for (FMTLIBPdfDiskParam** f : files) {
        const int r = f != nullptr ? FmtLibPdfDiskInit(kind, f, allocator) : 0;
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerInit() HDD error.\n");
            return r;
        }
    }
    int r = 0;
    // The call sits behind the ability test in the same condition: without the bit it is not
    // evaluated, `r` stays 0 and the handle is left alone. The three blocks below work the same
    // way.
    if ((abilities & FMTLIB_PDF_ABILITY_SIGN) != 0 &&
        (r = FmtLibPdfSigCreate(kind, &m->sig.hdl, allocator)) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() FmtLibPdfSigCreate error.\n");
        return r;
    }
    if ((abilities & FMTLIB_PDF_ABILITY_OCR) != 0 &&
        (r = FmtLibPdfDiskInit(kind, &m->page.ocr_disk, allocator)) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() HDD error.\n");
        return r;
    }
    if ((abilities & FMTLIB_PDF_ABILITY_ENCRYPT) != 0 &&
        (r = FmtLibPdfEncCreate(kind, &m->enc.hdl, allocator)) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() FmtLibPdfEncCreate error.\n");
        return r;
    }
    if ((abilities & FMTLIB_PDF_ABILITY_FLATE) != 0 &&
        (r = FmtLibPdfFlateCreate(kind, &m->flate.hdl, allocator)) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() FmtLibPdfFlateCreate error.\n");
        return r;
    }
    return 0;
}

// Gives each existing work file its instance, directory and name. It runs after create_services,
// since the table copies the pointers by value and would hold nulls before that.
int name_work_files(int kind, FMTLIBPdfMakerParam* m, int instance, const char* dir) {
    struct Named {
        FMTLIBPdfDiskParam* disk;
        const char* name;
    };
    const Named files[] = {{m->object.xref_disk, "fmtl_pdf_makerxref.tmp"},
                           {m->sig.sign_disk, "fmtl_pdf_makersign.tmp"},
                           {m->sig.appea_disk, "fmtl_pdf_makersigappea.tmp"},
                           {m->page.ocr_disk, "fmtl_pdf_makerocr.tmp"}};
    for (const Named& f : files) {
        // A record is null when its ability was not requested, which is no error.
        if (f.disk == nullptr) continue;
        const int r = FmtLibPdfDiskSetParam(kind, f.disk, instance, dir, f.name);
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerInit2() HDD error.\n");
            return r;
        }
    }
    // The deletion has to follow the loop, which sets the name it works on. Only the xref and sign
    // files are removed here; a failure on the first skips the second and is returned without a
    // message of its own.
    int r = FmtLibPdfDiskDelete(kind, m->object.xref_disk);
    if (r == 0 && m->sig.sign_disk != nullptr) r = FmtLibPdfDiskDelete(kind, m->sig.sign_disk);
    return r;
}

// Ends one work file or service handle, when there is one, and clears its pointer. A failure is
// reported, keeps the record and becomes `first` unless an earlier one did.
template <typename T>
void end_record(int kind, T*& record, int (*end)(int, T*, FMTLIBPdfAllocator*),
                FMTLIBPdfAllocator* allocator, const char* failure, int& first) {
    // An absent record counts as ended, so callers can pass every pointer without knowing the
    // abilities of the task.
    if (record == nullptr) return;
    const int r = end(kind, record, allocator);
    if (r == 0) {
        // Cleared only on success, so a second FmtLibPdfMakerEnd passes over this record but tries
        // a failed one again.
        record = nullptr;
        return;
    }
    MAKER_ERR(kind, "%s", failure);
    if (first == 0) first = r;
}

// The work files' and handles' ends, in order. A failure does not stop the rest, which would
// be lost with the task; the first one is the result.
int end_services(int kind, FMTLIBPdfMakerParam* m, FMTLIBPdfAllocator* allocator) {
    // Shared by all the calls below through a reference. If the ends return 0, -5 and -7 in turn,
    // it finishes as -5, and all three have still been tried.
    int first = 0;
    FMTLIBPdfDiskParam** files[] = {&m->object.xref_disk, &m->sig.sign_disk, &m->sig.appea_disk,
                                    &m->page.ocr_disk};
    for (FMTLIBPdfDiskParam** f : files) {
        end_record(kind, *f, FmtLibPdfDiskEnd, allocator, "FmtLibPdfMakerEnd() HDD error.\n",
                   first);
    }
    end_record(kind, m->enc.hdl, FmtLibPdfEncDestroy, allocator,
               "FmtLibPdfMakerEnd() FmtLibPdfEncDestroy error.\n", first);
    end_record(kind, m->sig.hdl, FmtLibPdfSigDestroy, allocator,
               "FmtLibPdfMakerEnd() FmtLibPdfSigDestroy error.\n", first);
    end_record(kind, m->flate.hdl, FmtLibPdfFlateDestroy, allocator,
               "FmtLibPdfMakerEnd() FmtLibPdfFlateDestroy error.\n", first);
    return first;
}

// Closes the appearance file and removes the file's work files.
int reset_work_files(int kind, FMTLIBPdfMakerParam* m) {
    int r = 0;
    if (m->sig.appea_disk != nullptr) r = FmtLibPdfDiskClose(kind, m->sig.appea_disk);
    FMTLIBPdfDiskParam* files[] = {m->page.ocr_disk, m->object.xref_disk, m->sig.sign_disk};
    for (FMTLIBPdfDiskParam* f : files) {
        // Unlike the ends of a task, a reset stops at its first failure: the loop goes on, but the
        // test of `r` skips the remaining deletions and keeps that first code.
        if (r == 0 && f != nullptr) r = FmtLibPdfDiskDelete(kind, f);
    }
    return r;
}

// Puts the encryption and signature state back to its values for a new file while the handles and
// work files of the task stay. A handle exists only with its ability, so the cancel calls depend
// on the pointers.
int reset_services(int kind, FMTLIBPdfMakerParam* m) {
    m->enc.on = m->enc.aes = 0;
    m->enc.stream_state = 1;
    // No object has this number, as the fixed ones start at 1.
    m->enc.objno = -1;
    int r = 0;
    if (m->enc.hdl != nullptr && (r = FmtLibPdfEncCancel(kind, m->enc.hdl)) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerInitParam() FmtLibPdfEncCancel error.\n");
        return r;
    }
    // These three pointers belong to the task, not to the file. The memset below would wipe them
    // and FmtLibPdfMakerEnd could then no longer release them, so a further task-long field in
    // `sig` has to be saved and restored here too.
    FMTLIBPdfSignerParam_t* signer = m->sig.hdl;
    FMTLIBPdfDiskParam* sign_disk = m->sig.sign_disk;
    FMTLIBPdfDiskParam* appea_disk = m->sig.appea_disk;
    std::memset(&m->sig, 0, sizeof m->sig);
    m->sig.hdl = signer;
    m->sig.sign_disk = sign_disk;
    m->sig.appea_disk = appea_disk;
    // Must come after the memset, because these two start a file at 1 and not at 0.
    m->sig.digest_on = m->sig.count_on = 1;
    if (signer != nullptr && (r = FmtLibPdfSigCancel(kind, signer)) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerInitParam() FmtLibPdfSigCancel error.\n");
        return r;
    }
    return 0;
}

// No texts, no custom entries, the epoch as the time.
void reset_meta(FMTLIBPdfMakerParam& m) {
    // The table was allocated for the whole task, so its pointer is carried over the memset. Its
    // entries are left uncleared.
    FMTLIBPdfMakerCustom* custom = m.meta.custom;
    std::memset(&m.meta, 0, sizeof m.meta);
    m.meta.custom = custom;
    // A length of 0 is a possible result for a text, so an unset one needs a value outside the
    // range of real lengths.
    for (int32_t& length : m.meta.length) length = -1;
}

// The text layer's per-page state; the OCR-text parameters survive once marked loaded. The
// record list belongs to the converter, which frees it at page end.
void reset_text(FMTLIBPdfMakerParam& m) {
    if (m.text.mp.loaded == 0) std::memset(&m.text.mp, 0, sizeof m.text.mp);
    m.text.render_mode = 3;
    m.text.next = nullptr;
    m.text.rotated = m.text.scaling_off = m.text.vertical = 0;
    m.text.point = 0;
    m.text.baseline = -1;
    m.text.colour_model = 0;
    m.text.colour = 0;
    m.text.stream_start = 0;
}

}  // namespace

extern "C" {

// Checks the arguments, then builds tables and services in that order. Returns 0 or the first
// error; after an error the record may be partly filled.
int FmtLibPdfMakerInit(int kind, FMTLIBPdfMakerParam* maker, uint32_t max_pages, uint32_t abilities,
                       FMTLIBPdfAllocator* allocator) {
    if (maker == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const auto pages = static_cast<uint16_t>(max_pages);
    if (pages < 1 || pages > FMTLIB_PDF_MAKER_MAX_PAGES) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit() Data error(max_pages = %d).\n", pages);
        return FMTLIB_PDF_ERR_DATA;
    }
    // Stored before alloc_tables, which reads it for the size of the page table.
    maker->page.max_pages = pages;
    const int r = alloc_tables(kind, maker, abilities, allocator);
    return r != 0 ? r : create_services(kind, maker, abilities, allocator);
}

// Names the maker's own files first, then lets each existing service set up its own with the same
// instance. It stops at the first failure, leaving later services without their setup.
int FmtLibPdfMakerInit2(int kind, FMTLIBPdfMakerParam* maker, int instance, const char* dir) {
    if (maker == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit2() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    int r = name_work_files(kind, maker, instance, dir);
    if (r != 0) return r;
    if (maker->enc.hdl != nullptr &&
        (r = FmtLibPdfEncDiskInit(kind, maker->enc.hdl, instance, dir)) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit2() FmtLibPdfEncDiskInit error.\n");
        return r;
    }
    if (maker->sig.hdl != nullptr &&
        (r = FmtLibPdfSigDiskInit(kind, maker->sig.hdl, instance, dir)) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit2() FmtLibPdfSigDiskInit error.\n");
        return r;
    }
    if (maker->flate.hdl != nullptr &&
        (r = FmtLibPdfFlateDiskInit(kind, maker->flate.hdl, instance)) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerInit2() FmtLibPdfFlateDiskInit error.\n");
        return r;
    }
    return 0;
}

// Ends the services and then frees the tables whatever the services returned, so a failed work
// file does not keep the memory. The result speaks for the services alone.
int FmtLibPdfMakerEnd(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfAllocator* allocator) {
    if (maker == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerEnd() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const int r = end_services(kind, maker, allocator);
    fmtlib_pdf_free(allocator, maker->image.param_tbl);
    fmtlib_pdf_free(allocator, maker->page.objno_tbl);
    fmtlib_pdf_free(allocator, maker->object.xref_tbl);
    fmtlib_pdf_free(allocator, maker->middlebuf.buf);
    fmtlib_pdf_free(allocator, maker->meta.custom);
    // All freed pointers are cleared, so the record is left with no pointer into released memory.
    maker->meta.custom = nullptr;
    maker->image.param_tbl = nullptr;
    maker->page.objno_tbl = nullptr;
    maker->object.xref_tbl = nullptr;
    maker->middlebuf = FMTLIBPdfOutBuf{0, 0, nullptr};
    return r;
}

// Resets everything that belongs to one file, keeping tables, buffers and handles. An error
// returns midway with old and new state mixed, so the record is ready for a file only after a
// result of 0.
int FmtLibPdfMakerInitParam(int kind, FMTLIBPdfMakerParam* maker) {
    if (maker == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerInitParam() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    m.resume = -1;
    // Numbering of new objects starts above the reserved range, which keeps the fixed numbers such
    // as 1 for the information and 2 for the catalog free. In a plain file the first image thus
    // becomes object 25.
    m.object.count = FMTLIB_PDF_MAKER_RESERVED;
    m.object.file_size = 0;
    m.object.startxref = 0;
    std::memset(m.object.xref_tbl, 0, FMTLIB_PDF_MAKER_XREF_BLOCK * sizeof(uint32_t));
    int r = reset_work_files(kind, maker);
    if (r != 0) return r;
    m.object.annot_state = 0;
    m.page.num = 0;
    std::memset(m.page.objno_tbl, 0, m.page.max_pages * sizeof(int32_t));
    // The page reset keeps OCR-text parameters that are marked loaded, which is right between
    // pages but not between files; the memset at the end of this function therefore clears them
    // regardless.
    r = FmtLibPdfMakerInitPageParam(kind, maker);
    if (r != 0) return r;
    r = reset_services(kind, maker);
    if (r != 0) return r;
    // Only the fill level goes back; the buffer and its size are kept for the next file.
    m.middlebuf.used = 0;
    std::memset(m.word, 0, sizeof m.word);
    std::memset(m.scratch, 0, sizeof m.scratch);
    std::memset(m.file_id, 0, sizeof m.file_id);
    m.version = 0;
    m.used_fonts = 0;
    m.own_fonts = 0;
    std::memset(m.own_font_objno, 0, sizeof m.own_font_objno);
    std::memset(m.info, 0, sizeof m.info);
    reset_meta(m);
    m.archive = {0, 0, nullptr, 0, nullptr, 0};
    // Fonts registered or read for a file stay for the file only.
    std::memset(&m.text.mp, 0, sizeof m.text.mp);
    return 0;
}

// Resets what belongs to a single page. The page count and the table of page objects are left
// alone, since they grow over the whole file and are cleared by FmtLibPdfMakerInitParam.
int FmtLibPdfMakerInitPageParam(int kind, FMTLIBPdfMakerParam* maker) {
    if (maker == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerPageParam() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    m.page.rotate = 0;
    std::memset(m.page.geometry, 0, sizeof m.page.geometry);
    m.page.content_objno = 0;
    m.page.ocr_mode[0] = m.page.ocr_mode[1] = 0;
    m.page.lang_class = 0;
    m.page.font_objno[0] = m.page.font_objno[1] = 0;
    std::memset(m.page.ocr_file, 0, sizeof m.page.ocr_file);
    m.page.ocr_rotate = m.page.skew = 0;
    m.page.ocr_content_objno = m.page.page_objno = 0;
    m.page.content_start = 0;
    m.page.translated = m.page.procset = 0;
    reset_text(m);
    // A failed cancel returns before the compression flags and the image state are reset, so the
    // page must not be started after an error.
    if (m.flate.hdl != nullptr) {
        const int r = FmtLibPdfFlateCancel(kind, m.flate.hdl);
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerInitPageParam() FmtLibPdfFlateCancel error.\n");
            return r;
        }
    }
    m.flate.content = m.flate.mask = m.flate.dct = m.flate.state = 0;
    // With this status layer_open() is false, which the steps that demand a closed layer rely on.
    m.image.status = FMTLIB_PDF_IMAGE_NONE;
    m.image.current = 0;
    std::memset(m.image.param_tbl, 0, FMTLIB_PDF_MAKER_LAYERS * sizeof(FMTLIBPdfMakerLayer));
    m.image.image_num = 0;
    m.image.open_kind = 0;
    m.image.declared = 0;
    m.image.stream_start = 0;
    return 0;
}

}  // extern "C"
