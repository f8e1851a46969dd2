#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_io.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_list.h"

// A JBIG2 stream: its segments and pages, read in one of three organisations.
struct JBF2Document;

enum : std::int32_t {
    JBF2_ORGANISATION_RANDOM = 0,
    JBF2_ORGANISATION_SEQUENTIAL = 1,
    JBF2_ORGANISATION_EMBEDDED = 2,
};

// The callback slots.
enum : std::uint32_t {
    JBF2_CALLBACK_BEGIN = 0,           // processing begins
    JBF2_CALLBACK_END = 1,             // parsing ends, also after an error
    JBF2_CALLBACK_NEW_PAGE = 2,        // a page-information segment made a page
    JBF2_CALLBACK_END_OF_PAGE = 3,     // after an end-of-page segment
    JBF2_CALLBACK_UNKNOWN_LENGTH = 4,  // before the data of a segment of unknown length
    JBF2_CALLBACK_END_OF_STRIPE = 5,   // after an end-of-stripe segment
    JBF2_CALLBACK_SEGMENT_DATA = 6,    // before the data of every segment
    JBF2_CALLBACK_SEGMENT_END = 7,     // after every segment
    JBF2_CALLBACK_SLOTS = 8,
};

using JBF2DocumentCallback = void (*)(JBF2Document* document, void* user);

// Organisation 0, flags 0.
JBF2Document* jbf2_document_new(JBF2Error* owner) noexcept;
JBF2Document* jbf2_document_new_with(JBF2Error* owner, bool pages_unknown, std::uint32_t pages,
                                     std::int32_t organisation) noexcept;
// Frees every segment and page with their lists.
void jbf2_document_free(JBF2Document* document) noexcept;
// A file header: ID string (error 6 when wrong, reading goes on), organisation, pages.
void jbf2_document_read_header(JBF2Document* document, JBF2Io* io) noexcept;
// Reads and processes segments by the organisation.
void jbf2_document_parse(JBF2Document* document, JBF2Io* io) noexcept;
// Frees the pages marked for purge (marking their segments) and the marked segments up to
// the one being processed.
void jbf2_document_purge(JBF2Document* document) noexcept;
void jbf2_document_set_callback(JBF2Document* document, std::uint32_t slot,
                                JBF2DocumentCallback function, void* user) noexcept;
// The first node of each list (null without document or when empty).
JBF2List* jbf2_document_page_list(const JBF2Document* document) noexcept;
JBF2List* jbf2_document_segment_list(const JBF2Document* document) noexcept;
std::int32_t jbf2_document_get_organisation(const JBF2Document* document) noexcept;
void jbf2_document_set_organisation(JBF2Document* document, std::int32_t organisation) noexcept;
std::uint32_t jbf2_document_total_pages(const JBF2Document* document) noexcept;
bool jbf2_document_total_pages_unknown(const JBF2Document* document) noexcept;
