/*
 * Holds the small services the linearized writer's modules share: error translation, file slots,
 * work paths and allocation. A file slot is a caller's FILE pointer that must be empty before
 * opening and is emptied again by closing, so its null state tells whether a file is open.
 * Failures come back as result codes after a report on the given channel, while the allocation
 * routines simply forward to the shared PDF ones.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf.h"

#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_report.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"

namespace {

constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf";
#define LPDF_ERR(kind, ...) FMTLIB_L_PDF_REPORT(kind, kSourcePath, __VA_ARGS__)

// Results of the codes -101 down to -130.
constexpr int kErrorTable[] = {
    0x10002001, 0x10001001, 0x10001040, 0x10001008, 0x10001100,  // -101 to -105
    0x10008100, 0x10008101, 0x10008102, 0x10008104, 0x10001010,  // -106 to -110
    0x10001020, 0x10001008, 0x10001040, 0x10001040, 0x10001040,  // -111 to -115
    0x10001040, 0x10001040, 0x10001040, 0x10001040, 0x10001040,  // -116 to -120
    0x10008110, 0x10001040, 0x10001040, 0x10008111, 0x10001008,  // -121 to -125
    0x10008110, 0x10008110, 0x10008110, 0x10008120, 0x10008121,  // -126 to -130
};
static_assert(sizeof kErrorTable / sizeof kErrorTable[0] == 30);

}  // namespace

extern "C" {

uint32_t FmtLib_L_PDF_EncryptSwitch(const FileParam* file) {
    // A missing file record or missing security parameters count as no encryption.
    return file != nullptr && file->pdf.sec_param != nullptr ? file->pdf.sec_param->encrypt : 0;
}

int FmtLib_L_PDF_cvtErrorNum(int, int code) {
    // Zero and values that are already result codes pass through here. Code -101 reads entry 0,
    // -110 reads entry 9 (0x10001010) and -130 reads entry 29, the last.
    if (code > -101 || code < -130) return code;
    return kErrorTable[-101 - code];
}

int FmtLib_L_PDF_fopen(int kind, FILE** slot, const char* path, const char* mode) {
    if (path == nullptr) {
        LPDF_ERR(kind, "path Error.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    // A slot still in use is refused, as overwriting it would lose the open stream.
    if (slot == nullptr || *slot != nullptr) {
        LPDF_ERR(kind, "fp Error.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    *slot = FmtLibPdfDiskOpenPrivate(path, mode);
    if (*slot == nullptr) {
        LPDF_ERR(kind, "fopen() Disk Error.\n");
        return FMTLIB_L_PDF_ERR_DISK;
    }
    return 0;
}

int FmtLib_L_PDF_fclose(int kind, FILE** slot) {
    if (slot == nullptr || *slot == nullptr) {
        LPDF_ERR(kind, "fp Error.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    // The slot is emptied before the close, because the stream may not be used again even when
    // fclose fails.
    FILE* file = *slot;
    *slot = nullptr;
    // A failed close of a written file means lost bytes.
    if (std::fclose(file) != 0) {
        LPDF_ERR(kind, "fclose() Disk Error.\n");
        return FMTLIB_L_PDF_ERR_DISK;
    }
    return 0;
}

void FmtLib_L_PDF_WorkPath(const char* dir, const char* name, char* path) {
    std::size_t length = std::strlen(dir);
    // "/tmp/" and "a" give "/tmp/a", and a lone "/" shrinks to nothing and gives "/a". With a
    // directory of 2048 characters, the slash and the final null, the 2176-byte buffer leaves 126
    // characters for the name.
    if (length > 0 && dir[length - 1] == '/') --length;
    std::memcpy(path, dir, length);
    path[length] = '/';
    std::strcpy(path + length + 1, name);
}

void* fmtlib_linearized_pdf_malloc(FMTLIBPdfAllocator* allocator, size_t size) {
    return fmtlib_pdf_malloc(allocator, size);
}

void* fmtlib_linearized_pdf_calloc(FMTLIBPdfAllocator* allocator, size_t size) {
    return fmtlib_pdf_calloc(allocator, size);
}

void fmtlib_linearized_pdf_free(FMTLIBPdfAllocator* allocator, void* block) {
    fmtlib_pdf_free(allocator, block);
}

}  // extern "C"
