#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

// The bitmap's inside, shared by the bitmap module and its combination copy, which runs once
// per placed symbol and so reads the fields directly.
struct JBF2BitmapBody {
    JBF2Error* owner;
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t x;
    std::int32_t y;
    std::int32_t op;
    std::uint32_t stride;
    std::uint8_t* rows;
};

struct JBF2Bitmap {
    JBF2Bitmap* prev;
    JBF2Bitmap* next;
    JBF2BitmapBody* body;
};

// The body when it has rows, else null.
inline const JBF2BitmapBody* jbf2_bitmap_rows_of(const JBF2Bitmap* bitmap) {
    if (bitmap == nullptr || bitmap->body == nullptr || bitmap->body->rows == nullptr) {
        return nullptr;
    }
    return bitmap->body;
}
