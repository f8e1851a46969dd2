#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_array.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_table.h"

// A text region: symbols placed in strips onto the region bitmap.
struct JBF2Text;

// Flags of a text region (not the segment's bit layout).
inline constexpr std::uint16_t JBF2_TEXT_SBHUFF = 1U << 0;
inline constexpr std::uint16_t JBF2_TEXT_SBREFINE = 1U << 1;
inline constexpr std::uint16_t JBF2_TEXT_LOGSBSTRIPS_SHIFT = 2;  // two bits
inline constexpr std::uint16_t JBF2_TEXT_TRANSPOSED = 1U << 4;
inline constexpr std::uint16_t JBF2_TEXT_SBDEFPIXEL = 1U << 5;
inline constexpr std::uint16_t JBF2_TEXT_SBRTEMPLATE = 1U << 6;
inline constexpr std::uint16_t JBF2_TEXT_SBDSOFFSET_SHIFT = 7;  // five bits, signed

enum : std::int32_t {
    JBF2_CORNER_BOTTOMLEFT = 0,
    JBF2_CORNER_TOPLEFT = 1,
    JBF2_CORNER_BOTTOMRIGHT = 2,
    JBF2_CORNER_TOPRIGHT = 3,
};

// The Huffman tables of a text region, in the order the segment names them.
enum : std::uint32_t {
    JBF2_TEXT_FS = 0,
    JBF2_TEXT_DS,
    JBF2_TEXT_DT,
    JBF2_TEXT_RDW,
    JBF2_TEXT_RDH,
    JBF2_TEXT_RDX,
    JBF2_TEXT_RDY,
    JBF2_TEXT_RSIZE,
    JBF2_TEXT_TABLES,
};

// A text region's parameters as a plain record: how a symbol dictionary hands aggregate
// coding to a text region.
struct JBF2TextHeader {
    JBF2BitmapHeader bitmap;
    std::uint16_t flags;
    std::int32_t refcorner;
    std::int32_t combop;
    const JBF2Table* tables[JBF2_TEXT_TABLES];
    std::int8_t rat[4];
    std::uint32_t instances;
};

JBF2Text* jbf2_text_new(JBF2Error* owner) noexcept;
void jbf2_text_free(JBF2Text* text) noexcept;
JBF2Text* jbf2_text_new_with_header(JBF2Error* owner, const JBF2TextHeader& header) noexcept;
void jbf2_text_get_header(const JBF2Text* text, JBF2TextHeader* header) noexcept;

// The text region segment's header; user tables are taken from tables (JBF2Table pointers)
// in order.
void jbf2_text_read_header(JBF2Text* text, const JBF2Array* tables, JBF2Io* io) noexcept;
// Decodes the region with symbols (JBF2Bitmap pointers, entries may be empty).
void jbf2_text_read_data(JBF2Text* text, const JBF2Array* symbols, JBF2Io* io) noexcept;
void jbf2_text_read_huffman(JBF2Text* text, const JBF2Array* symbols, const JBF2Table* symbol_ids,
                            JBF2Arith* arith, JBF2Io* io) noexcept;
void jbf2_text_read_arith(JBF2Text* text, const JBF2Array* symbols, JBF2Arith* arith) noexcept;
JBF2Bitmap* jbf2_text_get_bitmap(const JBF2Text* text) noexcept;
