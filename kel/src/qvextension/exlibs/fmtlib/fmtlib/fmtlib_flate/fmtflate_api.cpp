/*
 * Provides the public calls of the deflate context. Each stream goes through FmtFlateStart, one or
 * more FmtFlateAdd calls, the last with finish set, and FmtFlateEnd; FmtFlateCancel abandons it.
 * The calls check their arguments, ask FmtFlateStateChange whether the step is allowed and then
 * hand the work to the internal deflate functions. The kit carries the state, the first error and
 * the zlib stream from call to call.
 */
#include <climits>
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_flate/fmtflate_internal.h"

namespace {

// deflateEnd sets state back to null, so an ended stream is not ended a second time.
bool zlib_stream_live(const FmtFlateKit* kit) { return kit->z.state != nullptr; }

// Checks the descriptors of an add; reports the first fault.
bool add_arguments_ok(const FmtFlateKit* kit, const FmtFlateData* in, const FmtFlateData* out) {
    // The order matters, since each pointer is tested before it is read through. The UINT_MAX
    // limit comes from zlib, whose avail_in is an unsigned int.
    const char* fault = nullptr;
    if (in == nullptr) {
        fault = "indata is NULL\n";
    } else if (in->ptr == nullptr) {
        fault = "indata->ptr is NULL\n";
    } else if (out == nullptr) {
        fault = "outdata is NULL\n";
    } else if (out->ptr == nullptr) {
        fault = "outdata->ptr is NULL\n";
    } else if (in->len > in->size || in->len > UINT_MAX) {
        fault = "indata->len is over\n";
    }
    if (fault == nullptr) return true;
    FMTFLATE_ERR(kit->kind, "fmtflate_api", "%s", fault);
    return false;
}

}  // namespace

extern "C" {

void FmtFlateSetError(FmtFlateKit* kit, int error) {
    // Later errors are dropped: after 7, a 2 leaves 7 in place.
    if (kit->error == 0) kit->error = error;
}

FmtFlateKit* FmtFlateCreate(int kind, const FMTLIBPdfAllocator* allocator) {
    if (allocator == nullptr) {
        FMTFLATE_ERR(kind, "fmtflate_api", "FmtFlateCreate() parameter error.\n");
        return nullptr;
    }
    // The kit keeps its own copy of the record; this local one also serves to free the kit when
    // setup fails.
    FMTLIBPdfAllocator alloc = *allocator;
    auto* kit = static_cast<FmtFlateKit*>(FmtFlateCalloc(sizeof(FmtFlateKit), &alloc));
    if (kit == nullptr) {
        FMTFLATE_ERR(kind, "fmtflate_api", "FmtFlateCalloc() returns NULL.\n");
        return nullptr;
    }
    FmtFlateTrace("sizeof(FmtFlateKit)=%d[bytes]\n", static_cast<int>(sizeof(FmtFlateKit)));
    kit->error = 0;
    kit->alloc = alloc;
    if (FmtFlateMemPartCreate(kit) != 0) {
        FMTFLATE_ERR(kind, "fmtflate_api", "FmtFlateMemPartCreate() Error.\n");
        FmtFlateFree(kit, &alloc);
        return nullptr;
    }
    kit->state = FMTFLATE_STATE_READY;
    kit->kind = kind;
    return kit;
}

int FmtFlateDestroy(FmtFlateKit* kit) {
    if (kit == nullptr) {
        FMTFLATE_ERR(0, "fmtflate_api", "zinfo is NULL.\n");
        return -1;
    }
    // A stream still running gives its zlib memory back first.
    if (zlib_stream_live(kit)) deflateEnd(&kit->z);
    if (FmtFlateMemPartDelete(kit) != 0) {
        FMTFLATE_ERR(kit->kind, "fmtflate_api", "FmtFlateMemPartDelete() Error.\n");
        return -1;
    }
    // Copied out first, because the record inside the kit lies in the very block being freed.
    FMTLIBPdfAllocator alloc = kit->alloc;
    FmtFlateFree(kit, &alloc);
    return 0;
}

int FmtFlateStart(FmtFlateKit* kit, int level) {
    if (kit == nullptr) return -1;
    // Restarting a running stream must not leak its zlib memory.
    if (zlib_stream_live(kit)) deflateEnd(&kit->z);
    // Setting the state to READY before the event lets a start follow any earlier state, a failed
    // or finished stream included.
    kit->state = FMTFLATE_STATE_READY;
    kit->error = 0;
    kit->in = kit->out = nullptr;
    if (FmtFlateStateChange(kit->kind, kit, FMTFLATE_EVENT_START) != 0) {
        FMTFLATE_ERR(kit->kind, "fmtflate_api", "Status error@Start()\n");
        FmtFlateSetError(kit, FMTFLATE_ERR_STATE);
        return -1;
    }
    FmtFlateTrace("comp_level=%d\n", level);
    return FmtFlateDeflateInit(kit->kind, kit, level);
}

int FmtFlateAdd(FmtFlateKit* kit, FmtFlateData* in, FmtFlateData* out, int finish) {
    if (kit == nullptr) {
        FMTFLATE_ERR(0, "fmtflate_api", "zinfo is NULL\n");
        return -1;
    }
    // The descriptors are checked before the state, so a bad argument does not move the state
    // machine. Both refusals record FMTFLATE_ERR_ADD_ARGUMENT and leave out->len as it was.
    if (!add_arguments_ok(kit, in, out)) {
        FmtFlateSetError(kit, FMTFLATE_ERR_ADD_ARGUMENT);
        return -1;
    }
    const int event = finish ? FMTFLATE_EVENT_ADD_FINISH : FMTFLATE_EVENT_ADD;
    if (FmtFlateStateChange(kit->kind, kit, event) != 0) {
        FMTFLATE_ERR(kit->kind, "fmtflate_api", "Status error@Add()\n");
        FmtFlateSetError(kit, FMTFLATE_ERR_ADD_ARGUMENT);
        return -1;
    }
    // The kit stores the caller's pointers, not copies of the descriptors.
    kit->in = in;
    kit->out = out;
    out->len = 0;
    return FmtFlateCompressData(kit->kind, kit, in, out, finish);
}

int FmtFlateEnd(FmtFlateKit* kit) {
    if (kit == nullptr) return -1;
    if (FmtFlateStateChange(kit->kind, kit, FMTFLATE_EVENT_END) != 0) {
        FMTFLATE_ERR(kit->kind, "fmtflate_api", "Status error@End()\n");
        FmtFlateSetError(kit, FMTFLATE_ERR_STATE);
        return -1;
    }
    return FmtFlateDeflateEnd(kit->kind, kit);
}

int FmtFlateCancel(FmtFlateKit* kit) {
    if (kit == nullptr) {
        FMTFLATE_ERR(0, "fmtflate_api", "FmtFlateCancel() Error.\n");
        return -1;
    }
    // The result is ignored: zlib reports an error when a stream is dropped with data pending or
    // has already ended, and neither matters to a cancel.
    if (kit->state != FMTFLATE_STATE_READY) deflateEnd(&kit->z);
    kit->state = FMTFLATE_STATE_READY;
    kit->error = 0;
    kit->in = kit->out = nullptr;
    return 0;
}

// A null kit gives -1, which is none of the error codes; 0 means no error so far.
int FmtFlateGetError(const FmtFlateKit* kit) { return kit != nullptr ? kit->error : -1; }

void FmtFlateDumpBuffer(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The break comes before each group of 16, the first included, so output starts with an
        // empty line. A count of 0 prints one newline.
        if (i % 16 == 0) std::putchar('\n');
        std::printf("%02X ", bytes[i]);
    }
    std::putchar('\n');
}

}  // extern "C"
