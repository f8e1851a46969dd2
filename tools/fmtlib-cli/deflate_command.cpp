/*
 * Compresses standard input to standard output as one flate stream, chunk by chunk, so input of
 * any length needs fixed memory. The handle must be created, initialised and started before data
 * goes in, and ended to get the last bytes out.
 */
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_flate.h"
#include "tools/fmtlib-cli/fmtlib_cli_commands.h"

namespace fmtlib_cli {

namespace {

constexpr std::size_t kChunk = 1 << 16;
// Room for a chunk and a staged piece, with the compressor's 1.05 margin.
constexpr std::size_t kOutRoom = kChunk + kChunk / 20 + 2 * FMTLIB_PDF_FLATE_PIECE;

// A negative n is an error code from the compressor; zero writes nothing and counts as success.
bool write_out(const std::vector<std::uint8_t>& out, int n) {
    if (n < 0) {
        std::fprintf(stderr, "fmtlib-cli deflate: compression failed (%d)\n", n);
        return false;
    }
    return std::fwrite(out.data(), 1, static_cast<std::size_t>(n), stdout) ==
           static_cast<std::size_t>(n);
}

bool compress_stdin(FMTLIBPdfFlateHdl* hdl) {
    std::vector<std::uint8_t> in(kChunk), out(kOutRoom);
    const FMTLIBPdfBuffer area{static_cast<std::uint32_t>(out.size()), out.data()};
    std::size_t n = 0;
    while ((n = std::fread(in.data(), 1, in.size(), stdin)) > 0) {
        if (!write_out(out, FmtLibPdfFlateCompProceed(0, hdl, &area, in.data(),
                                                      static_cast<std::int32_t>(n)))) {
            return false;
        }
    }
    // fread returns 0 at the end and on an error alike, so ferror decides whether the stream may
    // be finished.
    return !std::ferror(stdin) && write_out(out, FmtLibPdfFlateCompEnd(0, hdl, &area));
}

}  // namespace

int run_deflate(int argc, char**) {
    if (argc != 0) {
        std::fputs("usage: fmtlib-cli deflate < data > flate-stream\n", stderr);
        return 2;
    }
    FMTLIBPdfAllocator system{};
    FMTLIBPdfFlateHdl* hdl = nullptr;
    if (FmtLibPdfFlateCreate(0, &hdl, &system) != 0 || FmtLibPdfFlateDiskInit(0, hdl, 0) != 0 ||
        FmtLibPdfFlateCompStart(0, hdl) != 0) {
        std::fputs("fmtlib-cli deflate: cannot start the compressor\n", stderr);
        // The handle is still null if creation itself failed; after a later step fails it must be
        // released.
        if (hdl != nullptr) FmtLibPdfFlateDestroy(0, hdl, &system);
        return 1;
    }
    const bool ok = compress_stdin(hdl);
    FmtLibPdfFlateDestroy(0, hdl, &system);
    return ok && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace fmtlib_cli
