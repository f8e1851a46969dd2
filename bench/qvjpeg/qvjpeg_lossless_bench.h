// Lossless JPEG beside dcmtk's lossless IJG codec and CharLS (JPEG-LS) on the same pages.
#pragma once

namespace qvjpeg_lossless_bench {

void register_benchmarks(bool small);
// The table of Mpixel/s, sizes and ratios, after the run.
void print_table();

}  // namespace qvjpeg_lossless_bench
