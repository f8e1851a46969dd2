// Header and directory objects over library storages: loads, refusals, skips and patches.
#include "kel/src/core/tiff/public/kel_tiffimagefiledirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/tiff/public/kel_tiffimagefileheader.h"
#include "kel/src/core/tiff/source/kel_qvtiffclasses.h"
#include "kel/src/core/tiff/testing/kel_tiff_bytestorages.h"
#include "kel/src/core/tiff/testing/kel_tiff_pagebuilder.h"
#include "kel/src/core/tiff/testing/kel_tiff_recordingmanager.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using testing::PageBuilder;
using Bytes = std::vector<std::uint8_t>;
// Shorthand for the two byte orders, since the cases below pair every order with matching file
// bytes.
constexpr auto kLittle = KEL_TIFFImageFileHeader::little_endian;
constexpr auto kBig = KEL_TIFFImageFileHeader::big_endian;

// The manager is declared first because the storages are built from it, and members are
// constructed in declaration order and destroyed in reverse.
class DirectoryTest : public ::testing::Test {
protected:
    testing::RecordingManager manager_;
    testing::ByteStorages storages_{manager_};
};

// Each case is a whole header in bytes with the status that load() must leave behind. A foreign
// mark is refused without a status, while an unusable offset and a cut header are both reported as
// invalid data.
TEST_F(DirectoryTest, HeaderLoadsBothOrdersAndRefusesWhatIsNoTiffHeader) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool loaded;
        KEL_TIFFImageFileHeader::EndianType order;
        unsigned int offset;
        unsigned int code;
        const char* text;
    };
    // The bytes decide the expected offset. Big-endian 0, 0, 1, 2 reads as 0x102, and
    // little-endian 0, 0, 0, 0x80 reads as 0x80000000, the lowest offset that load() refuses.
    const Case cases[] = {
        {"little", {'I', 'I', 42, 0, 8, 0, 0, 0}, true, kLittle, 8, 0, ""},
        {"big", {'M', 'M', 0, 42, 0, 0, 1, 2}, true, kBig, 0x102, 0, ""},
        {"foreign mark", {'I', 'M', 42, 0, 8, 0, 0, 0}, false, kLittle, 0, 0, ""},
        {"offset too far",
         {'I', 'I', 42, 0, 0, 0, 0, 0x80},
         false,
         kLittle,
         0,
         KEL_ERROR_INVALID_DATA,
         "KEL_TIFFImageFileHeader::load() - invalid offset"},
        {"cut",
         {'I', 'I', 42, 0, 8},
         false,
         kLittle,
         0,
         KEL_ERROR_INVALID_DATA,
         "KEL_TIFFImageFileHeaderload()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.forget();
        KEL_TIFFImageFileHeader header(manager_);
        ASSERT_EQ(header.load(storages_.input(c.bytes)), c.loaded);
        EXPECT_EQ(manager_.status().ext_code(), c.code);
        EXPECT_STREQ(manager_.status().message(), c.text);
        // For refused cases the order and offset in the table are fillers and are not compared.
        if (c.loaded) {
            EXPECT_EQ(header.endian(), c.order);
            EXPECT_EQ(header.first_ifd_offset(), c.offset);
        }
    }
}

// Constructs statuses from raw result numbers and looks at the code that report() passes to the
// manager, then drives one of those codes through a real directory load.
TEST_F(DirectoryTest, StructureLibraryResultsMapOntoLibraryCodes) {
    struct Case {
        std::int32_t qvtiff;
        unsigned int kel;
    };
    // An expected 0 means that report() leaves no status, as for -51 and -2. Results without a
    // more specific code, here -30 and 0, come out as plain KEL_ERROR.
    const Case cases[] = {{-200, KEL_ERROR_VERSION_MISMATCH},
                          {-100, KEL_ERROR_NOT_SUPPORTED},
                          {-52, KEL_ERROR_NOT_SUPPORTED},
                          {-51, 0},
                          {-2, 0},
                          {-50, KEL_ERROR_INVALID_ATTRIBUTE},
                          {-20, KEL_ERROR_INVALID_DATA},
                          {-1, KEL_ERROR_INVALID_DATA},
                          {-10, KEL_ERROR_INVALID_PARAM},
                          {-30, KEL_ERROR},
                          {0, KEL_ERROR}};
    for (const Case& c : cases) {
        // Without this, -51 would still see the KEL_ERROR_NOT_SUPPORTED left by -52 just before
        // it.
        manager_.forget();
        KEL_QVTIFFStatus(manager_, QVTIFF_Status(c.qvtiff)).report("text()");
        EXPECT_EQ(manager_.status().ext_code(), c.kel) << c.qvtiff;
    }
    manager_.forget();
    // 1 is a success, so report() must not add a record at all.
    KEL_QVTIFFStatus(manager_, QVTIFF_Status(1)).report("text()");
    EXPECT_EQ(manager_.records().size(), 0u);

    // More than 1024 entries: not supported, under the directory's text.
    PageBuilder page;
    Bytes bytes = page.build();
    const Bytes entries = page.u16(1025);
    // The first two bytes of a directory hold its entry count. Overwriting them with 1025 goes one
    // past the limit while the rest of the page stays as built.
    std::copy(entries.begin(), entries.end(), bytes.begin() + page.directory_offset(0));
    KEL_TIFFImageFileDirectory directory(manager_);
    EXPECT_FALSE(directory.load(storages_.input(bytes), page.directory_offset(0), kLittle, 0));
    EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(manager_.status().message(), "KEL_TIFFImageFileDirectory::load()");
}

TEST_F(DirectoryTest, ADirectoryObjectWithoutItsStructureDirectoryRefusesEveryOperation) {
    std::unique_ptr<KEL_TIFFImageFileDirectory> directory;
    {
        // The block confines the allocation fault to the constructor. The wrapper object itself
        // exists afterwards, but it is not ready, and the storages created below are no longer
        // affected.
        testing::AllocationFault fault(1, true);
        directory = std::make_unique<KEL_TIFFImageFileDirectory>(manager_);
    }
    ASSERT_FALSE(directory->is_ready());
    // Drops whatever the failed construction recorded, so that the count of five below covers just
    // the refused calls.
    manager_.forget();
    KEL_ByteArrayOutputStorage* output = storages_.output(64);
    // The order of these five calls must match the order of the texts below, since records are
    // compared by index.
    EXPECT_FALSE(
        directory->load(storages_.input(PageBuilder::gray8(2, 2).build(4)), 8, kLittle, 0));
    EXPECT_FALSE(directory->save(output, kLittle));
    EXPECT_FALSE(directory->put_tag(256, 1u));
    EXPECT_FALSE(directory->put_next_ifd_offset(*output, 8));
    EXPECT_FALSE(directory->put_value(*output, 256, 1));
    const char* texts[] = {"KEL_TIFFImageFileDirectory::::load()",
                           "KEL_TIFFImageFileDirectory::::save()",
                           "KEL_TIFFImageFileDirectory::put_tag()",
                           "KEL_TIFFImageFileDirectory::put_next_ifd_offset()",
                           "KEL_TIFFImageFileDirectory::put_value()"};
    ASSERT_EQ(manager_.records().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(manager_.records()[i].code, KEL_ERROR_INVALID_OPERATION);
        EXPECT_EQ(manager_.records()[i].text, texts[i]);
    }
    // The getters have no status to return, so they answer 0 for a directory that is not ready.
    EXPECT_EQ(directory->n_strips(), 0u);
    EXPECT_EQ(directory->next_ifd_offset(), 0u);
}

TEST_F(DirectoryTest, ClosedStoragesAreRefusedAsInvalidParameters) {
    KEL_TIFFImageFileDirectory directory(manager_);
    KEL_ByteArrayInputStorage* input = storages_.input(PageBuilder::gray8(2, 2).build(4));
    KEL_ByteArrayOutputStorage* output = storages_.output(64);
    // Both storages are usable until here, so the refusals below come from the closing and not
    // from the page or the buffer.
    input->terminate();
    output->terminate();
    EXPECT_FALSE(directory.load(input, 8, kLittle, 0));
    EXPECT_TRUE(manager_.recorded(KEL_ERROR_INVALID_PARAM, "KEL_TIFFImageFileDirectory::load()"));
    EXPECT_FALSE(directory.save(output, kLittle));
    EXPECT_TRUE(manager_.recorded(KEL_ERROR_INVALID_PARAM, "KEL_TIFFImageFileDirectory::save()"));
    EXPECT_FALSE(directory.load(nullptr, 8, kLittle, 0));
    EXPECT_FALSE(directory.save(nullptr, kLittle));
    // Two closed and two null storages make four records: each refusal reports exactly once.
    EXPECT_EQ(manager_.records().size(), 4u);
}

TEST_F(DirectoryTest, AFileCutInsideADirectoryFailsWithTheDirectorysOwnStatus) {
    const PageBuilder page = PageBuilder::gray8(2, 2);
    Bytes bytes = page.build(4);
    // The argument is the pixel data size given to build(), 2 x 2 pixels of one byte. It has to be
    // the same in both calls for the offset to point at the directory.
    const std::uint32_t at = page.directory_offset(4);
    // Keeps the 2-byte entry count, three whole 12-byte entries and 5 bytes of the next, so the
    // file ends 43 bytes into the directory.
    bytes.resize(at + 2 + 12 * 3 + 5);  // inside the fourth entry
    KEL_InputStorage* storage = storages_.input(bytes);

    KEL_TIFFImageFileDirectory directory(manager_);
    EXPECT_FALSE(directory.load(storage, at, kLittle, 0));
    EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_INVALID_DATA);
    EXPECT_STREQ(manager_.status().message(), "KEL_TIFFImageFileDirectory::load()");

    manager_.forget();
    // A failed skip() returns 0, the same value that ends a directory chain, so the status is what
    // tells the two apart.
    EXPECT_EQ(directory.skip(storage, at, kLittle), 0u);
    EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_INVALID_DATA);
    EXPECT_STREQ(manager_.status().message(), "KEL_TIFFImageFileDirectory::skip()");

    manager_.forget();
    // Here the offset itself lies 10 bytes past the end, which is an I/O error, unlike the
    // directory above that starts inside the file and breaks off.
    EXPECT_FALSE(directory.load(storage, static_cast<unsigned int>(bytes.size() + 10), kLittle, 0));
    EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_IO_ERROR);
}

TEST_F(DirectoryTest, SkipReturnsTheNextOffsetAndLeavesTheStorageThere) {
    for (auto order : {kLittle, kBig}) {
        PageBuilder page = PageBuilder::gray8(2, 2, order == kBig);
        const std::uint32_t at = page.directory_offset(4);
        page.next_ifd(at);  // a loop onto itself is still one step
        KEL_InputStorage* storage = storages_.input(page.build(4));
        KEL_TIFFImageFileDirectory directory(manager_);
        // With the link pointing at the directory itself, the returned offset and the final
        // position must both equal its own start. Neither skip() nor load() treats the loop as an
        // error.
        EXPECT_EQ(directory.skip(storage, at, order), at);
        EXPECT_EQ(storage->position(), at);
        ASSERT_TRUE(directory.load(storage, at, order, 0));
        EXPECT_EQ(directory.next_ifd_offset(), at);
        EXPECT_EQ(directory.endian(), order);
        EXPECT_EQ(directory.n_strips(), 1u);
    }
    EXPECT_EQ(manager_.status().ext_code(), 0u);
}

TEST_F(DirectoryTest, SavedDirectoryIsPatchedInPlaceInItsOwnOrder) {
    for (auto order : {kLittle, kBig}) {
        SCOPED_TRACE(order);
        KEL_TIFFImageFileDirectory directory(manager_);
        // Three 16-bit values take 6 bytes, more than the 4-byte value field of an entry, so this
        // tag also covers values stored outside the entry.
        KEL_Vector<unsigned short> bits(manager_, 3, 8);
        ASSERT_TRUE(directory.put_tag(256, 5u));
        ASSERT_TRUE(directory.put_tag(256, 6u));  // replaces
        ASSERT_TRUE(directory.put_tag(258, bits));
        // The zeros reserve entries whose real values are filled in after saving. A tag has to be
        // in the directory before save() to be patchable later.
        ASSERT_TRUE(directory.put_tag(273, 0u));
        ASSERT_TRUE(directory.put_tag(279, 0u));
        ASSERT_TRUE(directory.put_tag(513, 0u));
        KEL_ByteArrayOutputStorage* output = storages_.output(256);
        // Leaves 8 bytes for the file header, so the directory is written at offset 8, where it is
        // read back below.
        const unsigned char header_room[8] = {};
        ASSERT_EQ(output->write(header_room, 8), 8);
        ASSERT_TRUE(directory.save(output, order));
        // The patches write to earlier positions and must return here, otherwise further output
        // would land in the middle of the directory. The refused patch must leave the position
        // alone too.
        const long long end = output->position();
        ASSERT_TRUE(directory.put_strip_offset(*output, 0, 0x01020304));
        ASSERT_TRUE(directory.put_strip_byte_count(*output, 0, 77));
        ASSERT_TRUE(directory.put_next_ifd_offset(*output, 0x100));
        ASSERT_TRUE(directory.put_jpeg_interchange_format(*output, 99));
        // Tag 514 was never put, so there is no place to patch.
        EXPECT_FALSE(directory.put_value(*output, 514, 1));
        EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
        EXPECT_STREQ(manager_.status().message(), "KEL_TIFFImageFileDirectory::put_value()");
        EXPECT_EQ(output->position(), end);
        // Clears the expected refusal, so the check after the loop sees just unexpected errors.
        manager_.forget();

        Bytes file = storages_.written(output);
        const PageBuilder builder(order == kBig);
        const Bytes mark = order == kBig ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
        std::copy(mark.begin(), mark.end(), file.begin());
        const Bytes first = builder.u32(8);
        std::copy(first.begin(), first.end(), file.begin() + 4);
        KEL_TIFFImageFileDirectory back(manager_);
        ASSERT_TRUE(back.load(storages_.input(file), 8, order, 0));
        EXPECT_EQ(back.next_ifd_offset(), 0x100u);
        const QVTIFF_ImageFileDirectory& tags = back;
        // Six put_tag() calls leave five tags, because the second 256 replaced the first.
        EXPECT_EQ(tags.n_tags(), 5);
        // The result of get_tag() is used unchecked, so ask just for tags that were put above.
        const auto value_of = [&](unsigned short tag) {
            unsigned int value = 0;
            tags.get_tag(tag)->get_values(&value, 1);
            return value;
        };
        EXPECT_EQ(value_of(256), 6u);
        EXPECT_EQ(value_of(273), 0x01020304u);
        EXPECT_EQ(value_of(279), 77u);
        EXPECT_EQ(value_of(513), 99u);
        EXPECT_EQ(tags.get_tag(258)->count(), 3u);
    }
    EXPECT_EQ(manager_.status().ext_code(), 0u);
}

TEST_F(DirectoryTest, GetTagGivesTypeCountAndValuePosition) {
    const PageBuilder page = PageBuilder::gray8(3, 2);
    const std::uint32_t at = page.directory_offset(6);
    KEL_TIFFImageFileDirectory directory(manager_);
    ASSERT_TRUE(directory.load(storages_.input(page.build(6)), at, kLittle, 0));
    unsigned short type = 0;
    unsigned int count = 0;
    unsigned int position = 0;
    const void* values = nullptr;
    ASSERT_TRUE(directory.get_tag(256, type, count, values, position));
    EXPECT_EQ(type, 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(*static_cast<const unsigned int*>(values), 3u);
    // Two bytes of entry count come first, then tag (2), type (2) and count (4) of the first
    // entry, which puts its value field 10 bytes after the directory start.
    EXPECT_EQ(position, at + 2 + 8);  // first entry's value field
    EXPECT_FALSE(directory.get_tag(999, type, count, values, position));
}

}  // namespace
}  // namespace kel
