#pragma once

// Bench only: libhpdf, the reference PDF writer, placing JPEG pages from memory.

#include <hpdf.h>

#include <cstdint>
#include <vector>

namespace bench {

// count pages into pdf, each the same JPEG of width x height pixels at 300 dpi, page-sized.
inline void hpdf_jpeg_pages(HPDF_Doc pdf, const std::vector<std::uint8_t>& jpeg, int count,
                            int width, int height) {
    for (int i = 0; i < count; ++i) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Image image =
            HPDF_LoadJpegImageFromMem(pdf, jpeg.data(), static_cast<HPDF_UINT>(jpeg.size()));
        const float w = width * 72.0f / 300, h = height * 72.0f / 300;
        HPDF_Page_SetWidth(page, w);
        HPDF_Page_SetHeight(page, h);
        HPDF_Page_DrawImage(page, image, 0, 0, w, h);
    }
}

}  // namespace bench
