#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "tools/fmtlib-cli/fmtlib_cli_commands.h"

namespace fmtlib_cli {

namespace {

int usage() {
    std::fputs("usage: fmtlib-cli lpdf-sections --pages N --dir D\n", stderr);
    return 2;
}

}  // namespace

int run_lpdf_sections(int argc, char** argv) {
    long pages = 0;
    std::string dir;
    for (int i = 0; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pages") == 0) {
            char* end = nullptr;
            pages = std::strtol(argv[i + 1], &end, 10);
            if (end == argv[i + 1] || *end != '\0') return usage();
        } else if (std::strcmp(argv[i], "--dir") == 0) {
            dir = argv[i + 1];
        } else {
            return usage();
        }
    }
    if (argc % 2 != 0 || dir.empty() || pages < 1 || pages > FMTLIB_L_PDF_PAGE_MAX) return usage();
    fmtlib_testing::LpdfSectionDriver driver(dir, static_cast<uint32_t>(pages));
    const int r = driver.write_document(static_cast<uint32_t>(pages));
    if (r != 0) {
        std::fprintf(stderr, "fmtlib-cli lpdf-sections: failed (0x%x)\n", static_cast<unsigned>(r));
        return 1;
    }
    driver.keep_files();
    std::fputs(driver.slot_listing().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace fmtlib_cli
