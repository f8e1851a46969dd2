#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

// A generic refinement region segment: its flags, AT pixels and region bitmap.
struct JBF2Refine;

// Refinement decoding into the bitmap against the reference, whose pixel (x - dx, y - dy)
// stands under pixel (x, y); without a reference the bitmap stays 0.
void jbf2_bitmap_read_refine(JBF2Bitmap* bitmap, std::uint32_t gr_template, std::int32_t dx,
                             std::int32_t dy, bool tpgron, const std::int8_t at[4],
                             const JBF2Bitmap* reference, JBF2Arith* arith) noexcept;

JBF2Refine* jbf2_refine_new(JBF2Error* owner) noexcept;
void jbf2_refine_free(JBF2Refine* refine) noexcept;
JBF2Bitmap* jbf2_refine_get_bitmap(const JBF2Refine* refine) noexcept;
void jbf2_refine_read_header(JBF2Refine* refine, JBF2Io* io) noexcept;
void jbf2_refine_read_data(JBF2Refine* refine, const JBF2Bitmap* reference, JBF2Io* io) noexcept;
