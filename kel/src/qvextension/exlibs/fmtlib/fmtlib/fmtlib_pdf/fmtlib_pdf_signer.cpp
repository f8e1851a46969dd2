// The signer's life cycle, its settings and the digest of the file's bytes.
#include <cstring>
#include <iterator>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_pdf_signer;

constexpr int32_t kDigestSha1 = 33;
constexpr int32_t kSignedDataMode = 1;

// Gives the address of a disk slot, so FmtLibPdfDiskInit can fill it in. The index order is shared
// with kFileNames and kDiskMessages and must change together with them; slot 3, the read disk, is
// the one that other loops close instead of delete.
FMTLIBPdfDiskParam** disks(FMTLIBPdfSignerParam_t* h, int i) {
    FMTLIBPdfDiskParam** all[] = {&h->field_disk, &h->annot_disk, &h->sig_disk, &h->read_disk};
    return all[i];
}

constexpr const char* kFileNames[] = {"fmtl_pdf_signerfield.tmp", "fmtl_pdf_signerannot.tmp",
                                      "fmtl_pdf_signersig.tmp", "fmtl_pdf_signerread.tmp"};
constexpr const char* kDiskMessages[] = {
    "FmtLibPdfSigDiskInit(field) HDD error.\n", "FmtLibPdfSigDiskInit(annot)  HDD error.\n",
    "FmtLibPdfSigDiskInit(sig) HDD error.\n", "FmtLibPdfSigDiskInit(read) HDD error.\n"};

// Also serves a half-built signer: the block comes zeroed from fmtlib_pdf_calloc, so when
// FmtLibPdfSigCreate fails at slot 1, slots 2 and 3 are still null and are skipped. The disks go
// before the block that holds their pointers.
void release(int kind, FMTLIBPdfSignerParam_t* h, FMTLIBPdfAllocator* allocator) {
    for (int i = 0; i < 4; ++i) {
        if (*disks(h, i) != nullptr) FmtLibPdfDiskEnd(kind, *disks(h, i), allocator);
    }
    fmtlib_pdf_free(allocator, h);
}

// Leaves signer at type 0 and count 0, with no certificate chosen and no caller context. Its
// pointers lead back into the same block, to pair, index, issuer and serial, so a signer must not
// be copied or moved byte by byte.
void reset_signer_ref(FMTLIBPdfSignerParam_t* h) {
    h->pair = SecFmtCertNO_t{h->issuer, h->serial};
    h->index = 0;
    h->signer = SecFmtCert_t{0, 0, &h->pair, &h->index, nullptr};
}

// Takes the one signing certificate by index or by issuer and serial number; 0 or -122.
int take_certificate(int kind, FMTLIBPdfSignerParam_t* h, const FMTLIBCertificate& cert) {
    // Type 1 picks the certificate by index, type 2 by issuer and serial number; either way
    // exactly one is accepted.
    if ((cert.type != 1 && cert.type != 2) || cert.certNum != 1) {
        SIG_ERR(kind, "FmtLibPdfSigSetParam(certificate) invalid certNum error.\n");
        return FMTLIB_PDF_ERR_CERT;
    }
    if (cert.type == 1) {
        if (cert.index == nullptr) return FMTLIB_PDF_ERR_CERT;
        h->index = cert.index[0];
    } else {
        if (cert.issuerAndSerial == nullptr || cert.issuerAndSerial[0][0] == nullptr ||
            cert.issuerAndSerial[0][1] == nullptr) {
            return FMTLIB_PDF_ERR_CERT;
        }
        // Copies at most 254 characters. The last byte stays zero from the clearing in
        // FmtLibPdfSigInitParam, which has to run first for the text to be terminated. The copies
        // also free the caller from keeping its strings.
        std::strncpy(h->issuer, cert.issuerAndSerial[0][0], sizeof h->issuer - 1);
        std::strncpy(h->serial, cert.issuerAndSerial[0][1], sizeof h->serial - 1);
    }
    // Set last, so a refused certificate leaves the type and count at 0.
    h->signer.type = cert.type;
    h->signer.count = 1;
    return 0;
}

// Reached only for a non-zero signature type, so type 1 without a time stamp is what passes. The
// certificate is tested before the unsupported types: type 2 with a null certificate gives
// FMTLIB_PDF_ERR_DATA, not FMTLIB_PDF_ERR_BAD_VALUE.
int check_types(int kind, const FMTLIBPdfSigParam& param) {
    if (param.type_of_signature > 2) return FMTLIB_PDF_ERR_BAD_VALUE;
    if (param.certificate == nullptr) return FMTLIB_PDF_ERR_DATA;
    if (param.type_of_signature == 2) {
        SIG_ERR(kind, "FmtLibPdfSigSetParam(type_of_signature) sorry... MDP is not implemented.\n");
        return FMTLIB_PDF_ERR_BAD_VALUE;
    }
    if (param.type_of_timestamp >= 1) {
        SIG_ERR(kind,
                "FmtLibPdfSigSetParam(type_of_timestamp) sorry... TimeStamp is not implemented.\n");
        return FMTLIB_PDF_ERR_BAD_VALUE;
    }
    return 0;
}

// Asks the back end for the signature's size, then opens the running digest. signer must be
// complete by now, caller context included, because both calls read it.
int start_signed_data(int kind, FMTLIBPdfSignerParam_t* h) {
    const int64_t size =
        SecFmtGetPKCS7SignedDataSize(&h->signer, kDigestSha1, kSignedDataMode, 0, 0);
    // The size has 64 bits and the converter takes 32, so an error code below INT32_MIN is passed
    // on as -1 instead of being cut to some other number.
    if (size < 0)
        return FmtLibPdfUtilCvtSecLibErr(kind, size < INT32_MIN ? -1 : static_cast<int32_t>(size));
    // The signature is later put out through work, as in FmtLibPdfSigCancel, so it may not be
    // larger than that buffer.
    if (size > FMTLIB_PDF_SIG_WORK_SIZE) return FMTLIB_PDF_ERR_DATA;
    // Two hex digits for each byte: a signature of 3000 bytes needs 6000 characters. The limit
    // above keeps this at 20480 or less, well within 32 bits.
    h->contents_length = static_cast<int32_t>(2 * size);
    const int32_t context = SecFmtStartPKCS7SignedData(&h->signer, kDigestSha1, kSignedDataMode);
    if (context < 0) {
        SIG_ERR(kind, "FmtLibPdfSigSetParam() SecuLib SecFmtStartPKCS7SignedData error.\n");
        return FmtLibPdfUtilCvtSecLibErr(kind, context);
    }
    h->context = context;
    return 0;
}

}  // namespace

extern "C" {

int FmtLibPdfSigCreate(int kind, FMTLIBPdfSignerParam_t** out, FMTLIBPdfAllocator* allocator) {
    if (out == nullptr) {
        SIG_ERR(kind, "FmtLibPdfSigCreate() Data error(hdl).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    auto* h = static_cast<FMTLIBPdfSignerParam_t*>(
        fmtlib_pdf_calloc(allocator, sizeof(FMTLIBPdfSignerParam_t)));
    if (h == nullptr) {
        SIG_ERR(kind, "FmtLibPdfSigCreate() calloc() error(FMTLIBPdfSignerParam_t).\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    // A failure here releases the disks made so far and leaves *out untouched.
    for (int i = 0; i < 4; ++i) {
        const int r = FmtLibPdfDiskInit(kind, disks(h, i), allocator);
        if (r != 0) {
            SIG_ERR(kind, "FmtLibPdfSigCreate() HDD error.\n");
            release(kind, h, allocator);
            return r;
        }
    }
    reset_signer_ref(h);
    // Handles from 0 up are valid, so the zero left by the allocation would pass for an open
    // context; -1 means none.
    h->context = -1;
    h->status = FMTLIB_PDF_SIG_CREATED;
    *out = h;
    return 0;
}

int FmtLibPdfSigDiskInit(int kind, FMTLIBPdfSignerParam_t* hdl, int number, const char* dir) {
    if (hdl == nullptr) {
        SIG_ERR(kind, "FmtLibPdfSigDiskInit() Data error(hdl).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // Accepted once, straight after creation. An error below leaves the status as it is, so the
    // call can be repeated.
    if (hdl->status != FMTLIB_PDF_SIG_CREATED) {
        SIG_ERR(kind, "FmtLibPdfSigDiskInit() Status error.\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    for (int i = 0; i < 4; ++i) {
        int r = FmtLibPdfDiskSetParam(kind, *disks(hdl, i), number, dir, kFileNames[i]);
        if (r == 0) {
            // The three spill files are deleted as soon as they are named, so that no old text is
            // left in them; the read disk is only closed.
            r = i < 3 ? FmtLibPdfDiskDelete(kind, *disks(hdl, i))
                      : FmtLibPdfDiskClose(kind, *disks(hdl, i));
        }
        if (r != 0) {
            SIG_ERR(kind, "%s", kDiskMessages[i]);
            return r;
        }
    }
    hdl->status = FMTLIB_PDF_SIG_FILES_READY;
    return 0;
}

// Works in every status, but does not end an open signed-data context; FmtLibPdfSigCancel has to
// come first for that.
int FmtLibPdfSigDestroy(int kind, FMTLIBPdfSignerParam_t* hdl, FMTLIBPdfAllocator* allocator) {
    if (hdl == nullptr) {
        SIG_ERR(kind, "FmtLibPdfSigDestroy() Data error(hdl).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    release(kind, hdl, allocator);
    return 0;
}

int FmtLibPdfSigCancel(int kind, FMTLIBPdfSignerParam_t* hdl) {
    if (hdl == nullptr) {
        SIG_ERR(kind, "FmtLibPdfSigCancel() Data error(hdl).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->status != FMTLIB_PDF_SIG_FILES_READY && hdl->status != FMTLIB_PDF_SIG_PARAM_SET) {
        SIG_ERR(kind, "FmtLibPdfSigCancel() Status error.\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    // Ending is the way to give the context back, so a signature may be produced into work here;
    // the reset below wipes it. A failure is only reported, and the reset goes on.
    if (hdl->context >= 0 && SecFmtEndPKCS7SignedData(hdl->context, hdl->work) < 0) {
        SIG_ERR(kind, "FmtLibPdfSigCancel() SecuLib SecFmtEndPKCS7SignedData error\n");
    }
    // Cleared before the reset, because FmtLibPdfSigInitParam returns early on a disk error,
    // before its own clearing, and a second cancel would then end the same context twice.
    hdl->context = -1;
    return FmtLibPdfSigInitParam(kind, hdl);
}

int FmtLibPdfSigInitParam(int kind, FMTLIBPdfSignerParam_t* hdl) {
    if (hdl == nullptr) return FMTLIB_PDF_ERR_DATA;
    // The files come first: if one fails, the settings and the status keep their values.
    for (int i = 0; i < 4; ++i) {
        const int r = i < 3 ? FmtLibPdfDiskDelete(kind, *disks(hdl, i))
                            : FmtLibPdfDiskClose(kind, *disks(hdl, i));
        if (r != 0) return r;
    }
    hdl->type_of_signature = hdl->type_of_timestamp = 0;
    std::memset(hdl->issuer, 0, sizeof hdl->issuer);
    std::memset(hdl->serial, 0, sizeof hdl->serial);
    reset_signer_ref(hdl);
    std::memset(hdl->date, 0, sizeof hdl->date);
    std::memset(hdl->line, 0, sizeof hdl->line);
    std::memset(hdl->work, 0, sizeof hdl->work);
    std::memset(hdl->enc_area, 0, sizeof hdl->enc_area);
    std::memset(hdl->last_half, 0, sizeof hdl->last_half);
    hdl->digested = hdl->contents_length = hdl->first_half_length = hdl->fill = 0;
    std::memset(hdl->byte_range, 0, sizeof hdl->byte_range);
    hdl->context = -1;
    hdl->status = FMTLIB_PDF_SIG_FILES_READY;
    hdl->read_flags = 0;
    return 0;
}

// Takes the signer from FILES_READY to PARAM_SET. Old settings are wiped before the new ones are
// checked, so a refused call leaves the signer at FILES_READY, not with its former settings.
int FmtLibPdfSigInitInfo(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfSigParam* param,
                         void* context, const FMTLIBTime* time) {
    if (hdl == nullptr || param == nullptr) {
        SIG_ERR(kind, "FmtLibPdfSigInitInfo() Data error(hdl, param).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->status != FMTLIB_PDF_SIG_FILES_READY && hdl->status != FMTLIB_PDF_SIG_PARAM_SET) {
        SIG_ERR(kind, "FmtLibPdfSigInitInfo() Status error.\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    int r = FmtLibPdfSigInitParam(kind, hdl);
    if (r != 0) return r;
    // Type 0 skips the certificate, the back end and the time, all of which may then be null. The
    // status still becomes PARAM_SET, but with context at -1, so FmtLibPdfSigAddDigest refuses
    // data.
    if (param->type_of_signature != 0) {
        r = check_types(kind, *param);
        if (r == 0) r = take_certificate(kind, hdl, *param->certificate);
        if (r != 0) return r;
        hdl->type_of_signature = param->type_of_signature;
        // Only the pointer is stored, and it must be in place before start_signed_data hands
        // signer to the back end.
        if (context != nullptr) hdl->signer.data = context;
        r = start_signed_data(kind, hdl);
        if (r != 0) return r;
        // From here on an error returns with the context open and the status at FILES_READY;
        // FmtLibPdfSigCancel accepts that status and ends the context.
        if (time == nullptr) return FMTLIB_PDF_ERR_DATA;
        r = FmtLibPdfUtilTm2PdfDate(kind, time, hdl->date, sizeof hdl->date);
        if (r != 0) return r;
    }
    hdl->status = FMTLIB_PDF_SIG_PARAM_SET;
    return 0;
}

// Feeds the next bytes of the file to the digest. Calls must follow file order, since the digest
// depends on it, and they are refused once the READ_SIG flag is set.
int FmtLibPdfSigAddDigest(int kind, FMTLIBPdfSignerParam_t* hdl, const uint8_t* data,
                          int32_t length) {
    if (hdl == nullptr || data == nullptr || length < 0) {
        SIG_ERR(kind, "FmtLibPdfSigAddDigest() Data error(hdl, buf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->status != FMTLIB_PDF_SIG_PARAM_SET || hdl->context < 0 ||
        (hdl->read_flags & FMTLIB_PDF_SIG_READ_SIG) != 0) {
        SIG_ERR(kind, "FmtLibPdfSigAddDigest() Status error.\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    if (length == 0) return 0;
    // Compares by subtraction so that the sum cannot overflow: with 2147483000 bytes digested 647
    // are left, and a block of 1000 gives FMTLIB_PDF_ERR_FILE_SIZE.
    if (length > INT32_MAX - hdl->digested) return FMTLIB_PDF_ERR_FILE_SIZE;
    hdl->digested += length;
    const SecFmtData_t block{data, static_cast<uint64_t>(length)};
    const int32_t r = SecFmtProceedPKCS7SignedData(hdl->context, &block);
    if (r < 0) {
        SIG_ERR(kind, "FmtLibPdfSigAddDigest() SecuLib SecFmtProceedPKCS7SignedData error.\n");
        return FmtLibPdfUtilCvtSecLibErr(kind, r);
    }
    return 0;
}

// The arguments and status are checked as for a working call, then it fails with
// FMTLIB_PDF_ERR_INTERNAL without reading the area.
int FmtLibPdfSigAddObject(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area) {
    if (hdl == nullptr || area == nullptr) return FMTLIB_PDF_ERR_DATA;
    if (hdl->status != FMTLIB_PDF_SIG_PARAM_SET ||
        (hdl->read_flags & FMTLIB_PDF_SIG_READ_SIG) != 0) {
        return FMTLIB_PDF_ERR_STATUS;
    }
    SIG_ERR(kind, "FmtLibPdfSigAddObject( ) sorry... This Function is not implemented.\n");
    return FMTLIB_PDF_ERR_INTERNAL;
}

}  // extern "C"
