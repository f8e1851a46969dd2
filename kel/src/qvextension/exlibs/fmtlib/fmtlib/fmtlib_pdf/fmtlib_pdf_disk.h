/* Work files of the PDF writer: one record a file, named "<dir>/<instance><name>", written
 * once from the start and read back from the start. Results are 0 or a count, or an internal
 * error number (-101 to -112). */
#ifndef FMTLIB_PDF_DISK_H
#define FMTLIB_PDF_DISK_H

#include <stdint.h>
#include <stdio.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { FMTLIB_PDF_DISK_PATH_MAX = 2112, FMTLIB_PDF_DISK_DIR_MAX = 2048 };

/* Record states. */
enum {
    FMTLIB_PDF_DISK_CREATED = 0,
    FMTLIB_PDF_DISK_NO_HDD = 1,
    FMTLIB_PDF_DISK_NAMED = 2,
    FMTLIB_PDF_DISK_WRITING = 3,
    FMTLIB_PDF_DISK_READING = 4
};

typedef struct FMTLIBPdfDiskParam {
    uint8_t status;
    char path[FMTLIB_PDF_DISK_PATH_MAX + 1];
    FILE* file;
    int32_t size; /* writing: bytes written; reading: bytes not yet read */
} FMTLIBPdfDiskParam;

int FmtLibPdfDiskInit(int kind, FMTLIBPdfDiskParam** disk, FMTLIBPdfAllocator* allocator);
int FmtLibPdfDiskEnd(int kind, FMTLIBPdfDiskParam* disk, FMTLIBPdfAllocator* allocator);
int FmtLibPdfDiskSetParam(int kind, FMTLIBPdfDiskParam* disk, int instance, const char* dir,
                          const char* name);
int FmtLibPdfDiskWrite(int kind, FMTLIBPdfDiskParam* disk, const void* data, int32_t length);
/* Overwrites bytes inside the file being written; origin as for fseek. */
int FmtLibPdfDiskSeekWrite(int kind, FMTLIBPdfDiskParam* disk, long offset, int origin,
                           const void* data, int32_t length);
int FmtLibPdfDiskRead(int kind, FMTLIBPdfDiskParam* disk, void* buffer, int32_t length);
/* One line with its line feed; returns its length. */
int FmtLibPdfDiskReadLine(int kind, FMTLIBPdfDiskParam* disk, char* buffer, int32_t size);
/* Makes the record name an existing file and opens it for reading. */
int FmtLibPdfDiskOpen(int kind, FMTLIBPdfDiskParam* disk, const char* path);
int FmtLibPdfDiskGetSize(int kind, FMTLIBPdfDiskParam* disk, int32_t* size);
int FmtLibPdfDiskClose(int kind, FMTLIBPdfDiskParam* disk);
const char* FmtLibPdfDiskGetFilePath(int kind, FMTLIBPdfDiskParam* disk);
/* Closes the stream and removes the record's file. */
int FmtLibPdfDiskDelete(int kind, FMTLIBPdfDiskParam* disk);

/* Opens a work file ("wb", "w+b" or "rb"): owner-only, never through a symbolic link. Null
 * with errno set on failure. */
FILE* FmtLibPdfDiskOpenPrivate(const char* path, const char* mode);
/* Opens the record's path ("wb" or "rb") as FmtLibPdfDiskOpenPrivate does. */
int FmtLibPdfDiskLocalFopen(int kind, FMTLIBPdfDiskParam* disk, const char* mode);
int FmtLibPdfDiskLocalFclose(int kind, FMTLIBPdfDiskParam* disk);

#ifdef __cplusplus
}
#endif

#endif
