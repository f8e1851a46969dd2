/*
 * Drives one zlib deflate stream held in the kit, from set-up through data blocks to the end.
 * FmtFlateCompressData picks a flushing or a finishing step, and both run a single deflate call
 * over the caller's input and output descriptors. There is no loop for more output, so a block
 * that does not fit is an error. Failures are reported with zlib's own message and recorded in the
 * kit, where a recorded error keeps a later finish from reaching zlib.
 */
#include <climits>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_flate/fmtflate_internal.h"

namespace {

// A positive value of 15 selects a 32,768-byte window and the zlib header and checksum around the
// data.
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;  // zlib's default

const char* zlib_message(const z_stream& z) { return z.msg != nullptr ? z.msg : "???"; }

// One deflate call over the two descriptors; the output length is what was produced.
int run_deflate(FmtFlateKit* kit, FmtFlateData* in, FmtFlateData* out, int flush) {
    kit->z.next_in = in->ptr;
    kit->z.avail_in = static_cast<uInt>(in->len);
    kit->z.next_out = out->ptr;
    // zlib counts room in uInt, so a larger buffer is offered only up to UINT_MAX bytes.
    kit->z.avail_out = static_cast<uInt>(out->size > UINT_MAX ? UINT_MAX : out->size);
    const uInt room = kit->z.avail_out;
    const int r = deflate(&kit->z, flush);
    // With 1000 bytes of room and 300 left afterwards, the length is 700.
    out->len = room - kit->z.avail_out;
    if (out->len != 0) {
        FmtFlateTrace("Deflate() Z_OK. size_out=%d(0x%x).\n", static_cast<int>(out->len),
                      static_cast<unsigned>(out->len));
        FmtFlateTrace("zinfo->z.avail_out=%d\n", static_cast<int>(kit->z.avail_out));
    }
    return r;
}

}  // namespace

extern "C" {

int FmtFlateDeflateInit(int kind, FmtFlateKit* kit, int level) {
    // The callbacks must be in place before deflateInit2, which already allocates through them.
    // The kit's address is kept as opaque, so the kit must not move until the stream is ended.
    kit->z.zalloc = FmtFlateMemAlloc;
    kit->z.zfree = FmtFlateMemFree;
    kit->z.opaque = kit;
    if (deflateInit2(&kit->z, level, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        FMTFLATE_ERR(kind, "fmtflate_zlib", "FmtFlateDeflateInit() Error.\n");
        FMTFLATE_ERR(kind, "fmtflate_zlib", "deflateInit(): %s\n", zlib_message(kit->z));
        FmtFlateSetError(kit, FMTFLATE_ERR_INIT);
        return -1;
    }
    return 0;
}

int FmtFlateDeflate(int kind, FmtFlateKit* kit, FmtFlateData* in, FmtFlateData* out) {
    if (run_deflate(kit, in, out, Z_SYNC_FLUSH) != Z_OK) {
        FMTFLATE_ERR(kind, "fmtflate_zlib", "deflate: %s\n", zlib_message(kit->z));
        FmtFlateSetError(kit, FMTFLATE_ERR_DEFLATE);
        return -1;
    }
    // deflate also gives Z_OK when the output fills up before the input is used, so leftover input
    // is checked separately.
    if (kit->z.avail_in != 0) {
        FMTFLATE_ERR(kind, "fmtflate_zlib", "zinfo->z.avail_in=%d\n",
                     static_cast<int>(kit->z.avail_in));
        FMTFLATE_ERR(kind, "fmtflate_zlib", "size_out=%d\n", static_cast<int>(out->len));
        FMTFLATE_ERR(kind, "fmtflate_zlib", "error return...\n");
        FmtFlateSetError(kit, FMTFLATE_ERR_INPUT_LEFT);
        return -1;
    }
    return 0;
}

// The whole rest of the stream must fit into the output's room.
int FmtFlateDeflateFinish(int kind, FmtFlateKit* kit, FmtFlateData* in, FmtFlateData* out) {
    // Z_FINISH gives Z_STREAM_END only once everything is written; Z_OK here means the output ran
    // out of room.
    if (run_deflate(kit, in, out, Z_FINISH) != Z_STREAM_END) {
        FMTFLATE_ERR(kind, "fmtflate_zlib", "deflate: %s\n", zlib_message(kit->z));
        FmtFlateSetError(kit, FMTFLATE_ERR_DEFLATE);
        return -1;
    }
    return 0;
}

int FmtFlateDeflateEnd(int kind, FmtFlateKit* kit) {
    // zlib frees the stream but gives Z_DATA_ERROR when it is ended with data unfinished, so that
    // case is reported as a failure too.
    if (deflateEnd(&kit->z) != Z_OK) {
        FMTFLATE_ERR(kind, "fmtflate_zlib", "FmtFlateDeflateEnd() Error.\n");
        FMTFLATE_ERR(kind, "fmtflate_zlib", "deflateEnd: %s\n", zlib_message(kit->z));
        FmtFlateSetError(kit, FMTFLATE_ERR_END);
        return -1;
    }
    return 0;
}

int FmtFlateCompressData(int kind, FmtFlateKit* kit, FmtFlateData* in, FmtFlateData* out,
                         int finish) {
    int r = 0;
    if (!finish) {
        r = FmtFlateDeflate(kind, kit, in, out);
    } else if (kit->error != 0) {
        // A broken stream is not finished: zlib is not called again.
        FMTFLATE_ERR(kind, "fmtflate_zlib", "error already has occured.\n");
        r = -1;
    } else {
        r = FmtFlateDeflateFinish(kind, kit, in, out);
    }
    if (r != 0) {
        FMTFLATE_ERR(kind, "fmtflate_zlib", "FmtFlateWriteFileData() Error.\n");
        // The steps above have recorded their own code by now, and the first error sticks.
        FmtFlateSetError(kit, FMTFLATE_ERR_COMPRESS);
    }
    return r;
}

}  // extern "C"
