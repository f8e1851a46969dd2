/*
 * Draws an RGB page row by row and compresses it in memory at quality 85, returning the finished
 * JPEG as a vector. The noise starts from a fixed seed, so a given size has the same pixels in
 * each run.
 */
#pragma once

// Bench only: a scanned-looking colour page as a 300-dpi JPEG made by libjpeg.

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace bench {

// A scanned-looking page: soft gradients, a text-like raster of strokes and a little noise.
inline std::vector<std::uint8_t> scanned_colour_jpeg(int w, int h) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    c.density_unit = 1;
    c.X_density = c.Y_density = 300;
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * 3);
    std::uint32_t s = 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            // Ink fills 12 rows in every 48 and 28 pixels in every 35.
            const bool ink = (y / 12) % 4 == 0 && (x / 7) % 5 != 0;
            // 0 to 15, so the brightest sample is 235 + 15 = 250 and the 8-bit casts cannot wrap.
            const int noise = static_cast<int>(s >> 28);
            row[3 * x] = static_cast<JSAMPLE>(ink ? 30 + noise : 230 - x * 40 / w + noise);
            row[3 * x + 1] = static_cast<JSAMPLE>(ink ? 30 + noise : 235 - y * 30 / h + noise);
            row[3 * x + 2] = static_cast<JSAMPLE>(ink ? 60 + noise : 225 + noise);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // out and size are final only after jpeg_finish_compress; libjpeg leaves the malloc'd buffer
    // to the caller, hence the copy and the free.
    std::vector<std::uint8_t> jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

}  // namespace bench
