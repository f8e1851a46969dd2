// Object framing, streams, text and blank fields in the current section, and what each
// object kind records as it starts and ends.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_disk.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_disk_internal.h"

namespace {

using namespace fmtlib_l_pdf_disk;

// The header buffer has two bytes more than this, so an accepted line and its terminator fit with
// one to spare. The longest header, two ten-digit numbers and the dictionary opening, takes 29
// characters.
constexpr std::size_t kLineMax = 254;

// Stream state moves from kNoStream to kInStream at a stream start and to kStreamEnded at its end,
// and ObjectEnd sets it back. kStreamEnded is kept apart from kNoStream because the stream start
// has already written the closing ">>", which must not appear twice.
enum : uint8_t { kNoStream = 0, kInStream = 1, kStreamEnded = 2 };

// A kind without this flag gets no object header or end. Its start may still record an offset, and
// it takes no place in the cross-reference data.
bool numbered(uint32_t kind) { return (kind & FMTLIB_L_PDF_NUMBERED) != 0; }
// The dictionary flag has an effect only together with the numbered flag, since the "<<" is
// written as part of the object header.
bool dictionary(uint32_t kind) { return numbered(kind) && (kind & FMTLIB_L_PDF_DICTIONARY) != 0; }

// The states in which current() names the right section. The public functions test this before
// they write, and in another state they return FMTLIB_L_PDF_ERR_STATE.
bool writing_state(const L_PDF_Disk* disk) {
    switch (disk->state) {
        case FMTLIB_L_PDF_DISK_FIRST_PAGE:
        case FMTLIB_L_PDF_DISK_PAGE:
        case FMTLIB_L_PDF_DISK_TRAILER:
        case FMTLIB_L_PDF_DISK_HEADER:
        case FMTLIB_L_PDF_DISK_HINT:
            return true;
        default:
            return false;
    }
}

// The trailer state goes on in the same file as the later pages, so both share one length and one
// list of cross-reference records.
bool in_remaining(const L_PDF_Disk* disk) {
    return disk->state == FMTLIB_L_PDF_DISK_PAGE || disk->state == FMTLIB_L_PDF_DISK_TRAILER;
}

// Call this only after check_writing has passed: a state that is neither the first page nor the
// remaining section falls through to the header file. The header and hint states share that file.
L_PDF_DiskFile& current(L_PDF_Disk* disk) {
    return disk->state == FMTLIB_L_PDF_DISK_FIRST_PAGE ? disk->firstpage
           : in_remaining(disk)                        ? disk->pages
                                                       : disk->header;
}

int argument_error(int kind, const char* operation) {
    DISK_ERR(kind, "%s() Invalid argument.\n", operation);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

// The message serves as the format string and gets the state as its argument, so it must hold
// exactly one %d.
int check_writing(int kind, const L_PDF_Disk* disk, const char* message) {
    if (writing_state(disk)) return 0;
    DISK_ERR(kind, message, disk->state);
    return FMTLIB_L_PDF_ERR_STATE;
}

// The fixed tables hold 1536 first-page range objects; the index is the number's place after
// the first number.
int first_page_index(int kind, const L_PDF_Disk* disk, uint32_t number, uint32_t* index) {
    const uint32_t first = disk->numbers.first_number;
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // number. With first 19, the numbers 19 to 1554 pass and give the indexes 0 to 1535.
    if (number < first || number - first >= FMTLIB_L_PDF_FP_OBJECT_MAX) {
        DISK_ERR(kind, "Disk_ObjectStart() object(%u) outside the first-page table.\n", number);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    *index = number - first;
    return 0;
}

// The pages all refer to one shared object, so its number is copied into the record of each page.
// The position and width in those records are left alone, as register_slot fills them separately.
void capture_every_page(L_PDF_Slot* slots, uint32_t page_count, uint32_t number, bool second) {
    for (uint32_t i = 0; i < page_count; ++i) (second ? slots[i].value2 : slots[i].value) = number;
}

// Numbers the first-page section keeps for the fields that refer to them.
int capture_first_page(int kind, L_PDF_Disk* disk, uint32_t object_kind, uint32_t number) {
    L_PDF_SlotTable& t = disk->adjust.slots;
    L_PDF_DiskNumbers& n = disk->numbers;
    const uint32_t pages = disk->file.page_num;
    switch (object_kind) {
        case FMTLIB_L_PDF_KIND_CATALOG:
            n.catalog_number = number;
            break;
        case FMTLIB_L_PDF_KIND_FIRST_PAGE:
            n.first_page_number = number;
            break;
        case FMTLIB_L_PDF_KIND_ENCRYPT:
            n.encrypt_number = number;
            break;
        case FMTLIB_L_PDF_KIND_ACROFORM:
            // The index into single is the slot number that WriteUnknownString is given for the
            // field. The number stored here and the position stored there meet in one record,
            // whichever comes first.
            t.single[24].value = number;
            break;
        case FMTLIB_L_PDF_KIND_SIGNATURE:
            n.sig_number = number;
            break;
        case FMTLIB_L_PDF_KIND_IMAGE:
            // image_captured counts object numbers, while image_count counts the fields registered
            // through slot 20. The nth image object and the nth field share a record, so both must
            // come in the same order.
            if (t.image_captured >= FMTLIB_L_PDF_FP_OBJECT_MAX) {
                DISK_ERR(kind, "Disk_ObjectStart() too many first-page images.\n");
                return FMTLIB_L_PDF_ERR_ARGUMENT;
            }
            t.image[t.image_captured++].value = number;
            break;
        case FMTLIB_L_PDF_KIND_CONTENT:
            t.single[17].value = number;
            break;
        // Slot 17 covers two references in one record: the page content in value and the OCR text
        // in value2.
        case FMTLIB_L_PDF_KIND_OCR_TEXT:
            t.single[17].value2 = number;
            break;
        case FMTLIB_L_PDF_KIND_FONT:
            capture_every_page(t.font, pages, number, false);
            break;
        case FMTLIB_L_PDF_KIND_FONT_VERTICAL:
            capture_every_page(t.font, pages, number, true);
            break;
        case FMTLIB_L_PDF_KIND_ROTATE:
            t.single[19].value = number;
            break;
        // Other kinds need no number kept here. Their offset is already in the cross-reference
        // table, because record_start stores it before this call.
        default:
            break;
    }
    return 0;
}

// A record (offset, 0, 0) for the object starting now in the remaining section.
int append_xref_record(int kind, L_PDF_Disk* disk) {
    // The object header is not written yet, so the section length is the object's own offset. The
    // two zeros keep room for the position and width that register_main_entry writes over them
    // later.
    const L_PDF_XrefRecord record{disk->pages.length, 0, 0};
    if (std::fwrite(&record, sizeof record, 1, disk->xref.fp) != 1) {
        // errno is copied before the report, whose own library calls could change it.
        const int error = errno;
        DISK_ERR(kind, "Disk_getParam_Start() Disk Error.\n");
        return write_failure(error);
    }
    // The count goes up only after a successful write, so it matches the records in the file.
    ++disk->adjust.xref_count;
    return 0;
}

int record_remaining(int kind, L_PDF_Disk* disk, uint32_t object_kind, uint32_t number) {
    L_PDF_SlotTable& t = disk->adjust.slots;
    const uint32_t length = disk->pages.length;
    switch (object_kind) {
        // This kind has to start after the section's last numbered object. The seek moves the file
        // position back over the existing records, so a record appended later would overwrite one
        // of them instead of extending the list.
        case FMTLIB_L_PDF_KIND_XREF_HEAD:
            disk->numbers.main_table_offset = length;
            // Entries fill the position and width of consecutive records from the first one.
            if (std::fseek(disk->xref.fp, 4, SEEK_SET) != 0) {
                DISK_ERR(kind, "Disk_getParam_Start() Disk Error.\n");
                return FMTLIB_L_PDF_ERR_DISK;
            }
            break;
        case FMTLIB_L_PDF_KIND_XREF_FREE:
            disk->numbers.free_entry_offset = length;
            break;
        // The page tree comes after the pages that name it as their parent, so its number is put
        // into all their records at once.
        case FMTLIB_L_PDF_KIND_PAGE_TREE:
            capture_every_page(t.parent, disk->file.page_num, number, false);
            break;
        case FMTLIB_L_PDF_KIND_OUTPUT_INTENT:
            t.single[25].value = number;
            break;
        case FMTLIB_L_PDF_KIND_METADATA:
            t.single[26].value = number;
            break;
        // The number after the document information becomes the base of the first-page table. With
        // number 18, first_number is 19. It must be set before a numbered object starts in the
        // first-page or header section, since first_page_index measures from it.
        case FMTLIB_L_PDF_KIND_INFO:
            disk->numbers.first_number = number + 1;
            disk->hint.info_number = number;
            disk->hint.info_offset = length;
            break;
        default:
            break;
    }
    return 0;
}

// Runs before the object header is written, so the section lengths taken here are the offsets at
// which the object begins. A nonzero result makes ObjectStart stop without writing.
int record_start(int kind, L_PDF_Disk* disk, uint32_t object_kind, uint32_t number) {
    const bool counted = numbered(object_kind);
    uint32_t index = 0;
    if (disk->state == FMTLIB_L_PDF_DISK_FIRST_PAGE) {
        if (!counted) return 0;
        const int r = first_page_index(kind, disk, number, &index);
        if (r != 0) return r;
        // The offset below counts from the start of its own section file, so the place has to be
        // kept with it to tell which file it belongs to.
        disk->fp_place[index] = FMTLIB_L_PDF_IN_FIRST_PAGE;
        disk->adjust.slots.xref[index].value = disk->firstpage.length;
        return capture_first_page(kind, disk, object_kind, number);
    }
    if (in_remaining(disk)) {
        // An unnumbered kind skips the cross-reference record but still reaches record_remaining,
        // which keeps the offsets of the table head and the free entry.
        const int r = counted ? append_xref_record(kind, disk) : 0;
        return r != 0 ? r : record_remaining(kind, disk, object_kind, number);
    }
    // Objects of the header section take their numbers from the same range as the first page's, so
    // they share its table and differ only in the recorded place.
    if (counted) {
        const int r = first_page_index(kind, disk, number, &index);
        if (r != 0) return r;
        disk->fp_place[index] = FMTLIB_L_PDF_IN_HEADER;
        disk->adjust.slots.xref[index].value = disk->header.length;
    }
    if (object_kind == FMTLIB_L_PDF_KIND_FP_XREF_HEAD) {
        disk->numbers.fp_table_offset = disk->header.length;
    } else if (object_kind == FMTLIB_L_PDF_KIND_HINT) {
        disk->numbers.hint_offset = disk->header.length;
        // This holds the start offset for now. ObjectEnd replaces it with the section length minus
        // hint_offset once the object is complete.
        disk->numbers.hint_length = disk->header.length;
    }
    return 0;
}

// Adjusts the counter before the number is used. Kinds that are not listed take the counter as it
// stands, which is the number after the last object ended.
void number_object(L_PDF_Disk* disk, uint32_t object_kind, L_PDF_ObjCounter* counter) {
    switch (object_kind) {
        case FMTLIB_L_PDF_KIND_LINEARIZED:
            counter->number = disk->numbers.first_number;
            break;
        case FMTLIB_L_PDF_KIND_HINT:
            // The hint object takes the number of the last entry registered through slot 21, so
            // those fields must be written before it starts. With first_number 19 and 12 entries
            // it becomes 30. With no entries the result lies below the range and first_page_index
            // refuses it.
            counter->number = disk->numbers.first_number + disk->adjust.slots.xref_count - 1;
            break;
        case FMTLIB_L_PDF_KIND_CATALOG:
            // One number has to stay free for the linearization dictionary. When the switch
            // returns 0 the catalog steps over it, for example from 19 to 20. Otherwise the step
            // is left to the start of the encryption object.
            if (FmtLib_L_PDF_EncryptSwitch(&disk->file) == 0) ++counter->number;
            break;
        case FMTLIB_L_PDF_KIND_ENCRYPT:
            ++counter->number;
            break;
        default:
            break;
    }
}

void note_object_start(L_PDF_Disk* disk, uint32_t object_kind, uint32_t number) {
    L_PDF_DiskNumbers& n = disk->numbers;
    // Must be taken before the header is written: record_first_page_length subtracts it from the
    // section length to get the size of the whole object, header included.
    n.object_start = current(disk).length;
    if (object_kind == FMTLIB_L_PDF_KIND_FIRST_PAGE) disk->hint.first_page_offset = n.object_start;
    if (object_kind == FMTLIB_L_PDF_KIND_FIRST_PAGE || object_kind == FMTLIB_L_PDF_KIND_PAGE) {
        n.page_start_offset = n.object_start;
        n.page_start_number = number;
    }
}

// The document objects before the page object: not part of page 1's range.
bool before_first_page(uint32_t object_kind) {
    // These kinds still get their cross-reference offset. They are left out of the lengths and of
    // the places counted from the page object.
    switch (object_kind) {
        case FMTLIB_L_PDF_KIND_CATALOG:
        case FMTLIB_L_PDF_KIND_ENCRYPT:
        case FMTLIB_L_PDF_KIND_ACROFORM:
        case FMTLIB_L_PDF_KIND_ANNOTS:
        case FMTLIB_L_PDF_KIND_SIG_ANNOT:
        case FMTLIB_L_PDF_KIND_SIGNATURE:
            return true;
        default:
            return false;
    }
}

bool font_object(uint32_t object_kind) {
    // A font is spread over several objects, and each of them takes a place of its own in the list
    // of shared references.
    switch (object_kind) {
        case FMTLIB_L_PDF_KIND_FONT:
        case FMTLIB_L_PDF_KIND_FONT_VERTICAL:
        case FMTLIB_L_PDF_KIND_TO_UNICODE:
        case FMTLIB_L_PDF_KIND_TO_UNICODE_LENGTH:
        case FMTLIB_L_PDF_KIND_CID_FONT:
        case FMTLIB_L_PDF_KIND_FONT_DESCRIPTOR:
        case FMTLIB_L_PDF_KIND_FONT_FILE:
        case FMTLIB_L_PDF_KIND_FONT_FILE_LENGTH:
            return true;
        default:
            return false;
    }
}

// The first page's object lengths feed the hint tables; the fonts' places among them are the
// shared references of later pages with OCR text.
int record_first_page_length(int kind, L_PDF_Disk* disk, uint32_t object_kind) {
    // Leaving before fp_count changes keeps the places relative to page 1's own objects. For a
    // page object followed by a font, its CMap and the CMap's length, the page has place 0 and
    // fp_font receives 1, 2 and 3.
    if (before_first_page(object_kind)) return 0;
    L_PDF_HintData& h = disk->hint;
    if (h.fp_count >= FMTLIB_L_PDF_FP_OBJECT_MAX) {
        DISK_ERR(kind, "Disk_ObjectEnd() too many first-page objects.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    if (font_object(object_kind)) {
        if (h.fp_font_count >= FMTLIB_L_PDF_FP_FONT_MAX) {
            DISK_ERR(kind, "Disk_ObjectEnd() too many first-page fonts.\n");
            return FMTLIB_L_PDF_ERR_ARGUMENT;
        }
        // The font's place is fp_count before the increment below, so this line has to come first.
        h.fp_font[h.fp_font_count++] = h.fp_count;
    }
    // The closing text is already written when this runs, so the length reaches from the object
    // header to the end of "endobj" and its newline.
    h.fp_length[h.fp_count++] = disk->firstpage.length - disk->numbers.object_start;
    return 0;
}

// The text ends at its first zero byte, so binary data has to go through WriteData. The failure
// message is passed as an argument and not as a format.
int write_text(int kind, L_PDF_Disk* disk, const char* text, const char* failure) {
    const int r = write_current(kind, disk, text, static_cast<uint32_t>(std::strlen(text)));
    if (r != 0) DISK_ERR(kind, "%s", failure);
    return r;
}

// Slot 22: position and width over the current record of the cross-reference file, which then
// moves on to the next record's position.
int register_main_entry(int kind, L_PDF_Disk* disk, uint32_t position, uint32_t width) {
    if (disk->xref.fp == nullptr) {
        DISK_ERR(kind, "Disk_WriteUnknownString() Error stat=(%d).\n", disk->state);
        return FMTLIB_L_PDF_ERR_STATE;
    }
    // The file position must be at the position field of a record, 4 bytes into it. From 4 the
    // write covers bytes 4 to 11, and the seek below skips the next record's offset to land on 16.
    const uint32_t field[2] = {position, width};
    if (std::fwrite(field, sizeof field, 1, disk->xref.fp) != 1) {
        const int error = errno;
        DISK_ERR(kind, "Disk_WriteUnknownString() Disk Error.\n");
        return write_failure(error);
    }
    // After the last record this moves past the end of the file, which fseek permits. Nothing is
    // written there unless another entry is registered.
    if (std::fseek(disk->xref.fp, 4, SEEK_CUR) != 0) {
        DISK_ERR(kind, "Disk_WriteUnknownString() Disk Error.\n");
        return FMTLIB_L_PDF_ERR_DISK;
    }
    return 0;
}

// Hands out the next unused record and counts it. A full list leaves the count as it was, so a
// refused field takes no place.
int list_slot(int kind, L_PDF_Slot* list, uint32_t* count, L_PDF_Slot** slot) {
    if (*count >= FMTLIB_L_PDF_FP_OBJECT_MAX) {
        DISK_ERR(kind, "Disk_WriteUnknownString() slot list full.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    *slot = &list[(*count)++];
    return 0;
}

int register_slot(int kind, L_PDF_Disk* disk, uint32_t slot, uint32_t position, uint32_t width) {
    L_PDF_SlotTable& t = disk->adjust.slots;
    // Page numbers start at 1, so page 1 uses index 0. The value is used only by the two per-page
    // slots and relies on a page number that page_in_range accepts.
    const uint32_t page = disk->page.page_no - 1;
    L_PDF_Slot* record = nullptr;
    int r = 0;
    switch (slot) {
        case 1:
            record = &t.parent[page];
            break;
        case 2:
            record = &t.font[page];
            break;
        // The slot is accepted, but nothing is recorded for it. The caller still writes the text.
        case 18:
            return 0;
        case 20:
            r = list_slot(kind, t.image, &t.image_count, &record);
            break;
        case 21:
            r = list_slot(kind, t.xref, &t.xref_count, &record);
            break;
        // Entries of the main table are not held in memory: their position and width go into the
        // cross-reference file, next to the offset of the same record.
        case 22:
            return register_main_entry(kind, disk, position, width);
        default:
            // A single slot has one record, so a second field for the same slot replaces the
            // position of the first. The caller has checked that the slot lies within the table.
            record = &t.single[slot];
            break;
    }
    if (r != 0) return r;
    // Only the position and width are set, so a number captured earlier for this record survives.
    record->position = position;
    record->width = width;
    return 0;
}

}  // namespace

extern "C" {

// The order matters: choose the number, check the state, record the offset, then write the header.
// Recording after the write would store the offset of the object's body. A counter of 5 and
// generation 0 gives "5 0 obj", followed by "<<" for a dictionary.
int FmtLib_L_PDF_Disk_ObjectStart(int kind, L_PDF_Disk* disk, uint32_t object_kind,
                                  L_PDF_ObjCounter* counter) {
    if (disk == nullptr || counter == nullptr) return argument_error(kind, "Disk_ObjectStart");
    number_object(disk, object_kind, counter);
    int r = check_writing(kind, disk, "Disk_getParam_Start() Error stat=(%d).\n");
    if (r == 0) r = record_start(kind, disk, object_kind, counter->number);
    if (r != 0 || !numbered(object_kind)) return r;
    note_object_start(disk, object_kind, counter->number);
    char line[kLineMax + 2];
    const int n = std::snprintf(line, sizeof line,
                                dictionary(object_kind) ? "%u %u obj\n<<\n" : "%u %u obj\n",
                                counter->number, counter->generation);
    // snprintf returns the length it needed, even when the text was cut, so this test also catches
    // a line that did not fit.
    if (n < 0 || static_cast<std::size_t>(n) > kLineMax) {
        DISK_ERR(kind, "Disk_ObjectStart() Mem Error.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    return write_text(kind, disk, line, "Disk_ObjectStart() Disk Error.\n");
}

// The kind must be the one given to ObjectStart, since it is not stored and decides how the object
// is closed. The counter moves on only after the closing text is written, so it then holds the
// next number.
int FmtLib_L_PDF_Disk_ObjectEnd(int kind, L_PDF_Disk* disk, uint32_t object_kind,
                                L_PDF_ObjCounter* counter) {
    if (disk == nullptr || counter == nullptr) return argument_error(kind, "Disk_ObjectEnd");
    int r = check_writing(kind, disk, "Disk_ObjectEnd() Error stat=(%d).\n");
    if (r != 0 || !numbered(object_kind)) return r;
    // An open stream is refused without changing the state, so the caller can still end the stream
    // and then the object.
    if (disk->stream_state == kInStream) {
        DISK_ERR(kind, "Disk_ObjectEnd() Error stat=(%d).\n", disk->stream_state);
        return FMTLIB_L_PDF_ERR_STATE;
    }
    // A stream start has closed the dictionary already.
    const bool close_dictionary = disk->stream_state == kNoStream && dictionary(object_kind);
    // Without this reset the next dictionary object would be left without its ">>".
    disk->stream_state = kNoStream;
    const char* end = object_kind == FMTLIB_L_PDF_KIND_LINEARIZED ? "endobj\n\r\n" : "endobj\n";
    if (close_dictionary) r = write_text(kind, disk, ">>\n", "Disk_ObjectEnd() Disk Error.\n");
    if (r == 0) r = write_text(kind, disk, end, "Disk_ObjectEnd() Disk Error.\n");
    if (r != 0) return r;
    ++counter->number;
    counter->generation = 0;
    if (object_kind == FMTLIB_L_PDF_KIND_HINT) {
        // The length covers the whole object, from its header to the end of the closing text.
        disk->numbers.hint_length = disk->header.length - disk->numbers.hint_offset;
    } else if (object_kind == FMTLIB_L_PDF_KIND_INFO) {
        disk->hint.info_length = disk->pages.length - disk->hint.info_offset;
    }
    if (disk->state == FMTLIB_L_PDF_DISK_FIRST_PAGE) {
        return record_first_page_length(kind, disk, object_kind);
    }
    return 0;
}

// Closes the dictionary, so all its entries must be written before this call. The stream length is
// not known by then, which is why it can be given as a reference to a later object.
int FmtLib_L_PDF_Disk_StreamStart(int kind, L_PDF_Disk* disk) {
    if (disk == nullptr) return argument_error(kind, "Disk_StreamStart");
    int r = check_writing(kind, disk, "Disk_StreamStart() Error stat=(%d).\n");
    if (r != 0) return r;
    // One stream at a time: a second start would lose the first one's end.
    if (disk->stream_state == kInStream) {
        DISK_ERR(kind, "Disk_StreamStart() Error Stat_Stream(%d).\n", disk->stream_state);
        return FMTLIB_L_PDF_ERR_STATE;
    }
    r = write_text(kind, disk, ">>\nstream\r\n", "Disk_StreamStart() Disk Error.\n");
    if (r == 0) disk->stream_state = kInStream;
    return r;
}

int FmtLib_L_PDF_Disk_StreamEnd(int kind, L_PDF_Disk* disk) {
    if (disk == nullptr) return argument_error(kind, "Disk_StreamEnd");
    int r = check_writing(kind, disk, "Disk_StreamEnd() Error stat=(%d).\n");
    if (r != 0) return r;
    if (disk->stream_state != kInStream) {
        DISK_ERR(kind, "Disk_StreamEnd() Error Stat_Stream(%d).\n", disk->stream_state);
        return FMTLIB_L_PDF_ERR_STATE;
    }
    // The line break before "endstream" is not part of the stream data, so the length given for
    // the stream must leave it out.
    r = write_text(kind, disk, "\r\nendstream\n", "Disk_StreamEnd() Disk Error.\n");
    if (r == 0) disk->stream_state = kStreamEnded;
    return r;
}

// The stream state is not looked at, so this serves dictionary entries, stream contents and plain
// object bodies alike.
int FmtLib_L_PDF_Disk_WriteString(int kind, L_PDF_Disk* disk, const char* text) {
    if (disk == nullptr || text == nullptr) return argument_error(kind, "Disk_WriteString");
    const int r = check_writing(kind, disk, "Disk_WriteString() Error stat=(%d).\n");
    return r != 0 ? r : write_text(kind, disk, text, "Disk_WriteString() Disk Error.\n");
}

int FmtLib_L_PDF_Disk_WriteData(int kind, L_PDF_Disk* disk, const uint8_t* data, uint32_t count) {
    // A null pointer is accepted when there are no bytes to write.
    if (disk == nullptr || (data == nullptr && count > 0)) {
        return argument_error(kind, "Disk_WriteData");
    }
    int r = check_writing(kind, disk, "Disk_WriteData() Error stat=(%d).\n");
    if (r == 0) r = write_current(kind, disk, data, count);
    if (r != 0) DISK_ERR(kind, "Disk_WriteData() Disk Error.\n");
    return r;
}

// Writes text with a blank field whose value is filled in later. The offset counts from the start
// of the text: with the section at length 100 and an offset of 3, the recorded position is 103.
int FmtLib_L_PDF_Disk_WriteUnknownString(int kind, L_PDF_Disk* disk, const char* text,
                                         uint32_t offset, uint32_t width, uint32_t slot) {
    if (disk == nullptr || text == nullptr) return argument_error(kind, "Disk_WriteUnknownString");
    // Tested before anything else uses the slot, since it indexes the table of single records.
    if (slot >= FMTLIB_L_PDF_SLOTS) {
        DISK_ERR(kind, "Disk_WriteUnknownString() Error stat=(%d).\n", static_cast<int>(slot));
        return FMTLIB_L_PDF_ERR_STATE;
    }
    int r = check_writing(kind, disk, "Disk_WriteUnknownString() Error stat=(%d).\n");
    if (r != 0) return r;
    // The field must lie in the text, or the assembly would fill bytes of other text.
    const std::size_t length = std::strlen(text);
    // Comparing the width with what is left after the offset avoids a sum that could overflow. In
    // a text of 29 characters with offset 3, up to 26 fit, so a width of 27 is refused.
    if (offset > length || width > length - offset) {
        DISK_ERR(kind, "Disk_WriteUnknownString() field(%u, %u) outside the text.\n", offset,
                 width);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // The field is registered before the text is written, while the section length is still the
    // text's start. If registering fails, the text is not written.
    r = register_slot(kind, disk, slot, current(disk).length + offset, width);
    return r != 0 ? r : write_text(kind, disk, text, "Disk_WriteUnknownString() Disk Error.\n");
}

}  // extern "C"
