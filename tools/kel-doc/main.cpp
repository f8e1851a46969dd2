// kel-doc COMMAND ...: writes a document through one of the image library's document storages.

#include <cstring>
#include <iostream>

#include "tools/kel-doc/kel_doc_commands.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "kvd") == 0) {
        return kel_doc::kvd_command(argc - 2, argv + 2);
    }
    if (argc >= 2 && std::strcmp(argv[1], "pdf") == 0) {
        return kel_doc::pdf_command(argc - 2, argv + 2);
    }
    std::cerr
        << "usage: kel-doc kvd -o OUT [--same-size] [--reverse] [--creator TEXT]\n"
           "           [--attr KIND:NAME=VALUE]... [--temp-dir DIR] PAGE...\n"
           "       kel-doc pdf -o OUT [--linearized] [--creator TEXT] [--attr NAME=VALUE]...\n"
           "           [--temp-dir DIR] PAGE...\n";
    return 2;
}
