// Subcommands of fmtlib-cli; each takes its own arguments and returns the exit status.
#pragma once

namespace fmtlib_cli {

// stdin to stdout through the PDF stream compressor.
int run_deflate(int argc, char** argv);

// stdin text in the character set CODE to UTF-16BE on stdout.
int run_cvt(int argc, char** argv);

}  // namespace fmtlib_cli
