#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

// A generic region segment: its flags, AT pixels and region bitmap.
struct JBF2Generic;

// Generic region decoding into the bitmap: template 0 to 3, typical prediction, AT pixels
// (x1, y1 ... x4, y4; only the first pair for templates 1 to 3) and an optional skip bitmap.
void jbf2_bitmap_read_arith(JBF2Bitmap* bitmap, std::uint32_t gb_template, bool tpgdon,
                            const std::int8_t at[8], const JBF2Bitmap* skip,
                            JBF2Arith* arith) noexcept;

JBF2Generic* jbf2_generic_new(JBF2Error* owner) noexcept;
void jbf2_generic_free(JBF2Generic* generic) noexcept;
JBF2Bitmap* jbf2_generic_get_bitmap(const JBF2Generic* generic) noexcept;
// The region segment information field, the flags and the AT pixels.
void jbf2_generic_read_header(JBF2Generic* generic, JBF2Io* io) noexcept;
// Decodes the region; a data length of 0xFFFFFFFF reads the row count after the data.
void jbf2_generic_read_data(JBF2Generic* generic, std::uint32_t data_length, JBF2Io* io) noexcept;
