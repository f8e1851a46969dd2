// Page information: the directory chain, page counts, refusals, resolutions and strips.
#include "kel/src/core/tiff/public/kel_tiffinfo.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cstdint>
#include <vector>

#include "kel/src/core/tiff/testing/kel_tiff_bytestorages.h"
#include "kel/src/core/tiff/testing/kel_tiff_pagebuilder.h"
#include "kel/src/core/tiff/testing/kel_tiff_recordingmanager.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using testing::PageBuilder;
using Bytes = std::vector<std::uint8_t>;

// A valid first page whose chain goes on through `tiny` directories without entries, the last
// of which ends the chain or links back to the first.
Bytes chain(std::size_t tiny, bool loop_to_first = false) {
    // The first page is built twice. The first build only measures where the tiny directories will
    // start. The second has the link filled in and must come out at the same length, or the link
    // would miss its target.
    PageBuilder first = PageBuilder::gray8(2, 2);
    Bytes probe = first.build(4);
    const auto first_at = first.directory_offset(4);
    const auto tiny_at = static_cast<std::uint32_t>(probe.size());
    // With no tiny directories the link must be 0, since tiny_at would then be the end of the
    // file.
    first.next_ifd(tiny == 0 ? 0 : tiny_at);
    Bytes file = first.build(4);
    // Each tiny directory takes 6 bytes: a 2-byte entry count, left at 0 by the resize, and a
    // 4-byte link.
    file.resize(tiny_at + 6 * tiny, 0);
    for (std::size_t k = 0; k < tiny; ++k) {
        const bool last = k + 1 == tiny;
        // For tiny = 2 the directory at tiny_at links to tiny_at + 6, and the one there holds 0,
        // or the offset of the first page when a loop is wanted.
        const std::uint32_t next =
            last ? (loop_to_first ? first_at : 0) : tiny_at + 6 * static_cast<std::uint32_t>(k + 1);
        // No entries, then the little-endian link.
        for (int b = 0; b < 4; ++b)
            file[tiny_at + 6 * k + 2 + b] = static_cast<std::uint8_t>(next >> (8 * b));
    }
    return file;
}

class TIFFInfoTest : public ::testing::Test {
protected:
    // The manager is declared first because the storages and the page information are built on it.
    // Members are destroyed in reverse, so it also outlives them.
    testing::RecordingManager manager_;
    testing::ByteStorages storages_{manager_};
    KEL_TIFFInfo info_{manager_};
};

TEST_F(TIFFInfoTest, PagesAreCountedToTheEndOfTheChain) {
    KEL_InputStorage* storage = storages_.input(chain(2));
    // Before a load the count is 0 and nothing is reported, so asking early is not an error.
    EXPECT_EQ(info_.total_pages(), 0u);
    EXPECT_EQ(manager_.records().size(), 0u);
    ASSERT_TRUE(info_.load(storage, 0u));
    // Counting has to follow the links through the same storage, so the position is compared to
    // show that the walk puts it back.
    const long long after_load = storage->position();
    EXPECT_EQ(info_.total_pages(), 3u);
    EXPECT_EQ(storage->position(), after_load);
    // Cached: a closed storage is not even looked at.
    storage->terminate();
    EXPECT_EQ(info_.total_pages(), 3u);
    EXPECT_EQ(manager_.status().ext_code(), 0u);
}

TEST_F(TIFFInfoTest, PagesPastTheChainAreInvalidParameters) {
    KEL_InputStorage* storage = storages_.input(chain(0));
    // A chain without tiny directories holds page 0 alone, so index 1 is already one past the end.
    EXPECT_FALSE(info_.load(storage, 1u));
    EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(manager_.status().message(), "KEL_TIFFInfo::load()");
}

TEST_F(TIFFInfoTest, ALoopInTheChainIsRefusedWhileLoadingAndEndsTheCount) {
    // The first page links to one tiny directory, which links back. Page 2 would be the first
    // directory again, so the load must notice the repeat rather than hand out page 0 under
    // another number.
    KEL_InputStorage* storage = storages_.input(chain(1, true));
    ASSERT_TRUE(storage->move_from_begin(0));
    EXPECT_FALSE(info_.load(storage, 2u));
    EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_INVALID_ATTRIBUTE);
    EXPECT_STREQ(manager_.status().message(), "KEL_TIFFInfo::load()");
    // A refused load returns the storage to the position it had before the call, here 0.
    EXPECT_EQ(storage->position(), 0);

    // The error of the refused load has to be dropped first, so that the status checked below
    // comes from the count.
    manager_.forget();
    ASSERT_TRUE(info_.load(storage, 0u));
    // While counting, the same loop is only a warning, and the two distinct directories found
    // before the repeat are the answer.
    EXPECT_EQ(info_.total_pages(), 2u);
    EXPECT_EQ(manager_.status().ext_code(), KEL_WARNING_INVALID_ATTRIBUTE);
    EXPECT_STREQ(manager_.status().message(), "KEL_TIFFInfo::total_pages()");
}

TEST_F(TIFFInfoTest, AHundredThousandDirectoriesAreCountedQuickly) {
    constexpr std::size_t kPages = 100000;
    // The first page plus 99,999 tiny directories make 100,000 pages in roughly 600 KB, so the
    // length of the chain is tested rather than the size of the data.
    KEL_InputStorage* storage = storages_.input(chain(kPages - 1));
    ASSERT_TRUE(info_.load(storage, 0u));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(info_.total_pages(), kPages);
    // A walk that searched the visited offsets linearly would make billions of comparisons
    // here; the bound only catches that, never a slow machine.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(TIFFInfoTest, ClosedStoragesAreRefusedWithTheTextOfTheLoadAsked) {
    KEL_ByteArrayInputStorage* storage = storages_.input(chain(1));
    ASSERT_TRUE(info_.load(storage, 0u));
    // The storage is closed before the first count, so there is no cached number to return and the
    // count has to report the closed storage.
    storage->terminate();
    EXPECT_EQ(info_.total_pages(), 0u);
    EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    EXPECT_STREQ(manager_.status().message(),
                 "KEL_TIFFInfo::total_pages() - input storage is already closed.");

    manager_.forget();
    // The three overloads refuse with different texts, so a caller can tell from the message which
    // one was asked. The records are checked in the order of these calls.
    EXPECT_FALSE(info_.load(storage, 0u));
    EXPECT_FALSE(info_.load(storage));
    EXPECT_FALSE(info_.load(storage, 8u, KEL_TIFFImageFileHeader::little_endian));
    // The load at the top of the test had succeeded, so this shows that a refused load also drops
    // the earlier loaded state.
    EXPECT_FALSE(info_.loaded());
    ASSERT_EQ(manager_.records().size(), 3u);
    EXPECT_EQ(manager_.records()[0].text, "KEL_TIFFInfo::load()");
    EXPECT_EQ(manager_.records()[1].text, "KEL_FormatInfo::load()");
    EXPECT_EQ(manager_.records()[2].text, "KEL_TIFFInfo::load_internal()");
    for (const auto& record : manager_.records()) {
        EXPECT_EQ(record.code, KEL_ERROR_INVALID_PARAM);
    }
}

TEST_F(TIFFInfoTest, ResolutionAndUnitComeFromTheRationalsAndTheirUnit) {
    struct Case {
        std::uint32_t numerator;
        std::uint32_t denominator;
        std::uint16_t unit;
        double x;
        KEL_ResolutionInfo::Unit kel_unit;
    };
    // The numerator is divided by the denominator, so 1181 / 10 gives 118.1. A denominator of 0
    // gives DBL_MAX instead of a division by zero. Units 2, 3 and 1 become dpi, dpcm and no unit.
    const Case cases[] = {{300, 1, 2, 300.0, KEL_ResolutionInfo::dpi},
                          {1181, 10, 3, 118.1, KEL_ResolutionInfo::dpcm},
                          {72, 0, 1, DBL_MAX, KEL_ResolutionInfo::unit_none}};
    for (const Case& c : cases) {
        PageBuilder page = PageBuilder::gray8(2, 2, true);
        page.rational(282, c.numerator, c.denominator).shorts(296, {c.unit});
        // The same object is loaded for each case, so values left over from the previous page
        // would show up in the checks below.
        ASSERT_TRUE(info_.load(storages_.input(page.build(4)), 0u));
        EXPECT_DOUBLE_EQ(info_.resolution_info().real_x(), c.x);
        // Only tag 282, the horizontal resolution, is changed. The vertical one keeps the
        // builder's 300, which shows that the two are read separately.
        EXPECT_DOUBLE_EQ(info_.resolution_info().real_y(), 300.0);
        EXPECT_EQ(info_.resolution_info().unit(), c.kel_unit);
        EXPECT_EQ(info_.endian(), KEL_TIFFImageFileHeader::big_endian);
    }
}

TEST_F(TIFFInfoTest, PagesStoredElsewhereDescribeTheSameImage) {
    KEL_TIFFInfo other(manager_);
    ASSERT_TRUE(info_.load(storages_.input(PageBuilder::gray8(4, 2).build(8)), 0u));
    PageBuilder moved = PageBuilder::gray8(4, 2);
    // The strip moves from offset 8 to 10 and a software text is added. The length is passed to
    // std::string because the terminating zero belongs to the tag and would otherwise be cut off.
    moved.longs(273, {10}).ascii(305, std::string("x\0", 2));
    ASSERT_TRUE(other.load(storages_.input(moved.build(10)), 0u));
    EXPECT_TRUE(info_.equal_to(other));
    EXPECT_TRUE(info_ == other);
    // The casts select the comparison of the base class, which does see the differing attributes.
    // The comparison of KEL_TIFFInfo leaves them out and looks at the image described.
    EXPECT_FALSE(static_cast<const KEL_TIFFAttributes&>(info_) ==
                 static_cast<const KEL_TIFFAttributes&>(other));
    other.image_width = 5;
    EXPECT_TRUE(info_ != other);
}

TEST_F(TIFFInfoTest, EveryAllocationFailureFailsTheLoadAndLeavesNothingBehind) {
    PageBuilder page = PageBuilder::gray8(4, 2);
    // Four samples, an extra sample, a text and a color map fill many of the variable-length
    // fields, which gives the load many allocations that can fail.
    page.shorts(258, {8, 8, 8, 8}).shorts(262, {2}).shorts(277, {4}).shorts(338, {2});
    page.longs(279, {32}).ascii(305, std::string("kel\0", 4)).shorts(320, {1, 2, 3});
    PageBuilder next = page;
    const Bytes single = page.build(32);
    // The link points just past the single page, where an empty directory is appended: the count
    // of 0 from u16(0), then four zero bytes that end the chain. This makes two pages.
    page.next_ifd(static_cast<std::uint32_t>(single.size()));
    Bytes file = page.build(32);
    const Bytes tail = next.u16(0);
    file.insert(file.end(), tail.begin(), tail.end());
    file.resize(file.size() + 4, 0);
    KEL_InputStorage* storage = storages_.input(file);
    // The baseline is taken after the storage exists, so its blocks are part of the number and
    // only blocks left by the page information can change it.
    const long blocks = manager_.live_blocks();
    const unsigned long clean = kel::testing::for_each_allocation_failure([&](unsigned long n) {
        SCOPED_TRACE(n);
        manager_.forget();
        ASSERT_TRUE(storage->move_from_begin(0));
        {
            // The inner scope destroys the object before the blocks are counted again, so whatever
            // it still owned after a failure must be released by then.
            KEL_TIFFInfo info(manager_);
            const bool loaded = info.load(storage, 0u);
            const bool counted = loaded && info.total_pages() == 2;
            // A failure may strike in the load or later in the count. Either way the caller must
            // find an error in the status, not just a false result or a wrong number.
            if (!loaded || !counted) {
                EXPECT_NE(manager_.status().code() & KEL_ERROR, 0u);
            }
        }
        EXPECT_EQ(manager_.live_blocks(), blocks);
    });
    EXPECT_GT(clean, 10u);
    // The last run must end without an error, so the page itself is valid and the failures above
    // came from the allocations.
    EXPECT_EQ(manager_.status().code() & KEL_ERROR, 0u);
}

class StripUtilityTest : public TIFFInfoTest {
protected:
    void load(const PageBuilder& page, std::size_t data_bytes) {
        storage_ = storages_.input(page.build(data_bytes));
        ASSERT_TRUE(info_.load(storage_, 0u));
    }
    KEL_InputStorage* storage_ = nullptr;
};

TEST_F(StripUtilityTest, StripPositionsAndSizesAreNeverNegative) {
    load(PageBuilder::gray8(4, 2), 8);
    const long long file_size = storage_->size();
    struct Case {
        const char* name;
        std::uint32_t offset;
        std::uint32_t count;
        long long position;
        long long size;
    };
    // A byte count of 0 means the rest of the file from the offset. Where the offset lies past the
    // end, the size is 0 instead of a negative remainder, and the position is still reported
    // unchanged.
    const Case plain[] = {{"as given", 8, 8, 8, 8},
                          {"no count: the rest", 8, 0, 8, file_size - 8},
                          {"no count, past the end", 0xFFFFFF00u, 0, 0xFFFFFF00u, 0}};
    for (const Case& c : plain) {
        // Both outputs start at -1, so a call that left one unset would fail the checks.
        long long position = -1;
        long size = -1;
        KEL_TIFFStripUtility::set_strip_pos_and_size(position, size, info_, c.offset, c.count,
                                                     storage_);
        EXPECT_EQ(position, c.position) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
    struct Jpeg {
        const char* name;
        std::uint32_t interchange;
        std::uint32_t length;
        std::uint32_t strip_offset;
        std::uint32_t strip_count;
        long long size;
    };
    // The size is the larger of the declared length and the distance to the end of the strips. In
    // the first row the strips end at 20 + 10 = 30, and 30 - 8 = 22 exceeds 4; in the second, 40
    // exceeds 22. If the strips end before the stream starts, the size is 0 whatever length is
    // declared.
    const Jpeg jpegs[] = {
        {"to the end of the strips", 8, 4, 20, 10, 22},
        {"the declared length", 8, 40, 20, 10, 40},
        // In 32 bits 0x10 - 0xFFFFFFF0 wraps to 0x20 bytes at a place that is no stream.
        {"strips end before the stream", 0xFFFFFFF0u, 0x20, 0, 0x10, 0},
    };
    for (const Jpeg& c : jpegs) {
        info_.compression = KEL_TIFFAttributes::compression_ojpeg;
        // The fields are set directly on the loaded page, so the values reach the utility without
        // passing through the load's validation.
        info_.jpeg_interchange_format = c.interchange;
        info_.jpeg_interchange_format_length = c.length;
        info_.strip_offsets.assign(1, c.strip_offset);
        info_.strip_byte_counts.assign(1, c.strip_count);
        long long position = -1;
        long size = -1;
        KEL_TIFFStripUtility::set_strip_pos_and_size(position, size, info_, c.strip_offset,
                                                     c.strip_count, storage_);
        EXPECT_EQ(position, c.interchange) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
}

TEST_F(StripUtilityTest, StripHeadersFollowPlanesSubsamplingAndOldJpeg) {
    PageBuilder ycbcr = PageBuilder::gray8(4, 4);
    ycbcr.shorts(258, {8, 8, 8}).shorts(262, {6}).shorts(277, {3}).shorts(530, {2, 2});
    // Four rows at two per strip need two strips. Both point at offset 8, as only the headers are
    // of interest here.
    ycbcr.longs(278, {2}).longs(273, {8, 8}).longs(279, {24, 24});
    load(ycbcr, 48);
    KEL_Header header(manager_);
    ASSERT_TRUE(KEL_TIFFStripUtility::set_strip_header(header, info_, 0));
    EXPECT_EQ(header.height, 2u);
    EXPECT_EQ(header.encode_type(), KEL_EncodeType::unknown());
    ASSERT_TRUE(KEL_TIFFStripUtility::set_strip_header(header, info_, 1));
    // With factors of 2 and 2, index 1 describes a reduced plane: width 4 / 2 = 2 and height 2 / 2
    // = 1.
    EXPECT_EQ(header.width, 2u);
    EXPECT_EQ(header.height, 1u);

    info_.planar_configuration = KEL_TIFFAttributes::planar_separate;
    ASSERT_TRUE(KEL_TIFFStripUtility::set_strip_header(header, info_, 0));
    // With separate planes a strip holds a single component, so the header has one channel and no
    // color type of its own.
    EXPECT_EQ(header.channels, 1);
    EXPECT_EQ(header.color_type(), KEL_ColorType::unknown());
    EXPECT_EQ(header.encode_type(), KEL_EncodeType::raw());

    info_.compression = KEL_TIFFAttributes::compression_ojpeg;
    ASSERT_TRUE(KEL_TIFFStripUtility::set_strip_header(header, info_, 1));
    // For old JPEG the header covers the whole image, so the height is 4, neither the strip's 2
    // rows nor the reduced 1.
    EXPECT_EQ(header.height, 4u);
}

}  // namespace
}  // namespace kel
