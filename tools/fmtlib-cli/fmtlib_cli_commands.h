// Subcommands of fmtlib-cli; each takes its own arguments and returns the exit status.
#pragma once

namespace fmtlib_cli {

// stdin to stdout through the PDF stream compressor.
int run_deflate(int argc, char** argv);

// stdin text in the character set CODE to UTF-16BE on stdout.
int run_cvt(int argc, char** argv);

// N objects through the object writer: their bytes to BYTES-FILE, the recorded offsets
// ("n offset" lines, after the work file's size) on stdout.
int run_objects(int argc, char** argv);

// A plain PDF document of JPEG and G4 TIFF pages through the PDF writer's public calls.
int run_pdf(int argc, char** argv);

// The linearized writer's section files of N test pages in D; the registered blank fields
// ("slot index section position width" lines) on stdout.
int run_lpdf_sections(int argc, char** argv);

}  // namespace fmtlib_cli
