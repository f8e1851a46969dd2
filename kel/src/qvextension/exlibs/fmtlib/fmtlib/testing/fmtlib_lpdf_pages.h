// Pages for whole linearized documents in tests and benchmarks: coded images made by outside
// programs (Pillow, cjpeg) or taken from the test data, and layered pages written as AMF
// streams by the layered model's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_call_driver.h"

namespace fmtlib_testing {

// A JPEG page of noise and shapes: 3 components when `colour`, else 1.
LpdfInputPage lpdf_jpeg_page(const std::string& dir, int width, int height, bool colour);
// An MMR (CCITT G4) page of shapes made by Pillow.
LpdfInputPage lpdf_mmr_page(const std::string& dir, int width, int height);
// The generic-region JBIG2 stream of the test data, passed through.
LpdfInputPage lpdf_jbig2_page();
// A layered page: a gray JPEG and a colour painted through an MMR mask, as the layered
// model's writer streams it; its mask data deflated when `deflate_mask`.
LpdfInputPage lpdf_zefro_page(const std::string& dir, bool deflate_mask);
// The stream alone.
std::vector<std::uint8_t> lpdf_amf_stream(const std::string& dir, int width, int height);

// Gives the page an OCR text file in `dir` with the one word `word`.
void lpdf_add_ocr(LpdfInputPage& page, const std::string& dir, const std::string& word);

}  // namespace fmtlib_testing
