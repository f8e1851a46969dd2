// kel-tiff: command-line driver of the TIFF code, used by the tests.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "tools/kel-tiff/DecodeCommand.h"
#include "tools/kel-tiff/DirectoryDump.h"
#include "tools/kel-tiff/InfoCommand.h"

namespace {

int usage() {
    std::cerr << "usage: kel-tiff dump FILE\n"
                 "       kel-tiff info FILE [--page N]\n"
                 "       kel-tiff decode IN.tif OUT.pnm [--page N] [--rle] [--raw]\n";
    return 2;
}

bool page_number(const char* text, unsigned int& page) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value > 0xFFFFFFFFul) return false;
    page = static_cast<unsigned int>(value);
    return true;
}

// info FILE [--page N]
int info(int argc, char** argv) {
    unsigned int page = 0;
    if (argc == 5 && std::strcmp(argv[3], "--page") == 0) {
        if (!page_number(argv[4], page)) return usage();
    } else if (argc != 3) {
        return usage();
    }
    return print_tiff_info(argv[2], page, std::cout, std::cerr);
}

// decode IN.tif OUT [--page N] [--rle] [--raw]
int decode(int argc, char** argv) {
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
            if (!page_number(argv[++i], request.page)) return usage();
        } else {
            return usage();
        }
    }
    return decode_tiff_page(request, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        return dump_tiff_directories(argv[2], std::cout, std::cerr);
    }
    if (argc >= 3 && std::strcmp(argv[1], "info") == 0) return info(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "decode") == 0) return decode(argc, argv);
    return usage();
}
