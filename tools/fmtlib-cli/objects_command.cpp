/*
 * Writes N small PDF objects through the maker and prints the offset the maker recorded for each,
 * so that the offsets can be compared with the bytes. run_objects checks the arguments and sets up
 * the maker with a temporary work directory. write_objects then appends objects to the buffer in
 * Run, and drain moves that buffer to the bytes file. print_offsets reads the maker's table and
 * its xref work file, so it has to run before the closing maker calls.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "tools/fmtlib-cli/fmtlib_cli_commands.h"

namespace fmtlib_cli {

namespace {

constexpr int32_t kOutCapacity = 1436064;
// The buffer is emptied once its free room is down to this, that is from 1436064 - 11289 = 1424775
// used bytes on.
constexpr int32_t kDrainRoom = 11289;
constexpr long kMaxObjects = 1000000;

// pbuf.buf starts null and must be pointed at out before the maker is used. pbuf.size has to match
// the length of out.
struct Run {
    FMTLIBPdfMakerParam maker{};
    FMTLIBPdfAllocator system{};
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kOutCapacity);
    FMTLIBPdfOutBuf pbuf{kOutCapacity, 0, nullptr};
    FILE* bytes = nullptr;
};

// Called after each object, so more than kDrainRoom bytes are free when the next one starts. A
// short write has already reset used, so the caller must stop on false.
bool drain(Run& run, bool always) {
    if (!always && run.pbuf.size - run.pbuf.used > kDrainRoom) return true;
    const auto n = static_cast<std::size_t>(run.pbuf.used);
    run.pbuf.used = 0;
    return std::fwrite(run.out.data(), 1, n, run.bytes) == n;
}

// One object with an empty dictionary; reserved numbers are placed among the counted ones.
bool write_object(Run& run, int mode, int32_t number) {
    return FmtLibPdfMakerPutObjectStart(0, &run.maker, &run.pbuf, mode | FMTLIB_PDF_OBJ_DICT,
                                        number) == 0 &&
           FmtLibPdfMakerPutWordMain(0, &run.maker, &run.pbuf, ">>\nendobj\n", number, 0, 0, 0) ==
               0 &&
           drain(run, false);
}

bool write_objects(Run& run, long count) {
    const long counted = count - FMTLIB_PDF_MAKER_RESERVED;
    int32_t reserved = 1;
    for (long k = 0; k < counted; ++k) {
        if (!write_object(run, 0, 0)) return false;
        // Reserved object r follows counted object r * counted / 25.
        while (reserved <= FMTLIB_PDF_MAKER_RESERVED && k + 1 >= reserved * counted / 25) {
            if (!write_object(run, FMTLIB_PDF_OBJ_RESERVED, reserved++)) return false;
        }
    }
    // Does work only when N equals the reserved count and the loop above never ran.
    while (reserved <= FMTLIB_PDF_MAKER_RESERVED) {
        if (!write_object(run, FMTLIB_PDF_OBJ_RESERVED, reserved++)) return false;
    }
    return drain(run, true);
}

// Full blocks from the work file, then the block still in the table.
bool print_offsets(Run& run) {
    const int32_t count = run.maker.object.count;
    int32_t held = 0;
    FmtLibPdfDiskGetSize(0, run.maker.object.xref_disk, &held);
    // An exact multiple keeps its last full block in the table: for two blocks' worth of objects,
    // (2B - 1) / B = 1 block is read from the file.
    const int32_t blocks =
        count > FMTLIB_PDF_MAKER_XREF_BLOCK ? (count - 1) / FMTLIB_PDF_MAKER_XREF_BLOCK : 0;
    std::printf("xref-file-bytes %d\n", held);
    std::vector<std::uint32_t> block(FMTLIB_PDF_MAKER_XREF_BLOCK);
    int32_t n = 1;
    for (int32_t b = 0; b < blocks; ++b) {
        const int want = FMTLIB_PDF_MAKER_XREF_BLOCK * 4;
        if (FmtLibPdfDiskRead(0, run.maker.object.xref_disk, block.data(), want) != want) {
            return false;
        }
        for (const std::uint32_t offset : block) std::printf("%d %u\n", n++, offset);
    }
    // n carries on from the file blocks while the table index restarts at 0.
    for (int32_t i = 0; n <= count; ++i) std::printf("%d %u\n", n++, run.maker.object.xref_tbl[i]);
    return true;
}

}  // namespace

int run_objects(int argc, char** argv) {
    char* end = nullptr;
    const long count = argc == 2 ? std::strtol(argv[0], &end, 10) : 0;
    // argc is tested first because end stays null unless strtol ran.
    if (argc != 2 || *end != '\0' || count < FMTLIB_PDF_MAKER_RESERVED || count > kMaxObjects) {
        std::fputs("usage: fmtlib-cli objects N BYTES-FILE (24 <= N <= 1000000)\n", stderr);
        return 2;
    }
    Run run;
    run.pbuf.buf = run.out.data();
    char dir_template[] = "/tmp/fmtlib-cli-XXXXXX";
    const char* dir = mkdtemp(dir_template);
    run.bytes = std::fopen(argv[1], "wb");
    bool ok = dir != nullptr && run.bytes != nullptr &&
              FmtLibPdfMakerInit(0, &run.maker, 1, 0, &run.system) == 0 &&
              FmtLibPdfMakerInit2(0, &run.maker, 0, dir) == 0 &&
              FmtLibPdfMakerInitParam(0, &run.maker) == 0 && write_objects(run, count);
    // Closing flushes the last bytes, so a late write error shows up here.
    if (run.bytes != nullptr && std::fclose(run.bytes) != 0) ok = false;
    ok = ok && print_offsets(run);
    FmtLibPdfMakerInitParam(0, &run.maker);
    FmtLibPdfMakerEnd(0, &run.maker, &run.system);
    if (dir != nullptr) rmdir(dir);
    if (!ok) std::fputs("fmtlib-cli objects: writing failed\n", stderr);
    return ok && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace fmtlib_cli
