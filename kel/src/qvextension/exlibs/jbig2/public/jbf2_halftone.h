#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pattern.h"

// A halftone region segment and the gray-scale image it decodes as Gray-coded bit planes.
struct JBF2Halftone;
struct JBF2Pixmap;

JBF2Halftone* jbf2_halftone_new(JBF2Error* owner) noexcept;
void jbf2_halftone_free(JBF2Halftone* halftone) noexcept;
JBF2Bitmap* jbf2_halftone_get_bitmap(const JBF2Halftone* halftone) noexcept;
void jbf2_halftone_read(JBF2Halftone* halftone, const JBF2Pattern* patterns, JBF2Io* io) noexcept;

// Depth zeroed planes (operator XOR); a depth above 32 records error 10 and gives null.
JBF2Pixmap* jbf2_pixmap_new_with(JBF2Error* owner, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t depth) noexcept;
void jbf2_pixmap_free(JBF2Pixmap* pixmap) noexcept;
// Every plane, most significant first, each ending with EOFB.
void jbf2_pixmap_read_mmr(JBF2Pixmap* pixmap, JBF2Io* io) noexcept;
// Every plane, most significant first, with one decoder and its contexts.
void jbf2_pixmap_read_arith(JBF2Pixmap* pixmap, std::uint32_t gb_template, const JBF2Bitmap* skip,
                            JBF2Arith* arith) noexcept;
std::uint32_t jbf2_pixmap_width(const JBF2Pixmap* pixmap) noexcept;
std::uint32_t jbf2_pixmap_height(const JBF2Pixmap* pixmap) noexcept;
std::uint32_t jbf2_pixmap_depth(const JBF2Pixmap* pixmap) noexcept;
std::uint32_t jbf2_pixmap_get_pixel(const JBF2Pixmap* pixmap, std::int64_t x,
                                    std::int64_t y) noexcept;
void jbf2_pixmap_set_pixel(JBF2Pixmap* pixmap, std::int64_t x, std::int64_t y,
                           std::uint32_t value) noexcept;
