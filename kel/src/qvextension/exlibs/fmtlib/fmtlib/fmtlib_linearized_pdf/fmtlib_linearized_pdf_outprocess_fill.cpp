// Filling one blank field of a chunk in memory, and reading the cross-reference records.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_outprocess_internal.h"

namespace {

using namespace fmtlib_l_pdf_out;

// Even the largest 32-bit value, 4294967295, has ten digits, so "%010u" gives exactly this length
// for every offset.
constexpr uint32_t kOffsetDigits = 10;

// The field's text for its fill type; its length, or -1 when it cannot be formatted.
int format_value(const L_PDF_Slot& s, uint32_t type, char* text, size_t room) {
    // The %d forms print these signed copies; the offset types 21 and 22 print the unsigned value
    // instead, so 4294967295 does not turn negative there.
    const int v = static_cast<int>(s.value), v2 = static_cast<int>(s.value2);
    switch (type) {
        case 0:
        case 1:
        case 3:
        case 5:
        case 6:
        case 19:
        case 24:
        case 26:
            return std::snprintf(text, room, "%d 0 R", v);
        // A second value of 0 means there is no second reference. Values 5 and 9 give "5 0 R /F1 9
        // 0 R >>", 5 and 0 give "5 0 R >>"; the closing mark belongs to the field and counts
        // towards its width.
        case 2:
            return v2 != 0 ? std::snprintf(text, room, "%d 0 R /F1 %d 0 R >>", v, v2)
                           : std::snprintf(text, room, "%d 0 R >>", v);
        case 12:
            return std::snprintf(text, room, "%d %d ]", v, v2);
        case 17:
            return v2 != 0 ? std::snprintf(text, room, "%d 0 R %d 0 R ]", v, v2)
                           : std::snprintf(text, room, "%d 0 R ]", v);
        case 20:
            return std::snprintf(text, room, "%d %d 0 R", v, v);
        case 21:
        case 22:
            return std::snprintf(text, room, "%010u", s.value);
        case 25:
            return std::snprintf(text, room, "%d 0 R ]", v);
        default:
            return std::snprintf(text, room, "%d", v);
    }
}

// Writes the field whole: the text and blanks, or for an offset ten digits and zeros after.
void put_field(const L_PDF_Slot& s, uint32_t type, const char* text, size_t length, uint8_t* at) {
    if (type == 23) {
        std::memcpy(at, s.data, s.width);
        return;
    }
    const bool offset = type == 21 || type == 22;
    // The whole width is set first so that nothing of the section's placeholder bytes shows behind
    // a short text. The text is copied without its terminator.
    std::memset(at, offset ? '0' : ' ', s.width);
    std::memcpy(at, text, length);
}

}  // namespace

extern "C" {

int FmtLib_L_PDF_outProcess_OutputData_Adjust(int kind, const L_PDF_Slot* slot, uint32_t type,
                                              FILE* section, uint32_t start, uint32_t* length,
                                              uint8_t* buffer) {
    if (slot == nullptr || length == nullptr || buffer == nullptr) {
        return invalid(kind, "OutputData_Adjust");
    }
    const L_PDF_Slot& s = *slot;
    const uint64_t end = uint64_t{start} + *length;
    // A width of 0 marks a slot that was never registered. A field starting exactly at the chunk's
    // end still belongs to this chunk: with start 1000 and length 40, position 1040 is filled here
    // and 1041 is not.
    if (s.width == 0 || s.position < start || s.position > end) return 2;
    // The longest text is type 2 with two eleven-character numbers, 38 characters, so no text is
    // cut.
    char text[64];
    int n = 0;
    if (type == 23) {
        if (s.data == nullptr) return 2;
        n = static_cast<int>(s.width);
    } else {
        n = format_value(s, type, text, sizeof text);
        if (type == 21 || type == 22) n = n < 0 ? n : static_cast<int>(kOffsetDigits);
    }
    // Checked before anything changes: on this error the buffer, the chunk length and the file
    // position are as they were.
    if (n < 0 || static_cast<uint32_t>(n) > s.width) {
        OUT_ERR(kind, "OutputData_Adjust() too long %d.\n", n);
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    const uint64_t field_end = uint64_t{s.position} + s.width;
    if (field_end - start > FMTLIB_L_PDF_OUT_BUFFER) {
        OUT_ERR(kind, "OutputData_Adjust()\n");
        OUT_ERR(kind, "over buf positon %d size %d.\n", static_cast<int>(s.position - start),
                static_cast<int>(s.width));
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    // The section must be positioned at the chunk's end. For a chunk from 1000 to 1040 and a field
    // at 1036 of width 10, six bytes are skipped and the length becomes 46, so the next read
    // continues behind the field.
    if (field_end > end) {
        // The bytes under the field are about to be overwritten whole: skip them unread.
        const uint64_t missing = field_end - end;
        if (section == nullptr || std::fseek(section, static_cast<long>(missing), SEEK_CUR) != 0) {
            OUT_ERR(kind, "OutputData_Adjust() seek error.\n");
            return FMTLIB_L_PDF_ERR_DISK;
        }
        *length += static_cast<uint32_t>(missing);
    }
    put_field(s, type, text, static_cast<size_t>(n), buffer + (s.position - start));
    return 1;
}

int FmtLib_L_PDF_outProcess_OutputData_Read_Xref(int kind, L_PDF_XrefRecord* record, uint32_t base,
                                                 FILE* xref) {
    if (record == nullptr || xref == nullptr) return invalid(kind, "OutputData_Read_Xref");
    // Records are read as raw structs, one per call. Reaching the end of the file counts as a disk
    // error, so the caller has to know how many records remain.
    if (std::fread(record, sizeof *record, 1, xref) != 1) {
        OUT_ERR(kind, "OutputData_Pages() Disk Error.\n");
        return FMTLIB_L_PDF_ERR_DISK;
    }
    record->offset += base;
    return 0;
}

}  // extern "C"
