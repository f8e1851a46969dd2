// Formatted lines, streams of unknown length and copies from work files: the steps every
// object writer of the maker shares.
#include <cstdarg>
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"

namespace fmtlib_pdf_maker {

namespace {

// Declared apart from the definition to carry the format check: the format is the sixth parameter,
// and 0 says that the arguments come as a va_list.
int put_formatted(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                  bool stream, const char* format, va_list args) FMTLIB_PRINTF(6, 0);

// Renders into m.word, which all formatted lines share, and passes the result on either as image
// data, with more to follow and the filter on, or as plain text. An argument must not point into
// m.word itself.
int put_formatted(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                  bool stream, const char* format, va_list args) {
    // The text is cut at the size of m.word, so formats and arguments have to stay within it.
    std::vsnprintf(m.word, sizeof m.word, format, args);
    return stream ? FmtLibPdfMakerPutWordMain(kind, &m, pbuf, m.word, objno, FMTLIB_PDF_DATA_IMAGE,
                                              1, 1)
                  : FmtLibPdfMakerPutWordMain(kind, &m, pbuf, m.word, objno, FMTLIB_PDF_DATA_TEXT,
                                              0, 0);
}

}  // namespace

// Shared entry check. Steps that may run while an image layer is open pass false for sequence and
// get only the null check.
int check_step(int kind, const FMTLIBPdfMakerParam* m, const FMTLIBPdfOutBuf* pbuf,
               const char* name, bool sequence) {
    if (m == nullptr || pbuf == nullptr) {
        MAKER_ERR(kind, "%s() Data error(pparam, pbuf).\n", name);
        return FMTLIB_PDF_ERR_DATA;
    }
    if (sequence && layer_open(*m)) {
        MAKER_ERR(kind, "%s() Sequence(Image status = %d).\n", name, m->image.status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    return 0;
}

int put_line(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
             const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = put_formatted(kind, m, pbuf, objno, false, format, args);
    va_end(args);
    return r;
}

// Writes fixed lines without formatting, so a percent sign needs no doubling. It stops at the
// first failure, and the lines before it stay in the output.
int put_lines(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
              std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        const int r = FmtLibPdfMakerPutWordMain(kind, &m, pbuf, line, objno, 0, 0, 0);
        if (r != 0) return r;
    }
    return 0;
}

int put_stream_line(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                    const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = put_formatted(kind, m, pbuf, objno, true, format, args);
    va_end(args);
    return r;
}

// Names the length object before it exists, as count + 1. No other object may be started until
// close_stream, or the reference would point to the wrong one. The start is taken behind
// "stream\n", so the keyword does not count towards the length.
int open_stream(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                uint32_t* start) {
    int r = put_line(kind, m, pbuf, objno, "/Length %d 0 R\n>>\n", m.object.count + 1);
    if (r == 0) r = put_line(kind, m, pbuf, objno, "stream\n");
    *start = m.object.file_size;
    return r;
}

int put_length_object(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, uint32_t count) {
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, 0, 0);
    // Read after the start, when count already names the new object.
    const int32_t objno = m.object.count;
    if (r == 0) r = put_line(kind, m, pbuf, objno, "%u\n", count);
    if (r == 0) r = put_line(kind, m, pbuf, objno, "endobj\n");
    return r;
}

// Ends the stream and writes its length. The empty last piece can still bring out bytes held back
// by the filter, so the length is taken after it, and before the line with "endstream": a start of
// 1000 and a size of 1043 give 43.
int close_stream(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                 uint32_t start) {
    const FMTLIBPdfMakerData last{0, nullptr};
    int r = FmtLibPdfMakerPutDataMain(kind, &m, pbuf, &last, objno, FMTLIB_PDF_DATA_IMAGE, 0, 1);
    const uint32_t count = m.object.file_size - start;
    if (r == 0) r = put_line(kind, m, pbuf, objno, "\nendstream\nendobj\n");
    return r == 0 ? put_length_object(kind, m, pbuf, count) : r;
}

// Copies as much of the work file as the free part holds and returns FMTLIB_PDF_MAKER_MORE while
// bytes remain. With 5000 left and room for 2000 each time, three calls copy 2000, 2000 and 1000.
// The file must be open and stand at the first byte wanted, since each call reads on from where
// the last one stopped.
int copy_pending(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t* left) {
    const FMTLIBPdfBuffer room = free_area(*pbuf);
    const int32_t part =
        *left < static_cast<int32_t>(room.size) ? *left : static_cast<int32_t>(room.size);
    const int n = FmtLibPdfDiskRead(kind, m.sig.sign_disk, room.buf, part);
    if (n < 0) return n;
    // The lengths were measured when the file was written, so a short read means that the work
    // file no longer matches them.
    if (n != part) return FMTLIB_PDF_ERR_STREAM;
    pbuf->used += n;
    *left -= n;
    const FMTLIBPdfMakerData written{static_cast<uint32_t>(n), room.buf};
    const int r = FmtLibPdfMakerOutPutData(kind, &m, &written);
    if (r != 0) return r;
    return *left > 0 ? FMTLIB_PDF_MAKER_MORE : 0;
}

}  // namespace fmtlib_pdf_maker
