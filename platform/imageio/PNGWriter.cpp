// PNG through libpng, one row at a time; 1-bit rows are 1-bit gray (a set bit is white, as in
// PNG), the resolution goes into pHYs.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "platform/imageio/ImageWriters.h"

namespace platform::imageio {

namespace {

void discardWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: nothing in this frame has a destructor.
bool encode(png_structp png, png_infop info, std::FILE* file, ImageRows& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    const int depth = rows.layout() == RowLayout::gray1 ? 1 : 8;
    const int type = rows.layout() == RowLayout::rgb24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width()),
                 static_cast<png_uint_32>(rows.height()), depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const std::uint32_t x = pixelsPerMetre(rows.dpiX());
    const std::uint32_t y = pixelsPerMetre(rows.dpiY());
    if (x != 0 && y != 0) png_set_pHYs(png, info, x, y, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (std::size_t i = 0; i < rows.height(); ++i) {
        const auto row = rows.next();
        if (!row) return false;
        png_write_row(png, row->data());
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writePNG(const std::string& path, ImageRows& rows) {
    if (rows.width() > PNG_UINT_31_MAX || rows.height() > PNG_UINT_31_MAX) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &discardWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr && encode(png, info, file, rows);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace platform::imageio
