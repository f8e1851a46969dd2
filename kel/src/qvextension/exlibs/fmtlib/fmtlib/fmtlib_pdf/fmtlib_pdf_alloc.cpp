/*
 * Routes allocation through the task's allocator record, falling back to the C library when the
 * record or the callback is null. Each callback is chosen separately, so a record must supply a
 * matching set, or a block is freed by the wrong allocator.
 */
#include <cstdlib>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

extern "C" {

void* fmtlib_pdf_malloc(FMTLIBPdfAllocator* allocator, size_t size) {
    if (allocator != nullptr && allocator->malloc_fn != nullptr) {
        return allocator->malloc_fn(allocator, size);
    }
    return std::malloc(size);
}

void* fmtlib_pdf_calloc(FMTLIBPdfAllocator* allocator, size_t size) {
    if (allocator != nullptr && allocator->calloc_fn != nullptr) {
        return allocator->calloc_fn(allocator, size);
    }
    return std::calloc(1, size);
}

void fmtlib_pdf_free(FMTLIBPdfAllocator* allocator, void* block) {
    if (allocator != nullptr && allocator->free_fn != nullptr) {
        allocator->free_fn(allocator, block);
        return;
    }
    std::free(block);
}

}  // extern "C"
