/*
 * Reads a JBIG2 stream segment by segment, builds its pages from the decoded segments and reports
 * progress through callbacks. The organisation picks one of three parsers: all headers first and
 * then the data, header and data in turn, or embedded streams whose data is stored first and
 * decoded afterwards. They all end in process, which creates a page when needed, decodes the data,
 * draws it and calls the callbacks. Failures are kept in the owner's error, which the loops test
 * before going on. Segments and pages stay in the document's lists until a purge or the document's
 * end; a purge may come from inside a callback, so the cursor marks how far it may go.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_document.h"

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_page.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_segment.h"

// The document owns both lists and what their nodes hold, but not the owner or the reader passed
// to a parse.
struct JBF2Document {
    JBF2Error* owner;
    std::int32_t organisation;
    // When this is 1, pages was not read from a file header and is no real count.
    std::int32_t pages_unknown;
    std::uint32_t pages;
    JBF2List* segments;  // first node
    JBF2List* cursor;    // the segment being processed
    JBF2List* page_list;
    JBF2DocumentCallback callbacks[JBF2_CALLBACK_SLOTS];
    // users[slot] is handed to callbacks[slot], so the two arrays are always set together.
    void* users[JBF2_CALLBACK_SLOTS];
};

namespace {

// The two words a file header must open with; other values give JBF2_ERROR_NOT_JBIG2.
constexpr std::uint32_t id_first = 0x974A4232;
constexpr std::uint32_t id_second = 0x0D0A1A0A;

// The error belongs to the owner, so a failure in a reader, segment or page made with the same
// owner stops the parsing too.
bool failed(const JBF2Document* d) { return jbf2_error_get(d->owner) != 0; }

// An empty slot is skipped. The function receives the document itself and may purge it, so callers
// must not count on the current segment afterwards.
void call(JBF2Document* d, std::uint32_t slot) {
    if (d->callbacks[slot] != nullptr) {
        d->callbacks[slot](d, d->users[slot]);
    }
}

JBF2Segment* segment_of(const JBF2List* node) {
    return static_cast<JBF2Segment*>(jbf2_list_get_data(node));
}

// Appends data after *tail (the list's last node, or null for an empty list) and moves the
// tail; false (data not linked) when no node can be had.
bool append(JBF2Error* owner, JBF2List** list, JBF2List** tail, void* data) {
    JBF2List* node = jbf2_list_new(owner, data);
    if (node == nullptr) {
        return false;
    }
    jbf2_list_concat(*tail, node);
    *tail = node;
    // Only the first node becomes the head; later ones hang off the tail.
    if (*list == nullptr) {
        *list = node;
    }
    return true;
}

// Order for the sort by segment number: 1 when a comes before b, and 0 otherwise, equal numbers
// included. Segments refer to lower-numbered ones, so sorting puts the referred ones first.
int earlier(void* a, void* b) {
    return jbf2_segment_number(static_cast<JBF2Segment*>(a)) <
                   jbf2_segment_number(static_cast<JBF2Segment*>(b))
               ? 1
               : 0;
}

// The last page of the list with that number.
JBF2Page* find_page(const JBF2Document* d, std::uint32_t number) {
    // Searching from the end makes a later page win when a number is used twice.
    for (JBF2List* node = jbf2_list_last(d->page_list); node != nullptr;
         node = jbf2_list_prev(node)) {
        auto* page = static_cast<JBF2Page*>(jbf2_list_get_data(node));
        if (jbf2_page_number(page) == number) {
            return page;
        }
    }
    return nullptr;
}

// A new segment with its header read, appended after *tail; null when it cannot be had.
JBF2Segment* read_segment_header(JBF2Document* d, JBF2Io* io, JBF2List** tail) {
    JBF2Segment* segment = jbf2_segment_new(d->owner);
    if (segment == nullptr) {
        return nullptr;
    }
    // A header that cannot be read still leaves its segment in the list and a non-null result;
    // callers find out through failed.
    jbf2_segment_read_header(segment, io);
    // The list takes ownership only once the node is linked, so until then the segment is freed
    // here.
    if (!append(d->owner, &d->segments, tail, segment)) {
        jbf2_segment_free(segment);
        return nullptr;
    }
    return segment;
}

// A page information segment gets its page before its data is decoded, because read_segment_data
// looks the page up by number. The new-page callback therefore sees a page whose information has
// not been read yet.
void before_data(JBF2Document* d, JBF2Segment* segment) {
    if (jbf2_segment_type(segment) == JBF2_SEGMENT_PAGE_INFORMATION) {
        JBF2Page* page = jbf2_page_new(d->owner, jbf2_segment_page_number(segment));
        // The tail is looked up afresh because a purge may have removed pages since the last one
        // was added.
        JBF2List* tail = jbf2_list_last(d->page_list);
        if (page != nullptr && append(d->owner, &d->page_list, &tail, page)) {
            call(d, JBF2_CALLBACK_NEW_PAGE);
        } else {
            jbf2_page_free(page);
        }
    }
    if (jbf2_segment_data_length(segment) == jbf2_unknown_length) {
        call(d, JBF2_CALLBACK_UNKNOWN_LENGTH);
    }
    call(d, JBF2_CALLBACK_SEGMENT_DATA);
}

// Marks the segment, and the referred segments whose retain bits are clear, for purge.
void apply_retain_bits(JBF2Document* d, JBF2Segment* segment) {
    // This only sets marks. The memory goes when jbf2_document_purge runs, so the segment can
    // still be drawn after this.
    if (!jbf2_segment_retain_self(segment)) {
        jbf2_segment_set_purge(segment, true);
    }
    for (std::uint32_t i = 0; i < jbf2_segment_refer_count(segment); ++i) {
        if (!jbf2_segment_retain_nth(segment, i)) {
            jbf2_segment_set_purge(
                jbf2_segment_find(d->segments, jbf2_segment_refer_segment_nth(segment, i)), true);
        }
    }
}

// The page rows a region may change: the current stripe, or the whole page.
void draw(JBF2Segment* segment, JBF2Page* page) {
    JBF2Bitmap* bitmap = jbf2_page_get_bitmap(page);
    std::uint32_t first = 0;
    std::uint32_t end = jbf2_bitmap_height(bitmap);
    if (jbf2_page_striped(page)) {
        first = jbf2_page_get_nextrow(page);
        // Added in 64 bits so that the sum cannot wrap, then capped. With next row 64 and stripes
        // of up to 64 rows, a region may change rows 64 to 127. The end is not held to the
        // bitmap's present height, since a striped page may still have to grow.
        const std::uint64_t stripe_end = std::uint64_t{first} + jbf2_page_max_stripe_size(page);
        end = stripe_end > 0xFFFFFFFFU ? 0xFFFFFFFFU : static_cast<std::uint32_t>(stripe_end);
    }
    jbf2_segment_draw_data(segment, bitmap, first, end, jbf2_page_operator_override(page));
}

// Runs after drawing, so a segment is drawn against the stripe that was current when it was read.
// An end-of-stripe segment then moves the next row just past its end row. With next row 64 and a
// maximum of 64, end row 127 is accepted and gives 128, while 128 is too tall.
void finish_page_segment(JBF2Document* d, JBF2Segment* segment, JBF2Page* page) {
    if (jbf2_segment_type(segment) == JBF2_SEGMENT_PAGE_INFORMATION) {
        jbf2_page_read_info(page, static_cast<const JBF2PageInfo*>(jbf2_segment_get_data(segment)));
    } else if (jbf2_segment_type(segment) == JBF2_SEGMENT_END_OF_STRIPE && page != nullptr) {
        const std::uint32_t end_row = jbf2_segment_end_row(segment);
        // A stripe is no taller than the page's maximum: the page of unknown height grows by
        // stripes, not by what an end row claims.
        const bool too_tall = jbf2_page_striped(page) &&
                              std::uint64_t{end_row} >= std::uint64_t{jbf2_page_get_nextrow(page)} +
                                                            jbf2_page_max_stripe_size(page);
        // End row 0xFFFFFFFF is refused on unstriped pages as well, because adding 1 would wrap
        // the next row to 0.
        if (end_row == 0xFFFFFFFFU || too_tall) {
            jbf2_error_set(d->owner, JBF2_ERROR_OUT_OF_MEMORY);
        } else {
            jbf2_page_set_nextrow(page, end_row + 1);
        }
    }
}

// Decodes the data from io, then skips what the decoder left of the data length. The readers
// size their work by what is left of available bytes (0xFFFFFFFF: not known).
void decode_data(JBF2Document* d, JBF2Segment* segment, JBF2Page* page, JBF2Io* io,
                 std::uint32_t available) {
    const std::uint32_t start = jbf2_io_read_count(io);
    jbf2_io_set_data_end(io, available);
    jbf2_segment_read_data(segment, d->segments, jbf2_page_get_bitmap(page), io);
    // The limit holds for this segment alone; left in place, it would also bind the reading of the
    // next header.
    jbf2_io_set_data_end(io, jbf2_unknown_length);
    // Drops the rest of a partly read byte, since what follows starts on a byte boundary.
    jbf2_io_reset_bits(io);
    const std::uint32_t length = jbf2_segment_data_length(segment);
    const std::uint32_t used = jbf2_io_read_count(io) - start;
    // With length 100 and 92 bytes used, 8 are skipped. An unknown length gives nothing to skip
    // to, and testing used < length keeps the subtraction from wrapping.
    if (length != jbf2_unknown_length && used < length && !failed(d)) {
        jbf2_io_read(io, nullptr, length - used);
    }
}

// Embedded streams: a reader over the data stored in the first pass, freed afterwards.
bool decode_stored_data(JBF2Document* d, JBF2Segment* segment, JBF2Page* page) {
    // False means there was nothing stored, which is also the case for a segment already decoded,
    // since the data is freed below.
    const std::uint8_t* stored = jbf2_segment_stored_data(segment);
    if (stored == nullptr) {
        return false;
    }
    JBF2IoBuffer* source = jbf2_io_buffer_new(d->owner, stored, jbf2_segment_stored_size(segment));
    JBF2Io* io = jbf2_io_new(d->owner);
    if (source != nullptr && io != nullptr) {
        jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
        decode_data(d, segment, page, io, jbf2_segment_stored_size(segment));
    }
    // The reader goes before the buffer its callback reads from.
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
    // Freed even if no reader could be made, so a segment is tried once at most.
    jbf2_segment_free_stored_data(segment);
    return true;
}

void read_segment_data(JBF2Document* d, JBF2Segment* segment, JBF2Io* io) {
    const std::uint32_t number = jbf2_segment_page_number(segment);
    // Page number 0 belongs to no page: such a segment is decoded for others to refer to, and
    // nothing is drawn.
    JBF2Page* page = number == 0 ? nullptr : find_page(d, number);
    if (d->organisation == JBF2_ORGANISATION_EMBEDDED) {
        if (!decode_stored_data(d, segment, page)) {
            return;  // no data, or processed in an earlier parse
        }
    } else {
        decode_data(d, segment, page, io, jbf2_segment_data_length(segment));
    }
    apply_retain_bits(d, segment);
    if (page != nullptr) {
        draw(segment, page);
    }
    finish_page_segment(d, segment, page);
}

// Processes the segment of node; gives the node that follows it, which purging leaves alone.
JBF2List* process(JBF2Document* d, JBF2List* node, JBF2Io* io) {
    // Taken before any callback runs, because a purge may free this node.
    JBF2List* next = jbf2_list_next(node);
    JBF2Segment* segment = segment_of(node);
    // Kept in a local because a purge in the segment-end callback may free the segment before its
    // type is tested below.
    const std::int32_t type = jbf2_segment_type(segment);
    // From here on a purge stops at this node. With segments 1 to 4 in the list and 3 being
    // processed, 4 is left alone.
    d->cursor = node;
    before_data(d, segment);
    read_segment_data(d, segment, io);
    call(d, JBF2_CALLBACK_SEGMENT_END);
    if (type == JBF2_SEGMENT_END_OF_STRIPE) {
        call(d, JBF2_CALLBACK_END_OF_STRIPE);
    } else if (type == JBF2_SEGMENT_END_OF_PAGE) {
        call(d, JBF2_CALLBACK_END_OF_PAGE);
    }
    d->cursor = nullptr;
    return next;
}

void process_list(JBF2Document* d, JBF2Io* io, bool until_end_of_file) {
    for (JBF2List* node = d->segments; node != nullptr && !failed(d);) {
        // Read before process, which may free the segment along with its node.
        const bool end_of_file = jbf2_segment_type(segment_of(node)) == JBF2_SEGMENT_END_OF_FILE;
        node = process(d, node, io);
        if (until_end_of_file && end_of_file) {
            return;
        }
    }
}

// All headers come first, up to the end-of-file segment, and the data parts follow. The reader
// then stands at the first data part, so process_list has to take the segments in the order their
// data is stored.
void parse_random_access(JBF2Document* d, JBF2Io* io) {
    JBF2List* tail = jbf2_list_last(d->segments);
    while (!failed(d) && !jbf2_io_is_eof(io)) {
        const JBF2Segment* segment = read_segment_header(d, io, &tail);
        if (segment == nullptr || jbf2_segment_type(segment) == JBF2_SEGMENT_END_OF_FILE) {
            break;
        }
    }
    // The begin callback is left out after a failure, but jbf2_document_parse still calls the end
    // one.
    if (failed(d)) {
        return;
    }
    jbf2_list_sort(d->segments, earlier);
    call(d, JBF2_CALLBACK_BEGIN);
    process_list(d, io, true);
}

// Each header is followed at once by its own data, so a segment is processed before the next
// header is read, and no sorting is done.
void parse_sequential(JBF2Document* d, JBF2Io* io) {
    call(d, JBF2_CALLBACK_BEGIN);
    JBF2List* tail = jbf2_list_last(d->segments);
    while (!failed(d) && !jbf2_io_is_eof(io)) {
        JBF2Segment* segment = read_segment_header(d, io, &tail);
        // A segment whose header failed stays in the list unprocessed and is freed with the
        // document.
        if (segment == nullptr || failed(d)) {
            return;
        }
        process(d, tail, io);
        // Purging may have freed the tail, which was the segment being processed.
        tail = jbf2_list_last(d->segments);
        if (jbf2_segment_type(segment) == JBF2_SEGMENT_END_OF_FILE) {
            return;
        }
    }
}

// May run more than once on a document, for example for global segments and then for a page. New
// segments go after those already held, and the second pass walks the whole list, where segments
// decoded earlier have no stored data left and are not decoded again.
void parse_embedded(JBF2Document* d, JBF2Io* io) {
    JBF2List* tail = jbf2_list_last(d->segments);
    while (!failed(d) && !jbf2_io_is_eof(io)) {
        JBF2Segment* segment = read_segment_header(d, io, &tail);
        if (segment == nullptr) {
            return;
        }
        if (!failed(d)) {
            // Keeps the data with the segment and moves the reader on to the next header.
            jbf2_segment_skip_data(segment, io);
        }
    }
    if (failed(d)) {
        return;  // a damaged stream is not processed at all
    }
    jbf2_list_sort(d->segments, earlier);
    call(d, JBF2_CALLBACK_BEGIN);
    // No reader is passed, because each segment gets one over its own stored data. An end-of-file
    // segment does not stop this pass.
    process_list(d, nullptr, false);
}

// The pages go first, while the nodes that lead to them still exist.
void free_pages(JBF2List* pages) {
    jbf2_list_foreach(pages, [](void* page) { jbf2_page_free(static_cast<JBF2Page*>(page)); });
    jbf2_list_free_all(pages);
}

void free_segments(JBF2List* segments) {
    jbf2_list_foreach(segments,
                      [](void* segment) { jbf2_segment_free(static_cast<JBF2Segment*>(segment)); });
    jbf2_list_free_all(segments);
}

// Marks the segments of a page that is about to go; purge_segments frees them afterwards.
void mark_page_segments(JBF2Document* d, std::uint32_t number) {
    for (JBF2List* node = d->segments; node != nullptr; node = jbf2_list_next(node)) {
        if (jbf2_segment_page_number(segment_of(node)) == number) {
            jbf2_segment_set_purge(segment_of(node), true);
        }
    }
}

void purge_pages(JBF2Document* d) {
    JBF2List* node = d->page_list;
    while (node != nullptr) {
        auto* page = static_cast<JBF2Page*>(jbf2_list_get_data(node));
        JBF2List* next = jbf2_list_next(node);
        if (jbf2_page_can_purge(page)) {
            mark_page_segments(d, jbf2_page_number(page));
            jbf2_page_free(page);
            // Freeing a node gives back one that is left, or null if it was the last. That need
            // not be the head, so the head is looked up from it.
            JBF2List* left = jbf2_list_free(node);
            d->page_list = left == nullptr ? nullptr : jbf2_list_first(left);
        }
        node = next;
    }
}

// Marked segments from the first up to the one being processed (all of them between
// parses); the ones read but not yet processed stay.
void purge_segments(JBF2Document* d) {
    JBF2List* node = d->segments;
    while (node != nullptr) {
        // Compared before the node is freed, since the loop must still stop here afterwards. With
        // no cursor, no node matches and the whole list is walked.
        const bool last = node == d->cursor;
        JBF2List* next = jbf2_list_next(node);
        if (jbf2_segment_can_purge(segment_of(node))) {
            jbf2_segment_free(segment_of(node));
            JBF2List* left = jbf2_list_free(node);
            d->segments = left == nullptr ? nullptr : jbf2_list_first(left);
            if (last) {
                // The cursor must not keep pointing at a freed node.
                d->cursor = nullptr;
            }
        }
        if (last) {
            return;
        }
        node = next;
    }
}

}  // namespace

JBF2Document* jbf2_document_new(JBF2Error* owner) noexcept {
    return jbf2_document_new_with(owner, false, 0, JBF2_ORGANISATION_RANDOM);
}

// Embedded streams carry no file header, so their organisation and page count are given here. The
// memory comes zeroed: lists, cursor and callbacks start out null. Gives null when there is no
// memory.
JBF2Document* jbf2_document_new_with(JBF2Error* owner, bool pages_unknown, std::uint32_t pages,
                                     std::int32_t organisation) noexcept {
    auto* d = static_cast<JBF2Document*>(jbf2_malloc0(owner, sizeof(JBF2Document)));
    if (d != nullptr) {
        d->owner = owner;
        d->pages_unknown = pages_unknown ? 1 : 0;
        d->pages = pages;
        d->organisation = organisation;
    }
    return d;
}

void jbf2_document_free(JBF2Document* document) noexcept {
    if (document != nullptr) {
        free_segments(document->segments);
        free_pages(document->page_list);
        jbf2_free(document);
    }
}

void jbf2_document_read_header(JBF2Document* document, JBF2Io* io) noexcept {
    if (document == nullptr) {
        return;
    }
    const std::uint32_t first = jbf2_io_read_uint32(io);
    const std::uint32_t second = jbf2_io_read_uint32(io);
    // A wrong identifier sets the error but does not stop the read; the fields below are still
    // filled in.
    if (first != id_first || second != id_second) {
        jbf2_error_set(document->owner, JBF2_ERROR_NOT_JBIG2);
    }
    const std::uint8_t flags = jbf2_io_read_uint8(io);
    // Bit 0 of the flags means sequential, and bit 1 that the page count is unknown. With flags
    // 0x01 a four-byte count follows; with 0x03 there is none and the header ends here.
    document->organisation =
        (flags & 1U) != 0 ? JBF2_ORGANISATION_SEQUENTIAL : JBF2_ORGANISATION_RANDOM;
    document->pages_unknown = (flags & 2U) != 0 ? 1 : 0;
    if (document->pages_unknown == 0) {
        document->pages = jbf2_io_read_uint32(io);
    }
}

void jbf2_document_parse(JBF2Document* document, JBF2Io* io) noexcept {
    if (document == nullptr) {
        return;
    }
    switch (document->organisation) {
        case JBF2_ORGANISATION_RANDOM:
            parse_random_access(document, io);
            break;
        case JBF2_ORGANISATION_SEQUENTIAL:
            parse_sequential(document, io);
            break;
        default:
            parse_embedded(document, io);
            break;
    }
    // Lets a purge between parses reach every segment.
    document->cursor = nullptr;
    // Called after a failed parse too, so the callback has to look at the owner's error to tell
    // the two apart.
    call(document, JBF2_CALLBACK_END);
}

void jbf2_document_purge(JBF2Document* document) noexcept {
    if (document != nullptr) {
        // Pages must go first: purging one marks its segments, and purge_segments then frees them
        // in the same call.
        purge_pages(document);
        purge_segments(document);
    }
}

void jbf2_document_set_callback(JBF2Document* document, std::uint32_t slot,
                                JBF2DocumentCallback function, void* user) noexcept {
    // A slot out of range is ignored, and a null function switches the slot off.
    if (document != nullptr && slot < JBF2_CALLBACK_SLOTS) {
        document->callbacks[slot] = function;
        document->users[slot] = user;
    }
}

// The list stays the document's own, and a purge may free its nodes or change its head, so fetch
// it again after one.
JBF2List* jbf2_document_page_list(const JBF2Document* document) noexcept {
    return document == nullptr ? nullptr : document->page_list;
}

JBF2List* jbf2_document_segment_list(const JBF2Document* document) noexcept {
    return document == nullptr ? nullptr : document->segments;
}

std::int32_t jbf2_document_get_organisation(const JBF2Document* document) noexcept {
    return document == nullptr ? 0 : document->organisation;
}

// The value is not checked: jbf2_document_parse treats whatever is neither random nor sequential
// as embedded.
void jbf2_document_set_organisation(JBF2Document* document, std::int32_t organisation) noexcept {
    if (document != nullptr) {
        document->organisation = organisation;
    }
}

// Comes from the file header or the constructor, and counts only when
// jbf2_document_total_pages_unknown is false; it is not the length of the page list.
std::uint32_t jbf2_document_total_pages(const JBF2Document* document) noexcept {
    return document == nullptr ? 0 : document->pages;
}

bool jbf2_document_total_pages_unknown(const JBF2Document* document) noexcept {
    return document != nullptr && document->pages_unknown != 0;
}
