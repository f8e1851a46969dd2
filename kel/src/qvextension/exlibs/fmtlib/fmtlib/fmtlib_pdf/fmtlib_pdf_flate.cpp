/*
 * Deflates a byte stream through a handle that gathers input in a fixed buffer and passes it to
 * the FmtFlate kit one full piece at a time, so the caller's chunk sizes do not decide where the
 * pieces fall. A handle goes from created to ready, then to compressing between start and end; end
 * or cancel makes it ready for another stream. Proceed and end write to the caller's area and
 * return the byte count, 0 meaning that nothing was compressed yet, so the caller must join the
 * outputs in call order.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_flate.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"

namespace {

constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_flate";
#define PDF_ERR(kind, ...) FMTLIB_REPORT(kind, "PDF", kSourcePath, __VA_ARGS__)

constexpr int kLevel = 9;
// An output area must be at least 1.05 times the data: 1000 bytes accept 952 (999.6) and refuse
// 953 (1000.65).
constexpr double kWorstGrowth = 1.05;

// Room of an output area as a byte count the results can carry.
std::size_t usable_room(const FMTLIBPdfBuffer& out) {
    // Results are int, so a larger area is cut to INT_MAX and the running total still fits the
    // return value.
    return out.size > INT_MAX ? static_cast<std::size_t>(INT_MAX) : out.size;
}

// Compresses the full staging buffer behind the bytes already produced.
bool compress_piece(FMTLIBPdfFlateHdl* hdl, const FMTLIBPdfBuffer& out, std::size_t& produced) {
    FmtFlateData in{hdl->buf, FMTLIB_PDF_FLATE_PIECE, FMTLIB_PDF_FLATE_PIECE};
    FmtFlateData piece_out{out.buf + produced, usable_room(out) - produced, 0};
    // The final argument is 0 here and 1 in the end call, which tells the kit whether this is the
    // last input.
    if (FmtFlateAdd(hdl->kit, &in, &piece_out, 0) != 0) return false;
    hdl->count = 0;
    produced += piece_out.len;
    return true;
}

}  // namespace

extern "C" {

int FmtLibPdfFlateCreate(int kind, FMTLIBPdfFlateHdl** hdl, FMTLIBPdfAllocator* allocator) {
    if (hdl == nullptr) {
        PDF_ERR(kind, "FmtLibPdfFlateCreate: arg err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // Neither this function nor start sets count, so staging relies on the allocation being
    // zeroed.
    auto* h =
        static_cast<FMTLIBPdfFlateHdl*>(fmtlib_pdf_calloc(allocator, sizeof(FMTLIBPdfFlateHdl)));
    if (h == nullptr) {
        PDF_ERR(kind, "FmtLibPdfFlateCreate: alloc FMTLIBPdfFlateHdl err\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    h->kit = FmtFlateCreate(kind, allocator);
    if (h->kit == nullptr) {
        PDF_ERR(kind, "FmtLibPdfFlateCreate: FmtFlateCreate() err\n");
        // The caller gets the handle only on success, so on this path it must be freed here.
        fmtlib_pdf_free(allocator, h);
        return FMTLIB_PDF_ERR_FLATE;
    }
    h->state = FMTLIB_PDF_FLATE_CREATED;
    *hdl = h;
    return 0;
}

int FmtLibPdfFlateDiskInit(int kind, FMTLIBPdfFlateHdl* hdl, int) {
    if (hdl == nullptr) {
        PDF_ERR(kind, "FmtLibPdfFlateDiskInit: arg err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // Only a fresh handle passes; a second call gets the status error.
    if (hdl->state != FMTLIB_PDF_FLATE_CREATED) {
        PDF_ERR(kind, "FmtLibPdfFlateDiskInit: stat err\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    hdl->state = FMTLIB_PDF_FLATE_READY;
    return 0;
}

int FmtLibPdfFlateDestroy(int kind, FMTLIBPdfFlateHdl* hdl, FMTLIBPdfAllocator* allocator) {
    if (hdl == nullptr) {
        PDF_ERR(kind, "FmtLibPdfFlateDestroy: arg err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // A kit failure is only reported: the handle is freed and 0 returned all the same, so the
    // pointer is dead after this call. The state is not checked, so a stream may still be open.
    if (FmtFlateDestroy(hdl->kit) != 0) {
        PDF_ERR(kind, "FmtLibPdfFlateDestroy: FmtFlateDestroy() err(%d)\n", -1);
    }
    fmtlib_pdf_free(allocator, hdl);
    return 0;
}

int FmtLibPdfFlateCancel(int kind, FMTLIBPdfFlateHdl* hdl) {
    if (hdl == nullptr) {
        PDF_ERR(kind, "FmtLibPdfFlateCancel: arg err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // Ready is accepted too, so a handle can be cancelled twice or before any start.
    if (hdl->state != FMTLIB_PDF_FLATE_READY && hdl->state != FMTLIB_PDF_FLATE_COMPRESSING) {
        PDF_ERR(kind, "FmtLibPdfFlateCancel: stat err\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    FmtFlateCancel(hdl->kit);
    hdl->state = FMTLIB_PDF_FLATE_READY;
    std::memset(hdl->buf, 0, sizeof hdl->buf);
    // Start does not reset count; without this line as many zero bytes as were staged would lead
    // the next stream.
    hdl->count = 0;
    return 0;
}

int FmtLibPdfFlateCompStart(int kind, FMTLIBPdfFlateHdl* hdl) {
    if (hdl == nullptr) {
        PDF_ERR(kind, "FmtLibPdfFlateCompStart: arg err hdl\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->state != FMTLIB_PDF_FLATE_READY) {
        PDF_ERR(kind, "FmtLibPdfFlateCompStart: stat err\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    if (FmtFlateStart(hdl->kit, kLevel) != 0) {
        PDF_ERR(kind, "FmtLibPdfFlateCompStart: FmtFlateStart err(%d)\n",
                FmtFlateGetError(hdl->kit));
        return FMTLIB_PDF_ERR_FLATE;
    }
    hdl->state = FMTLIB_PDF_FLATE_COMPRESSING;
    return 0;
}

int FmtLibPdfFlateCompProceed(int kind, FMTLIBPdfFlateHdl* hdl, const FMTLIBPdfBuffer* out,
                              const uint8_t* data, int32_t length) {
    if (hdl == nullptr || out == nullptr || data == nullptr || out->buf == nullptr || length < 0) {
        PDF_ERR(kind, "FmtLibPdfFlateCompProceed: parameter err.\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->state != FMTLIB_PDF_FLATE_COMPRESSING) {
        PDF_ERR(kind, "FmtLibPdfFlateCompProceed: stat err\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    if (length == 0) return 0;
    // Computed in double, as 1.05 times the length can exceed int32_t. No byte is staged before
    // this check, so a refused call leaves the stream as it was and can be repeated with a larger
    // area.
    if (static_cast<double>(length) * kWorstGrowth > static_cast<double>(out->size)) {
        PDF_ERR(kind, "FmtLibPdfFlateCompProceed: not enough outbufsize(outbufsize=%d)\n",
                static_cast<int>(out->size));
        return FMTLIB_PDF_ERR_SPACE;
    }
    std::size_t produced = 0;
    std::size_t left = static_cast<std::size_t>(length);
    // Each round fills the buffer and compresses it; equality counts, so an exactly full buffer is
    // not kept waiting. With 100 bytes staged and 25000 given, the rounds take 10140 and 10240
    // bytes and 4620 stay behind. After a successful call count is thus at most 10239, and the
    // next take at least 1.
    while (left >= static_cast<std::size_t>(FMTLIB_PDF_FLATE_PIECE - hdl->count)) {
        const std::size_t take = FMTLIB_PDF_FLATE_PIECE - hdl->count;
        std::memcpy(hdl->buf + hdl->count, data, take);
        data += take;
        left -= take;
        if (!compress_piece(hdl, *out, produced)) {
            PDF_ERR(kind, "FmtLibPdfFlateCompProceed: FmtFlateAdd err(%d)\n",
                    FmtFlateGetError(hdl->kit));
            return FMTLIB_PDF_ERR_FLATE;
        }
        if (left == 0) return static_cast<int>(produced);
    }
    // The loop ended because left is below the free room, so this copy cannot overrun the buffer.
    std::memcpy(hdl->buf + hdl->count, data, left);
    hdl->count += static_cast<int32_t>(left);
    return static_cast<int>(produced);
}

int FmtLibPdfFlateCompEnd(int kind, FMTLIBPdfFlateHdl* hdl, const FMTLIBPdfBuffer* out) {
    if (hdl == nullptr || out == nullptr || out->buf == nullptr) {
        PDF_ERR(kind, "FmtLibPdfFlateCompEnd: parameter err.\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->state != FMTLIB_PDF_FLATE_COMPRESSING) {
        PDF_ERR(kind, "FmtLibPdfFlateCompEnd: stat err\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    // Nothing has changed yet, so a refused end can be repeated with a larger area.
    if (static_cast<double>(hdl->count) * kWorstGrowth > static_cast<double>(out->size)) {
        PDF_ERR(kind, "FmtLibPdfFlateCompEnd: not enough outbufsize(outbufsize=%d)\n",
                static_cast<int>(out->size));
        return FMTLIB_PDF_ERR_SPACE;
    }
    FmtFlateData in{hdl->buf, FMTLIB_PDF_FLATE_PIECE, static_cast<uint64_t>(hdl->count)};
    FmtFlateData rest{out->buf, usable_room(*out), 0};
    // Runs even with nothing staged, because this call finishes the stream.
    if (FmtFlateAdd(hdl->kit, &in, &rest, 1) != 0) {
        PDF_ERR(kind, "FmtLibPdfFlateCompEnd: FmtFlateAdd err(%d)\n", FmtFlateGetError(hdl->kit));
        return FMTLIB_PDF_ERR_FLATE;
    }
    hdl->count = 0;
    if (FmtFlateEnd(hdl->kit) != 0) {
        PDF_ERR(kind, "FmtLibPdfFlateCompEnd: FmtFlateEnd err(%d)\n", FmtFlateGetError(hdl->kit));
        return FMTLIB_PDF_ERR_FLATE;
    }
    // Ready rather than created, so the next stream starts without another disk init.
    hdl->state = FMTLIB_PDF_FLATE_READY;
    return static_cast<int>(rest.len);
}

}  // extern "C"
