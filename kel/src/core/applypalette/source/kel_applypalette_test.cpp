// Palette expansion against Pillow, the padding of short palettes, and the refusals.
#include "kel/src/core/applypalette/public/kel_applypalette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <typeinfo>

#include "kel/src/core/applypalette/public/kel_applypaletteengine.h"
#include "kel/src/core/applypalette/testing/kel_palettetesting.h"
#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/memory/public/kel_writerawbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using image_test::Image;
using image_test::Job;
using image_test::Outcome;
using palette_test::Palette;
using Bytes = std::vector<unsigned char>;

// The outcome of a run and the dynamic type of the engine that was chosen. Type information lives
// as long as the program, so the pointer stays valid after the job and its engine are gone.
struct Expanded {
    Outcome out;
    const std::type_info* engine = nullptr;
};

// in with the palette through KEL_ApplyPalette.
Expanded expand(const Image& in, const Palette& palette) {
    Expanded r;
    // No picture is given to run(), because the source needs its palette and is therefore built
    // inside the callback.
    r.out = image_test::run(nullptr, [&](Job& job, KEL_Engine*) {
        KEL_Engine* e =
            KEL_ApplyPalette(job).engine(palette_test::indexed_source(job, in, palette));
        // Taken while the engine exists; it stays null when the expansion was refused.
        r.engine = e != nullptr ? &typeid(*e) : nullptr;
        return e;
    });
    return r;
}

Image indices(std::uint64_t width, std::uint64_t height, std::uint16_t bits, Bytes rows,
              const KEL_ColorType* color = KEL_ColorType::s_rgb()) {
    Image in;
    in.width = width;
    in.height = height;
    in.bits = bits;
    in.color = color;
    in.bytes = std::move(rows);
    return in;
}

// The script's output lists one case per record: name, width, height, index bits, channels and
// entries. For each name the scratch directory holds the indices (.idx), the palette (.pal) and
// the bytes expected after expansion (.out).
TEST(ApplyPalette, MatchesPillow) {
    const std::string dir = codec_test::scratch("pillow");
    const std::string script = std::string(std::getenv("MFP_SOURCE_DIR")) +
                               "/kel/src/core/applypalette/source/palette_pillow.py";
    std::istringstream cases(codec_test::python(script, {dir}));
    std::string name;
    std::uint64_t width = 0, height = 0;
    unsigned bits = 0, channels = 0, entries = 0;
    int checked = 0;
    while (cases >> name >> width >> height >> bits >> channels >> entries) {
        const Image in = indices(width, height, static_cast<std::uint16_t>(bits),
                                 codec_test::read_file(dir + "/" + name + ".idx"),
                                 channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
        const Palette palette{8, static_cast<std::uint16_t>(channels), entries,
                              codec_test::read_file(dir + "/" + name + ".pal")};
        const Expanded r = expand(in, palette);
        ASSERT_EQ(r.out.status, 0u) << name << ": " << r.out.message;
        EXPECT_EQ(r.out.image.bits, 8u) << name;
        EXPECT_EQ(r.out.image.channels, channels) << name;
        EXPECT_EQ(r.out.image.bytes, codec_test::read_file(dir + "/" + name + ".out")) << name;
        ++checked;
    }
    // The loop simply stops at the first record it cannot read, so without this count a script
    // that printed nothing would pass.
    EXPECT_EQ(checked, 9);
}

Bytes as16(const std::vector<unsigned short>& v) { return image_test::as_bytes(v); }

TEST(ApplyPalette, ShortPalettesGiveZeros) {
    // The entries are (1,2,3), (4,5,6) and (7,8,9). Indices 2, 3, 255, 0 therefore give 7 8 9, two
    // black pixels from the padding, and 1 2 3.
    const Palette rgb3{8, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    // Index 0 selects 1000 and index 1 selects 65535. In the 1-bit case 0xA0 is 10100000 and gives
    // eight samples; of 0x7F only the top two bits, 0 and 1, belong to the row, and the six set
    // padding bits must not produce samples.
    const Palette gray16{16, 1, 2, as16({1000, 65535})};
    const struct {
        const char* name;
        Image in;
        Palette palette;
        const std::type_info* engine;
        Bytes out;
    } cases[] = {
        {"8-bit index, indices 3 and 255 past the entries",
         indices(4, 1, 8, {2, 3, 255, 0}),
         rgb3,
         &typeid(KEL_ApplyPalette8xNBitsEngine<unsigned char, unsigned char>),
         {7, 8, 9, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
        {"16-bit palette on 8-bit indices", indices(3, 1, 8, {1, 0, 9}, KEL_ColorType::gray()),
         gray16, &typeid(KEL_ApplyPalette8xNBitsEngine<unsigned char, unsigned short>),
         as16({65535, 1000, 0})},
        {"16-bit indices, 8-bit palette",
         indices(3, 1, 16, as16({2, 65535, 1})),
         rgb3,
         &typeid(KEL_ApplyPalette8xNBitsEngine<unsigned short, unsigned char>),
         {7, 8, 9, 0, 0, 0, 4, 5, 6}},
        {"16-bit indices, 16-bit palette",
         indices(2, 1, 16, as16({40000, 1}), KEL_ColorType::gray()), gray16,
         &typeid(KEL_ApplyPalette8xNBitsEngine<unsigned short, unsigned short>), as16({0, 65535})},
        {"1 bit, 16-bit palette: 10 samples, padding set",
         indices(10, 1, 1, {0xA0, 0x7F}, KEL_ColorType::gray()), gray16,
         &typeid(KEL_ApplyPalette1BitEngine<unsigned short>),
         as16({65535, 1000, 65535, 1000, 1000, 1000, 1000, 1000, 1000, 65535})},
    };
    for (const auto& c : cases) {
        const Expanded r = expand(c.in, c.palette);
        // A fatal check, because after a failed build r.engine could be null and is dereferenced
        // next.
        ASSERT_EQ(r.out.status, 0u) << c.name << ": " << r.out.message;
        EXPECT_EQ(*r.engine, *c.engine) << c.name;
        EXPECT_EQ(r.out.image.bits, c.palette.bits) << c.name;
        // The bits come from the palette, but the colour type is that of the indexed input.
        EXPECT_EQ(r.out.image.color, c.in.color) << c.name;
        EXPECT_EQ(r.out.image.bytes, c.out) << c.name;
    }
}

TEST(ApplyPalette, PlainImagesPassAndTheOutputHasNoPalette) {
    Image plain = indices(2, 1, 8, {5, 6}, KEL_ColorType::gray());
    const Outcome out = image_test::run(
        &plain, [](Job& job, KEL_Engine* p) { return KEL_ApplyPalette(job).engine(p); });
    EXPECT_TRUE(out.passed_through);

    // Starts as true, so the test also fails if the callback is not run or the engine is null.
    bool palette_left = true;
    image_test::run(nullptr, [&](Job& job, KEL_Engine*) {
        KEL_Engine* e = KEL_ApplyPalette(job).engine(
            palette_test::indexed_source(job, plain, palette_test::ramp(7)));
        palette_left = e == nullptr || !e->header()->palette().is_empty();
        return e;
    });
    EXPECT_FALSE(palette_left);
}

// One refused call and the status it must leave, where text is the function named in the message.
// A null file skips the checks of file and line.
struct Refusal {
    const char* name;
    unsigned code;
    const char* text;
    const char* file;
    unsigned line;
    std::function<KEL_Engine*(Job&)> build;
};

TEST(ApplyPalette, Refusals) {
    static const Image nibbles = indices(4, 1, 4, {0x12, 0x30}, KEL_ColorType::gray());
    static const Image bits = indices(8, 1, 1, {0x0F}, KEL_ColorType::gray());
    // The picture is captured by reference and the palette by copy. The pictures are static and
    // outlive the stored functions, while the palettes are temporaries that end with the table's
    // initialisation.
    const auto indexed = [](const Image& in, const Palette& p) {
        return [&in, p](Job& job) -> KEL_Engine* {
            return KEL_ApplyPalette(job).engine(palette_test::indexed_source(job, in, p));
        };
    };
    const Refusal cases[] = {
        {"no input", KEL_ERROR_INVALID_PARAM, "KEL_ApplyPalette::engine()", "kel_applypalette", 46,
         [](Job& job) { return KEL_ApplyPalette(job).engine(nullptr); }},
        {"1-bit operation without input", KEL_ERROR_INVALID_PARAM, "KEL_ApplyPalette1Bit::engine()",
         "kel_applypalette1bit", 50,
         [](Job& job) { return KEL_ApplyPalette1Bit(job).engine(nullptr); }},
        {"8xN operation without input", KEL_ERROR_INVALID_PARAM,
         "KEL_ApplyPalette8xNBits::engine()", "kel_applypalette8xnbits", 51,
         [](Job& job) { return KEL_ApplyPalette8xNBits(job).engine(nullptr); }},
        {"4-bit indices", KEL_ERROR_NOT_SUPPORTED, "KEL_ApplyPalette8xNBitsEngine::initiate()",
         "kel_applypalette8xnbitsengine_templ", 60, indexed(nibbles, palette_test::ramp(16))},
        // 3 entries for 1-bit indices: an invalid header, refused where it is first given
        // to an engine, before any palette is copied.
        {"more entries than 2^bits", KEL_ERROR_INVALID_PARAM, "KEL_BufferOutputEngine::initiate()",
         nullptr, 0, indexed(bits, palette_test::ramp(3))},
    };
    for (const Refusal& c : cases) {
        const Outcome out =
            image_test::run(nullptr, [&](Job& job, KEL_Engine*) { return c.build(job); });
        EXPECT_FALSE(out.built) << c.name;
        EXPECT_EQ(out.status, c.code) << c.name;
        EXPECT_EQ(out.message, c.text) << c.name;
        if (c.file != nullptr) {
            EXPECT_EQ(out.file, c.file) << c.name;
            EXPECT_EQ(out.line, c.line) << c.name;
        }
    }
}

// A short palette (padded at initiation) with each allocation failing in turn: an error is
// recorded or the clean bytes come out, and nothing stays allocated once the job is cleared.
TEST(ApplyPalette, AllocationFailuresLeakNothing) {
    const Image in = indices(4, 2, 8, {2, 3, 255, 0, 1, 1, 1, 1});
    const Palette rgb3{8, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    // The reference bytes come from a run with no failure injected, and their size also sets the
    // length of the output buffer below.
    const Bytes clean = expand(in, rgb3).out.image.bytes;
    int failed = 0;
    testing::for_each_allocation_failure([&](unsigned long n) {
        Job job;
        // Taken before any engine is built, so it is the level the job must return to after
        // clear().
        const long baseline = job.memory_manager().live_blocks();
        Bytes out(clean.size());
        {
            KEL_Engine* last =
                KEL_ApplyPalette(job).engine(palette_test::indexed_source(job, in, rgb3));
            KEL_Engine* sink =
                last != nullptr
                    ? KEL_WriteRawByteArray(job).engine(last, out.data(), out.size(), nullptr)
                    : nullptr;
            // execute() returns false both at the end of the image and on an error, so the status
            // is read afterwards to tell the two apart.
            while (sink != nullptr && sink->execute()) {
            }
        }
        // A run without an error bit must have produced the complete image; a failure that
        // silently shortened or changed the output is caught by the comparison.
        if ((job.status().ext_code() & KEL_ERROR) != 0) {
            ++failed;
        } else {
            EXPECT_EQ(out, clean) << "allocation " << n;
        }
        // The engines are released here, so blocks are counted only afterwards, for failed and
        // successful runs alike.
        job.clear();
        EXPECT_EQ(job.memory_manager().live_blocks(), baseline) << "allocation " << n;
    });
    // At least one injected failure must have surfaced as an error, otherwise the loop would have
    // tested only the normal path.
    EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace kel
