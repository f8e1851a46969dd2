// Symbol dictionaries and text regions through the embedded-stream decoder: the page the
// test encoder placed, and the same page from jbig2dec.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pdf.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"

namespace {

using qvccitt_testing::BitPage;
using Bytes = std::vector<std::uint8_t>;

std::vector<BitPage> glyphs() {
    // Sizes in height order, widths rising within a height, as height classes need.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{3, 4},  {7, 4},  {5, 9},   {9, 9},
                                                             {12, 9}, {6, 13}, {17, 13}, {1, 16}};
    std::vector<BitPage> out;
    std::uint32_t seed = 7;
    for (const auto& [w, h] : sizes) {
        out.push_back(jbf2_random_page(w, h, seed++));
    }
    return out;
}

std::vector<Jbf2NewSymbol> generic_symbols(const std::vector<BitPage>& bitmaps) {
    std::vector<Jbf2NewSymbol> out;
    for (const BitPage& b : bitmaps) {
        out.push_back({b});
    }
    return out;
}

// Instances over a 96 x 64 region, some overlapping, in several strips.
std::vector<Jbf2TextInstance> instances(std::size_t symbols) {
    std::vector<Jbf2TextInstance> out;
    std::uint32_t id = 0;
    for (std::int32_t y = 2; y < 56; y += 11) {
        for (std::int32_t x = 1; x < 90; x += 7 + (y % 5)) {
            out.push_back({id++ % static_cast<std::uint32_t>(symbols), x, y});
        }
    }
    return out;
}

// Page information (96 x 64, operator OR), the region and end of page; the region refers to
// the global dictionary 0 and to the extra segments of the page stream.
Bytes page_stream(const Bytes& region, std::uint8_t type = 6, const Bytes& extra = {},
                  std::vector<std::uint32_t> referred = {0}) {
    Bytes out = jbf2_segment({1, 48}, jbf2_page_info_data(96, 64));
    out.insert(out.end(), extra.begin(), extra.end());
    const Bytes text = jbf2_segment({10, type, 1, referred}, region);
    out.insert(out.end(), text.begin(), text.end());
    const Bytes end = jbf2_segment({11, 49}, {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

Bytes globals(const Bytes& dictionary) { return jbf2_segment({0, 0, 0, {}, true}, dictionary); }

void expect_page(const BitPage& expected, const Bytes& stream, const Bytes& global,
                 bool jbig2dec = true) {
    const Jbf2Decoded ours = jbf2_pdf_page(stream, global);
    EXPECT_EQ(ours.error, 0);
    EXPECT_EQ(ours.width, expected.width);
    EXPECT_EQ(ours.height, expected.height);
    EXPECT_EQ(ours.rows, expected.rows);
    if (jbig2dec) {
        EXPECT_EQ(jbf2_jbig2dec_page(stream, global), expected.rows);
    }
}

struct TextCase {
    std::int32_t corner;
    bool transposed;
    bool huffman;
    bool refine;
    std::uint32_t log_strips;
    std::uint8_t combop;
    std::int32_t ds_offset;
    std::uint32_t rtemplate = 0;
    bool jbig2dec = true;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << "corner " << c.corner << " transposed " << c.transposed << " huffman " << c.huffman
        << " refine " << c.refine << " strips " << c.log_strips << " op " << int{c.combop}
        << " dsoffset " << c.ds_offset;
}

class Jbf2TextRegion : public testing::TestWithParam<TextCase> {};

TEST_P(Jbf2TextRegion, PlacesEverySymbolAsJbig2decDoes) {
    const TextCase c = GetParam();
    const std::vector<BitPage> symbols = glyphs();
    Jbf2TextParams p{96, 64};
    p.corner = c.corner;
    p.transposed = c.transposed;
    p.huffman = c.huffman;
    p.refine = c.refine;
    p.log_strips = c.log_strips;
    p.combop = c.combop;
    p.ds_offset = c.ds_offset;
    // jbig2dec reads no refinement AT pixels in a Huffman region: template 1 has none.
    p.rtemplate = c.rtemplate;
    std::vector<Jbf2TextInstance> placed = instances(symbols.size());
    if (c.refine) {
        // Every third instance refined to a bitmap one pixel wider and shifted by one.
        for (std::size_t i = 0; i < placed.size(); i += 3) {
            const BitPage& s = symbols[placed[i].id];
            placed[i].refine = true;
            placed[i].refined =
                jbf2_random_page(s.width + 1, s.height, 100 + static_cast<std::uint32_t>(i));
            placed[i].rdx = i % 2 == 0 ? 1 : 0;
        }
    }
    const Bytes dictionary =
        jbf2_symbol_dictionary(Jbf2DictionaryParams{}, {}, generic_symbols(symbols)).data;
    // The region page at (0, 0) over the blank page with OR is the page.
    const BitPage expected = jbf2_text_region_page(p, symbols, placed);
    expect_page(expected, page_stream(jbf2_text_region_data(p, symbols, placed)),
                globals(dictionary), c.jbig2dec);
}

std::vector<TextCase> text_cases() {
    std::vector<TextCase> cases;
    for (std::int32_t corner = 0; corner < 4; ++corner) {
        for (const bool transposed : {false, true}) {
            for (const bool huffman : {false, true}) {
                cases.push_back({corner, transposed, huffman, false, 0, 0, 0});
            }
        }
    }
    cases.push_back({1, false, false, true, 0, 0, 0});
    // jbig2dec 0.19 places Huffman-coded refinements elsewhere (poppler agrees with us).
    cases.push_back({1, false, true, true, 0, 0, 0, 1, false});
    cases.push_back({0, true, false, true, 2, 2, 0});
    cases.push_back({3, false, true, false, 3, 0, -2});
    cases.push_back({1, false, false, false, 1, 2, 3});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Corners, Jbf2TextRegion, testing::ValuesIn(text_cases()));

struct DictionaryCase {
    const char* name;
    Jbf2DictionaryParams params;
    bool jbig2dec = true;
};

class Jbf2DictionaryDecode : public testing::TestWithParam<DictionaryCase> {};

// New symbols of a dictionary over the glyphs of a first one: refinements and aggregates
// (of input symbols and of new ones), or plain symbols.
std::vector<Jbf2NewSymbol> second_symbols(bool refagg, const std::vector<BitPage>& inputs) {
    if (!refagg) {
        return generic_symbols({jbf2_random_page(4, 4, 60), jbf2_random_page(11, 4, 61),
                                jbf2_random_page(6, 13, 62), jbf2_random_page(20, 13, 63)});
    }
    std::vector<Jbf2NewSymbol> out;
    out.push_back({jbf2_random_page(4, 4, 70), Jbf2NewSymbol::refine, 0, 1, 0});
    std::vector<BitPage> working = inputs;
    working.push_back(out[0].bitmap);
    const std::vector<Jbf2TextInstance> first = {{0, 0, 0}, {1, 4, 0}};
    out.push_back({jbf2_aggregate_bitmap(11, 4, working, first), Jbf2NewSymbol::aggregate});
    out.back().parts = first;
    working.push_back(out[1].bitmap);
    out.push_back({jbf2_random_page(6, 13, 71), Jbf2NewSymbol::refine, 5, 0, 1});
    working.push_back(out[2].bitmap);
    const std::vector<Jbf2TextInstance> second = {{6, 0, 0}, {8, 16, 5}};
    out.push_back({jbf2_aggregate_bitmap(20, 13, working, second), Jbf2NewSymbol::aggregate});
    out.back().parts = second;
    return out;
}

// A first dictionary of glyphs (globals), a second one over it (page stream) exporting its
// new symbols and one input, and a text region placing what the second exports.
TEST_P(Jbf2DictionaryDecode, ExportsSymbolsAsJbig2decDoes) {
    Jbf2DictionaryParams params = GetParam().params;
    const std::vector<BitPage> inputs = glyphs();
    const std::vector<Jbf2NewSymbol> symbols = second_symbols(params.refagg, inputs);
    params.exported.assign(inputs.size() + symbols.size(), true);
    std::fill(params.exported.begin(), params.exported.begin() + 7, false);
    std::vector<BitPage> exported = {inputs[7]};
    for (const Jbf2NewSymbol& s : symbols) {
        exported.push_back(s.bitmap);
    }
    Jbf2DictionaryParams first_params;
    first_params.context_retained = params.context_used;
    const Jbf2Dictionary first = jbf2_symbol_dictionary(first_params, {}, generic_symbols(inputs));
    const Bytes second = jbf2_symbol_dictionary(params, inputs, symbols, &first.encoder).data;
    Jbf2TextParams p{96, 64};
    std::vector<Jbf2TextInstance> placed;
    for (std::uint32_t i = 0; i < exported.size(); ++i) {
        placed.push_back({i, static_cast<std::int32_t>(i * 15), static_cast<std::int32_t>(i * 9)});
    }
    const BitPage expected = jbf2_text_region_page(p, exported, placed);
    const Bytes dictionary = jbf2_segment({5, 0, 1, {0}}, second);
    expect_page(expected,
                page_stream(jbf2_text_region_data(p, exported, placed), 6, dictionary, {5}),
                globals(first.data), GetParam().jbig2dec);
}

std::vector<DictionaryCase> dictionary_cases() {
    std::vector<DictionaryCase> cases;
    for (std::uint32_t t = 0; t < 4; ++t) {
        Jbf2DictionaryParams p;
        p.sdtemplate = t;
        cases.push_back({"arithmetic", p});
    }
    Jbf2DictionaryParams huffman_mmr;
    huffman_mmr.huffman = true;
    cases.push_back({"huffman mmr", huffman_mmr});
    Jbf2DictionaryParams huffman_rows = huffman_mmr;
    huffman_rows.mmr = false;
    cases.push_back({"huffman plain rows", huffman_rows});
    Jbf2DictionaryParams contexts;
    contexts.context_used = true;
    // jbig2dec 0.19 does not implement retained contexts.
    cases.push_back({"arithmetic with retained contexts", contexts, false});
    Jbf2DictionaryParams refagg;
    refagg.refagg = true;
    cases.push_back({"arithmetic refinement and aggregate", refagg});
    refagg.rtemplate = 1;
    cases.push_back({"arithmetic refinement template 1", refagg});
    Jbf2DictionaryParams huffman_refagg;
    huffman_refagg.huffman = true;
    huffman_refagg.refagg = true;
    // jbig2dec 0.19 reads a symbol-ID table in Huffman aggregates, where the symbol codes
    // have fixed lengths.
    cases.push_back({"huffman refinement and aggregate", huffman_refagg, false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Codings, Jbf2DictionaryDecode, testing::ValuesIn(dictionary_cases()),
                         [](const testing::TestParamInfo<DictionaryCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name + "_" + std::to_string(info.index);
                         });

}  // namespace
