#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_array.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_list.h"

// One segment: its header, its data read ahead (embedded streams) and what its data decoded
// to.
struct JBF2Segment;

enum : std::int32_t {
    JBF2_SEGMENT_SYMBOL_DICTIONARY = 0,
    JBF2_SEGMENT_INTERMEDIATE_TEXT = 4,
    JBF2_SEGMENT_IMMEDIATE_TEXT = 6,
    JBF2_SEGMENT_IMMEDIATE_LOSSLESS_TEXT = 7,
    JBF2_SEGMENT_PATTERN_DICTIONARY = 16,
    JBF2_SEGMENT_INTERMEDIATE_HALFTONE = 20,
    JBF2_SEGMENT_IMMEDIATE_HALFTONE = 22,
    JBF2_SEGMENT_IMMEDIATE_LOSSLESS_HALFTONE = 23,
    JBF2_SEGMENT_INTERMEDIATE_GENERIC = 36,
    JBF2_SEGMENT_IMMEDIATE_GENERIC = 38,
    JBF2_SEGMENT_IMMEDIATE_LOSSLESS_GENERIC = 39,
    JBF2_SEGMENT_INTERMEDIATE_REFINE = 40,
    JBF2_SEGMENT_IMMEDIATE_REFINE = 42,
    JBF2_SEGMENT_IMMEDIATE_LOSSLESS_REFINE = 43,
    JBF2_SEGMENT_PAGE_INFORMATION = 48,
    JBF2_SEGMENT_END_OF_PAGE = 49,
    JBF2_SEGMENT_END_OF_STRIPE = 50,
    JBF2_SEGMENT_END_OF_FILE = 51,
    JBF2_SEGMENT_PROFILES = 52,
    JBF2_SEGMENT_TABLES = 53,
    JBF2_SEGMENT_EXTENSION = 62,
};

inline constexpr std::uint32_t jbf2_unknown_length = 0xFFFFFFFF;

JBF2Segment* jbf2_segment_new(JBF2Error* owner) noexcept;
// Also frees the decoded object and the stored data.
void jbf2_segment_free(JBF2Segment* segment) noexcept;
void jbf2_segment_read_header(JBF2Segment* segment, JBF2Io* io) noexcept;
// Decodes the segment's data from io by its type. segments: the document's segment list, for
// referred segments; page: the bitmap of the segment's page, or null.
void jbf2_segment_read_data(JBF2Segment* segment, JBF2List* segments, const JBF2Bitmap* page,
                            JBF2Io* io) noexcept;
// Reads the segment's data into its stored block (an immediate generic region of unknown
// length up to its end marker and row count).
void jbf2_segment_skip_data(JBF2Segment* segment, JBF2Io* io) noexcept;
// Combines an immediate region within page rows first_row to end_row - 1.
void jbf2_segment_draw_data(const JBF2Segment* segment, JBF2Bitmap* page, std::uint32_t first_row,
                            std::uint32_t end_row, bool operator_overridden) noexcept;
// The input symbols and user tables of a text region or symbol dictionary, from its referred
// segments in header order; symbols and tables are the lists to fill.
void jbf2_segment_collect_symbols(const JBF2Segment* segment, JBF2List* segments,
                                  JBF2Array* symbols, JBF2Array* tables) noexcept;
// The latest segment of the list with that number, searched from the end; null when none.
JBF2Segment* jbf2_segment_find(JBF2List* segments, std::uint32_t number) noexcept;

std::int32_t jbf2_segment_type(const JBF2Segment* segment) noexcept;  // 51 without segment
std::uint32_t jbf2_segment_number(const JBF2Segment* segment) noexcept;
std::uint32_t jbf2_segment_page_number(const JBF2Segment* segment) noexcept;
std::uint32_t jbf2_segment_data_length(const JBF2Segment* segment) noexcept;  // 0xFFFFFFFF
// The decoded object (dictionary, region, page information, stripe end row, profile, table,
// extension), or null.
void* jbf2_segment_get_data(const JBF2Segment* segment) noexcept;
// The stored data of an embedded stream and its size.
const std::uint8_t* jbf2_segment_stored_data(const JBF2Segment* segment) noexcept;
std::uint32_t jbf2_segment_stored_size(const JBF2Segment* segment) noexcept;
void jbf2_segment_free_stored_data(JBF2Segment* segment) noexcept;
std::uint32_t jbf2_segment_refer_count(const JBF2Segment* segment) noexcept;
std::uint32_t jbf2_segment_refer_segment_nth(const JBF2Segment* segment, std::uint32_t i) noexcept;
bool jbf2_segment_retain_self(const JBF2Segment* segment) noexcept;
bool jbf2_segment_retain_nth(const JBF2Segment* segment, std::uint32_t i) noexcept;
bool jbf2_segment_can_purge(const JBF2Segment* segment) noexcept;
void jbf2_segment_set_purge(JBF2Segment* segment, bool purge) noexcept;
// The bitmap of a region segment once decoded, or null.
JBF2Bitmap* jbf2_segment_region_bitmap(const JBF2Segment* segment) noexcept;
// The end row of a decoded end-of-stripe segment.
std::uint32_t jbf2_segment_end_row(const JBF2Segment* segment) noexcept;
