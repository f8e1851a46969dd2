/*
 * Decodes embedded JBIG2 streams for a PDF reader: first the optional global segments, then a page
 * stream that may refer to them. Both go through one JBF2Io and one document that live as long as
 * the decoder, and input comes from the user's callback or from a memory block. Decoding globals
 * drops everything held before, while decoding a page stream keeps the segments of page 0. The
 * result page is looked up again after each such change, and the getters read size and rows from
 * it.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pdf.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_document.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_page.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_segment.h"

// The reader and the document are created with the address of error, so the struct must stay at
// one address while they exist.
struct JBF2Pdf {
    JBF2Error error;  // first: the error context of every object of this decoder
    JBF2Io* io;
    JBF2Document* document;
    JBF2PdfCallback callback;
    void* user;
    // The result page, found once after each change of the page list: the rows are read one
    // call each. Null with result_known false while the list is changing.
    const JBF2Page* result;
    bool result_known;
};

namespace {

// Passes a read request to the user's callback. A request of length 0 asks whether the input has
// ended, and the answer goes into buffer as a 32-bit integer.
void forward(JBF2Error*, void* buffer, std::uint32_t length, void* user) {
    auto* decoder = static_cast<JBF2Pdf*>(user);
    if (decoder->callback != nullptr) {
        decoder->callback(decoder, buffer, length, decoder->user);
    } else if (length == 0) {
        *static_cast<std::int32_t*>(buffer) = 1;  // no input at all is the end of it
    }
}

// The memory source of the two data calls: a request longer than what is left fails whole.
struct Memory {
    const std::uint8_t* position;
    const std::uint8_t* end;
};

// Serves a request from the block and moves position on. With a null buffer the bytes are skipped
// instead of copied. With 5 bytes left, a request for 8 records an error and leaves position where
// it was.
void read_memory(JBF2Error* owner, void* buffer, std::uint32_t length, void* user) {
    auto* memory = static_cast<Memory*>(user);
    if (length == 0) {
        *static_cast<std::int32_t*>(buffer) = memory->position == memory->end ? 1 : 0;
        return;
    }
    if (length > static_cast<std::size_t>(memory->end - memory->position)) {
        jbf2_error_set(owner, JBF2_ERROR_UNEXPECTED_EOF);
        return;
    }
    if (buffer != nullptr) {
        std::memcpy(buffer, memory->position, length);
    }
    memory->position += length;
}

// Segment types whose results other segments may use, so they have to outlive their own end.
bool intermediate(std::int32_t type) {
    switch (type) {
        case JBF2_SEGMENT_SYMBOL_DICTIONARY:
        case JBF2_SEGMENT_INTERMEDIATE_TEXT:
        case JBF2_SEGMENT_PATTERN_DICTIONARY:
        case JBF2_SEGMENT_INTERMEDIATE_HALFTONE:
        case JBF2_SEGMENT_INTERMEDIATE_GENERIC:
        case JBF2_SEGMENT_INTERMEDIATE_REFINE:
            return true;
        default:
            return false;
    }
}

// Keeps what later segments may refer to (and, for a page stream, the global segments and
// the end of page), then frees the rest that is marked.
template <bool Page>
void segment_end(JBF2Document* document, void*) {
    // Runs when a segment ends. The marks are cleared over the whole list first, since the purge
    // that follows acts on them.
    for (JBF2List* node = jbf2_document_segment_list(document); node != nullptr;
         node = jbf2_list_next(node)) {
        auto* segment = static_cast<JBF2Segment*>(jbf2_list_get_data(node));
        const std::int32_t type = jbf2_segment_type(segment);
        if (intermediate(type) || (Page && (jbf2_segment_page_number(segment) == 0 ||
                                            type == JBF2_SEGMENT_END_OF_PAGE))) {
            jbf2_segment_set_purge(segment, false);
        }
    }
    jbf2_document_purge(document);
}

// Marks the segments that keep turns down and all pages, then purges the document. A segment that
// is kept is left as it is, and its mark is not cleared.
template <class Keep>
void mark_and_purge(JBF2Pdf* decoder, Keep keep) {
    for (JBF2List* node = jbf2_document_segment_list(decoder->document); node != nullptr;
         node = jbf2_list_next(node)) {
        auto* segment = static_cast<JBF2Segment*>(jbf2_list_get_data(node));
        if (!keep(segment)) {
            jbf2_segment_set_purge(segment, true);
        }
    }
    for (JBF2List* node = jbf2_document_page_list(decoder->document); node != nullptr;
         node = jbf2_list_next(node)) {
        jbf2_page_set_purge(static_cast<JBF2Page*>(jbf2_list_get_data(node)), true);
    }
    jbf2_document_purge(decoder->document);
}

void purge_all(JBF2Pdf* decoder) {
    mark_and_purge(decoder, [](const JBF2Segment*) { return false; });
}

// Page number 0 means a global segment; these stay for the next page stream.
void purge_page(JBF2Pdf* decoder) {
    mark_and_purge(decoder, [](const JBF2Segment* s) { return jbf2_segment_page_number(s) == 0; });
}

void parse(JBF2Pdf* decoder, JBF2DocumentCallback handler) {
    jbf2_document_set_callback(decoder->document, JBF2_CALLBACK_SEGMENT_END, handler, nullptr);
    jbf2_document_parse(decoder->document, decoder->io);
}

// Points the reader at a block of memory while decode runs, then back at the user's callback. The
// block's state is a local variable, so the reader must not keep its address after the return.
void parse_memory(JBF2Pdf* decoder, const std::uint8_t* data, std::uint32_t size,
                  void (*decode)(JBF2Pdf*)) {
    Memory memory{data, data + size};
    jbf2_io_set_read_callback(decoder->io, read_memory, &memory);
    decode(decoder);
    jbf2_io_set_read_callback(decoder->io, forward, decoder);
}

// The first page numbered 1, else the last page.
const JBF2Page* find_result_page(const JBF2Pdf* decoder) {
    JBF2List* pages = jbf2_document_page_list(decoder->document);
    for (JBF2List* node = pages; node != nullptr; node = jbf2_list_next(node)) {
        const auto* page = static_cast<const JBF2Page*>(jbf2_list_get_data(node));
        if (jbf2_page_number(page) == 1) {
            return page;
        }
    }
    return static_cast<const JBF2Page*>(jbf2_list_get_data(jbf2_list_last(pages)));
}

// Uses the stored page if it is current, and otherwise searches the list without storing the
// answer, as the decoder is const here.
const JBF2Page* result_page(const JBF2Pdf* decoder) {
    if (decoder == nullptr) {
        return nullptr;
    }
    return decoder->result_known ? decoder->result : find_result_page(decoder);
}

// Runs a change of the page list (a decoding or a purge), then finds the result page again;
// meanwhile (a read callback may ask for rows) the page is looked for at each call.
template <class Change>
void change_pages(JBF2Pdf* decoder, Change change) {
    // Forgotten before the change runs, because a purge may free the very page it points to.
    decoder->result_known = false;
    decoder->result = nullptr;
    change();
    decoder->result = find_result_page(decoder);
    decoder->result_known = true;
}

}  // namespace

JBF2Pdf* jbf2_pdf_new() noexcept {
    // There is no error context yet, so none is passed for this allocation.
    auto* decoder = static_cast<JBF2Pdf*>(jbf2_malloc0(nullptr, sizeof(JBF2Pdf)));
    if (decoder == nullptr) {
        return nullptr;
    }
    decoder->io = jbf2_io_new(&decoder->error);
    decoder->document =
        jbf2_document_new_with(&decoder->error, true, 0, JBF2_ORGANISATION_EMBEDDED);
    if (decoder->io == nullptr || decoder->document == nullptr) {
        // Handles either one missing: the memory starts zeroed, so a member that was not created
        // is null when it is freed.
        jbf2_pdf_free(decoder);
        return nullptr;
    }
    jbf2_io_set_read_callback(decoder->io, forward, decoder);
    return decoder;
}

void jbf2_pdf_free(JBF2Pdf* decoder) noexcept {
    if (decoder != nullptr) {
        // The reader and the document go before the decoder, which holds the error context they
        // were given.
        jbf2_io_free(decoder->io);
        jbf2_document_free(decoder->document);
        jbf2_free(decoder);
    }
}

// The callback is used from the next read on. With a null one, forward reports the end of input
// when asked.
JBF2Pdf* jbf2_pdf_set_callback(JBF2Pdf* decoder, JBF2PdfCallback callback, void* user) noexcept {
    if (decoder != nullptr) {
        decoder->callback = callback;
        decoder->user = user;
        jbf2_io_set_read_callback(decoder->io, forward, decoder);
    }
    return decoder;
}

// Replaces the globals. Earlier pages and page segments go too, so this has to come before the
// page stream that needs the globals.
void jbf2_pdf_decode_global_cb(JBF2Pdf* decoder) noexcept {
    if (decoder != nullptr) {
        change_pages(decoder, [decoder] {
            purge_all(decoder);
            parse(decoder, segment_end<false>);
        });
    }
}

void jbf2_pdf_decode_global(JBF2Pdf* decoder, const std::uint8_t* data,
                            std::uint32_t size) noexcept {
    if (decoder != nullptr && data != nullptr) {
        // The callback version does the work here as well; only the source of the bytes differs.
        parse_memory(decoder, data, size, jbf2_pdf_decode_global_cb);
    }
}

void jbf2_pdf_purge_global(JBF2Pdf* decoder) noexcept {
    if (decoder != nullptr) {
        change_pages(decoder, [decoder] { purge_all(decoder); });
    }
}

// Drops the previous page and its segments before parsing, so one decoder can take several page
// streams that share the same globals.
void jbf2_pdf_decode_bitmap_cb(JBF2Pdf* decoder) noexcept {
    if (decoder != nullptr) {
        change_pages(decoder, [decoder] {
            purge_page(decoder);
            parse(decoder, segment_end<true>);
        });
    }
}

void jbf2_pdf_decode_bitmap(JBF2Pdf* decoder, const std::uint8_t* data,
                            std::uint32_t size) noexcept {
    if (decoder != nullptr && data != nullptr) {
        parse_memory(decoder, data, size, jbf2_pdf_decode_bitmap_cb);
    }
}

// Frees the page and its segments but keeps the globals, while jbf2_pdf_purge_global frees both.
void jbf2_pdf_purge_bitmap(JBF2Pdf* decoder) noexcept {
    if (decoder != nullptr) {
        change_pages(decoder, [decoder] { purge_page(decoder); });
    }
}

std::uint32_t jbf2_pdf_get_width(const JBF2Pdf* decoder) noexcept {
    return jbf2_bitmap_width(jbf2_page_get_bitmap(result_page(decoder)));
}

// Taken from the page and not from its bitmap, which may hold an extra stripe of rows while the
// height is unknown.
std::uint32_t jbf2_pdf_get_height(const JBF2Pdf* decoder) noexcept {
    return jbf2_page_get_height(result_page(decoder));
}

const std::uint8_t* jbf2_pdf_get_line(const JBF2Pdf* decoder, std::int32_t row) noexcept {
    // Checked before the cast, which would turn -1 into row 4,294,967,295.
    if (row < 0) {
        return nullptr;
    }
    return jbf2_bitmap_line(jbf2_page_get_bitmap(result_page(decoder)),
                            static_cast<std::uint32_t>(row));
}

// A null decoder reports a fatal error, so a failed jbf2_pdf_new shows up here as well.
std::int32_t jbf2_pdf_get_errno(const JBF2Pdf* decoder) noexcept {
    return decoder == nullptr ? JBF2_ERROR_FATAL : decoder->error;
}

void jbf2_pdf_set_errno(JBF2Pdf* decoder, std::int32_t number) noexcept {
    if (decoder == nullptr) {
        return;
    }
    // 0 clears the error directly; other numbers are recorded through jbf2_error_set like the
    // decoder's own errors.
    if (number == 0) {
        decoder->error = 0;
    } else {
        jbf2_error_set(&decoder->error, number);
    }
}
