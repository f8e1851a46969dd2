#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_table.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_mq_encoder.h"

// Symbol dictionaries, text regions and Huffman tables for test streams.

// Huffman-coded bits, most significant first.
class Jbf2BitWriter {
public:
    void put(std::uint32_t value, std::uint32_t bits);
    // value with the table's line that covers it; OOB with its OOB line.
    void put_value(const JBF2Table* table, std::int32_t value);
    void put_oob(const JBF2Table* table);
    void align();
    void append(const std::vector<std::uint8_t>& bytes);  // aligns first
    std::vector<std::uint8_t> finish();

private:
    std::vector<std::uint8_t> out_;
    std::uint64_t bits_ = 0;
    std::uint32_t count_ = 0;
};

// One placed symbol: its bitmap's top-left corner in the region, and optionally a refined
// bitmap placed instead of the symbol, coded against it with the extra reference offsets.
struct Jbf2TextInstance {
    std::uint32_t id;
    std::int32_t x;
    std::int32_t y;
    bool refine = false;
    qvccitt_testing::BitPage refined = {};
    std::int32_t rdx = 0;
    std::int32_t rdy = 0;
};

struct Jbf2TextParams {
    std::uint32_t width;
    std::uint32_t height;
    bool huffman = false;
    bool refine = false;
    std::uint32_t log_strips = 0;
    std::int32_t corner = 1;  // top-left
    bool transposed = false;
    std::uint8_t combop = 0;  // OR
    bool default_pixel = false;
    std::int32_t ds_offset = 0;
    std::uint32_t rtemplate = 0;
    std::array<std::int8_t, 4> rat = {-1, -1, -1, -1};
    // Huffman: DS from this user table (the first referred table segment) instead of B.8.
    const JBF2Table* ds_table = nullptr;
};

// The text region segment's data: region information at (0, 0) with operator OR, flags,
// Huffman flags, refinement AT pixels, instance count and the coded instances.
std::vector<std::uint8_t> jbf2_text_region_data(
    const Jbf2TextParams& params, const std::vector<qvccitt_testing::BitPage>& symbols,
    const std::vector<Jbf2TextInstance>& instances);
// What the region decodes to: the default pixel, then every instance combined at its place.
qvccitt_testing::BitPage jbf2_text_region_page(const Jbf2TextParams& params,
                                               const std::vector<qvccitt_testing::BitPage>& symbols,
                                               const std::vector<Jbf2TextInstance>& instances);

// A new symbol of a dictionary and how it is coded: generically (or in a Huffman height
// class's collective bitmap), as a refinement of an earlier symbol, or as an aggregate of
// placed symbols (its bitmap must be their OR, as jbf2_aggregate_bitmap makes it).
struct Jbf2NewSymbol {
    enum Kind { generic, refine, aggregate };
    qvccitt_testing::BitPage bitmap;
    Kind kind = generic;
    std::uint32_t reference = 0;
    std::int32_t rdx = 0;
    std::int32_t rdy = 0;
    std::vector<Jbf2TextInstance> parts = {};
};

struct Jbf2DictionaryParams {
    bool huffman = false;
    bool refagg = false;
    std::uint32_t sdtemplate = 0;
    std::uint32_t rtemplate = 0;
    bool mmr = true;  // Huffman height classes as MMR, else as plain rows
    bool context_used = false;
    bool context_retained = false;
    // Export flag per working symbol (inputs, then new ones); empty exports the new ones.
    std::vector<bool> exported = {};
    // The export runs as given, in place of those the flags make.
    std::vector<std::int32_t> runs = {};
};

struct Jbf2Dictionary {
    std::vector<std::uint8_t> data;  // the segment's data
    Jbf2MqEncoder encoder;           // its contexts, for a dictionary that uses them
};

// The new symbols must come in height classes (non-decreasing heights; Huffman: widths
// non-decreasing within a class). previous: the encoder of the dictionary whose retained
// contexts this one uses.
Jbf2Dictionary jbf2_symbol_dictionary(const Jbf2DictionaryParams& params,
                                      const std::vector<qvccitt_testing::BitPage>& inputs,
                                      const std::vector<Jbf2NewSymbol>& symbols,
                                      const Jbf2MqEncoder* previous = nullptr);
// The bitmap of an aggregate symbol: its parts ORed at their places.
qvccitt_testing::BitPage jbf2_aggregate_bitmap(std::uint32_t width, std::uint32_t height,
                                               const std::vector<qvccitt_testing::BitPage>& working,
                                               const std::vector<Jbf2TextInstance>& parts);

// A table segment's data; lines are (PREFLEN, RANGELEN), then the lower, upper and (when
// oob > 0) OOB prefix lengths.
struct Jbf2UserTable {
    std::int32_t low;
    std::int32_t high;
    std::vector<std::array<std::uint8_t, 2>> lines;
    std::uint8_t lower;
    std::uint8_t upper;
    std::uint8_t oob;  // 0: no OOB line
    std::uint32_t prefix_bits = 4;
    std::uint32_t range_bits = 4;
};
std::vector<std::uint8_t> jbf2_user_table_data(const Jbf2UserTable& table);
