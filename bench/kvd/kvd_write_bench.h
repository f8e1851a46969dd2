#pragma once

#include <string>

namespace kvd_bench {

// An A4 JPEG page at 300 dpi written as one KVD page with and without its thumbnail, the same
// page as a JFIF file through the page job's JPEG file writer, and libjpeg-turbo's decode at
// 1/8 without SIMD (measured in a child process) as the thumbnail's reference.
void register_write_benchmarks();
// Run in the child: prints the reference's best time in seconds. True when the flag is given.
bool run_write_child(int argc, char** argv);
// Keeps a run's time per iteration in seconds when it is one of the KVD page runs.
void note_write_time(const std::string& name, double seconds);
// The thumbnail's cost (with minus without) over the reference, from the runs' times.
void print_write_summary();

}  // namespace kvd_bench
