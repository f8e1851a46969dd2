// kel-tiff: command-line driver of the TIFF code, used by the tests.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "tools/kel-tiff/DirectoryDump.h"
#include "tools/kel-tiff/InfoCommand.h"

namespace {

int usage() {
    std::cerr << "usage: kel-tiff dump FILE\n"
                 "       kel-tiff info FILE [--page N]\n";
    return 2;
}

// info FILE [--page N]
int info(int argc, char** argv) {
    unsigned long page = 0;
    if (argc == 5 && std::strcmp(argv[3], "--page") == 0) {
        char* end = nullptr;
        page = std::strtoul(argv[4], &end, 10);
        if (end == argv[4] || *end != '\0' || page > 0xFFFFFFFFul) return usage();
    } else if (argc != 3) {
        return usage();
    }
    return print_tiff_info(argv[2], static_cast<unsigned int>(page), std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        return dump_tiff_directories(argv[2], std::cout, std::cerr);
    }
    if (argc >= 3 && std::strcmp(argv[1], "info") == 0) return info(argc, argv);
    return usage();
}
