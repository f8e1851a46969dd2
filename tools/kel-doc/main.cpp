// kel-doc COMMAND ...: writes a document through one of the image library's document storages.

#include <cstring>
#include <iostream>

#include "tools/kel-doc/doc_arguments.h"
#include "tools/kel-doc/kel_doc_commands.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "kvd") == 0) {
        return kel_doc::kvd_command(argc - 2, argv + 2);
    }
    if (argc >= 2 && std::strcmp(argv[1], "pdf") == 0) {
        return kel_doc::pdf_command(argc - 2, argv + 2);
    }
    std::cerr << "usage: " << kel_doc::kvd_synopsis << "       " << kel_doc::pdf_synopsis;
    return 2;
}
