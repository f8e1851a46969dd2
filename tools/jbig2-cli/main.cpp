// jbig2-cli COMMAND ARGS...: drives the JBIG2 decoder's modules from the command line.
//   jbig2-cli mmr IN.tif > OUT.pbm             (a G4 TIFF strip through the MMR decoder)
//   jbig2-cli decode [GLOBALS] PAGE > OUT.pbm  (an embedded page stream and its globals)
#include <cstdio>
#include <cstring>

#include "tools/jbig2-cli/DecodeCommand.h"
#include "tools/jbig2-cli/MmrCommand.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "mmr") == 0) {
        return jbig2_cli_mmr(argv[2], stdout);
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "decode") == 0) {
        return jbig2_cli_decode(argc == 4 ? argv[2] : nullptr, argv[argc - 1], stdout);
    }
    std::fprintf(stderr,
                 "usage: jbig2-cli mmr IN.tif > OUT.pbm\n"
                 "       jbig2-cli decode [GLOBALS] PAGE > OUT.pbm\n");
    return 2;
}
