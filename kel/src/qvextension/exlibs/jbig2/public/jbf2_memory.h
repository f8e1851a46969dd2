#pragma once

#include <cstddef>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"

// The decoder's accounted allocator. Every block is recorded process-wide, so the peak and
// what is left over can be reported; a failure records error 8 in the owner and gives null.
void* jbf2_malloc(JBF2Error* owner, std::size_t size) noexcept;
void* jbf2_malloc0(JBF2Error* owner, std::size_t size) noexcept;
// Size 0 frees the block and gives null without error.
void* jbf2_realloc(JBF2Error* owner, void* block, std::size_t size) noexcept;
// As jbf2_realloc; the bytes from old_size up to size are zeroed.
void* jbf2_realloc0(JBF2Error* owner, void* block, std::size_t old_size, std::size_t size) noexcept;
void jbf2_free(void* block) noexcept;

// Prints the peak and leak report to the standard error stream.
void jbf2_memory_dump_peak_usage() noexcept;
