// kel-tiff: command-line driver of the TIFF code, used by the tests.
#include <cstring>
#include <iostream>

#include "tools/kel-tiff/DirectoryDump.h"

namespace {

int usage() {
    std::cerr << "usage: kel-tiff dump FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        return dump_tiff_directories(argv[2], std::cout, std::cerr);
    }
    return usage();
}
