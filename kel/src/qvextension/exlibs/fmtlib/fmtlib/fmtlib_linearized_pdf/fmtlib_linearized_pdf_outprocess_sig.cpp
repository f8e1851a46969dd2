// The signature pass: the finished file, every field filled, into the signature digest except
// the signature dictionary's own field, which is then completed and placed.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_outprocess_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"

namespace {

using namespace fmtlib_l_pdf_out;

// Progress around the dictionary's field: kBefore until the block in which it starts, kInside
// while blocks still lie under it, kAfter once its end is passed, kPlaced when its bytes are
// ready.
enum : int32_t { kHeader = 0, kBefore = 1, kInside = 2, kAfter = 3, kPlaced = 4 };

int digest(int kind, L_PDF_OutProcess& out, const uint8_t* data, uint32_t n, const char* what) {
    // Empty pieces are normal, for example when the field starts at the first byte of a block.
    if (n == 0) return 0;
    const int r = FmtLibPdfSigAddDigest(kind, out.adjust->sig, data, static_cast<int32_t>(n));
    if (r == 0) return 0;
    OUT_ERR(kind, "%s", what);
    return FmtLib_L_PDF_cvtErrorNum(kind, r);
}

// The dictionary's first part, written into the signature buffer and digested there.
int start_dictionary(int kind, L_PDF_OutProcess& out) {
    L_PDF_AdjustData& a = *out.adjust;
    FMTLIBPdfEncHdl* enc = FmtLib_L_PDF_EncryptSwitch(&out.file) != 0 ? a.enc : nullptr;
    const FMTLIBPdfBuffer area{FMTLIB_L_PDF_SIG_BUFFER, out.sig_buffer};
    int32_t written = 0;
    const int r = FmtLibPdfSigAddDigestSigDic(kind, a.sig, enc, &area, &written, a.sig_number,
                                              static_cast<int32_t>(a.slots.single[8].value));
    if (r != 0) {
        OUT_ERR(kind, "AddDigestSigDict() ret error.\n");
        return FmtLib_L_PDF_cvtErrorNum(kind, r);
    }
    // Kept for place_signature(), which appends the rest of the dictionary at this point of the
    // buffer.
    out.sig_first_length = static_cast<uint32_t>(written);
    return 0;
}

// A first-page block, piece by piece around the signature dictionary's field.
int digest_first_page(int kind, L_PDF_OutProcess& out, const uint8_t* block, uint32_t length) {
    const L_PDF_Slot& field = out.adjust->slots.single[23];
    const uint32_t block_start = out.fp_digested;
    const uint32_t block_end = block_start + length;
    uint32_t at = 0;  // bytes of the block consumed
    int r = 0;
    if (out.sig_phase == kBefore) {
        // A field starting exactly at the block's end is left to the next block, where the piece
        // before it is empty.
        if (field.position >= block_start && field.position < block_end) {
            const uint32_t n = field.position - block_start;
            r = digest(kind, out, block, n, "FirstPage Front1 SigAddDigest() ret error.\n");
            if (r == 0) r = start_dictionary(kind, out);
            at = n;
            out.sig_phase = kInside;
        } else {
            r = digest(kind, out, block, length, "FirstPage Front2 SigAddDigest() ret error.\n");
            at = length;
        }
    }
    if (r == 0 && out.sig_phase == kInside) {
        const uint64_t field_end = uint64_t{field.position} + field.width;
        // The field goes on in the next block, so the rest of this one is skipped and the phase
        // stays kInside.
        if (field_end > block_end) {
            at = length;
        } else {
            at = static_cast<uint32_t>(field_end - block_start);
            out.sig_phase = kAfter;
        }
    }
    if (r == 0 && out.sig_phase == kAfter && at < length) {
        r = digest(kind, out, block + at, length - at, "FirstPage End SigAddDigest() ret error.\n");
    }
    out.fp_digested = block_end;
    return r;
}

// The dictionary's rest after its first part; the field's bytes become the buffer's start.
int place_signature(int kind, L_PDF_OutProcess& out) {
    L_PDF_Slot& field = out.adjust->slots.single[23];
    const FMTLIBPdfBuffer rest{FMTLIB_L_PDF_SIG_BUFFER - out.sig_first_length,
                               out.sig_buffer + out.sig_first_length};
    int32_t written = 0;
    const int r = FmtLibPdfSigReadOnlySigDic(kind, out.adjust->sig, &rest, &written);
    if (r != 0) {
        OUT_ERR(kind, "SigReadOnlySigDic() ret error.\n");
        return FmtLib_L_PDF_cvtErrorNum(kind, r);
    }
    // The field is copied whole from the buffer: the dictionary must cover it.
    if (out.sig_first_length + static_cast<uint32_t>(written) < field.width) {
        OUT_ERR(kind, "SigReadOnlySigDic() short dictionary %d.\n",
                static_cast<int>(out.sig_first_length) + written);
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    // The slot only points into the output object, which therefore has to outlive every use of the
    // slot. With the pointer set, OutputData_Adjust() no longer passes over a type 23 field.
    field.data = out.sig_buffer;
    out.sig_phase = kPlaced;
    // This is the state in which the signature pass began, so the file can be run through again
    // with the field filled. Calling SigData() once more after the 2 would start another digest
    // pass.
    out.state = FMTLIB_L_PDF_OUT_PREPARED;
    return 2;
}

}  // namespace

extern "C" int FmtLib_L_PDF_outProcess_SigData(int kind, L_PDF_OutProcess* out) {
    if (out == nullptr) return invalid(kind, "outProcess_SigData");
    if (out->state < FMTLIB_L_PDF_OUT_PREPARED || out->state > FMTLIB_L_PDF_OUT_COMPLETE ||
        out->adjust == nullptr || out->adjust->sig == nullptr) {
        return state_error(kind, "outProcess_SigData", out->state);
    }
    // Taken before OutputData(), which may move the state on; the saved value decides which
    // section the returned block is treated as.
    const uint8_t state = out->state;
    if (state == FMTLIB_L_PDF_OUT_COMPLETE) return place_signature(kind, *out);
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    const int r = FmtLib_L_PDF_outProcess_OutputData(kind, out, &block, &length);
    if (r != 1) return r;
    // The first block arrives with the state still at PREPARED. Each header block resets the
    // count, so first-page offsets start at 0.
    if (state == FMTLIB_L_PDF_OUT_PREPARED || state == FMTLIB_L_PDF_OUT_HEADER) {
        out->sig_phase = kBefore;
        out->fp_digested = 0;
        const int d = digest(kind, *out, block, length, "Header SigAddDigest() ret error.\n");
        return d != 0 ? d : 1;
    }
    if (state == FMTLIB_L_PDF_OUT_FIRST_PAGE) {
        const int d = digest_first_page(kind, *out, block, length);
        return d != 0 ? d : 1;
    }
    // The signature field is looked for in first-page blocks only, so blocks of the remaining
    // section are digested whole.
    const int d = digest(kind, *out, block, length, "Pages SigAddDigest() ret error.\n");
    return d != 0 ? d : 1;
}
