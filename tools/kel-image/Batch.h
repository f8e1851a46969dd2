#pragma once

#include <iosfwd>

namespace kel_image {

// One command line of a driver: argv[0] the program, argv[1] the command.
using CommandLine = int (*)(int argc, char** argv);

// Runs one command per line of `in` (its arguments separated by tabs) through `run`, in this
// process, and writes "status N" to `out` and to standard error after each; a test of many
// small cases then starts the sanitized driver once. A line naming the batch command itself
// gets the status `refused`.
int run_batch(const char* program, CommandLine run, int refused, std::istream& in,
              std::ostream& out);

}  // namespace kel_image
