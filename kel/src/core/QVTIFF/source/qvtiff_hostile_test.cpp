// Crafted directories and headers, and memory that runs out at every allocation.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/QVTIFF/public/qvtiff_tagfactory.h"
#include "kel/src/core/QVTIFF/testing/qvtiff_bytestorage.h"
#include "kel/src/core/QVTIFF/testing/qvtiff_testallocator.h"
#include "kel/src/core/QVTIFF/testing/qvtiff_tiffbytes.h"

namespace {

using qvtiff_testing::ByteInputStorage;
using qvtiff_testing::ByteOutputStorage;
using qvtiff_testing::TestAllocator;
using qvtiff_testing::TiffBytes;

constexpr auto kLittle = QVTIFF_ImageFileHeader::kLittleEndian;

// A little-endian directory at offset 8 with the given entries, then the next-IFD field.
TiffBytes directory_file(unsigned short n, const std::function<void(TiffBytes&)>& entries) {
    // n goes into the count field as given; the callback has to append that many entries itself.
    TiffBytes file(false);
    file.header().u16(n);
    entries(file);
    file.u32(0);
    return file;
}

// The index is a position in the directory and not a tag number, so two entries with the same
// number can be told apart.
struct TagExpectation {
    unsigned long index;
    int status;
};

struct HostileCase {
    const char* name;
    // The file is built only when its case runs.
    std::function<TiffBytes()> make;
    int read_status;
    unsigned short n_tags;
    std::vector<TagExpectation> tags;
    // The largest block the read may take: tags and the tag array, or values it really read.
    std::size_t largest_block = 1024;
};

std::vector<HostileCase> hostile_cases() {
    // In the wrapping case, 2 x (2^31 + 1) is 4294967298 bytes, which is 2 in 32 bits and would
    // pass for an inline value. In the next, 1000 LONGs need 4000 bytes from a file of 26.
    return {
        {"1024 entries are read",
         [] {
             // 1024 is the largest count accepted. The block limit of 1035 pointers is 69 x 15,
             // the first multiple of the directory's 15 that holds them all.
             return directory_file(1024, [](TiffBytes& f) {
                 for (int k = 0; k < 1024; ++k) f.entry(static_cast<std::uint16_t>(k), 3, 1, k);
             });
         },
         1,
         1024,
         {{0, 1}, {1023, 1}},
         1035 * sizeof(void*)},
        {"1025 entries are refused and leave the directory empty",
         [] {
             // One entry more is refused as a whole, and the block limit of 15 pointers shows that
             // no memory was taken for the claimed count.
             return directory_file(1025, [](TiffBytes& f) {
                 for (int k = 0; k < 1025; ++k) f.entry(static_cast<std::uint16_t>(k), 3, 1, k);
             });
         },
         -52,
         0,
         {},
         15 * sizeof(void*)},
        {"type 14 is kept as a doubtful byte tag",
         [] { return directory_file(1, [](TiffBytes& f) { f.entry(300, 14, 3, 0x00030201); }); },
         1,
         1,
         {{0, -50}}},
        {"a repeated tag number is kept as doubtful",
         [] {
             // The first of the two stays good; only the repeat is marked with -50.
             return directory_file(2,
                                   [](TiffBytes& f) { f.entry(256, 3, 1, 7).entry(256, 3, 1, 9); });
         },
         1,
         2,
         {{0, 1}, {1, -50}}},
        {"count 2^31 + 1 wraps the byte length",
         [] { return directory_file(1, [](TiffBytes& f) { f.entry(273, 3, 0x80000001u, 0); }); },
         1,
         1,
         {{0, -100}}},
        {"values longer than the file",
         [] { return directory_file(1, [](TiffBytes& f) { f.entry(273, 4, 1000, 8); }); },
         1,
         1,
         {{0, -20}}},
        {"values running past the end of the file",
         [] {
             // 12000 bytes are fewer than the padded file has, but starting at 200 they would end
             // at 12200, past its end. The length check passes, and the read itself comes up short
             // with -1.
             TiffBytes file = directory_file(1, [](TiffBytes& f) { f.entry(273, 4, 3000, 200); });
             return file.zeros(12100);
         },
         1,
         1,
         {{0, -1}}},
        {"1024 tags sharing one large block",
         [] {
             // The block is the whole file from offset 0: each tag alone fits, together they
             // would need 1024 times the file.
             return directory_file(1024, [](TiffBytes& f) {
                 // The file has 8 + 2 + 1024 x 12 + 4 = 12302 bytes, so 12300 fit once. A second
                 // block would take the values held past the file size, so the later tags get -20.
                 for (int k = 0; k < 1024; ++k) f.entry(static_cast<std::uint16_t>(k), 1, 12300, 0);
             });
         },
         1,
         1024,
         {{0, 1}, {1, -20}, {1023, -20}},
         12300},
        {"entries cut short by the end of the file",
         [] {
             TiffBytes file(false);
             // The five stray bytes are tag 257, type 3 and one byte of the count. Tag and type
             // were complete, so a second tag exists although the read ends with -1.
             file.header().u16(3).entry(256, 3, 1, 7).raw({1, 1, 3, 0, 5});
             return file;
         },
         -1,
         2,
         {{0, 1}}},
    };
}

TEST(QVTIFFHostile, DirectoriesReadSafely) {
    for (const HostileCase& c : hostile_cases()) {
        SCOPED_TRACE(c.name);
        const TiffBytes file = c.make();
        TestAllocator allocator;
        ByteInputStorage storage(file.bytes());
        ASSERT_EQ(storage.seek(8), 8);
        QVTIFF_ImageFileDirectory directory(15, &allocator);
        EXPECT_EQ(directory.read(storage, kLittle).code(), c.read_status);
        EXPECT_EQ(directory.n_tags(), c.n_tags);
        for (const TagExpectation& t : c.tags) {
            // Stops before the status call below would go through a null pointer.
            ASSERT_NE(directory.get_tag_at(t.index), nullptr);
            EXPECT_EQ(directory.get_tag_at(t.index)->status().code(), t.status) << t.index;
        }
        EXPECT_LE(allocator.largest_block(), c.largest_block);
        // Tag objects aside, the values held never outgrow the file.
        EXPECT_LT(allocator.peak_bytes(), 16 * file.size() + 4096);
    }
}

TEST(QVTIFFHostile, DoubtfulTagsAreFoundAndWrittenBack) {
    const TiffBytes file = directory_file(3, [](TiffBytes& f) {
        f.entry(256, 3, 1, 7).entry(256, 3, 1, 9).entry(300, 14, 3, 0x00030201);
    });
    ByteInputStorage storage(file.bytes());
    storage.seek(8);
    QVTIFF_ImageFileDirectory directory(15, nullptr);
    ASSERT_EQ(directory.read(storage, kLittle).code(), 1);
    unsigned short width = 0;
    // Looking up a repeated number finds the first entry, the one with value 7.
    ASSERT_EQ(directory.get_tag(256)->get_values(&width, 1), 1u);
    EXPECT_EQ(width, 7);
    const QVTIFF_Tag* unknown = directory.get_tag(300);
    // A type above 13 is not kept: the tag becomes type 0 with one-byte elements, so its three
    // bytes fit inline.
    EXPECT_EQ(unknown->type(), 0);
    EXPECT_EQ(unknown->value_size(), 1u);

    ByteOutputStorage out;
    // Tags marked doubtful with -50 don't make the write fail.
    ASSERT_EQ(directory.write(out, kLittle).code(), 1);
    // Third entry: tag 300, type 0, count 3, the three bytes.
    const std::vector<std::uint8_t> entry(out.bytes().begin() + 26, out.bytes().begin() + 38);
    EXPECT_EQ(entry, (std::vector<std::uint8_t>{0x2C, 0x01, 0, 0, 3, 0, 0, 0, 1, 2, 3, 0}));
}

TEST(QVTIFFHostile, HeadersAndChains) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int status;
        unsigned short byte_order;
        unsigned short version;
    };
    // A mixed mark is refused and leaves the byte order 0, while version 43 is accepted. A file
    // that ends inside the version still reports the byte order it had read.
    const Case cases[] = {
        {"mixed mark", {0x49, 0x4D, 42, 0, 8, 0, 0, 0}, -51, 0, 42},
        {"version 43", {0x4D, 0x4D, 0, 43, 0, 0, 0, 8}, 1, 0x4D4D, 43},
        {"cut short", {0x49, 0x49, 42}, -1, 0x4949, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteInputStorage storage(c.bytes);
        QVTIFF_ImageFileHeader header;
        EXPECT_EQ(header.read(storage).code(), c.status);
        EXPECT_EQ(header.byte_order(), c.byte_order);
        EXPECT_EQ(header.version(), c.version);
    }

    const TiffBytes single = directory_file(1, [](TiffBytes& f) { f.entry(256, 3, 1, 7); });
    ByteInputStorage storage(single.bytes());
    storage.seek(8);
    QVTIFF_ImageFileDirectory directory(15, nullptr);
    EXPECT_EQ(directory.read(storage, kLittle).code(), 1);
    storage.seek(8);
    QVTIFF_LittleEndianValueInputStorage values(storage);
    // The only directory has a next-IFD field of 0, so there is no second one to skip. The tags of
    // the earlier read are gone afterwards as well.
    EXPECT_EQ(directory.skip(values, 2).code(), -10);
    EXPECT_EQ(directory.n_tags(), 0);
    storage.close();
    EXPECT_EQ(directory.read(storage, kLittle).code(), -10);
}

// A user's allocator that throws: the library turns that into a null, never lets it out.
class ThrowingAllocator : public QVTIFF_Allocator {
public:
    void* alloc(unsigned long) override { throw std::bad_alloc(); }
    void free(void*) override {}
};

TEST(QVTIFFHostile, ThrowingAllocatorIsOutOfMemory) {
    ThrowingAllocator allocator;
    EXPECT_EQ(QVTIFF_Alloc(&allocator, 16), nullptr);
    EXPECT_EQ(QVTIFF_Calloc(&allocator, 16), nullptr);
    QVTIFF_TagFactory factory(&allocator);
    // The factory reports the same null for a type it can't make, so null alone doesn't prove that
    // memory ran out.
    EXPECT_EQ(factory.create(256, 3), nullptr);

    const TiffBytes file = directory_file(1, [](TiffBytes& f) { f.entry(256, 3, 1, 7); });
    ByteInputStorage storage(file.bytes());
    storage.seek(8);
    QVTIFF_ImageFileDirectory directory(15, &allocator);
    EXPECT_EQ(directory.read(storage, kLittle).code(), -2);
    // The directory keeps the failure as its own status besides returning it.
    EXPECT_EQ(directory.status().code(), -2);
    QVTIFF_LittleEndianValueInputStorage values(storage);
    storage.seek(8);
    // This overload is handed a ready adapter, so here the failure comes from the directory's own
    // allocations.
    EXPECT_EQ(directory.read(values).code(), -2);
}

// A 30-tag directory of every type, a third of them out of line.
void fill_thirty_tags(QVTIFF_ImageFileDirectory& directory, QVTIFF_Allocator* allocator,
                      bool& failed) {
    QVTIFF_TagFactory factory(allocator);
    const double values[] = {1.5, 2.0, 300.25, 4.0, 5.0};
    for (unsigned short k = 0; k < 30; ++k) {
        // Numbers run from 256 to 285 without repeats, and the types cycle through 1 to 12.
        QVTIFF_Tag* tag = factory.create(static_cast<unsigned short>(256 + k), 1 + k % 12);
        if (tag == nullptr) {
            failed = true;
            // Carries on after a failure, so the directory is also tested with tags missing.
            continue;
        }
        // One to five values, and five is all the array has.
        const unsigned int n = 1 + k % 5;
        // A failed set returns 0, which differs from n because n is at least 1. The tag is still
        // pushed.
        if (tag->set_values(values, n) != n) failed = true;
        if (!directory.push_tag(tag)) {
            failed = true;
            // A refused tag stays with the caller; without this it would show up as a live block
            // at the end.
            tag->destroy();
        }
    }
}

TEST(QVTIFFHostile, EveryAllocationMayFail) {
    // A first run without failures counts the allocations, which tells the loop below how many
    // points of failure to try.
    TestAllocator counting;
    {
        bool failed = false;
        QVTIFF_ImageFileDirectory directory(4, &counting);
        fill_thirty_tags(directory, &counting, failed);
        ByteOutputStorage out;
        ASSERT_EQ(directory.write(out, kLittle).code(), 1);
        ByteInputStorage in(out.bytes());
        ASSERT_EQ(directory.read(in, kLittle).code(), 1);
        ASSERT_FALSE(failed);
    }
    const unsigned long total = counting.allocations();
    // Guards against a loop that tries too little: the 30 tags alone take 30 allocations.
    ASSERT_GT(total, 40u);
    for (unsigned long n = 1; n <= total; ++n) {
        SCOPED_TRACE(n);
        // Declared outside the inner block, so the directory has given everything back before the
        // live blocks are counted.
        TestAllocator allocator(n);
        {
            bool failed = false;
            QVTIFF_ImageFileDirectory directory(4, &allocator);
            fill_thirty_tags(directory, &allocator, failed);
            ByteOutputStorage out;
            const QVTIFF_Status written = directory.write(out, kLittle);
            if (!written.succeeded()) {
                // Running out of memory may surface as -2 or as -10.
                EXPECT_TRUE(written.code() == -2 || written.code() == -10) << written.code();
                failed = true;
            }
            // Reads even after a failed write, so the directory also meets output that may be
            // incomplete.
            ByteInputStorage in(out.bytes());
            const QVTIFF_Status read = directory.read(in, kLittle);
            bool tag_failed = false;
            for (unsigned long k = 0; k < directory.n_tags(); ++k) {
                const int code = directory.get_tag_at(k)->status().code();
                // -50 marks a doubtful entry and not a lack of memory, so it doesn't count as a
                // report of the failure.
                if (code <= 0 && code != -50) tag_failed = true;
            }
            if (!read.succeeded() || tag_failed) failed = true;
            // Some step must have reported the failure; a run that looks complete although
            // allocation n failed would mean lost data.
            EXPECT_TRUE(failed) << "allocation " << n << " failed unnoticed";
        }
        EXPECT_EQ(allocator.live_blocks(), 0u);
    }
}

}  // namespace
