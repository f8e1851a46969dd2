// jbig2-cli COMMAND ARGS...: drives the JBIG2 decoder's modules from the command line.
#include <cstdio>
#include <cstring>

#include "tools/jbig2-cli/MmrCommand.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "mmr") == 0) {
        return jbig2_cli_mmr(argv[2], stdout);
    }
    std::fprintf(stderr, "usage: jbig2-cli mmr IN.tif > OUT.pbm\n");
    return 2;
}
