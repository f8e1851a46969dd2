// The writer's entry points over the task: the calling protocol's states, the page checks
// against the file's page count, and the output and signature passes.
#include <atomic>
#include <cstring>
#include <new>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_inprocess.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_outprocess.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_report.h"

// Takes a file page by page into an input side and then hands the result to an output side, which
// signs it if asked and gives it out in blocks. The state field enforces the order: TaskInit,
// TaskInit2, FileInit; for a page PageInit, GetProcessData, PutOriginalData as often as needed,
// BufferEnd, PageEnd; then FileEnd, ConvertData for a signed file, and GetProcessData until it
// returns 0. Small positive results tell the caller which call comes next. Cancel returns a
// started task to the ready state, and TaskEnd frees it. The abort flag is the one field made for
// use from a second thread.
struct L_PDF_Task {
    // 0 while TaskInit is still building the task, then one of the states of the enum below.
    uint8_t state;
    L_PDF_InProcess* in;
    L_PDF_OutProcess* out;
    int32_t kind;
    // Set from another thread during the signature pass.
    std::atomic<int> abort;
    // A shallow copy: pointers in it, such as sig_param, still lead to the caller's memory.
    // FileEnd reads through sig_param, so that memory has to last at least until then.
    FileParam file;
    // Set by the input side at the file end and passed on to the output side. Cancel just clears
    // the two pointers; nothing here frees what they point to.
    L_PDF_OutputDesc* output;
    L_PDF_AdjustData* adjust;
    // A copy of the caller's record. Both sides are created with the address of this copy, so it
    // has to be filled before create_sides() runs.
    FMTLIBPdfAllocator allocator;
};

namespace {

constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf";
#define TASK_ERR(kind, ...) FMTLIB_L_PDF_REPORT(kind, kSourcePath, __VA_ARGS__)

constexpr uint32_t kBlockSize = 10300;

// The order of the values matters: Cancel treats every state from kReady upwards as one it can
// return to kReady.
enum : uint8_t {
    kCreated = 1,
    kReady = 2,
    kFile = 3,
    kPage = 4,
    kPageData = 5,
    kPageDataDone = 6,
    kPageDone = 7,
    kOutput = 8,
    kSignature = 9
};

// Argument and state checks of one entry point; the task may be null.
bool usable(const L_PDF_Task* t, const char* name, bool arguments_ok, int* result) {
    // A null task has no kind to report under, so 0 stands in for it.
    if (t == nullptr || !arguments_ok) {
        TASK_ERR(t != nullptr ? t->kind : 0, "%s() Invalid argument.\n", name);
        *result = FMTLIB_L_PDF_ERR_ARGUMENT;
        return false;
    }
    return true;
}

// Reads the task without a null test, so usable() has to come first. A refused call leaves the
// state as it was, and the caller can go on with the right one.
bool in_state(const L_PDF_Task* t, const char* name, std::initializer_list<uint8_t> states,
              int* result) {
    for (const uint8_t s : states) {
        if (t->state == s) return true;
    }
    TASK_ERR(t->kind, "%s() Error Stat(%d).\n", name, t->state);
    *result = FMTLIB_L_PDF_ERR_STATE;
    return false;
}

// Hands the code back unchanged. Callers return it before they advance the state, so a failed step
// leaves the task in the state it had.
int step_failed(const L_PDF_Task* t, const char* step, int code) {
    TASK_ERR(t->kind, "%s ret error.\n", step);
    return code;
}

// A signature parameter whose type is 0 counts as no signature.
bool signed_file(const FileParam& f) {
    return f.pdf.sig_param != nullptr && f.pdf.sig_param->type_of_signature != 0;
}

// If the second side fails, the first stays in the task; TaskInit then lets release() free it.
int create_sides(L_PDF_Task& t) {
    int r = FmtLib_L_PDF_inProcess_Init(t.kind, &t.in, &t.allocator);
    if (r != 0) return step_failed(&t, "inProcess_Init()", r);
    r = FmtLib_L_PDF_outProcess_Init(t.kind, &t.out, &t.allocator);
    return r != 0 ? step_failed(&t, "outProcess_Init()", r) : 0;
}

// Also takes a half-built task, hence the null tests. The allocator is copied out first, because
// the task's own copy lies in the block that is freed last. The task was built with placement new,
// so its destructor has to be called by hand.
void release(L_PDF_Task* t) {
    FMTLIBPdfAllocator allocator = t->allocator;
    if (t->out != nullptr) FmtLib_L_PDF_outProcess_TaskEnd(t->kind, t->out, &allocator);
    if (t->in != nullptr) FmtLib_L_PDF_inProcess_TaskEnd(t->kind, t->in, &allocator);
    t->~L_PDF_Task();
    fmtlib_linearized_pdf_free(&allocator, t);
}

}  // namespace

extern "C" {

int FmtLib_L_PDF_TaskInit(int, const L_PDF_TaskParam* param) {
    if (param == nullptr || param->handle == nullptr) {
        TASK_ERR(0, "FmtLib_TaskInit() Invalid argument.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    if (param->allocator == nullptr) {
        TASK_ERR(param->kind, "FmtLib_TaskInit() Invalid argument(alloc).\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    void* memory = fmtlib_linearized_pdf_calloc(param->allocator, sizeof(L_PDF_Task));
    if (memory == nullptr) {
        TASK_ERR(param->kind, "FmtLib_TaskInit() malloc() error.\n");
        return FMTLIB_L_PDF_ERR_MEMORY;
    }
    // The empty braces set in and out to null, which release() relies on if creating a side fails.
    auto* t = new (memory) L_PDF_Task{};
    t->kind = param->kind;
    t->allocator = *param->allocator;
    const int r = create_sides(*t);
    if (r != 0) {
        release(t);
        return r;
    }
    // The handle is written only from here on, so a failed start leaves the caller's pointer
    // untouched.
    t->state = kCreated;
    *param->handle = t;
    return 0;
}

int FmtLib_L_PDF_TaskInit2(int instance, L_PDF_Task* t, const char* dir) {
    int result = 0;
    if (!usable(t, "FmtLib_TaskInit2", dir != nullptr, &result)) return result;
    if (!in_state(t, "FmtLib_TaskInit2", {kCreated}, &result)) return result;
    const L_PDF_WorkDir work{instance, dir};
    int r = FmtLib_L_PDF_inProcess_Init2(t->kind, t->in, &work);
    if (r != 0) return step_failed(t, "inProcess_Init2()", r);
    r = FmtLib_L_PDF_outProcess_Init2(t->kind, t->out, dir);
    if (r != 0) return step_failed(t, "outProcess_Init2()", r);
    // Reached only when both sides took the directory. Otherwise the task stays in kCreated, where
    // FileInit is refused but TaskEnd still works.
    t->state = kReady;
    return 0;
}

int FmtLib_L_PDF_FileInit(int, L_PDF_Task* t, const FileParam* file) {
    int result = 0;
    if (!usable(t, "FmtLib_FileInit", file != nullptr, &result)) return result;
    if (!in_state(t, "FmtLib_FileInit", {kReady}, &result)) return result;
    // The per-page tables hold 1,000 pages.
    if (file->page_num > FMTLIB_L_PDF_PAGE_MAX) {
        TASK_ERR(t->kind, "FmtLib_FileInit() page count(%u) too large.\n", file->page_num);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // Clears what an earlier, failed file start may have left, and the abort flag with it. It has
    // to precede the copy below, because Cancel also resets t->file.
    int r = FmtLib_L_PDF_Cancel(0, t);
    if (r != 0) return r;
    t->file = *file;
    r = FmtLib_L_PDF_inProcess_FileInit(t->kind, t->in, file);
    if (r != 0) return step_failed(t, "inProcess_FileInit()", r);
    r = FmtLib_L_PDF_outProcess_FileInit(t->kind, t->out, file);
    if (r != 0) return step_failed(t, "outProcess_FileInit()", r);
    t->state = kFile;
    return 0;
}

int FmtLib_L_PDF_PageInit(int, L_PDF_Task* t, const L_PDF_PageParam* page, uint32_t* block_size,
                          void* p1, void* p2) {
    int result = 0;
    const bool ok = page != nullptr && block_size != nullptr && p1 != nullptr && p2 != nullptr;
    if (!usable(t, "FmtLib_PageInit", ok, &result)) return result;
    if (!in_state(t, "FmtLib_PageInit", {kFile, kPageDone}, &result)) return result;
    // Page numbers start at 1: with two pages, 0 and 3 are refused. The state does not change, so
    // the caller may try again with another number.
    if (page->page_no < 1 || page->page_no > t->file.page_num) {
        TASK_ERR(t->kind, "FmtLib_PageInit() page number(%u) of %u.\n", page->page_no,
                 t->file.page_num);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    *block_size = kBlockSize;
    const int r = FmtLib_L_PDF_inProcess_PageInit(t->kind, t->in, page);
    if (r != 0) return step_failed(t, "inProcess_PageInit()", r);
    t->state = kPage;
    return 0;
}

int FmtLib_L_PDF_GetProcessData(int, L_PDF_Task* t, void*, const uint8_t** data, uint32_t* length) {
    int result = 0;
    if (!usable(t, "FmtLib_GetProcessData", data != nullptr && length != nullptr, &result)) {
        return result;
    }
    if (!in_state(t, "FmtLib_GetProcessData", {kPage, kOutput}, &result)) return result;
    // While a page is open this is just a request for its data: 1 means "send it", and data and
    // length keep the caller's values.
    if (t->state == kPage) {
        t->state = kPageData;
        return 1;
    }
    // The side's results are translated: its 1, a block, becomes 2, and its 2, the end, becomes 0
    // with an empty block. The state stays kOutput at the end, so a further call is still allowed.
    const int r = FmtLib_L_PDF_outProcess_OutputData(t->kind, t->out, data, length);
    if (r == 1) return 2;
    if (r == 2) {
        *data = nullptr;
        *length = 0;
        return 0;
    }
    TASK_ERR(t->kind, "outProcess_OutputData() ret error.\n");
    return r;
}

int FmtLib_L_PDF_PutOriginalData(int, L_PDF_Task* t, const uint8_t* data, int32_t length, void* p1,
                                 void* p2) {
    int result = 0;
    // The length is signed, and the test must come before the cast below: -1 would turn into
    // 4294967295. The state stays kPageData on success, so a page may arrive in several pieces.
    const bool ok = data != nullptr && length > 0 && p1 != nullptr && p2 != nullptr;
    if (!usable(t, "FmtLib_PutOriginalData", ok, &result)) return result;
    if (!in_state(t, "FmtLib_PutOriginalData", {kPageData}, &result)) return result;
    const int r =
        FmtLib_L_PDF_inProcess_PageInput(t->kind, t->in, data, static_cast<uint32_t>(length));
    return r != 0 ? step_failed(t, "inProcess_PageInput()", r) : 1;
}

int FmtLib_L_PDF_BufferEnd(int, L_PDF_Task* t, void* p1, void* p2) {
    int result = 0;
    if (!usable(t, "FmtLib_BufferEnd", p1 != nullptr && p2 != nullptr, &result)) return result;
    if (!in_state(t, "FmtLib_BufferEnd", {kPageData}, &result)) return result;
    t->state = kPageDataDone;
    // Success is 16 here, not 0.
    return 16;
}

int FmtLib_L_PDF_PageEnd(int, L_PDF_Task* t, void* p1, void* p2, int32_t* out) {
    int result = 0;
    const bool ok = p1 != nullptr && p2 != nullptr && out != nullptr;
    if (!usable(t, "FmtLib_PageEnd", ok, &result)) return result;
    if (!in_state(t, "FmtLib_PageEnd", {kPageDataDone}, &result)) return result;
    *out = 0;
    const int r = FmtLib_L_PDF_inProcess_PageEnd(t->kind, t->in);
    if (r != 0) return step_failed(t, "inProcess_PageEnd()", r);
    t->state = kPageDone;
    return 0;
}

int FmtLib_L_PDF_FileEnd(int, L_PDF_Task* t, const uint8_t** data, uint32_t* length) {
    int result = 0;
    if (!usable(t, "FmtLib_FileEnd", data != nullptr && length != nullptr, &result)) return result;
    int r = FmtLib_L_PDF_inProcess_FileEnd(t->kind, t->in, &t->output, &t->adjust);
    if (r != 0) return step_failed(t, "inProcess_FileEnd()", r);
    r = FmtLib_L_PDF_outProcess_OutputInit(t->kind, t->out, t->output, t->adjust);
    if (r != 0) return step_failed(t, "outProcess_OutputInit()", r);
    *data = nullptr;
    *length = 0;
    // 4 sends the caller to ConvertData, 2 straight to GetProcessData, which is refused as long as
    // the state is kSignature.
    const bool sign = signed_file(t->file);
    t->state = sign ? kSignature : kOutput;
    return sign ? 4 : 2;
}

int FmtLib_L_PDF_ConvertData(int, L_PDF_Task* t, void*, const uint8_t** data, uint32_t* length) {
    int result = 0;
    if (!usable(t, "FmtLib_ConvertData", data != nullptr && length != nullptr, &result)) {
        return result;
    }
    if (!in_state(t, "FmtLib_ConvertData", {kSignature}, &result)) return result;
    // The flag is read before each block: an abort stops the pass between two blocks.
    while (t->abort.load(std::memory_order_acquire) != 1) {
        // 1 means that more blocks follow, 2 that the pass is complete. The whole pass runs within
        // one call, and its final 2 is what FileEnd returns for an unsigned file, so the caller
        // goes on the same way. After an abort or an error the state stays kSignature until a
        // cancel.
        const int r = FmtLib_L_PDF_outProcess_SigData(t->kind, t->out);
        if (r == 1) continue;
        if (r == 2) {
            *data = nullptr;
            *length = 0;
            t->state = kOutput;
            return 2;
        }
        TASK_ERR(t->kind, "outProcess_OutputData() ret error.\n");
        return r;
    }
    TASK_ERR(t->kind, "FmtLib_ConvertData() aborted.\n");
    return FMTLIB_L_PDF_ERR_ABORTED;
}

int FmtLib_L_PDF_Cancel(int, L_PDF_Task* t) {
    int result = 0;
    if (!usable(t, "FmtLib_Cancel", true, &result)) return result;
    // A side that fails to cancel is reported, but the reset goes on, so the result is 0 for any
    // task that is not null.
    if (FmtLib_L_PDF_outProcess_Cancel(t->kind, t->out) != 0) {
        TASK_ERR(t->kind, "outProcess_Cancel() ret error.\n");
    }
    if (FmtLib_L_PDF_inProcess_Cancel(t->kind, t->in) != 0) {
        TASK_ERR(t->kind, "inProcess_Cancel() ret error.\n");
    }
    t->abort.store(0, std::memory_order_release);
    t->file = FileParam{};
    t->output = nullptr;
    t->adjust = nullptr;
    // A task in kPageData (5) goes back to kReady (2). One in kCreated (1) stays there, since it
    // has no work directory yet.
    if (t->state >= kReady) t->state = kReady;
    return 0;
}

// Takes the task in any state and returns at once, without waiting for the pass to stop.
// ConvertData is where the flag is read; its acquire load pairs with this release store.
int FmtLib_L_PDF_Abort(int, L_PDF_Task* t) {
    int result = 0;
    if (!usable(t, "FmtLib_Abort", true, &result)) return result;
    t->abort.store(1, std::memory_order_release);
    return 0;
}

// Allowed in any state, even in the middle of a page. The pointer is dead afterwards, so no other
// thread may still be about to call Abort with it.
int FmtLib_L_PDF_TaskEnd(int, L_PDF_Task* t) {
    int result = 0;
    if (!usable(t, "FmtLib_TaskEnd", true, &result)) return result;
    FmtLib_L_PDF_Cancel(0, t);
    release(t);
    return 0;
}

}  // extern "C"
