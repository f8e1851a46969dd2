// Writes the small JBIG2 check streams of testdata/jbig2/ and the fuzz seeds of
// testdata/fuzz/jbig2/ with the test encoder.
//   jbf2_make_checks CHECK_DIR SEED_DIR
// For each check NAME: NAME.jb2 (the page stream), NAME.glob (its global segments, when it
// has some) and NAME.pbm (the page the encoder placed, when it is known without decoding).
// manifest.txt lists "NAME GLOBALS JBIG2DEC POPPLER": whether the globals exist and whether
// jbig2dec 0.19 and poppler decode the stream as the standard says (jbig2dec lacks retained
// contexts, fixed-length symbol codes in Huffman aggregates and Huffman text-region
// refinements as coded here; both decode retained contexts as fresh ones).

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"

namespace {

using qvccitt_testing::BitPage;
using Bytes = std::vector<std::uint8_t>;

// One stream to write and what is known about it. Empty globals mean that no .glob file is
// written, and both decoder flags hold unless a check clears them.
struct Check {
    std::string name;
    Bytes page;
    Bytes globals;
    BitPage expected;  // width 0: not known without decoding
    bool jbig2dec = true;
    bool poppler = true;
};

void write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The rows go out unchanged after the header, since binary PBM packs its pixels as BitPage does:
// eight to a byte, the leftmost in the high bit, each row starting on a new byte.
void write_pbm(const std::string& path, const BitPage& page) {
    const std::string header =
        "P4\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n";
    Bytes out(header.begin(), header.end());
    out.insert(out.end(), page.rows.begin(), page.rows.end());
    write(path, out);
}

// Ten random symbols from 4 x 5 to 13 x 8. Each is one pixel wider than the one before, and the
// height grows by one every third symbol, so heights never fall along the list.
std::vector<BitPage> glyphs(std::uint32_t seed) {
    std::vector<BitPage> out;
    for (std::uint32_t i = 0; i < 10; ++i) {
        out.push_back(jbf2_random_page(4 + i, 5 + i / 3, seed + i));
    }
    return out;
}

std::vector<Jbf2NewSymbol> as_new(const std::vector<BitPage>& bitmaps) {
    std::vector<Jbf2NewSymbol> out;
    for (const BitPage& b : bitmaps) {
        out.push_back({b});
    }
    return out;
}

// Instances in rows from top to bottom, with the symbol IDs taken in turn and starting over after
// the last. The column step depends on the row: 12 at y = 1, 13 at y = 10. The margins of 14 and
// 10 leave room for the largest glyph, 13 x 8; a region too small for them gets no instance.
std::vector<Jbf2TextInstance> scatter(std::size_t symbols, std::uint32_t width,
                                      std::uint32_t height) {
    std::vector<Jbf2TextInstance> out;
    std::uint32_t i = 0;
    for (std::uint32_t y = 1; y + 10 < height; y += 9) {
        for (std::uint32_t x = 1; x + 14 < width; x += 11 + y % 4) {
            out.push_back({i++ % static_cast<std::uint32_t>(symbols), static_cast<std::int32_t>(x),
                           static_cast<std::int32_t>(y)});
        }
    }
    return out;
}

// Page information is segment 1, which leaves number 0 for a global dictionary. The segments
// passed in take the numbers from 2 up, and end has to be the next free one.
Bytes page_of(std::uint32_t width, std::uint32_t height, const Bytes& segments, std::uint32_t end) {
    return jbf2_concat({jbf2_segment({1, 48}, jbf2_page_info_data(width, height)), segments,
                        jbf2_segment({end, 49}, {})});
}

// Codes one dictionary and one text region that refers to it, and takes the expected page from the
// same symbols and instances. The glyph seed is the length of the name, so renaming a check can
// change its bitmaps.
Check text_check(const std::string& name, Jbf2TextParams p, const Jbf2DictionaryParams& d,
                 bool refine) {
    const std::vector<BitPage> symbols = glyphs(name.size());
    std::vector<Jbf2TextInstance> placed = scatter(symbols.size(), p.width, p.height);
    if (refine) {
        p.refine = true;
        // Every fourth instance gets a refined bitmap one pixel wider than its symbol, so the
        // coded size difference is not zero. The instances between stay plain, which mixes both
        // kinds in one region.
        for (std::size_t i = 0; i < placed.size(); i += 4) {
            const BitPage& s = symbols[placed[i].id];
            placed[i].refine = true;
            placed[i].refined =
                jbf2_random_page(s.width + 1, s.height, 300 + static_cast<std::uint32_t>(i));
        }
    }
    // Page 0 marks the dictionary as belonging to no single page, as a global segment must. The
    // region, segment 2, reaches it by its number 0.
    const Bytes globals =
        jbf2_segment({0, 0, 0, {}, true}, jbf2_symbol_dictionary(d, {}, as_new(symbols)).data);
    const Bytes region = jbf2_segment({2, 6, 1, {0}}, jbf2_text_region_data(p, symbols, placed));
    return {name, page_of(p.width, p.height, region, 3), globals,
            jbf2_text_region_page(p, symbols, placed)};
}

Check generic_check() {
    const BitPage page = jbf2_text_like_page(120, 64, 11);
    const Jbf2At at = jbf2_nominal_at(0);
    // Template, prediction flag and AT pixels are given twice, once for the header and once for
    // the coder; they have to agree or the data decodes to another picture.
    const Bytes region = jbf2_generic_region_data(120, 64, 0, true, false, at,
                                                  jbf2_encode_generic(page, 0, true, at));
    return {"generic", jbf2_generic_page_stream(120, 64, region), {}, page};
}

// A second dictionary over the first: refinements and aggregates, exported with one input.
Check refagg_check(const std::string& name, bool huffman, bool contexts) {
    const std::vector<BitPage> inputs = glyphs(90);
    Jbf2DictionaryParams first_params;
    first_params.context_retained = contexts;
    const Jbf2Dictionary first = jbf2_symbol_dictionary(first_params, {}, as_new(inputs));
    std::vector<Jbf2NewSymbol> symbols;
    std::vector<BitPage> working = inputs;
    const auto add = [&](Jbf2NewSymbol s) {
        // The bitmap is copied before the move, which may leave s empty. The working list numbers
        // symbols as the dictionary does: inputs 0 to 9, then the new ones from 10.
        working.push_back(s.bitmap);
        symbols.push_back(std::move(s));
    };
    add({jbf2_random_page(6, 5, 91), Jbf2NewSymbol::refine, 1, 1, 0});
    // ID 10 is the refined symbol added just above, so the aggregate uses a symbol of its own
    // dictionary and must come after it.
    const std::vector<Jbf2TextInstance> parts = {{0, 0, 0}, {2, 5, 0}, {10, 10, 0}};
    add({jbf2_aggregate_bitmap(17, 5, working, parts), Jbf2NewSymbol::aggregate, 0, 0, 0, parts});
    add({jbf2_random_page(12, 7, 92), Jbf2NewSymbol::refine, 8, 0, 1});
    Jbf2DictionaryParams params;
    params.huffman = huffman;
    params.refagg = !contexts;
    params.context_used = contexts;
    if (contexts) {
        // With retained contexts the refined and aggregate symbols are replaced by two directly
        // coded ones, as refagg is then off.
        symbols = as_new({jbf2_random_page(6, 5, 93), jbf2_random_page(9, 6, 94)});
    }
    params.exported.assign(inputs.size() + symbols.size(), true);
    // The flags run over the inputs first and the new symbols after. Clearing nine of them leaves
    // input 9 as the one exported input, so it gets ID 0 in the text region and the new symbols
    // follow from 1. The exported list below must keep that order.
    std::fill(params.exported.begin(), params.exported.begin() + 9, false);
    std::vector<BitPage> exported = {inputs[9]};
    for (const Jbf2NewSymbol& s : symbols) {
        exported.push_back(s.bitmap);
    }
    Jbf2TextParams p{100, 40};
    std::vector<Jbf2TextInstance> placed;
    for (std::uint32_t i = 0; i < exported.size(); ++i) {
        placed.push_back(
            {i, static_cast<std::int32_t>(i * 21 + 2), static_cast<std::int32_t>(i * 7 + 3)});
    }
    const Bytes second = jbf2_segment(
        {2, 0, 1, {0}}, jbf2_symbol_dictionary(params, inputs, symbols, &first.encoder).data);
    const Bytes region = jbf2_segment({3, 6, 1, {2}}, jbf2_text_region_data(p, exported, placed));
    return {name,
            page_of(100, 40, jbf2_concat({second, region}), 4),
            jbf2_segment({0, 0, 0, {}, true}, first.data),
            jbf2_text_region_page(p, exported, placed),
            !huffman && !contexts,
            !contexts};
}

Check halftone_check() {
    std::vector<BitPage> patterns;
    for (std::uint32_t level = 0; level < 8; ++level) {
        BitPage p = qvccitt_testing::blank_page(4, 4);
        // Level n sets its first 2n pixels in row order: level 3 fills the top row and two pixels
        // of the next, and level 7 sets 14 of 16.
        for (std::uint32_t i = 0; i < level * 2; ++i) {
            p.set(i % 4, i / 4);
        }
        patterns.push_back(p);
    }
    // Grid steps are in 1/256 pixel, so 4 * 256 moves one 4-pixel pattern per cell, and 16 x 12
    // cells cover the 64 x 48 region exactly.
    Jbf2HalftoneGrid g{64, 48, 16, 12, 0, 0, 4 * 256, 0, false, 0};
    std::vector<std::uint32_t> values;
    for (std::uint32_t y = 0; y < g.grid_height; ++y) {
        for (std::uint32_t x = 0; x < g.grid_width; ++x) {
            values.push_back((x + y) % 8);
        }
    }
    // Three planes are enough for the pattern indices 0 to 7. The empty page stands for no skip
    // mask.
    const Bytes region = jbf2_halftone_region_data(
        g, jbf2_encode_gray_planes(values, g.grid_width, g.grid_height, 3, 0, BitPage{}));
    const Bytes segments =
        jbf2_concat({jbf2_segment({2, 16, 1, {}, true}, jbf2_pattern_dictionary_data(patterns)),
                     jbf2_segment({3, 22, 1, {2}}, region)});
    // The pattern dictionary travels in the page stream, so there are no globals; the empty
    // expected page means that no .pbm is written.
    return {"halftone", page_of(64, 48, segments, 4), {}, {}};
}

std::vector<Check> checks() {
    std::vector<Check> out = {generic_check()};
    Jbf2TextParams arith{120, 64};
    arith.corner = 0;
    arith.transposed = true;
    out.push_back(text_check("text_arith", arith, {}, true));
    Jbf2TextParams huffman{120, 64};
    huffman.huffman = true;
    huffman.corner = 3;
    huffman.log_strips = 1;
    Jbf2DictionaryParams huffman_dictionary;
    huffman_dictionary.huffman = true;
    out.push_back(text_check("text_huffman", huffman, huffman_dictionary, false));
    // The Huffman parameters are reused with another refinement template. text_check takes them by
    // value, so the refine flag it sets does not reach this copy.
    huffman.rtemplate = 1;
    Check refined = text_check("text_huffman_refine", huffman, huffman_dictionary, true);
    refined.jbig2dec = false;
    out.push_back(refined);
    out.push_back(refagg_check("refagg_arith", false, false));
    out.push_back(refagg_check("refagg_huffman", true, false));
    out.push_back(refagg_check("retained_contexts", false, true));
    out.push_back(halftone_check());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: jbf2_make_checks CHECK_DIR SEED_DIR\n");
        return 2;
    }
    // Both directories must exist already, since opening a stream creates files but not
    // directories.
    const std::string dir = argv[1];
    const std::string seeds = argv[2];
    std::string manifest;
    for (const Check& c : checks()) {
        write(dir + "/" + c.name + ".jb2", c.page);
        if (!c.globals.empty()) {
            write(dir + "/" + c.name + ".glob", c.globals);
        }
        if (c.expected.width != 0) {
            write_pbm(dir + "/" + c.name + ".pbm", c.expected);
        }
        // For example, retained_contexts gives "retained_contexts 1 0 0" and generic gives
        // "generic 0 1 1".
        manifest += c.name + (c.globals.empty() ? " 0" : " 1") + (c.jbig2dec ? " 1" : " 0") +
                    (c.poppler ? " 1\n" : " 0\n");
        // A seed: the globals' length (4 bytes, big-endian), the globals, the page stream.
        Bytes seed;
        // The length tells a reader where the globals stop: 300 bytes give 00 00 01 2C. A check
        // without globals starts with four zero bytes followed directly by the page stream.
        jbf2_put32(seed, static_cast<std::uint32_t>(c.globals.size()));
        seed.insert(seed.end(), c.globals.begin(), c.globals.end());
        seed.insert(seed.end(), c.page.begin(), c.page.end());
        write(seeds + "/" + c.name, seed);
    }
    write(dir + "/manifest.txt", Bytes(manifest.begin(), manifest.end()));
    return 0;
}
