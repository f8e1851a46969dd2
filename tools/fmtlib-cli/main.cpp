// fmtlib-cli: drives the format library from the command line.
#include <cstdio>
#include <cstring>

#include "tools/fmtlib-cli/fmtlib_cli_commands.h"

namespace {

// run gets only the arguments after the command name, and what it returns becomes the exit status
// of the process.
struct Command {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

constexpr Command kCommands[] = {
    {"deflate", "deflate < data > flate-stream", fmtlib_cli::run_deflate},
    {"cvt", "cvt CODE < text > utf16be", fmtlib_cli::run_cvt},
    {"objects", "objects N BYTES-FILE > offsets", fmtlib_cli::run_objects},
    {"pdf", "pdf [--linearized] -o OUT.pdf [--ocr FILE.navo] PAGE...", fmtlib_cli::run_pdf},
    {"lpdf-sections",
     "lpdf-sections --pages N --dir D [--pdfa] [--title TEXT] [--ocr LANG] > slots and counts",
     fmtlib_cli::run_lpdf_sections},
};

int usage() {
    std::fputs("usage:\n", stderr);
    for (const Command& c : kCommands) std::fprintf(stderr, "  fmtlib-cli %s\n", c.usage);
    // Status 2 marks a bad command line; the handlers return it for their own usage errors too.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    for (const Command& c : kCommands) {
        // Dropping two entries makes argv[0] the handler's first operand: "fmtlib-cli cvt 5" calls
        // run_cvt with argc 1.
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
    }
    return usage();
}
