// The JBIG2 decoder's upper half on A4 300-dpi pages: text regions placing about 10,000
// symbols of a 200-symbol global dictionary (arithmetic, Huffman, arithmetic with
// refinements) and a halftone page, through the embedded-stream interface and through
// libjbig2dec on the same streams in one row (ours_ms, jbig2dec_ms, ratio); the arithmetic
// page through a chain with KEL_DecodeJBIG2; a layered page (an MMR layer and a colour through a
// JBIG2 mask on s_rgb) flattened at 1.0 beside its layers' decodes alone. MFP_BENCH_SMALL=1 cuts
// every page to 128 rows.

#include "bench/jbig2/jbig2_pages_bench.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/common/bench_chain.h"
#include "bench/common/bench_paired.h"
#include "bench/common/bench_pixelrate.h"
#include "bench/common/bench_size.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/core/decodetoraw/public/kel_decodetoraw.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/qvextension/composemltimage/public/kel_composemltimage.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pdf.h"
#include "kel/src/qvextension/exlibs/jbig2/public/kel_decodejbig2.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_g4.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimageunifyattributes.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

// Last: the C header may define away "inline".
extern "C" {
#include <jbig2.h>
}

namespace {

using qvccitt_testing::BitPage;
using Bytes = std::vector<std::uint8_t>;

// Divisible by 8 and by 4: a one-bit row is exactly 310 bytes, and the halftone grid below gets
// 620 whole cells with nothing left over.
constexpr std::uint32_t page_width = 2480;

std::uint32_t page_height() { return bench::small_run() ? 128 : 3508; }

// An empty globals vector means that the page stream stands alone; the decoding functions test for
// this and then skip the globals step.
struct Coded {
    std::uint32_t width;
    std::uint32_t height;
    Bytes globals;
    Bytes page;
};

// 200 glyph-like symbols of 12 to 25 x 22 to 30 pixels, in height classes.
std::vector<BitPage> glyphs() {
    std::vector<BitPage> out;
    for (std::uint32_t i = 0; i < 200; ++i) {
        // Heights grow by one pixel after every 25 symbols, and widths start again at 12 within
        // each height. Symbol 0 is 12 x 22 and symbol 199 is 12 + 24 / 2 = 24 wide and 22 + 7 = 29
        // high. This keeps symbols of equal height next to each other, as the height classes of a
        // JBIG2 dictionary need.
        const std::uint32_t height = 22 + i / 25;
        out.push_back(qvccitt_testing::text_page(12 + i % 25 / 2, height, 500 + i));
    }
    return out;
}

Coded text_page(bool huffman, bool refine) {
    const std::vector<BitPage> symbols = glyphs();
    std::vector<Jbf2NewSymbol> news;
    for (const BitPage& s : symbols) {
        news.push_back({s});
    }
    Jbf2DictionaryParams dictionary;
    // The same choice goes into the text region's parameters below, so the dictionary and the
    // region are coded alike.
    dictionary.huffman = huffman;
    Jbf2TextParams p{page_width, page_height()};
    p.huffman = huffman;
    p.refine = refine;
    std::vector<Jbf2TextInstance> placed;
    std::uint32_t id = 0;
    // A full page gets 62 lines of 162 instances, 10044 in all. At 128 rows only the line at y =
    // 40 fits, because the next one, at 96, fails 96 + 40 < 128.
    for (std::int32_t y = 40; y + 40 < static_cast<std::int32_t>(p.height); y += 56) {
        for (std::int32_t x = 30; x + 30 < static_cast<std::int32_t>(page_width); x += 15) {
            Jbf2TextInstance instance{id, x, y};
            // The first instance and each tenth one after it are refined. The refined bitmap takes
            // the size of the symbol it replaces and differs only in content.
            if (refine && placed.size() % 10 == 0) {
                instance.refine = true;
                instance.refined =
                    qvccitt_testing::text_page(symbols[id].width, symbols[id].height, id);
            }
            placed.push_back(instance);
            // The remainder keeps id a valid index into symbols, so it has to follow the number of
            // glyphs made in glyphs().
            id = (id * 7 + 3) % 200;
        }
    }
    // Segment 2 is an immediate text region (type 6 in JBIG2) on page 1 that refers to segment 0,
    // the symbol dictionary. That dictionary lies in the globals, so a decoder has to be given
    // those before the page.
    const Bytes region = jbf2_segment({2, 6, 1, {0}}, jbf2_text_region_data(p, symbols, placed));
    // The dictionary goes alone into globals; the page stream holds page information (type 48),
    // the region and the end of page (type 49), in that order.
    return {page_width, p.height,
            jbf2_segment({0, 0, 0, {}, true}, jbf2_symbol_dictionary(dictionary, {}, news).data),
            jbf2_concat({jbf2_segment({1, 48}, jbf2_page_info_data(page_width, p.height)), region,
                         jbf2_segment({3, 49}, {})})};
}

// 16 patterns of 4 x 4 over a 620-cell-wide grid.
Coded halftone_page() {
    std::vector<BitPage> patterns;
    for (std::uint32_t level = 0; level < 16; ++level) {
        BitPage p = qvccitt_testing::blank_page(4, 4);
        for (std::uint32_t i = 0; i < level; ++i) {
            // Since 5 and 16 share no factor, i * 5 % 16 visits each of the 16 positions once, so
            // pattern number level has exactly that many pixels set, spread over the cell. Level 3
            // sets positions 0, 5 and 10, which are (0, 0), (1, 1) and (2, 2).
            p.set(i * 5 % 16 % 4, i * 5 % 16 / 4);
        }
        patterns.push_back(p);
    }
    // JBIG2 gives grid vectors in 1/256 of a pixel, so 4 * 256 steps 4 pixels per cell, the width
    // of a pattern. The cells then tile the page without gaps or overlap: 620 x 877 of them on a
    // full page.
    Jbf2HalftoneGrid g{
        page_width, page_height(), page_width / 4, page_height() / 4, 0, 0, 4 * 256, 0, false, 0};
    std::vector<std::uint32_t> values;
    for (std::uint32_t y = 0; y < g.grid_height; ++y) {
        for (std::uint32_t x = 0; x < g.grid_width; ++x) {
            // Blocks of 20 x 30 cells share a value; cell (100, 60) gets 5 + 2 = 7. The remainder
            // keeps values inside the 16 patterns, which the four bit planes passed below can just
            // hold.
            values.push_back((x / 20 + y / 30) % 16);
        }
    }
    const Bytes region = jbf2_halftone_region_data(
        g, jbf2_encode_gray_planes(values, g.grid_width, g.grid_height, 4, 0, BitPage{}));
    // Here the pattern dictionary is segment 2 of the page itself, ahead of the region that refers
    // to it, so globals stays empty.
    return {page_width,
            g.height,
            {},
            jbf2_concat({jbf2_segment({1, 48}, jbf2_page_info_data(page_width, g.height)),
                         jbf2_segment({2, 16, 1, {}, true}, jbf2_pattern_dictionary_data(patterns)),
                         jbf2_segment({3, 22, 1, {2}}, region), jbf2_segment({4, 49}, {})})};
}

void pixel_rate(benchmark::State& state, const Coded& c) {
    bench::count_pixels(state, c.width, c.height);
}

bool decode_ours(const Coded& c) {
    JBF2Pdf* decoder = jbf2_pdf_new();
    // Globals go in first, because the page's text region refers to the dictionary they carry.
    if (!c.globals.empty()) {
        jbf2_pdf_decode_global(decoder, c.globals.data(),
                               static_cast<std::uint32_t>(c.globals.size()));
    }
    jbf2_pdf_decode_bitmap(decoder, c.page.data(), static_cast<std::uint32_t>(c.page.size()));
    benchmark::DoNotOptimize(jbf2_pdf_get_line(decoder, 0));
    // The height is checked as well as the error number, so a page that ends up with the wrong
    // size is not timed as a success. Both must be read before the decoder is freed.
    const bool decoded =
        jbf2_pdf_get_errno(decoder) == 0 && jbf2_pdf_get_height(decoder) == c.height;
    jbf2_pdf_free(decoder);
    return decoded;
}

// Ours through the embedded-stream interface and libjbig2dec on the same streams in every
// iteration, by thread CPU time.
void decode_paired(benchmark::State& state, const Coded& c) {
    bench::PairedTimes times("ours", "jbig2dec");
    for (auto _ : state) {
        // The result leaves the timed lambda through this flag, so that checking it stays outside
        // the measured time.
        bool decoded = false;
        const double ours = bench::cpuSeconds([&] { decoded = decode_ours(c); });
        bool reference = false;
        const double theirs =
            bench::cpuSeconds([&] { reference = jbig2dec_decode_once(c.globals, c.page); });
        if (!decoded || !reference) {
            state.SkipWithError("decoding failed");
        }
        times.add(state, ours, theirs);
    }
    times.report(state);
    pixel_rate(state, c);
}

// Describes the page to the chain before anything is decoded; the byte count expected in
// decode_chain follows from this width, height and one-bit depth.
void describe_jbig2(kel::KEL_Header& header, const Coded& c) {
    header.width = c.width;
    header.height = c.height;
    header.bits = 1;
    header.channels = 1;
    header.color_type(kel::KEL_ColorType::gray_reverse());
    header.encode_type(kel::KEL_EncodeType::jbig2());
}

kel::KEL_Engine* append_jbig2(kel::KEL_Manager& job, kel::KEL_Engine* upstream, const Coded& c) {
    // The upstream engine delivers only the page stream, so the globals need a storage of their
    // own; without globals the option gets a null pointer.
    kel::KEL_ByteArrayInputStorage* storage =
        c.globals.empty()
            ? nullptr
            : kel::KEL_ByteArrayInputStorage::create(job, c.globals.data(), c.globals.size());
    kel::KEL_Engine* decoded =
        kel::KEL_DecodeJBIG2(job, kel::KEL_DecodeJBIG2Option(job, storage)).engine(upstream);
    kel::kel_destroy(storage);
    return decoded;
}

void decode_chain(benchmark::State& state, const Coded& c) {
    bench::ScratchSink sink;
    for (auto _ : state) {
        const std::uint64_t bytes = bench::run_chain(
            c.page, [&c](kel::KEL_Header& h) { describe_jbig2(h, c); },
            [&c](kel::KEL_Manager& job, kel::KEL_Engine* up) { return append_jbig2(job, up, c); },
            sink);
        // Rows are rounded up to whole bytes: 310 * 3508 = 1087480 bytes for a full page. A chain
        // that stops early gives fewer and is reported.
        if (bytes != std::uint64_t{(c.width + 7) / 8} * c.height) {
            state.SkipWithError("the chain failed");
        }
    }
    pixel_rate(state, c);
}

// The layered page: an MMR text layer over the whole page, red through the JBIG2 page.
struct Layered {
    Coded mask = text_page(false, false);
    BitPage text = qvccitt_testing::text_page(page_width, page_height(), 77);
    // Initialised from text, so it must stay declared after it.
    Bytes mmr = jbf2_g4_strip(text);
};

// Both layers have the page's size and depth, so only the bytes and their coding differ. The bytes
// come from the static Layered object and outlive every job that reads them.
kel::KEL_Engine* coded_source(kel::KEL_Manager& job, const Bytes& bytes,
                              const kel::KEL_EncodeType* code) {
    kel::KEL_Header header(job);
    header.width = page_width;
    header.height = page_height();
    header.bits = 1;
    header.channels = 1;
    header.color_type(kel::KEL_ColorType::gray_reverse());
    header.encode_type(code);
    return kel::KEL_ReadByteArray(job).engine(header, bytes.data(), bytes.size(), nullptr);
}

kel::KEL_ColorValue rgb(kel::KEL_Manager& job, unsigned int r, unsigned int g, unsigned int b) {
    kel::KEL_Vector<unsigned int> values(job);
    values.push_back(r);
    values.push_back(g);
    values.push_back(b);
    return kel::KEL_ColorValue(job, 8, kel::KEL_ColorType::s_rgb(), values);
}

kel::KEL_Engine* flattened(kel::KEL_Manager& job, const Layered& l) {
    kel::KEL_MLTData::Region whole;
    // The region's ends are inclusive, hence the - 1: a full page runs to x = 2479 and y = 3507.
    whole.x_end = page_width - 1;
    whole.y_end = static_cast<std::int64_t>(page_height()) - 1;
    kel::KEL_MLTImage* page =
        kel::KEL_MLTImage::create(job, page_width, page_height(), rgb(job, 255, 255, 255));
    // The mask layer below holds only the page stream, so its symbol dictionary travels as an
    // attribute of the image under this key. Without it the text region would refer to a missing
    // segment.
    kel::KEL_BasicString<char> key(job);
    key.assign("JBIG2_dict");
    page->attribute(key, kel::KEL_MLTAttributeValue::opaque, l.mask.globals.size(),
                    l.mask.globals.data());
    // The root node is the MMR text over the whole page; the second node paints one colour through
    // the JBIG2 mask.
    kel::KEL_MLTNode* root = kel::KEL_MLTNode::create(
        job, kel::KEL_MLTUnmaskedImage::create(
                 job, whole, coded_source(job, l.mmr, kel::KEL_EncodeType::mmr())));
    kel::KEL_MLTNode* paint = kel::KEL_MLTNode::create(
        job, kel::KEL_MLTMaskedColor::create(
                 job, whole, rgb(job, 200, 20, 30),
                 coded_source(job, l.mask.page, kel::KEL_EncodeType::jbig2())));
    // If either node cannot be attached no chain is returned, and the caller must be ready for
    // null, as it also must when unify() below fails.
    if (!page->root(root) || !paint->append(root)) {
        return nullptr;
    }
    kel::KEL_MLTImage* unified = kel::KEL_MLTImageUnifyAttributes(job).unify(page);
    return unified == nullptr ? nullptr
                              : kel::KEL_ComposeMLTImage(job).engine(unified, nullptr, 1.0, 1.0);
}

// Pulls the chain into the sink; the bytes it gave out.
std::uint64_t drain(kel::KEL_Manager& job, kel::KEL_Engine* last, bench::ScratchSink& sink) {
    const unsigned long written = bench::drain_to_scratch(job, last, sink);
    // The status is read after the draining, since errors can arise while data is pulled. An error
    // turns the count into 0, which callers can tell from real output because no page here is
    // empty.
    return (job.status().ext_code() & 0x80000000u) != 0 ? 0 : written;
}

void compose_page(benchmark::State& state, const Layered& l) {
    bench::ScratchSink sink;
    for (auto _ : state) {
        // A new job for each iteration means that building the layers and the chain is timed
        // together with the flattening.
        bench::Job job;
        // Three bytes per pixel are expected, 26099520 for a full page, since the result is s_rgb
        // at scale 1.0.
        if (drain(job, flattened(job, l), sink) != std::uint64_t{page_width} * 3 * page_height()) {
            state.SkipWithError("flattening failed");
        }
    }
    pixel_rate(state, l.mask);
}

void decode_layers(benchmark::State& state, const Layered& l) {
    bench::ScratchSink sink;
    for (auto _ : state) {
        bench::Job job;
        kel::KEL_Engine* text = kel::KEL_DecodeToRaw(job, kel::KEL_DecodeToRaw::default_types())
                                    .engine(coded_source(job, l.mmr, kel::KEL_EncodeType::mmr()));
        // The text layer is drained completely before the mask's chain is built; both use the same
        // job, so an error in the first would still show in its status.
        const std::uint64_t text_bytes = drain(job, text, sink);
        // The dictionary is handed straight to the decoder here, not through a page attribute as
        // in flattened().
        kel::KEL_Engine* mask =
            append_jbig2(job, coded_source(job, l.mask.page, kel::KEL_EncodeType::jbig2()), l.mask);
        if (text_bytes == 0 || drain(job, mask, sink) == 0) {
            state.SkipWithError("decoding a layer failed");
        }
    }
    pixel_rate(state, l.mask);
}

// Like the functions after it, codes its page on the first call and returns the same object from
// then on, so a run that filters this benchmark out never pays for the coding.
const Coded& text_arith_page() {
    static const Coded c = text_page(false, false);
    return c;
}

const Coded& text_huffman_page() {
    static const Coded c = text_page(true, false);
    return c;
}

const Coded& text_refine_page() {
    static const Coded c = text_page(false, true);
    return c;
}

const Coded& coded_halftone_page() {
    static const Coded c = halftone_page();
    return c;
}

const Layered& layered_page() {
    static const Layered l;
    return l;
}

}  // namespace

// Also used for the single regions in jbig2_bench.cpp, which pass empty globals. It returns
// whether a page came out; the pixels are not compared.
bool jbig2dec_decode_once(const Bytes& globals_stream, const Bytes& page) {
    Jbig2GlobalCtx* globals = nullptr;
    if (!globals_stream.empty()) {
        Jbig2Ctx* global =
            jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, nullptr, nullptr);
        jbig2_data_in(global, globals_stream.data(), globals_stream.size());
        // The context that read the globals is turned into the global context, so it is released
        // only through jbig2_global_ctx_free and not on its own.
        globals = jbig2_make_global_ctx(global);
    }
    Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, globals, nullptr, nullptr);
    jbig2_data_in(ctx, page.data(), page.size());
    Jbig2Image* image = jbig2_page_out(ctx);
    if (image != nullptr) {
        benchmark::DoNotOptimize(image->data);
        // The image belongs to the context and has to be given back before the context is freed.
        jbig2_release_page(ctx, image);
    }
    jbig2_ctx_free(ctx);
    // Comes after the page context is freed, because that context refers to the globals.
    if (globals != nullptr) {
        jbig2_global_ctx_free(globals);
    }
    // Only tests whether the pointer was set; the image has already been released and must not be
    // read here.
    return image != nullptr;
}

void register_jbig2_pages() {
    // Each page is coded at its rows' first run and kept for the rest.
    const struct {
        const char* name;
        // A function instead of a page, so that registering the benchmarks codes nothing.
        const Coded& (*coded)();
    } pages[] = {{"text_arith", text_arith_page},
                 {"text_huffman", text_huffman_page},
                 {"text_refine", text_refine_page},
                 {"halftone", coded_halftone_page}};
    for (const auto& p : pages) {
        // A local copy for the lambdas to capture by value. They run after this function has
        // returned, when pages and p no longer exist.
        const Coded& (*coded)() = p.coded;
        const std::string name = std::string(p.name) + "/300";
        benchmark::RegisterBenchmark(("Page/" + name).c_str(),
                                     [coded](benchmark::State& s) { decode_paired(s, coded()); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        if (std::string(p.name) == "text_arith") {
            benchmark::RegisterBenchmark(("Page/chain/" + name).c_str(), [coded](
                                                                             benchmark::State& s) {
                decode_chain(s, coded());
            })->Unit(benchmark::kMillisecond);
        }
    }
    // layered_page() is called inside the lambda, so the layers are coded at the first run but
    // still before the timed loop begins.
    benchmark::RegisterBenchmark("Layered/compose/300", [](benchmark::State& s) {
        compose_page(s, layered_page());
    })->Unit(benchmark::kMillisecond);
    // Decodes the same two layers without composing them, so the gap to the row above shows what
    // the flattening itself costs.
    benchmark::RegisterBenchmark("Layered/layers_alone/300", [](benchmark::State& s) {
        decode_layers(s, layered_page());
    })->Unit(benchmark::kMillisecond);
}
