// The stored first page: its parameters record and data blocks in "tmp_IMAGE", its OCR text
// copied to "tmp_NAVO", both replayed through the page path at file end.
#include <cerrno>
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_disk_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_inprocess_internal.h"

namespace fmtlib_l_pdf_in {

namespace {

// Keeps the first page on disk until file end and then feeds it back through the same public page
// calls a live page uses. store_init opens the image file and writes the parameter record,
// store_write appends data blocks, and store_page_end closes the file and copies the OCR text.
// store_replay later reads the record, then the data, in that same order. The functions share
// image_state, which must be 1 for writing and 2 before a replay, so calls out of order end in a
// disk error.
constexpr size_t kCopyChunk = 256;

// errno is cleared first so that a short write is classified by its own cause and not by a value
// left from an earlier call. A length of 0 counts as success.
int write_all(FILE* file, const void* data, size_t length) {
    errno = 0;
    if (std::fwrite(data, 1, length, file) == length) return 0;
    return fmtlib_l_pdf_disk::write_failure(errno);
}

// The caller's OCR file into the work directory, every read and write checked: a short copy
// would silently drop the page's text.
int copy_ocr(int kind, L_PDF_InProcess& in) {
    FILE* from = nullptr;
    FILE* to = nullptr;
    if (FmtLib_L_PDF_fopen(kind, &from, in.page.ocr_file, "rb") != 0) {
        IN_ERR(kind, "FmtLib_L_PDF_fopen() inFILE error.\n");
        return FMTLIB_L_PDF_ERR_DISK;
    }
    if (FmtLib_L_PDF_fopen(kind, &to, in.ocr_copy_path, "wb") != 0) {
        IN_ERR(kind, "FmtLib_L_PDF_fopen() outFILE error.\n");
        FmtLib_L_PDF_fclose(kind, &from);
        return FMTLIB_L_PDF_ERR_DISK;
    }
    // Set as soon as the destination exists, so the flag also stands when the copy fails further
    // down.
    in.ocr_copy = 2;
    uint8_t chunk[kCopyChunk];
    int r = 0;
    // A full chunk means there may be more. 600 bytes are read as 256, 256 and 88, and the 88 ends
    // the loop; 512 bytes need a third read that returns 0 and writes nothing.
    for (size_t n = kCopyChunk; r == 0 && n == kCopyChunk;) {
        n = std::fread(chunk, 1, kCopyChunk, from);
        // A short read is either the end of the file or an error, and only ferror tells them
        // apart.
        if (n < kCopyChunk && std::ferror(from)) r = FMTLIB_L_PDF_ERR_DISK;
        if (r == 0 && n > 0 && write_all(to, chunk, n) != 0) r = FMTLIB_L_PDF_ERR_DISK;
    }
    if (FmtLib_L_PDF_fclose(kind, &from) != 0) {
        IN_ERR(kind, "FmtLib_L_PDF_fclose() inFILE error.\n");
        if (r == 0) r = FMTLIB_L_PDF_ERR_DISK;
    }
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed copy. Both
    // files are closed whatever happened before, and r keeps the first failure.
    if (FmtLib_L_PDF_fclose(kind, &to) != 0) {
        IN_ERR(kind, "FmtLib_L_PDF_fclose() outFILE error.\n");
        if (r == 0) r = FMTLIB_L_PDF_ERR_DISK;
    }
    if (r != 0) {
        IN_ERR(kind, "inProcess_StorePageEnd() OCR copy error.\n");
        return r;
    }
    // The caller's file is deleted only once the copy is complete and closed; the failure paths
    // above leave it in place.
    std::remove(in.page.ocr_file);
    return 0;
}

// The stored page's parameters, pointing at the OCR copy and the saved image count.
int read_stored_page(int kind, L_PDF_InProcess& in, L_PDF_PageParam& page) {
    if (in.image_state != 2) {
        IN_ERR(kind, "inProcess_StoreFileEnd() Error FILE_HDD(%d).\n", in.image_state);
        return FMTLIB_L_PDF_ERR_DISK;
    }
    int r = FmtLib_L_PDF_fopen(kind, &in.image_file, in.image_path, "rb");
    if (r != 0) return r;
    in.image_state = 1;
    // The record is the raw bytes of the struct, so its pointers are merely the values they had
    // when it was stored. The OCR path and the image count pointer are therefore replaced below.
    if (std::fread(&page, sizeof page, 1, in.image_file) != 1) {
        IN_ERR(kind, "inProcess_StoreFileEnd() Error Disk.\n");
        return FMTLIB_L_PDF_ERR_DISK;
    }
    page.ocr_file = page.ocr == 1 ? in.ocr_copy_path : nullptr;
    page.image_num = &in.saved_image_count;
    in.ocr_copy = 0;  // the creator deletes the copy after use
    return 0;
}

// Continues from just behind the parameter record. Blocks are cut at the size of the replay
// buffer, not where the original input blocks ended.
int replay_data(int kind, L_PDF_InProcess& in) {
    for (;;) {
        const size_t n = std::fread(in.replay, 1, sizeof in.replay, in.image_file);
        if (n == 0) break;
        const int r =
            FmtLib_L_PDF_inProcess_PageInput(kind, &in, in.replay, static_cast<uint32_t>(n));
        if (r != 0) return r;
    }
    // fread returns 0 both at the end and on an error, so the cause is checked after the loop.
    if (std::ferror(in.image_file)) {
        IN_ERR(kind, "inProcess_StoreFileEnd() Error Disk.\n");
        return FMTLIB_L_PDF_ERR_DISK;
    }
    in.image_state = 2;
    return FmtLib_L_PDF_fclose(kind, &in.image_file);
}

}  // namespace

int store_init(int kind, L_PDF_InProcess& in) {
    if (in.page.ocr == 1) FmtLib_L_PDF_WorkPath(in.dir, "tmp_NAVO", in.ocr_copy_path);
    FmtLib_L_PDF_WorkPath(in.dir, "tmp_IMAGE", in.image_path);
    int r = FmtLib_L_PDF_fopen(kind, &in.image_file, in.image_path, "wb");
    if (r != 0) return step_failed(kind, "inProcess_StoreInit()", r);
    // Marked open before the record is written, so a failed write still leaves the file known as
    // open.
    in.image_state = 1;
    r = write_all(in.image_file, &in.page, sizeof in.page);
    if (r != 0) {
        IN_ERR(kind, "inProcess_StoreInit() Error Disk.\n");
        return step_failed(kind, "inProcess_StoreInit()", r);
    }
    return 0;
}

int store_write(int kind, L_PDF_InProcess& in, const uint8_t* data, uint32_t length) {
    if (in.image_state != 1) {
        IN_ERR(kind, "inProcess_StoreWrite() Error FILE_HDD(%d).\n", in.image_state);
        return step_failed(kind, "inProcess_StoreWrite()", FMTLIB_L_PDF_ERR_DISK);
    }
    const int r = write_all(in.image_file, data, length);
    return r != 0 ? step_failed(kind, "inProcess_StoreWrite()", r) : 0;
}

int store_page_end(int kind, L_PDF_InProcess& in) {
    if (in.image_state != 1) {
        IN_ERR(kind, "inProcess_StorePageEnd() Error FILE_HDD(%d).\n", in.image_state);
        return step_failed(kind, "inProcess_StorePageEnd()", FMTLIB_L_PDF_ERR_DISK);
    }
    // Changed before the close, so the file no longer counts as open even if closing fails.
    in.image_state = 2;
    int r = FmtLib_L_PDF_fclose(kind, &in.image_file);
    if (r != 0) {
        IN_ERR(kind, "FmtLib_L_PDF_fclose() IMAGE_FILE error.\n");
        return step_failed(kind, "inProcess_StorePageEnd()", r);
    }
    if (in.page.ocr == 1) {
        r = copy_ocr(kind, in);
        if (r != 0) return step_failed(kind, "inProcess_StorePageEnd()", r);
    }
    // Read at page end through the caller's pointer and kept by value, because the replay happens
    // later and points at this copy. A null pointer gives 0.
    in.saved_image_count = in.page.image_num != nullptr ? *in.page.image_num : 0;
    return 0;
}

int store_replay(int kind, L_PDF_InProcess& in) {
    L_PDF_PageParam page{};
    int r = read_stored_page(kind, in, page);
    if (r == 0) r = FmtLib_L_PDF_inProcess_PageInit(kind, &in, &page);
    if (r == 0) r = replay_data(kind, in);
    if (r == 0) r = FmtLib_L_PDF_inProcess_PageEnd(kind, &in);
    return r != 0 ? step_failed(kind, "inProcess_StoreFileEnd()", r) : 0;
}

}  // namespace fmtlib_l_pdf_in
