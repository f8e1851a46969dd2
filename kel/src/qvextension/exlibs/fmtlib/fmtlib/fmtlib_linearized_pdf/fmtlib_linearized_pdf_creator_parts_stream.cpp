// The stream pipeline: each block deflated when asked, encrypted when the document is,
// escaped when it is a plain string, and appended to the current section.
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_l_pdf_parts;

// The operation name is passed in so that the log shows which public entry point refused its
// arguments.
int argument_error(int kind, const char* operation) {
    PARTS_ERR(kind, "%s() Invalid argument.\n", operation);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

// A negative result of the deflate or encryption layer, logged and converted.
int layer_error(int kind, const char* message, int result) {
    PARTS_ERR(kind, "%s", message);
    return FmtLib_L_PDF_cvtErrorNum(kind, result);
}

// Logs a failure under the caller's name and hands the disk error back unconverted, unlike errors
// of the deflate and encryption layers.
int write_out(int kind, L_PDF_Disk* disk, const uint8_t* data, uint32_t count,
              const char* operation) {
    const int r = FmtLib_L_PDF_Disk_WriteData(kind, disk, data, count);
    if (r != 0) {
        PARTS_ERR(kind, "Disk_WriteData WD_0_DiskCall ret error\n");
        PARTS_ERR(kind, "%s() Disk err=%d.\n", operation, r);
    }
    return r;
}

// Encrypts `count` bytes into the encryption buffer and appends what it gives.
int encrypt_out(int kind, L_PDF_Disk* disk, FMTLIBPdfEncHdl* enc, const FMTLIBPdfBuffer* enc_buf,
                const uint8_t* data, uint32_t count, const char* operation, uint32_t* written) {
    // The result is negative for an error and otherwise the number of bytes placed in the
    // encryption buffer, which can differ from the number passed in.
    const int e = FmtLibPdfEncEncryptProceed(kind, enc, enc_buf, data, static_cast<int32_t>(count));
    if (e < 0) return layer_error(kind, "EncryptProceed() ret error.\n", e);
    // Nothing came out for this block; that is a success, and the total stays as it is.
    if (e == 0) return 0;
    const int r = write_out(kind, disk, enc_buf->buf, static_cast<uint32_t>(e), operation);
    // Adds to the total instead of setting it, because the stream end writes twice. The caller
    // must have zeroed it first.
    if (r == 0) *written += static_cast<uint32_t>(e);
    return r;
}

// Both buffers are required whichever stages run, so a caller cannot leave one out because
// compression or encryption is off.
bool buffers_present(const FMTLIBPdfBuffer* comp_buf, const FMTLIBPdfBuffer* enc_buf) {
    return comp_buf != nullptr && comp_buf->buf != nullptr && enc_buf != nullptr &&
           enc_buf->buf != nullptr;
}

}  // namespace

namespace fmtlib_l_pdf_parts {

int vput_line(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer& work, const char* operation,
              const char* format, va_list args) {
    char* text = reinterpret_cast<char*>(work.buf);
    const int n = std::vsnprintf(text, work.size, format, args);
    // vsnprintf returns the length without the terminator, so a result equal to the size is
    // already cut short: a 16-byte buffer takes 15 characters. Refusing here keeps a truncated
    // line out of the section.
    if (n < 0 || static_cast<uint32_t>(n) >= work.size) {
        PARTS_ERR(kind, "%s() line too long.\n", operation);
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    const int r = FmtLib_L_PDF_Disk_WriteString(kind, disk, text);
    if (r != 0) {
        PARTS_ERR(kind, "Disk_WriteString wString1_DiskCall ret error\n");
        PARTS_ERR(kind, "%s() Disk err=%d.\n", operation, r);
    }
    return r;
}

int put_line(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer& work, const char* operation,
             const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = vput_line(kind, disk, work, operation, format, args);
    va_end(args);
    return r;
}

// Must come before the first block, since it starts the deflate and encryption states that later
// calls continue. It leaves the running total alone.
int Stream::start(int kind, uint32_t data_kind) const {
    const int r = FmtLib_L_PDF_Creator_Parts_StreamInit(kind, parts.flate, parts.enc, parts.counter,
                                                        data_kind, comp,
                                                        FmtLib_L_PDF_EncryptSwitch(parts.doc));
    if (r != 0) PARTS_ERR(kind, "Parts_StreamInit() ret error.\n");
    return r;
}

// Formats into the work buffer and sends the result through the pipeline, so printed content is
// deflated and encrypted like any other block. Text that does not fit is refused before it reaches
// the deflate state.
int Stream::print(int kind, const char* format, ...) {
    const FMTLIBPdfBuffer& work = parts.buffers.work;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(reinterpret_cast<char*>(work.buf), work.size, format, args);
    va_end(args);
    if (n < 0 || static_cast<uint32_t>(n) >= work.size) {
        PARTS_ERR(kind, "Parts_StreamCvt() block too long.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    return block(kind, work.buf, static_cast<uint32_t>(n));
}

// Passes the data as stream data, so it is not escaped. The conversion leaves the count at 0 when
// it fails, so adding it without a check is correct.
int Stream::block(int kind, const uint8_t* data, uint32_t length) {
    uint32_t count = 0;
    const int r = FmtLib_L_PDF_Creator_Parts_StreamCvt(
        kind, parts.disk, parts.flate, parts.enc, FMTLIB_L_PDF_DATA_STREAM, &parts.buffers.comp,
        &parts.buffers.enc, comp, FmtLib_L_PDF_EncryptSwitch(parts.doc), data, length, &count);
    if (r != 0) PARTS_ERR(kind, "Parts_StreamCvt() ret error.\n");
    written += count;
    return r;
}

int Stream::end(int kind) {
    uint32_t count = 0;
    const int r = FmtLib_L_PDF_Creator_Parts_StreamEnd(
        kind, parts.disk, parts.flate, parts.enc, &parts.buffers.comp, &parts.buffers.enc, comp,
        FmtLib_L_PDF_EncryptSwitch(parts.doc), &count);
    if (r != 0) PARTS_ERR(kind, "Parts_StreamEnd() ret error.\n");
    // The count can be nonzero on failure: if the deflate tail was written and closing the
    // encryption then failed, it covers the bytes already appended.
    written += count;
    return r;
}

// Writes a stream's byte count as an object of its own. The size after deflate and encryption is
// known only once the stream has ended, so the count is taken here and not in the stream's
// dictionary. The first failure skips the remaining steps.
int put_length_object(int kind, const L_PDF_PartsContext& parts, uint32_t object_kind,
                      uint32_t count) {
    int r = FmtLib_L_PDF_Disk_ObjectStart(kind, parts.disk, object_kind, parts.counter);
    if (r == 0) r = put_line(kind, parts.disk, parts.buffers.work, "Parts_Length", "%u\n", count);
    if (r == 0) r = FmtLib_L_PDF_Disk_ObjectEnd(kind, parts.disk, object_kind, parts.counter);
    return r;
}

}  // namespace fmtlib_l_pdf_parts

extern "C" {

int FmtLib_L_PDF_Creator_Parts_StreamInit(int kind, FMTLIBPdfFlateHdl* flate, FMTLIBPdfEncHdl* enc,
                                          const L_PDF_ObjCounter* counter, uint32_t data_kind,
                                          int32_t comp, uint32_t encrypt) {
    // The counter is required even for an unencrypted stream, which does not read it.
    if (counter == nullptr) return argument_error(kind, "Parts_StreamInit");
    if (comp == FMTLIB_L_PDF_DEFLATE) {
        const int r = FmtLibPdfFlateCompStart(kind, flate);
        if (r != 0) return layer_error(kind, "FlateCompStart() ret error.\n", r);
    }
    // Encryption is started for one object number and generation, so the counter must already
    // stand at the object that will contain the data.
    if (encrypt != 0) {
        const FMTLIBPdfObjRef object{static_cast<int32_t>(counter->number),
                                     static_cast<int32_t>(counter->generation)};
        const int r = FmtLibPdfEncEncryptStart(kind, enc, &object, data_kind);
        if (r != 0) return layer_error(kind, "EncryptStart() ret error.\n", r);
    }
    return 0;
}

// Takes one block through the stages that are switched on. Each stage leaves its result in its own
// buffer, and only the last result reaches the section. The written count is zeroed first and set
// only after a successful write.
int FmtLib_L_PDF_Creator_Parts_StreamCvt(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                         FMTLIBPdfEncHdl* enc, uint32_t data_kind,
                                         const FMTLIBPdfBuffer* comp_buf,
                                         const FMTLIBPdfBuffer* enc_buf, int32_t comp,
                                         uint32_t encrypt, const uint8_t* data, uint32_t length,
                                         uint32_t* written) {
    if (written == nullptr) return argument_error(kind, "Parts_StreamCvt");
    *written = 0;
    // An empty block succeeds before the pointers are checked, so null data with length 0 is
    // accepted.
    if (length == 0) return 0;
    // The deflate and encryption calls take a signed 32-bit length, so longer blocks are refused
    // before the cast.
    if (disk == nullptr || data == nullptr || !buffers_present(comp_buf, enc_buf) ||
        length > INT32_MAX) {
        return argument_error(kind, "Parts_StreamCvt");
    }
    const bool deflating = comp == FMTLIB_L_PDF_DEFLATE;
    const uint8_t* out = data;
    uint32_t count = length;
    if (deflating) {
        const int d =
            FmtLibPdfFlateCompProceed(kind, flate, comp_buf, data, static_cast<int32_t>(length));
        if (d < 0) return layer_error(kind, "FlateCompProceed() ret error.\n", d);
        out = comp_buf->buf;
        count = static_cast<uint32_t>(d);
        // Deflate may hold a whole block back until a later block or the stream's end.
        if (count == 0) return 0;
    }
    // Encryption works on the deflated bytes, since a PDF reader decrypts first and applies the
    // filters afterwards.
    if (encrypt != 0) {
        return encrypt_out(kind, disk, enc, enc_buf, out, count, "Parts_StreamCvt", written);
    }
    // The compression buffer is free to hold the escaped text because deflate is not running.
    if (!deflating && data_kind == FMTLIB_L_PDF_DATA_STRING) {
        uint32_t escaped = 0;
        int r = Parts_EscapeSet(kind, data, length, comp_buf->buf, comp_buf->size, &escaped);
        if (r == 0) r = write_out(kind, disk, comp_buf->buf, escaped, "Parts_StreamCvt");
        // Reports the input length, not the escaped one: if five bytes escape to seven, seven
        // reach the section and the count is 5.
        if (r == 0) *written = length;
        return r;
    }
    const int r = write_out(kind, disk, out, count, "Parts_StreamCvt");
    if (r == 0) *written = count;
    return r;
}

// Flushes what the stages still hold, deflate first and encryption second. Without this call the
// end of a deflated stream would be missing from the section.
int FmtLib_L_PDF_Creator_Parts_StreamEnd(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                         FMTLIBPdfEncHdl* enc, const FMTLIBPdfBuffer* comp_buf,
                                         const FMTLIBPdfBuffer* enc_buf, int32_t comp,
                                         uint32_t encrypt, uint32_t* written) {
    if (written == nullptr) return argument_error(kind, "Parts_StreamEnd");
    *written = 0;
    const bool deflating = comp == FMTLIB_L_PDF_DEFLATE;
    // With neither stage running nothing is held back, so the call succeeds without needing a disk
    // or buffers.
    if (!deflating && encrypt == 0) return 0;
    if (disk == nullptr || !buffers_present(comp_buf, enc_buf)) {
        return argument_error(kind, "Parts_StreamEnd");
    }
    if (deflating) {
        const int d = FmtLibPdfFlateCompEnd(kind, flate, comp_buf);
        if (d < 0) return layer_error(kind, "FlateCompEnd() ret error.\n", d);
        const uint32_t count = static_cast<uint32_t>(d);
        // Without encryption the deflate tail goes straight to the section, and the function ends
        // here.
        if (encrypt == 0) {
            const int r =
                count > 0 ? write_out(kind, disk, comp_buf->buf, count, "Parts_StreamEnd") : 0;
            if (r == 0) *written = count;
            return r;
        }
        // The deflate tail must pass through encryption before that is closed. An empty tail is
        // skipped.
        if (count > 0) {
            const int r = encrypt_out(kind, disk, enc, enc_buf, comp_buf->buf, count,
                                      "Parts_StreamEnd", written);
            if (r != 0) return r;
        }
    }
    // Only encrypted streams get here, as both unencrypted cases have returned above.
    const int e = FmtLibPdfEncEncryptEnd(kind, enc, enc_buf);
    if (e < 0) return layer_error(kind, "EncryptEnd() ret error.\n", e);
    if (e == 0) return 0;
    const int r = write_out(kind, disk, enc_buf->buf, static_cast<uint32_t>(e), "Parts_StreamEnd");
    // Adds to what the deflate tail produced: if a tail gave 32 encrypted bytes and closing gives
    // 16, the count is 48.
    if (r == 0) *written += static_cast<uint32_t>(e);
    return r;
}

// Handles data that is complete in one piece by running init, one conversion and the end in turn.
// The total stays 0 unless all three succeed, even though a late failure may leave bytes in the
// section.
int Parts_Stream(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate, FMTLIBPdfEncHdl* enc,
                 const FMTLIBPdfBuffer* comp_buf, const FMTLIBPdfBuffer* enc_buf,
                 const L_PDF_ObjCounter* counter, uint32_t data_kind, int32_t comp,
                 uint32_t encrypt, const uint8_t* data, uint32_t length, int32_t* total) {
    if (total == nullptr) return argument_error(kind, "Parts_Stream");
    *total = 0;
    int r =
        FmtLib_L_PDF_Creator_Parts_StreamInit(kind, flate, enc, counter, data_kind, comp, encrypt);
    if (r != 0) {
        PARTS_ERR(kind, "Parts_StreamInit() ret error.\n");
        return r;
    }
    uint32_t converted = 0, ended = 0;
    r = FmtLib_L_PDF_Creator_Parts_StreamCvt(kind, disk, flate, enc, data_kind, comp_buf, enc_buf,
                                             comp, encrypt, data, length, &converted);
    if (r != 0) {
        PARTS_ERR(kind, "Parts_StreamCvt() ret error.\n");
        return r;
    }
    r = FmtLib_L_PDF_Creator_Parts_StreamEnd(kind, disk, flate, enc, comp_buf, enc_buf, comp,
                                             encrypt, &ended);
    if (r != 0) {
        PARTS_ERR(kind, "Parts_StreamEnd() ret error.\n");
        return r;
    }
    *total = static_cast<int32_t>(converted + ended);
    return 0;
}

// The output length is set only on success. The stream conversion returns early for empty data, so
// the refusal of empty input does not affect empty strings written through it.
int Parts_EscapeSet(int kind, const uint8_t* in, uint32_t in_length, uint8_t* out,
                    uint32_t out_size, uint32_t* out_length) {
    // The escaping core takes a signed size, so a larger buffer is treated as one of INT32_MAX
    // bytes.
    const int32_t room = out_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(out_size);
    // The escaping core refuses what does not fit with its terminator; an empty input is
    // refused here.
    const int n = in == nullptr || out == nullptr || out_length == nullptr || in_length == 0 ||
                          in_length >= out_size
                      ? -1
                      : FmtLibPdfUtilEscape(kind, out, room, in, static_cast<int32_t>(in_length));
    if (n < 0) {
        PARTS_ERR(kind, "Parts_EscapeSet() error .\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    *out_length = static_cast<uint32_t>(n);
    return 0;
}

}  // extern "C"
