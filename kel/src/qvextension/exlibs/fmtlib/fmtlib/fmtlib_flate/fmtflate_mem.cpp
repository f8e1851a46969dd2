/*
 * Supplies the memory callbacks zlib uses for a deflate stream, together with the trace output of
 * the flate sources. zlib hands the kit back as its opaque pointer, and the callbacks pass the
 * kit's own allocator through the flate wrappers down to the shared PDF allocation routines. A
 * failed allocation is recorded in the kit and returned as Z_NULL, which makes the zlib call that
 * asked for the memory fail in turn.
 */
#include <cstdarg>
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_flate/fmtflate_internal.h"

extern "C" {

// FmtFlateTrace tests the bit of value 4, so the starting value 1 keeps it quiet.
int fmtflate_dbg = 1;

void FmtFlateTrace(const char* format, ...) {
    if ((fmtflate_dbg & 4) == 0) return;
    std::fflush(stderr);
    std::fputs("<FMTFLATE> ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

// The flate routines follow the PDF task's allocator rule.
void* fmtlib_flate_malloc(FMTLIBPdfAllocator* allocator, size_t size) {
    return fmtlib_pdf_malloc(allocator, size);
}
void* fmtlib_flate_calloc(FMTLIBPdfAllocator* allocator, size_t size) {
    return fmtlib_pdf_calloc(allocator, size);
}
void fmtlib_flate_free(FMTLIBPdfAllocator* allocator, void* block) {
    fmtlib_pdf_free(allocator, block);
}

// Takes the allocator last, the reverse of the wrapper it calls.
void* FmtFlateCalloc(size_t size, FMTLIBPdfAllocator* allocator) {
    return fmtlib_flate_calloc(allocator, size);
}
void FmtFlateFree(void* block, FMTLIBPdfAllocator* allocator) {
    fmtlib_flate_free(allocator, block);
}

voidpf FmtFlateMemAlloc(voidpf opaque, uInt items, uInt size) {
    auto* kit = static_cast<FmtFlateKit*>(opaque);
    FmtFlateTrace("FmtFlateMemAlloc(items=%u, size=%u) ENTER.\n", items, size);
    if (kit == nullptr) {
        FMTFLATE_ERR(0, "fmtflate_mem", "FmtFlateMemAlloc() Error.\n");
        return Z_NULL;
    }
    // Widening items first does the multiplication in size_t, so the product does not wrap at 32
    // bits where size_t is wider.
    void* block = fmtlib_flate_malloc(&kit->alloc, static_cast<size_t>(items) * size);
    if (block == nullptr) {
        FMTFLATE_ERR(kit->kind, "fmtflate_mem", "fmtlib_flate_malloc() Error.\n");
        FmtFlateSetError(kit, FMTFLATE_ERR_ALLOC);
        return Z_NULL;
    }
    FmtFlateTrace("FmtFlateMemAlloc() RETURN.\n");
    return block;
}

void FmtFlateMemFree(voidpf opaque, voidpf block) {
    auto* kit = static_cast<FmtFlateKit*>(opaque);
    FmtFlateTrace("FmtFlateMemFree(ptr=%p) ENTER.\n", block);
    if (kit == nullptr) {
        FMTFLATE_ERR(0, "fmtflate_mem", "FmtFlateMemFree() Error.\n");
        return;
    }
    fmtlib_flate_free(&kit->alloc, block);
    FmtFlateTrace("FmtFlateMemFree() RETURN.\n");
}

// zlib's memory comes straight from the allocator: the partition keeps nothing.
int FmtFlateMemPartCreate(FmtFlateKit*) {
    FmtFlateTrace("FmtFlateMemPartCreate RETURN.\n");
    return 0;
}

int FmtFlateMemPartDelete(FmtFlateKit*) {
    FmtFlateTrace("FmtFlateMemPartDelete RETURN.\n");
    return 0;
}

}  // extern "C"
