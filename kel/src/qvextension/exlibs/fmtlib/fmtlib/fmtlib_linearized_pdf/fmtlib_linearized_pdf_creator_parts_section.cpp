// The logged writes the document section writers share.
#include <cstdarg>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"

namespace fmtlib_l_pdf_parts {

// Returns the disk error unchanged, so a caller can log and return in one expression.
int Section::failed(const char* message, int r) const {
    PARTS_ERR(kind, "%s", message);
    PARTS_ERR(kind, "%s() Disk err=%d.\n", op, r);
    return r;
}

int Section::start(uint32_t object_kind) const {
    const int r = FmtLib_L_PDF_Disk_ObjectStart(kind, parts.disk, object_kind, parts.counter);
    return r == 0 ? 0 : failed("Disk_ObjectStart ObjcetStart_Call ret error\n", r);
}

int Section::end(uint32_t object_kind) const {
    const int r = FmtLib_L_PDF_Disk_ObjectEnd(kind, parts.disk, object_kind, parts.counter);
    return r == 0 ? 0 : failed("Disk_ObjectEnd ObjcetEnd_Call ret error\n", r);
}

// The string is written as it stands, without formatting, so a percent sign in it needs no
// doubling.
int Section::text(const char* fixed) const {
    const int r = FmtLib_L_PDF_Disk_WriteString(kind, parts.disk, fixed);
    return r == 0 ? 0 : failed("Disk_WriteString wString0_DiskCall ret error\n", r);
}

// The text is built in the shared work buffer, so no argument may point into that buffer, and a
// line that does not fit fails before anything is written.
int Section::line(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const int r = vput_line(kind, parts.disk, parts.buffers.work, op, format, args);
    va_end(args);
    return r;
}

// Takes an explicit count, so the bytes may include zeros, which the text writers would take as
// the end.
int Section::data(const uint8_t* bytes, uint32_t count) const {
    const int r = FmtLib_L_PDF_Disk_WriteData(kind, parts.disk, bytes, count);
    return r == 0 ? 0 : failed("Disk_WriteData WD_0_DiskCall ret error\n", r);
}

int Section::field(const char* head, uint32_t width, uint32_t slot, const char* tail) const {
    return put_blank_field(kind, parts.disk, head, width, slot, op, tail);
}

int Section::stream_start() const {
    const int r = FmtLib_L_PDF_Disk_StreamStart(kind, parts.disk);
    return r == 0 ? 0 : failed("Disk_StreamStart StreamStart_Call ret error\n", r);
}

int Section::stream_end() const {
    const int r = FmtLib_L_PDF_Disk_StreamEnd(kind, parts.disk);
    return r == 0 ? 0 : failed("Disk_StreamEnd StreamEnd_Call ret error\n", r);
}

// Runs the bytes through the whole stream pipeline as string data. Encryption takes the object
// number from the counter, so the call belongs where the counter still names the object that holds
// the string. An empty string succeeds without output when the document is not encrypted. Only the
// converted bytes are written, so string delimiters are the caller's task, and the byte total is
// dropped.
int Section::string(const void* bytes, uint32_t length) const {
    int32_t total = 0;
    const int r = Parts_Stream(kind, parts.disk, parts.flate, parts.enc, &parts.buffers.comp,
                               &parts.buffers.enc, parts.counter, FMTLIB_L_PDF_DATA_STRING, 0,
                               FmtLib_L_PDF_EncryptSwitch(parts.doc),
                               static_cast<const uint8_t*>(bytes), length, &total);
    if (r != 0) PARTS_ERR(kind, "Parts_Stream() ret error.\n");
    return r;
}

}  // namespace fmtlib_l_pdf_parts
