#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

// The combination copy one pixel at a time: the reference for the byte-wise paths.
void jbf2_reference_copy(JBF2Bitmap* destination, const JBF2Bitmap* source, std::int64_t sx0,
                         std::int64_t sy0, std::int64_t sx1, std::int64_t sy1, std::int64_t dx,
                         std::int64_t dy, std::int32_t op);
