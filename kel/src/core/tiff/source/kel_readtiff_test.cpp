// The page reader and the coded-strip reader on hand-made pages: the combined strip stream,
// the strip engines, the refused pages and the warnings, and the pixels of the roads.

#include "kel/src/core/tiff/public/kel_readtiff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/core/tiff/public/kel_readtiffcode.h"
#include "kel/src/core/tiff/public/kel_stripcombineinputstorage.h"
#include "kel/src/core/tiff/testing/kel_tiff_bytestorages.h"
#include "kel/src/core/tiff/testing/kel_tiff_pagebuilder.h"
#include "kel/src/core/tiff/testing/kel_tiff_recordingmanager.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {
namespace {

using testing::PageBuilder;

constexpr unsigned int kRefused = KEL_ERROR_NOT_SUPPORTED;

// Pages whose chains are pulled run in a job with a workflow; the statuses of refused pages are
// recorded one by one.
template <class Manager>
struct WithManager {
    // The manager must be declared before the storages: members are built in this order and torn
    // down in reverse, and the storages are constructed from the manager.
    Manager manager;
    testing::ByteStorages storages{manager};
};
using Fixture = WithManager<testing::RecordingManager>;
using JobFixture = WithManager<crop_test::Job>;

std::vector<unsigned char> counting(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    // The unsigned char wraps after 255, so byte i holds i modulo 256. Tests can thus name the
    // source position of a byte they read, as long as they allow for the wrap.
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

KEL_Vector<unsigned int> values(KEL_Manager& manager, std::vector<unsigned int> list) {
    KEL_Vector<unsigned int> v(manager);
    for (unsigned int x : list) v.push_back(x);
    return v;
}

// The offsets are out of file order on purpose for the check: the strip at 300 has to come before
// the one at 50. The three strips hold 10 + 20 + 5 = 35 bytes in all.
TEST(StripCombineInputStorage, ReadsStripsInListOrderAsOneStream) {
    Fixture f;
    KEL_InputStorage* file = f.storages.input(counting(400));
    KEL_StripCombineInputStorage* combined = KEL_StripCombineInputStorage::create(
        f.manager, file, values(f.manager, {100, 300, 50}), values(f.manager, {10, 20, 5}));
    ASSERT_NE(combined, nullptr);
    unsigned char buffer[100] = {};
    // Asking for 15 bytes crosses a strip border: 10 come from offset 100 and 5 from offset 300,
    // so buffer[10] is the first byte of the second strip.
    ASSERT_EQ(combined->read(buffer, 15), 15);
    EXPECT_EQ(buffer[9], 109);
    EXPECT_EQ(buffer[10], 44);  // byte 300 of the counting pattern, modulo 256
    // Only 20 bytes are left, 15 of the second strip and 5 of the third. A request for 100 returns
    // what there is, and the next one returns 0 for the end of the stream.
    EXPECT_EQ(combined->read(buffer, 100), 20);
    EXPECT_EQ(buffer[14], 44 + 19);
    EXPECT_EQ(buffer[15], 50);
    EXPECT_EQ(combined->read(buffer, 100), 0);
    EXPECT_TRUE(combined->move_from_begin(0));
    EXPECT_EQ(combined->read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 100);
    // Going back to the start is the one move checked to work; even a target of 1, well inside the
    // stream, must be refused.
    EXPECT_FALSE(combined->move_from_begin(1));
    combined->destroy();
}

TEST(StripCombineInputStorage, RefusesUnequalListsAndNoStorage) {
    Fixture f;
    KEL_InputStorage* file = f.storages.input(counting(400));
    // Three offsets against two counts leave one strip without a length, so nothing may be
    // created.
    EXPECT_EQ(KEL_StripCombineInputStorage::create(f.manager, file, values(f.manager, {1, 2, 3}),
                                                   values(f.manager, {1, 2})),
              nullptr);
    EXPECT_EQ(KEL_StripCombineInputStorage::create(f.manager, nullptr, values(f.manager, {1}),
                                                   values(f.manager, {1})),
              nullptr);
    // The null storage is reported under the name of the decorator base and not under that of the
    // combining class, so this string follows the base class.
    EXPECT_TRUE(f.manager.recorded(KEL_ERROR_INVALID_PARAM,
                                   "KEL_InputStorageDecorator::initiate()"));
}

// 6 x 4 gray page, planar RGB with 2 strips per plane, and the like.
PageBuilder gray(std::uint32_t rows_per_strip = 4) {
    // One strip of 6 x 4 = 24 bytes by default. The offsets and counts of the split form are
    // written for two strips of two rows, 12 bytes each at 8 and 20, so 2 is the only smaller
    // value that agrees with them.
    PageBuilder page = PageBuilder::gray8(6, 4);
    if (rows_per_strip < 4) {
        page.longs(278, {rows_per_strip}).longs(273, {8, 20}).longs(279, {12, 12});
    }
    return page;
}

// Three planes of 24 bytes, each cut into two strips of 2 rows x 6 pixels = 12 bytes. The offsets
// rise by 12 from 8, so the 72 data bytes lie plane after plane without gaps.
PageBuilder planar_rgb() {
    PageBuilder page = PageBuilder::gray8(6, 4);
    page.shorts(258, {8, 8, 8}).shorts(262, {2}).shorts(277, {3}).shorts(284, {2});
    page.longs(278, {2}).longs(273, {8, 20, 32, 44, 56, 68}).longs(279, {12, 12, 12, 12, 12, 12});
    return page;
}

// The engine count follows the strips, 3 planes x 2 strips = 6 and 2 for the split gray page. The
// old-style JPEG page also lists two strips, yet must give a single engine for all its data.
TEST(ReadTIFFCode, OneEnginePerStrip) {
    struct Case {
        const char* name;
        PageBuilder page;
        std::size_t data;
        std::size_t engines;
    } cases[] = {
        {"planar 3 x 2 strips", planar_rgb(), 72, 6},
        {"two strips", gray(2), 24, 2},
        {"old-style JPEG", gray(2).shorts(259, {6}).longs(513, {8}).longs(514, {24}), 24, 1},
    };
    for (Case& c : cases) {
        // A fresh job for each case keeps the status and the engines of one page from touching the
        // next.
        JobFixture f;
        KEL_Vector<KEL_Engine*>* strips =
            KEL_ReadTIFFCode(f.manager).engine(f.storages.input(c.page.build(c.data)), 0u);
        ASSERT_NE(strips, nullptr) << c.name;
        EXPECT_EQ(strips->size(), c.engines) << c.name;
        // The vector is the caller's to destroy, and this has to happen before the job goes out of
        // scope.
        strips->destroy();
    }
}

// The strip data of the built pages count up from 0. The rows a chain gives out, read one row at a time.
std::vector<unsigned char> pull(KEL_Engine* last) {
    // An empty result stands for a chain that could not be started. The callers compare it with a
    // list that is not empty, so such a failure shows up as a mismatch and needs no report here.
    std::vector<unsigned char> bytes;
    KEL_SrcBuffer* reader = last->src_buffer();
    std::uint64_t row = 0;
    // The row size comes from the chain's own header, and block_bytes() sets it as the block
    // before the first get(). Without that the block size would be left to the chain.
    if (reader == nullptr || !last->header()->row_bytes(row) || !reader->block_bytes(row)) {
        return bytes;
    }
    unsigned long n = 0;
    while (const unsigned char* data = reader->get(&n)) {
        // Copied before release(), since the block is given back there and data may no longer be
        // read.
        bytes.insert(bytes.end(), data, data + n);
        if (!reader->release()) break;
    }
    reader->destroy();
    return bytes;
}

// The one-strip and two-strip gray pages hold the same 24 bytes and must give identical rows,
// which shows that the join leaves no trace.
TEST(ReadTIFF, ReadsStripsAndPlanesIntoOneImage) {
    const std::vector<unsigned char> data = counting(72);
    struct Case {
        const char* name;
        PageBuilder page;
        std::size_t data;
        std::vector<unsigned char> expected;
    } cases[] = {
        {"one strip", gray(), 24, {data.begin(), data.begin() + 24}},
        {"two strips as one stream", gray(2), 24, {data.begin(), data.begin() + 24}},
        {"planar", planar_rgb(), 72, {}},
    };
    std::vector<unsigned char>& planar = cases[2].expected;
    for (int p = 0; p < 24; ++p) {
        // Plane k starts at byte k * 24, so pixel p is p, 24 + p, 48 + p: pixel 0 is 0, 24, 48 and
        // pixel 23 is 23, 47, 71.
        for (int k = 0; k < 3; ++k) planar.push_back(static_cast<unsigned char>(k * 24 + p));
    }
    for (Case& c : cases) {
        JobFixture f;
        // Run lengths are asked for, yet the expected bytes are plain pixels: the flag must not
        // change these 8-bit pages.
        KEL_Engine* last = KEL_ReadTIFF(f.manager).engine(
            f.storages.input(c.page.build(c.data)), 0u, true);
        ASSERT_NE(last, nullptr) << c.name << ": " << f.manager.status().message();
        EXPECT_EQ(pull(last), c.expected) << c.name;
    }
}

// Each case changes a readable gray page in as few tags as it can, so the null result can be
// traced to that one feature.
TEST(ReadTIFF, RefusesPagesItCannotDecode) {
    struct Case {
        const char* name;
        PageBuilder page;
        std::size_t data;
    } cases[] = {
        {"JBIG", gray().shorts(259, {9}), 24},
        {"T.4 uncompressed mode", gray().shorts(258, {1}).shorts(259, {3}).longs(292, {2}), 24},
        {"photometric 7", gray().shorts(262, {7}), 24},
        {"tiled", gray().longs(322, {16}).longs(323, {16}), 24},
        {"PackBits 16-bit big-endian",
         PageBuilder::gray8(6, 4, true).shorts(258, {16}).shorts(259, {32773}).longs(279, {48}),
         48},
        {"LZW 16-bit", gray().shorts(258, {16}).shorts(259, {5}).longs(279, {48}), 48},
    };
    for (Case& c : cases) {
        // The recording manager is enough because no chain is pulled, and its list of statuses is
        // what the checks below need.
        Fixture f;
        EXPECT_EQ(KEL_ReadTIFF(f.manager).engine(f.storages.input(c.page.build(c.data)), 0u,
                                                 false),
                  nullptr)
            << c.name;
        // The refusal may come from the first check or only when the decoder is chosen, so both
        // sources count. A status of KEL_ERROR or above is accepted as well; the test does not fix
        // which of them a page must meet.
        const bool refused = f.manager.recorded(kRefused, "KEL_ReadTIFF::check()") ||
                             f.manager.recorded(kRefused, "KEL_ReadTIFF::decode_strip_combine()");
        const bool invalid = f.manager.status().ext_code() >= KEL_ERROR;
        EXPECT_TRUE(refused || invalid) << c.name << ": " << f.manager.status().message();
    }
    // The same PackBits page in a little-endian file is read.
    JobFixture f;
    // Guards against refusing too much: 16-bit PackBits as such is fine and only the big-endian
    // form is turned down. The chain is just built, not pulled, so the counting bytes need not be
    // valid PackBits data.
    EXPECT_NE(KEL_ReadTIFF(f.manager).engine(
                  f.storages.input(
                      gray().shorts(258, {16}).shorts(259, {32773}).longs(279, {48}).build(48)),
                  0u, false),
              nullptr)
        << f.manager.status().message();
}

// Every sample past the colour ones would become an engine over every row: a page of 56,540
// samples took 10 s to build and tear down before it failed.
TEST(ReadTIFF, PagesOfMoreThan256SamplesAreRefusedBeforeAnythingIsBuilt) {
    // 256 and 257 lie on both sides of the limit, and 56540 is the size at which the cost of a
    // late refusal shows.
    for (const unsigned short samples : {256, 257, 56540}) {
        SCOPED_TRACE(samples);
        // 24 pixels with one byte per sample: 6,144 bytes for 256 samples and 1,356,960 for 56540.
        const std::uint32_t data = 24u * samples;
        PageBuilder page = gray();
        page.shorts(258, std::vector<std::uint16_t>(samples, 8)).shorts(277, {samples});
        // Gray uses one sample, so the other samples - 1 are declared as extra ones.
        page.shorts(338, std::vector<std::uint16_t>(samples - 1u, 0)).longs(279, {data});
        Fixture f;
        KEL_Vector<KEL_Engine*> extra(f.manager);
        const auto start = std::chrono::steady_clock::now();
        // The result is ignored, as a page of 256 samples is only required to pass check().
        // Building the page bytes happens inside the timed span too, so the limit of one second
        // covers more than the reader.
        KEL_ReadTIFF(f.manager).engine(f.storages.input(page.build(data)), 0u, extra, false);
        // An equality tests both directions at once: 256 samples must not be refused by check(),
        // 257 and 56540 must be.
        EXPECT_EQ(f.manager.recorded(kRefused, "KEL_ReadTIFF::check()"), samples > 256);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(ReadTIFF, WarnsOfSubIFDsAndPlaneOrderButReads) {
    Fixture f;
    const std::vector<unsigned char> file =
        gray().longs(330, {0}).shorts(284, {2}).build(24);
    KEL_ReadTIFF(f.manager).engine(f.storages.input(file), 0u, false);
    // Only the absence of a refusal by check() is tested, not that an engine came back.
    EXPECT_FALSE(f.manager.recorded(kRefused, "KEL_ReadTIFF::check()"));
    // The text has to agree with the reader's own message, spelling included, so a change there
    // must be made here as well.
    EXPECT_TRUE(f.manager.recorded(KEL_WARNING_NOT_SUPPORTED,
                                   "KEL_ReadTIFF::check_src_condition() - SubIFD(child images) "
                                   "is not supported. In this cace, you can get only primary "
                                   "image."));
    EXPECT_TRUE(f.manager.recorded(KEL_WARNING_INVALID_ATTRIBUTE,
                                   "KEL_ReadTIFF::check_src_condition()- plane-order but "
                                   "samples-per-pixel == 1."));
}

TEST(ReadTIFF, SplitsOrDropsExtraSamples) {
    // Two pixels of four samples, bytes 0 to 7: the colours are 0, 1, 2 and 4, 5, 6, and the extra
    // samples are 3 and 7.
    PageBuilder rgba = PageBuilder::gray8(2, 1);
    rgba.shorts(258, {8, 8, 8, 8}).shorts(262, {2}).shorts(277, {4}).shorts(338, {2});
    rgba.longs(279, {8});
    const std::vector<unsigned char> file = rgba.build(8);
    JobFixture f;
    // This overload takes no vector, so the fourth sample has nowhere to go and the chain must
    // report three channels.
    KEL_Engine* dropped = KEL_ReadTIFF(f.manager).engine(f.storages.input(file), 0u, false);
    ASSERT_NE(dropped, nullptr) << f.manager.status().message();
    EXPECT_EQ(dropped->header()->channels, 3u);
    EXPECT_EQ(pull(dropped), (std::vector<unsigned char>{0, 1, 2, 4, 5, 6}));

    JobFixture g;
    // The second read uses its own job, so the engines of the first cannot affect it. Both read
    // the same file bytes, which outlive the two jobs.
    KEL_Vector<KEL_Engine*> extra(g.manager);
    KEL_Engine* colour = KEL_ReadTIFF(g.manager).engine(g.storages.input(file), 0u, extra, false);
    ASSERT_NE(colour, nullptr) << g.manager.status().message();
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0]->header()->channels, 1u);
    // An extra sample carries no colour meaning, so its engine must not pass for gray although it
    // has one channel.
    EXPECT_EQ(extra[0]->header()->color_type(), KEL_ColorType::unknown());
    EXPECT_EQ(pull(extra[0]), (std::vector<unsigned char>{3, 7}));
}

// Units of h x v luma samples and one Cb, Cr pair, counting up, and the full pixels they stand
// for (each chroma pair repeated over its block).
std::vector<unsigned char> upsampled(std::uint32_t width, std::uint32_t height, unsigned h,
                                     unsigned v) {
    // Width and height must be multiples of h and v, or the last block would write past the
    // vector. For 2 x 1 units the first holds luma 0, 1, Cb 2 and Cr 3, giving the pixels 0, 2, 3
    // and 1, 2, 3; the next unit starts at 4.
    std::vector<unsigned char> pixels(std::size_t{width} * height * 3);
    unsigned char next = 0;
    for (std::uint32_t by = 0; by < height; by += v) {
        for (std::uint32_t bx = 0; bx < width; bx += h) {
            for (unsigned y = 0; y < v; ++y) {
                for (unsigned x = 0; x < h; ++x) {
                    pixels[((by + y) * width + bx + x) * 3] = next++;
                }
            }
            // Declarators are evaluated from left to right, so cb takes the earlier byte and cr
            // the one after it, as in the stored unit.
            const unsigned char cb = next++, cr = next++;
            for (unsigned y = 0; y < v; ++y) {
                for (unsigned x = 0; x < h; ++x) {
                    pixels[((by + y) * width + bx + x) * 3 + 1] = cb;
                    pixels[((by + y) * width + bx + x) * 3 + 2] = cr;
                }
            }
        }
    }
    return pixels;
}

TEST(ReadTIFF, UpsamplesUncompressedYCbCr) {
    const unsigned forms[][2] = {{2, 1}, {2, 2}, {4, 1}};
    for (const auto& form : forms) {
        // Each unit stores its luma samples plus two chroma bytes. The 8 x 2 page takes 8 units of
        // 4 bytes for 2 x 1, 4 units of 6 for 2 x 2, and 4 units of 6 for 4 x 1.
        const std::uint32_t units = (8 / form[0]) * (2 / form[1]);
        const std::uint32_t bytes = units * (form[0] * form[1] + 2);
        PageBuilder page = PageBuilder::gray8(8, 2);
        page.shorts(258, {8, 8, 8}).shorts(262, {6}).shorts(277, {3});
        page.shorts(530, {static_cast<std::uint16_t>(form[0]), static_cast<std::uint16_t>(form[1])});
        page.longs(279, {bytes});
        JobFixture f;
        KEL_Engine* last =
            KEL_ReadTIFF(f.manager).engine(f.storages.input(page.build(bytes)), 0u, false);
        ASSERT_NE(last, nullptr) << form[0] << "," << form[1] << ": "
                                 << f.manager.status().message();
        EXPECT_EQ(pull(last), upsampled(8, 2, form[0], form[1])) << form[0] << "," << form[1];
    }
}

TEST(ReadTIFF, PlanarExtraPlaneGoesToTheVector) {
    PageBuilder page = PageBuilder::gray8(2, 2);
    page.shorts(258, {8, 8, 8, 8}).shorts(262, {2}).shorts(277, {4}).shorts(284, {2});
    // Four planes of 2 x 2 = 4 bytes: the colours hold 0 to 3, 4 to 7 and 8 to 11, and the extra
    // plane 12 to 15.
    page.shorts(338, {1}).longs(273, {8, 12, 16, 20}).longs(279, {4, 4, 4, 4});
    JobFixture f;
    KEL_Vector<KEL_Engine*> extra(f.manager);
    KEL_Engine* colour =
        KEL_ReadTIFF(f.manager).engine(f.storages.input(page.build(16)), 0u, extra, false);
    ASSERT_NE(colour, nullptr) << f.manager.status().message();
    ASSERT_EQ(extra.size(), 1u);
    // The extra chain is pulled before the colour one, so it has to work without the colour chain
    // having run.
    EXPECT_EQ(pull(extra[0]), (std::vector<unsigned char>{12, 13, 14, 15}));
    EXPECT_EQ(pull(colour),
              (std::vector<unsigned char>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
}

// A job that reads page after page keeps no engines of the planes nobody asked for.
TEST(ReadTIFF, PlanarPagesWithUnrequestedPlanesDoNotGrowTheJob) {
    PageBuilder page = PageBuilder::gray8(2, 2);
    page.shorts(258, {8, 8, 8, 8}).shorts(262, {2}).shorts(277, {4}).shorts(284, {2});
    page.shorts(338, {1}).longs(273, {8, 12, 16, 20}).longs(279, {4, 4, 4, 4});
    const std::vector<unsigned char> file = page.build(16);
    JobFixture f;
    long after_first = 0;
    for (int n = 1; n <= 20; ++n) {
        // Created and destroyed inside the loop, not through the fixture's storages, so that the
        // test's own inputs do not add to the count of live blocks.
        KEL_ByteArrayInputStorage* storage = KEL_ByteArrayInputStorage::create(
            f.manager, file.data(), static_cast<long long>(file.size()));
        KEL_Engine* colour = KEL_ReadTIFF(f.manager).engine(storage, 0u, false);
        ASSERT_NE(colour, nullptr) << f.manager.status().message();
        ASSERT_EQ(pull(colour), (std::vector<unsigned char>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
        storage->destroy();
        // The baseline is taken after one full round, so blocks that the job sets up once and
        // keeps are not counted as growth. Any block left behind per page would make the count
        // after 20 pages differ.
        if (n == 1) after_first = f.manager.memory_manager().live_blocks();
    }
    EXPECT_EQ(f.manager.memory_manager().live_blocks(), after_first);
}

TEST(ReadTIFF, RefusesAClosedOrMissingStorage) {
    Fixture f;
    // The info is never loaded, so a missing storage has to be noticed without help from the
    // page's fields. Both readers must return null and record the error under their own names.
    KEL_TIFFInfo info(f.manager);
    EXPECT_EQ(KEL_ReadTIFF(f.manager).engine(nullptr, info, false), nullptr);
    EXPECT_TRUE(f.manager.recorded(KEL_ERROR_INVALID_PARAM, "KEL_ReadTIFF::check()"));
    EXPECT_EQ(KEL_ReadTIFFCode(f.manager).engine(nullptr, info), nullptr);
    EXPECT_TRUE(f.manager.recorded(KEL_ERROR_INVALID_PARAM, "KEL_ReadTIFFCode::engine()"));
}

}  // namespace
}  // namespace kel
