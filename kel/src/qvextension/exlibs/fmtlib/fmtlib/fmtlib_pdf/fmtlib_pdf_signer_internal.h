// Pieces shared by the signer's source files.
#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"

namespace fmtlib_pdf_signer {

inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer";
#define SIG_ERR(kind, ...) FMTLIB_REPORT(kind, "PDF", ::fmtlib_pdf_signer::kSourcePath, __VA_ARGS__)

// Where put text goes: the area at *count, the rest to the spill file. With neither, the text
// is only measured into *count. `total` counts every byte put, spilled ones included.
struct Sink {
    const FMTLIBPdfBuffer* area;
    FMTLIBPdfDiskParam* spill;
    int32_t* count;
    int64_t total;
};

bool valid_ref(FMTLIBPdfSigRef ref);
FMTLIBPdfObjRef to_obj_ref(FMTLIBPdfSigRef ref);

// Puts bytes: enciphered as a string of `string_ref` when `encipher` and an encryption handle
// are given, and fed to the digest when `digest` is set. 0 or an error number.
int FmtLibPdfSignerPutDataMain(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink,
                               const uint8_t* data, int32_t length, FMTLIBPdfEncHdl* enc,
                               FMTLIBPdfSigRef string_ref, bool encipher, bool digest);
int FmtLibPdfSignerPutWordMain(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, const char* text,
                               FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef string_ref, bool encipher,
                               bool digest);

// Hands out one dictionary: from its spill file, or produced on the first call; 0 when it is
// complete, 6 while more waits.
template <typename Produce>
int drain_dictionary(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                     int32_t* written, FMTLIBPdfDiskParam* spill, uint8_t flag, Produce produce);
int drain_spill(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                int32_t* written, FMTLIBPdfDiskParam* spill, bool* had_bytes);
int finish_drain(int kind, FMTLIBPdfSignerParam_t* hdl, FMTLIBPdfDiskParam* spill, uint8_t flag);

template <typename Produce>
int drain_dictionary(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                     int32_t* written, FMTLIBPdfDiskParam* spill, uint8_t flag, Produce produce) {
    bool had_bytes = false;
    int r = drain_spill(kind, hdl, area, written, spill, &had_bytes);
    if (r != 0) return r;
    if (!had_bytes) {
        Sink sink{area, spill, written, 0};
        r = produce(sink);
        if (r != 0) return r;
    }
    return finish_drain(kind, hdl, spill, flag);
}

}  // namespace fmtlib_pdf_signer
