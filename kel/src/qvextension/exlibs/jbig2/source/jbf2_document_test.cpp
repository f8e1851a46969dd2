// The stream layer's edge cases, each a small embedded stream through the decoder.

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_page.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_table.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_g4.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"

namespace {

using qvccitt_testing::BitPage;
using Bytes = std::vector<std::uint8_t>;

// A generic region of the page at (x, y) with an external operator.
Bytes region(const BitPage& page, std::int32_t x, std::int32_t y, std::uint8_t op = 0) {
    // The position and operator are patched into the finished data, which works because they sit
    // in the fixed 17-byte region header, ahead of the coded pixels.
    Bytes data =
        jbf2_generic_region_data(page.width, page.height, 0, false, false, jbf2_nominal_at(0),
                                 jbf2_encode_generic(page, 0, false, jbf2_nominal_at(0)));
    // Width and height take bytes 0 to 7, so x goes into bytes 8 to 11 and y into 12 to 15, most
    // significant byte first. For y = 70 the shifts give 0, 0, 0, 70. The cast to unsigned keeps
    // the bit pattern of a negative position.
    for (int i = 0; i < 4; ++i) {
        data[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(x) >> (24 - 8 * i));
        data[12 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(y) >> (24 - 8 * i));
    }
    // Byte 16 holds the external combination operator: 0 is OR, 4 is REPLACE.
    data[16] = op;
    return data;
}

// Page information with flags and striping.
Bytes page_info(std::uint32_t width, std::uint32_t height, std::uint8_t flags,
                std::uint16_t striping) {
    Bytes data = jbf2_page_info_data(width, height);
    // Width, height and the two resolutions fill bytes 0 to 15. In the flags, 0x40 lets a region's
    // own operator override the page's. In the striping field the top bit marks a striped page and
    // the other 15 give the largest stripe height, so 0x8000 | 64 is stored as 0x80, 0x40.
    data[16] = flags;
    data[17] = static_cast<std::uint8_t>(striping >> 8);
    data[18] = static_cast<std::uint8_t>(striping);
    return data;
}

// The row is the last one of the stripe, counted from the top of the page, and not a height:
// stripes of 64 rows end at 63 and 127.
Bytes end_of_stripe(std::uint32_t number, std::uint32_t row) {
    Bytes data;
    jbf2_put32(data, row);
    return jbf2_segment({number, 50}, data);
}

// Rows are packed with the leftmost pixel in the top bit and padded to whole bytes. At a width of
// 16 the stride is 2, so pixel (3, 64) is in byte 128, shifted right by 4. The at() call checks
// against the stored bytes, not against d.height.
bool black(const Jbf2Decoded& d, std::uint32_t x, std::uint32_t y) {
    const std::size_t stride = (std::size_t{d.width} + 7) / 8;
    return ((d.rows.at(y * stride + x / 8) >> (7 - x % 8)) & 1U) != 0;
}

TEST(Jbf2Stream, ProcessesSegmentsInAscendingNumberOrder) {
    // Operator override, REPLACE regions: the one processed last wins. The stream has the
    // black region (3) before the white one (2).
    const Bytes stream =
        jbf2_concat({jbf2_segment({1, 48}, page_info(16, 8, 0x40, 0)),
                     jbf2_segment({3, 38}, region(jbf2_solid_page(16, 8), 0, 0, 4)),
                     jbf2_segment({2, 38}, region(qvccitt_testing::blank_page(16, 8), 0, 0, 4))});
    const Jbf2Decoded d = jbf2_pdf_page(stream);
    EXPECT_EQ(d.error, 0);
    // Processing in stream order would let the white region replace the black one and leave the
    // page blank.
    EXPECT_EQ(d.rows, jbf2_solid_page(16, 8).rows);
}

// The page information is valid and comes first, so a decoder that processed each segment as soon
// as its header was read would report a width of 16. A width of 0 shows that the headers are read
// through before the first segment takes effect.
TEST(Jbf2Stream, HeaderErrorsStopBeforeAnySegmentIsProcessed) {
    const Bytes page = jbf2_segment({1, 48}, jbf2_page_info_data(16, 8));
    Bytes bad_count = jbf2_segment({2, 49}, {});
    // The top three bits of byte 5 are the short referred-to count. Values up to 4 are counts and
    // 7 announces the long form, which leaves 5 and 6 invalid.
    bad_count[5] = 0xA0;  // referred count 5
    Bytes type_one = jbf2_segment({2, 49}, {});
    // Byte 4 carries the segment type in its low six bits, and 1 is not an assigned type.
    type_one[4] = 1;
    const struct {
        Bytes stream;
        std::int32_t error;
    } cases[] = {{jbf2_concat({page, bad_count}), JBF2_ERROR_BAD_REFERENCE_COUNT},
                 {jbf2_concat({page, type_one}), JBF2_ERROR_UNKNOWN_SEGMENT_TYPE}};
    for (const auto& c : cases) {
        const Jbf2Decoded d = jbf2_pdf_page(c.stream);
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(d.width, 0U) << "the page information before it was processed";
    }
}

// A height of 0xFFFFFFFF means unknown, so the page takes its height from the end-of-stripe rows:
// the last one is 127, which makes 128 rows.
TEST(Jbf2Stream, StripedPageOfUnknownHeightGrowsByStripes) {
    const Bytes stream =
        jbf2_concat({jbf2_segment({1, 48}, page_info(16, 0xFFFFFFFF, 0, 0x8000 | 64)),
                     jbf2_segment({2, 38}, region(jbf2_solid_page(16, 4), 0, 70)),
                     end_of_stripe(3, 63), end_of_stripe(4, 127), jbf2_segment({5, 49}, {})});
    const Jbf2Decoded d = jbf2_pdf_page(stream);
    EXPECT_EQ(d.error, 0);
    EXPECT_EQ(d.height, 128U);
    // The row store runs one stripe of 64 rows ahead of the height, at 2 bytes a row: 384 bytes,
    // not 256. Code that walks the rows has to stop at the height and not at the end of the store.
    EXPECT_EQ(d.rows.size(), (128U + 64U) * 2U);
    // Drawn in the first stripe window (rows 0 to 63 only): nothing of it at row 70.
    EXPECT_FALSE(black(d, 0, 70));
}

// The region covers rows 50 to 79, but the stripe ending at row 63 is already closed when it
// arrives. Only its rows from 64 on are drawn, and they keep their place on the page instead of
// moving down.
TEST(Jbf2Stream, RegionAboveTheStripeIsDrawnFromItsFirstRow) {
    const Bytes stream = jbf2_concat(
        {jbf2_segment({1, 48}, page_info(16, 128, 0, 0x8000 | 64)), end_of_stripe(2, 63),
         jbf2_segment({3, 38}, region(jbf2_solid_page(16, 30), 0, 50))});
    const Jbf2Decoded d = jbf2_pdf_page(stream);
    EXPECT_EQ(d.error, 0);
    EXPECT_FALSE(black(d, 3, 63));
    EXPECT_TRUE(black(d, 3, 64));
    EXPECT_TRUE(black(d, 3, 79));
    EXPECT_FALSE(black(d, 3, 80));
}

// A generic region may leave its length unknown. The decoder then has to find the end from the
// data itself: an end marker followed by a four-byte count of the rows really coded.
TEST(Jbf2Stream, MmrRegionOfUnknownLengthEndsAtItsMarkerAndRowCount) {
    const BitPage page = jbf2_text_like_page(64, 30, 3);
    Bytes data = jbf2_generic_region_data(64, 30, 0, false, true, {}, jbf2_g4_strip(page));
    // Two zero bytes are the end marker of an MMR coded region; an arithmetic coded one ends with
    // a different pair.
    data.insert(data.end(), {0x00, 0x00});
    jbf2_put32(data, 20);  // rows actually coded, fewer than the region declares
    Bytes segment = jbf2_segment({2, 38}, data);
    // The length field is the last four bytes of the segment header, directly before the data. The
    // segment is built with its real length first, then the field is overwritten with 0xFFFFFFFF,
    // the value for an unknown length.
    std::fill(segment.end() - static_cast<std::ptrdiff_t>(data.size()) - 4,
              segment.end() - static_cast<std::ptrdiff_t>(data.size()), 0xFF);
    const Bytes stream = jbf2_concat(
        {jbf2_segment({1, 48}, jbf2_page_info_data(64, 30)), segment, jbf2_segment({3, 49}, {})});
    const Jbf2Decoded d = jbf2_pdf_page(stream);
    EXPECT_EQ(d.error, 0);
    const std::vector<std::uint8_t> top(page.rows.begin(), page.rows.begin() + 20 * 8);
    // At 64 pixels a row takes 8 bytes, so the first 160 bytes must match the source page. The
    // remaining 10 rows must stay white although the strip has coded pixels for them, because the
    // row count is 20.
    EXPECT_EQ(std::vector<std::uint8_t>(d.rows.begin(), d.rows.begin() + 20 * 8), top);
    EXPECT_EQ(std::vector<std::uint8_t>(d.rows.begin() + 20 * 8, d.rows.end()),
              std::vector<std::uint8_t>(10 * 8, 0));
}

// Bit 31 of the extension type marks an extension the decoder must understand. An unknown one with
// data is refused, the same type with nothing after the type field is accepted, and types without
// that bit pass.
TEST(Jbf2Stream, RefusedAndAcceptedExtensions) {
    const struct {
        std::uint32_t type;
        std::size_t data_bytes;
        std::int32_t error;
    } cases[] = {{0x80000000, 4, JBF2_ERROR_UNKNOWN_EXTENSION},
                 {0x80000000, 0, 0},
                 {0x20000000, 4, 0},
                 {0x20000002, 6, 0}};
    for (const auto& c : cases) {
        Bytes data;
        jbf2_put32(data, c.type);
        // The four type bytes count towards the new size, so data_bytes is what follows them; the
        // filler is added only there.
        data.resize(4 + c.data_bytes, 0x41);
        const Jbf2Decoded d = jbf2_pdf_page(jbf2_concat(
            {jbf2_segment({1, 48}, jbf2_page_info_data(8, 8)), jbf2_segment({2, 62}, data)}));
        EXPECT_EQ(d.error, c.error) << std::hex << c.type;
    }
}

// Lengths and counts from a few header bytes fail on the bytes that are really there, with
// no allocation of their size (which the sanitizer would refuse with error 8).
TEST(Jbf2Stream, LengthsBeyondTheInputAreUnexpectedEnds) {
    Bytes long_data = jbf2_segment({1, 48}, jbf2_page_info_data(8, 8));
    // The number, type, referred count and page association take bytes 0 to 6, so the length is in
    // bytes 7 to 10. Setting its upper half turns 19 (0x13) into a length far beyond the input.
    long_data[7] = long_data[8] = 0xFF;                                    // data length 0xFFFF0013
    // The top three bits of the first 0xFF are 7, which selects the long form, where the other 29
    // bits are the count. Only three bytes follow it.
    Bytes long_refer = {0, 0, 0, 1, 49, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};  // 2^29 - 1 referred
    // This case ends in a different error: the last row asks a page of unknown height to grow to
    // nearly 2^32 rows, which must be refused as out of memory.
    const Bytes stripes =
        jbf2_concat({jbf2_segment({1, 48}, page_info(8, 0xFFFFFFFF, 0, 0x8000 | 64)),
                     end_of_stripe(2, 0xFFFFFFF0)});
    const struct {
        Bytes stream;
        std::int32_t error;
    } cases[] = {{long_data, JBF2_ERROR_UNEXPECTED_EOF},
                 {long_refer, JBF2_ERROR_UNEXPECTED_EOF},
                 {stripes, JBF2_ERROR_OUT_OF_MEMORY}};
    for (const auto& c : cases) {
        EXPECT_EQ(jbf2_pdf_page(c.stream).error, c.error);
    }
}

// A JBIG2 file (Annex D.1 and D.2) read through a document directly: the file header
// chooses the organisation.
TEST(Jbf2Stream, FilesInBothFileOrganisations) {
    const BitPage page = jbf2_text_like_page(40, 24, 4);
    const Jbf2At at = jbf2_nominal_at(0);
    const Bytes region_data = jbf2_generic_region_data(40, 24, 0, false, false, at,
                                                       jbf2_encode_generic(page, 0, false, at));
    // Each header is built around empty data and kept apart from its real data, so that the same
    // pairs can be written in either order. Types 48, 38, 49 and 51 are page information, generic
    // region, end of page and end of file.
    const std::vector<std::pair<Bytes, Bytes>> segments = {
        {jbf2_segment({0, 48}, {}), jbf2_page_info_data(40, 24)},
        {jbf2_segment({1, 38}, {}), region_data},
        {jbf2_segment({2, 49}, {}), {}},
        {jbf2_segment({3, 51}, {}), {}}};
    for (const std::uint8_t organisation :
         {JBF2_ORGANISATION_RANDOM, JBF2_ORGANISATION_SEQUENTIAL}) {
        // The organisation constant serves directly as the flags byte after the eight-byte file
        // ID. Its bit for an unknown page count stays clear, so the count must follow.
        Bytes file = {0x97, 0x4A, 0x42,
                      0x32, 0x0D, 0x0A,
                      0x1A, 0x0A, static_cast<std::uint8_t>(organisation)};
        jbf2_put32(file, 1);  // one page
        // Random access organisation puts all headers first and then all data in the same order,
        // hence two passes over the segments. Sequential organisation writes each header with its
        // data in the first pass and leaves the loop.
        for (const bool headers : {true, false}) {
            for (const auto& [header, data] : segments) {
                Bytes h = header;
                // The header's data length field (its last four bytes) for the real data.
                for (int b = 0; b < 4; ++b) {
                    h[h.size() - 4 + b] = static_cast<std::uint8_t>(data.size() >> (24 - 8 * b));
                }
                if (organisation == JBF2_ORGANISATION_SEQUENTIAL) {
                    file.insert(file.end(), h.begin(), h.end());
                    file.insert(file.end(), data.begin(), data.end());
                } else if (headers) {
                    file.insert(file.end(), h.begin(), h.end());
                } else {
                    file.insert(file.end(), data.begin(), data.end());
                }
            }
            if (organisation == JBF2_ORGANISATION_SEQUENTIAL) {
                break;
            }
        }
        // One error variable is given to the buffer, the reader and the document, so the single
        // check after parsing covers all three.
        JBF2Error error = 0;
        JBF2IoBuffer* source =
            jbf2_io_buffer_new(&error, file.data(), static_cast<std::uint32_t>(file.size()));
        JBF2Io* io = jbf2_io_new(&error);
        jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
        JBF2Document* document = jbf2_document_new(&error);
        // The file header has to be consumed before the segments are parsed, since it decides how
        // they are laid out and the reader moves on through the same input.
        jbf2_document_read_header(document, io);
        EXPECT_EQ(jbf2_document_get_organisation(document), organisation);
        EXPECT_EQ(jbf2_document_total_pages(document), 1U);
        jbf2_document_parse(document, io);
        EXPECT_EQ(error, 0);
        const auto* first =
            static_cast<const JBF2Page*>(jbf2_list_get_data(jbf2_document_page_list(document)));
        const JBF2Bitmap* bitmap = jbf2_page_get_bitmap(first);
        Bytes rows;
        for (std::uint32_t y = 0; y < jbf2_bitmap_height(bitmap); ++y) {
            // A row of 40 pixels is 5 bytes. Copying just those keeps any padding at the end of a
            // bitmap line out of the comparison.
            rows.insert(rows.end(), jbf2_bitmap_line(bitmap, y), jbf2_bitmap_line(bitmap, y) + 5);
        }
        EXPECT_EQ(rows, page.rows) << "organisation " << int{organisation};
        // The rows are copied out by now, so the document can go. The reader is freed before the
        // buffer that its callback reads from.
        jbf2_document_free(document);
        jbf2_io_free(io);
        jbf2_io_buffer_free(source);
    }
}

// The caller frees the returned table. The error is taken by reference because the table is
// created with its address and outlives this function, so the variable must live as long as the
// table.
JBF2Table* read_table(const Bytes& data, JBF2Error& error) {
    JBF2IoBuffer* source =
        jbf2_io_buffer_new(&error, data.data(), static_cast<std::uint32_t>(data.size()));
    JBF2Io* io = jbf2_io_new(&error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    JBF2Table* table = jbf2_table_new(&error);
    jbf2_table_read_user_defined(table, io);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
    return table;
}

TEST(Jbf2Table, UserTableLinesAndOob) {
    // Lines 0-3 (RANGELEN 2) and 4 (PREFLEN 0: dropped), lower and upper.
    JBF2Error error = 0;
    // The first line has prefix length 1, the lower range 2 and the upper range 3. Three lines
    // remain once the one with length 0 is dropped.
    Jbf2UserTable spec{0, 5, {{1, 2}, {0, 0}}, 2, 3, 0};
    JBF2Table* table = read_table(jbf2_user_table_data(spec), error);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(jbf2_table_has_oob(table));
    EXPECT_EQ(jbf2_table_length(table), 3U);  // the PREFLEN 0 line is not there
    for (std::uint32_t i = 0; i < jbf2_table_length(table); ++i) {
        EXPECT_NE(jbf2_table_get_nth(table, i).prefix_length, 0);
    }
    jbf2_table_free(table);
    // Lengths 1, 2 and 3 use 1/2 + 1/4 + 1/8 of the code space, so an out-of-band code of length 3
    // fills exactly the last eighth.
    spec.oob = 3;
    table = read_table(jbf2_user_table_data(spec), error);
    EXPECT_TRUE(jbf2_table_has_oob(table));
    // Decode every value through the table as the encoder wrote it.
    Jbf2BitWriter bits;
    // The values reach every line: 0 and 3 the ends of the first, -7 the lower range, 5 and 1000
    // the upper range. The value 4 is missing because its line was dropped and has no code.
    for (const std::int32_t v : {0, 3, -7, 5, 1000}) {
        bits.put_value(table, v);
    }
    bits.put_oob(table);
    const Bytes coded = bits.finish();
    JBF2IoBuffer* source =
        jbf2_io_buffer_new(&error, coded.data(), static_cast<std::uint32_t>(coded.size()));
    JBF2Io* io = jbf2_io_new(&error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    for (const std::int32_t v : {0, 3, -7, 5, 1000}) {
        // The flag starts at the opposite of the expected result, here and for the out-of-band
        // code below, so a decoder that never writes it fails.
        bool oob = true;
        EXPECT_EQ(jbf2_table_decode(table, &error, &oob, io), v);
        EXPECT_FALSE(oob);
    }
    bool oob = false;
    jbf2_table_decode(table, &error, &oob, io);
    EXPECT_TRUE(oob);
    EXPECT_EQ(error, 0);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
    jbf2_table_free(table);
}

// The code length is the base 2 logarithm of the symbol count, rounded up, but at least 1: one
// symbol would otherwise get a code of no bits. For 200 symbols it is 8, since 128 < 200 <= 256,
// and each symbol's code is its own number.
TEST(Jbf2Table, FixedLengthCodeOfOneSymbolIsOneBit) {
    JBF2Table* table = jbf2_table_new(nullptr);
    jbf2_table_assign_symbol_code(table, 1);
    EXPECT_EQ(jbf2_table_get_nth(table, 0).prefix_length, 1);
    jbf2_table_assign_symbol_code(table, 200);
    EXPECT_EQ(jbf2_table_get_nth(table, 199).prefix_length, 8);
    EXPECT_EQ(jbf2_table_get_nth(table, 199).code, 199U);
    jbf2_table_free(table);
}

// A one-symbol dictionary (a 5 x 3 black bar) in the globals and a Huffman text region whose
// bits are written by hand: B.11 for DT, B.6 for FS, B.8 for DS, one-bit symbol codes.
struct HandRegion {
    // Reference corner as stored in the region flags: 0 is bottom left, 3 is top right.
    std::int32_t corner;
    bool transposed;
    std::int32_t strip_t;  // after the first DT
    std::int32_t first_s;
    std::vector<std::int32_t> ds;  // IDS after each instance but the last
};

// Builds the region byte by byte, so the placement tests do not depend on the text encoder's own
// idea of where an instance goes. The symbol is 5 wide and 3 high, which makes a mix-up of width
// and height visible.
Jbf2Decoded decode_hand_region(const HandRegion& h) {
    Jbf2DictionaryParams dictionary_params;
    const Bytes dictionary =
        jbf2_symbol_dictionary(dictionary_params, {}, {{jbf2_solid_page(5, 3)}}).data;
    Jbf2BitWriter bits;
    for (int i = 0; i < 35; ++i) {
        bits.put(6, 4);  // run codes of six bits, code i for run code i
    }
    bits.put(1, 6);  // symbol 0 has a one-bit code
    // The symbol code table ends on a byte boundary: 35 * 4 + 6 = 146 bits are padded to 152
    // before the strips begin.
    bits.align();
    // The standard tables are indexed from 0, so 10 is B.11, 5 is B.6 and 7 is B.8.
    const JBF2Table* dt = jbf2_table_get_standard(10);
    bits.put_value(dt, 1);  // STRIPT = -1
    // The first value is negated to give the starting strip position of -1, so the next step has
    // to be one more than the wanted position: 5 for strip_t = 4. B.11 starts at 1, so strip_t
    // must not be negative.
    bits.put_value(dt, h.strip_t + 1);
    bits.put_value(jbf2_table_get_standard(5), h.first_s);
    for (const std::int32_t ds : h.ds) {
        bits.put(0, 1);
        bits.put_value(jbf2_table_get_standard(7), ds);
    }
    // The last instance has no distance after it; the out-of-band code in its place ends the
    // strip.
    bits.put(0, 1);
    bits.put_oob(jbf2_table_get_standard(7));
    Bytes data;
    // Region header: 32 by 16 pixels at (0, 0), with the operator byte following.
    for (const std::uint32_t v : {32U, 16U, 0U, 0U}) {
        jbf2_put32(data, v);
    }
    data.push_back(0);
    // Bit 0 selects Huffman coding, bits 4 and 5 the corner and bit 6 transposition: corner 3
    // gives 0x31, corner 0 transposed gives 0x41. The strip size bits stay 0, meaning strips of
    // one row, so no T offset is coded for an instance.
    const std::uint16_t flags =
        static_cast<std::uint16_t>(1 | h.corner << 4 | (h.transposed ? 0x40 : 0));
    // The two zero bytes are the Huffman flags, whose zero selections are the tables used above.
    data.insert(data.end(),
                {static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags), 0, 0});
    jbf2_put32(data, static_cast<std::uint32_t>(h.ds.size() + 1));
    const Bytes coded = bits.finish();
    data.insert(data.end(), coded.begin(), coded.end());
    return jbf2_pdf_page(jbf2_concat({jbf2_segment({1, 48}, jbf2_page_info_data(32, 16)),
                                      jbf2_segment({2, 6, 1, {0}}, data)}),
                         jbf2_segment({0, 0, 0, {}, true}, dictionary));
}

// Lists the pixels row by row, left to right, the order rectangle() also produces, so the two can
// be compared directly.
std::vector<std::pair<std::uint32_t, std::uint32_t>> black_pixels(const Jbf2Decoded& d) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t y = 0; y < d.height; ++y) {
        for (std::uint32_t x = 0; x < d.width; ++x) {
            if (black(d, x, y)) {
                out.emplace_back(x, y);
            }
        }
    }
    return out;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> rectangle(std::uint32_t x0, std::uint32_t y0,
                                                               std::uint32_t w, std::uint32_t h) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t y = y0; y < y0 + h; ++y) {
        for (std::uint32_t x = x0; x < x0 + w; ++x) {
            out.emplace_back(x, y);
        }
    }
    return out;
}

TEST(Jbf2TextPlacement, TopRightCornerAdvancesByWidthLessOne) {
    // CURS 10: columns 10 to 14; then CURS += 4 + IDS (2): columns 16 to 20.
    const Jbf2Decoded d = decode_hand_region({3, false, 0, 10, {2}});
    EXPECT_EQ(d.error, 0);
    auto expected = rectangle(10, 0, 5, 3);
    for (const auto& p : rectangle(16, 0, 5, 3)) {
        expected.push_back(p);
    }
    // Both bars share rows 0 to 2, so appending one to the other breaks the row order: row 0 needs
    // columns 10 to 14 and 16 to 20 before row 1 begins.
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    EXPECT_EQ(black_pixels(d), expected);
}

TEST(Jbf2TextPlacement, TransposedBottomLeftHasItsTopAtCursAndLeftEdgeAtT) {
    // Transposed, S runs down the page and T across it, so the bar starts at row 7 and column 4.
    // The symbol itself is not turned: it still covers columns 4 to 8 and rows 7 to 9.
    const Jbf2Decoded d = decode_hand_region({0, true, 4, 7, {}});
    EXPECT_EQ(d.error, 0);
    EXPECT_EQ(black_pixels(d), rectangle(4, 7, 5, 3));
}

// The error of a dictionary decoded alone, as global segments.
std::int32_t dictionary_error(const Bytes& data) {
    // The page stream is empty, so the dictionary is the only segment that can raise an error.
    return jbf2_pdf_page({}, jbf2_segment({0, 0, 0, {}, true}, data)).error;
}

TEST(Jbf2SymbolDictionary, ExportRunPastTheEndIsRefused) {
    Jbf2DictionaryParams params;
    // Export runs alternate between symbols left out and symbols exported. Here none are left out
    // and then five are exported, although the dictionary has only one.
    params.runs = {0, 5};
    const Bytes data = jbf2_symbol_dictionary(params, {}, {{jbf2_solid_page(5, 3)}}).data;
    EXPECT_EQ(dictionary_error(data), JBF2_ERROR_TOO_MANY_EXPORT_FLAGS);
}

TEST(Jbf2SymbolDictionary, CountsAboveTwoToThe24AreRefusedBeforeDecoding) {
    for (const bool exports : {false, true}) {
        Bytes data = {0x00, 0x00, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE};
        // The exported count comes before the count of new symbols. Each pass sets one of them to
        // 2^24 + 1 and the other to 1, so both limits are tested separately.
        jbf2_put32(data, exports ? 0x01000001 : 1);
        jbf2_put32(data, exports ? 1 : 0x01000001);
        data.resize(data.size() + 16, 0x55);
        EXPECT_EQ(dictionary_error(data), JBF2_ERROR_OUT_OF_MEMORY);
    }
}

TEST(Jbf2SymbolDictionary, UsedContextsOfADictionaryThatKeptNoneStartFresh) {
    const std::vector<BitPage> first = {jbf2_random_page(6, 5, 1), jbf2_random_page(8, 5, 2)};
    const Jbf2Dictionary d0 =
        jbf2_symbol_dictionary(Jbf2DictionaryParams{}, {}, {{first[0]}, {first[1]}});
    Jbf2DictionaryParams params;
    // The flag asks for the contexts of the dictionary referred to, but the first one was written
    // with default parameters and kept none. The decoder must fall back to fresh contexts, not
    // fail.
    params.context_used = true;
    const BitPage second = jbf2_random_page(7, 6, 3);
    const Bytes d1 = jbf2_symbol_dictionary(params, first, {{second}}).data;  // fresh contexts
    Jbf2TextParams p{32, 16};
    const std::vector<Jbf2TextInstance> placed = {{0, 2, 3}};
    // The text region refers only to segment 2, so its symbol 0 is the new symbol and not one of
    // the first dictionary's.
    const Bytes stream = jbf2_concat(
        {jbf2_segment({1, 48}, jbf2_page_info_data(32, 16)), jbf2_segment({2, 0, 1, {0}}, d1),
         jbf2_segment({3, 6, 1, {2}}, jbf2_text_region_data(p, {second}, placed))});
    const Jbf2Decoded d = jbf2_pdf_page(stream, jbf2_segment({0, 0, 0, {}, true}, d0.data));
    EXPECT_EQ(d.error, 0);
    EXPECT_EQ(d.rows, jbf2_text_region_page(p, {second}, placed).rows);
}

TEST(Jbf2TextRegion, TruncatedRegionEndsAtOnce) {
    const std::vector<BitPage> symbols = {jbf2_solid_page(5, 3)};
    const Bytes dictionary =
        jbf2_symbol_dictionary(Jbf2DictionaryParams{}, {}, {{symbols[0]}}).data;
    for (const bool huffman : {false, true}) {
        Jbf2TextParams p{64, 32};
        p.huffman = huffman;
        std::vector<Jbf2TextInstance> placed;
        for (std::int32_t i = 0; i < 20; ++i) {
            placed.push_back({0, i * 3, i});
        }
        Bytes data = jbf2_text_region_data(p, symbols, placed);
        // The instance count follows the 17-byte region header and two bytes of flags; Huffman
        // coding adds two more bytes of flags before it.
        const std::size_t count_at = huffman ? 21 : 19;
        for (std::size_t i = 0; i < 4; ++i) {
            data[count_at + i] = 0xFF;  // 2^32 - 1 instances
        }
        // Halving the data cuts it off among the coded instances, so the false count can only be
        // stopped by the end of the input.
        data.resize(data.size() / 2);
        const auto start = std::chrono::steady_clock::now();
        const Jbf2Decoded d =
            jbf2_pdf_page(jbf2_concat({jbf2_segment({1, 48}, jbf2_page_info_data(64, 32)),
                                       jbf2_segment({2, 6, 1, {0}}, data)}),
                          jbf2_segment({0, 0, 0, {}, true}, dictionary));
        // Which error is reported is left open; what matters is that the loop does not run on
        // towards 2^32 instances.
        EXPECT_NE(d.error, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// A refinement region of 10 rows 2^24 - 255 pixels wide whose data ends after a few bytes:
// what follows them is not decoded, not even the rest of the row where they end.
TEST(Jbf2Stream, TruncatedWideRefinementEndsAtOnce) {
    const Bytes data = jbf2_refine_region_data(16776961, 10, 1, true, {},
                                               {0x5A, 0x3C, 0x96, 0x0F, 0xE1, 0x77, 0x2B, 0xC4});
    const auto start = std::chrono::steady_clock::now();
    // The refinement segment refers to no other region, so the page itself is the reference
    // bitmap.
    const Jbf2Decoded d = jbf2_pdf_page(jbf2_concat(
        {jbf2_segment({1, 48}, jbf2_page_info_data(64, 16)), jbf2_segment({2, 42}, data)}));
    EXPECT_EQ(d.error, JBF2_ERROR_UNEXPECTED_EOF);
    // A row decoded to its end past the data took 2.3 s here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A fuzz input: four bytes (big-endian) give the length of the global segments, the page stream
// follows them. Its Huffman dictionary has a height class of five symbols 0 pixels wide and
// 2^32 - 5,362 rows tall, stored uncompressed: rows of no bytes, which the data need not carry.
TEST(Jbf2SymbolDictionary, CollectiveOfEmptySymbolsTakesNoTimeByItsRows) {
    std::ifstream file(std::string(std::getenv("MFP_SOURCE_DIR")) +
                           "/testdata/jbig2/collective_of_empty_symbols.fuzz",
                       std::ios::binary);
    const Bytes input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty input and stops here, before the subtraction of
    // 4 below could wrap around.
    ASSERT_GT(input.size(), 4U);
    std::size_t declared = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        declared = declared << 8 | input[i];
    }
    // The declared length comes from fuzz data and may exceed the input, so it is cut to the bytes
    // present; the page stream is then empty.
    const std::size_t globals = std::min(declared, input.size() - 4);
    const auto start = std::chrono::steady_clock::now();
    // The decoded result is ignored, because only the time taken is checked.
    jbf2_pdf_page(Bytes(input.begin() + 4 + globals, input.end()),
                  Bytes(input.begin() + 4, input.begin() + 4 + globals));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
