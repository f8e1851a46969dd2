// kel-tiff: command-line driver of the TIFF code, used by the tests.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/kel-image/Batch.h"
#include "tools/kel-tiff/DecodeCommand.h"
#include "tools/kel-tiff/DirectoryDump.h"
#include "tools/kel-tiff/InfoCommand.h"
#include "tools/kel-tiff/WriteCommand.h"

namespace {

// Returns the status along with printing the text, so callers can write "return usage()". The
// value 2 keeps a wrong command line apart from the 1 of a failed write or merge.
int usage() {
    std::cerr << "usage: kel-tiff dump FILE\n"
                 "       kel-tiff info FILE [--page N]\n"
                 "       kel-tiff write OUT.tif IN.pnm... [--compression none|mh|mmr|jpeg|ojpeg]"
                 " [--byte-order II|MM]\n"
                 "       kel-tiff decode IN.tif OUT.pnm [--page N] [--rle] [--raw]\n"
                 "       kel-tiff merge OUT.tif IN.tif... [--compression none|mmr|jpeg]\n"
                 "       kel-tiff batch   (one command per line of standard input)\n";
    return 2;
}

// Parses a whole decimal argument into page, which is left untouched when the answer is false.
bool page_number(const char* text, unsigned int& page) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // Refuses text without digits, trailing characters ("12x" stops at the x) and values beyond 32
    // bits. Where unsigned long has 64 bits, "-1" wraps to the largest value and is refused by the
    // range check too.
    if (end == text || *end != '\0' || value > 0xFFFFFFFFul) return false;
    page = static_cast<unsigned int>(value);
    return true;
}

// info FILE [--page N]
int info(int argc, char** argv) {
    unsigned int page = 0;
    // Only two shapes are accepted: 3 arguments for a bare FILE, which reads page 0, and 5 with
    // --page N.
    if (argc == 5 && std::strcmp(argv[3], "--page") == 0) {
        if (!page_number(argv[4], page)) return usage();
    } else if (argc != 3) {
        return usage();
    }
    return print_tiff_info(argv[2], page, std::cout, std::cerr);
}

// decode IN.tif OUT [--page N] [--rle] [--raw]
int decode(int argc, char** argv) {
    // run_command lets decode through with 3 arguments, so the output name must be checked for
    // before argv[3] is read.
    if (argc < 4) return usage();
    DecodeRequest request;
    request.input = argv[2];
    request.output = argv[3];
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rle") == 0) {
            request.run_length = true;
        } else if (std::strcmp(argv[i], "--raw") == 0) {
            request.raw = true;
        } else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
            // ++i consumes the number, so the loop does not take it for an option. A final --page
            // without a number fails the condition above and ends in usage.
            if (!page_number(argv[++i], request.page)) return usage();
        } else {
            return usage();
        }
    }
    return decode_tiff_page(request, std::cerr);
}

// write OUT.tif IN.pnm... [--compression C] [--byte-order II|MM]
int write(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string compression = "none";
    bool big_endian = false;
    // argv[2] is the output, so the scan starts at 3. Options may stand before, between or after
    // the inputs, whose order is kept as the page order.
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--compression" && i + 1 < argc) {
            compression = argv[++i];
            // Names are checked here, before the output is touched; the accepted one is passed on
            // as text.
            if (compression != "none" && compression != "mh" && compression != "mmr" &&
                compression != "jpeg" && compression != "ojpeg") {
                return usage();
            }
        } else if (arg == "--byte-order" && i + 1 < argc) {
            const std::string order = argv[++i];
            if (order != "II" && order != "MM") return usage();
            big_endian = order == "MM";
        } else {
            inputs.push_back(arg);
        }
    }
    // "write out.tif --compression mmr" has enough arguments to get here but names no page.
    if (inputs.empty()) return usage();
    return write_tiff_pages(argv[2], inputs, compression, big_endian);
}

// merge OUT.tif IN.tif... [--compression none|mmr|jpeg]
int merge(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string compression = "none";
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--compression" && i + 1 < argc) {
            compression = argv[++i];
            // A shorter list than that of write: mh and ojpeg are refused here.
            if (compression != "none" && compression != "mmr" && compression != "jpeg") {
                return usage();
            }
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) return usage();
    return merge_tiff_files(argv[2], inputs, compression);
}

// argv[1] is the command, as on the command line.
int run_command(int argc, char** argv) {
    // The count is tested first in each condition, so argv[1] is not read when the program is
    // started without arguments.
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        return dump_tiff_directories(argv[2], std::cout, std::cerr);
    }
    if (argc >= 3 && std::strcmp(argv[1], "info") == 0) return info(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "write") == 0) return write(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "decode") == 0) return decode(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "merge") == 0) return merge(argc, argv);
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    // batch is handled here and not in run_command, which is the callback for each line. A line
    // saying "batch" therefore gets the usage text and cannot start a nested batch.
    if (argc == 2 && std::strcmp(argv[1], "batch") == 0) {
        return kel_image::run_batch(argv[0], run_command, 2, std::cin, std::cout);
    }
    return run_command(argc, argv);
}
