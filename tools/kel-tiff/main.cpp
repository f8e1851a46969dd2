// kel-tiff: command-line driver of the TIFF code, used by the tests.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/kel-tiff/DirectoryDump.h"
#include "tools/kel-tiff/InfoCommand.h"
#include "tools/kel-tiff/WriteCommand.h"

namespace {

int usage() {
    std::cerr << "usage: kel-tiff dump FILE\n"
                 "       kel-tiff info FILE [--page N]\n"
                 "       kel-tiff write OUT.tif IN.pnm... [--compression none|mh|mmr|jpeg|ojpeg]"
                 " [--byte-order II|MM]\n";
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

// write OUT.tif IN.pnm... [--compression C] [--byte-order II|MM]
int write(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string compression = "none";
    bool big_endian = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--compression" && i + 1 < argc) {
            compression = argv[++i];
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
    if (inputs.empty()) return usage();
    return write_tiff_pages(argv[2], inputs, compression, big_endian);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        return dump_tiff_directories(argv[2], std::cout, std::cerr);
    }
    if (argc >= 3 && std::strcmp(argv[1], "info") == 0) return info(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "write") == 0) return write(argc, argv);
    return usage();
}
