// Reads arbitrary bytes as a NAVO file: the parameter block, then every data record, once as
// stored text and once converted from UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* file = std::tmpfile();
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    static FMTLIBMpParam param;
    static FMTLIBMpData record;
    for (int pass = 0; pass < 2; ++pass) {
        std::rewind(file);
        std::uint32_t status = 0;
        FmtLibNavoGetParameter(file, &param, &status);
        param.char_set = pass == 0 ? 2 : FMTLIB_NAVO_CHARSET_UCS2;
        for (;;) {
            const int r = FmtLibNavoGetDataExt(file, &param, &record, &status);
            // A record handed out never claims more text than its area holds.
            if (r == 0 && (record.length < 0 || record.length > FMTLIB_MP_TEXT_SIZE)) {
                __builtin_trap();
            }
            if (status == FMTLIB_NAVO_END_OF_FILE || status == FMTLIB_NAVO_STREAM_ERROR) break;
        }
    }
    std::fclose(file);
    return 0;
}
