// Directories written by the structure library, as libtiff's tiffdump reads them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/QVTIFF/public/qvtiff_tagfactory.h"
#include "kel/src/core/QVTIFF/testing/qvtiff_bytestorage.h"
#include "kel/src/core/QVTIFF/testing/tiffdump_listing.h"

namespace {

using qvtiff_testing::ListedEntry;

// Builds one tag and adds it to the directory. The tag number is 65000 plus the type, so a listed
// entry shows at once which type it came from. An ASSERT here ends only this helper, not the test
// that called it.
template <class V>
void push(QVTIFF_ImageFileDirectory& directory, unsigned short type, const std::vector<V>& values) {
    QVTIFF_TagFactory factory(nullptr);
    QVTIFF_Tag* tag = factory.create(static_cast<unsigned short>(65000 + type), type);
    ASSERT_NE(tag, nullptr);
    // set_values returns the number stored, so a failed allocation shows up as 0 here.
    ASSERT_EQ(tag->set_values(values.data(), static_cast<unsigned int>(values.size())),
              values.size());
    ASSERT_TRUE(directory.push_tag(tag));
}

// Covers types 1 to 12 in ascending tag order, mixing inline and offset values: two 16-bit values
// fill the 4-byte field exactly, while three of them need an offset.
void fill_every_type(QVTIFF_ImageFileDirectory& directory) {
    using RationalU = QVTIFF_Rational_T<unsigned int>;
    using RationalS = QVTIFF_Rational_T<int>;
    push<unsigned char>(directory, 1, {1, 2, 255});
    // The tab and the closing NUL count as values, which is why the expected count is 6, and both
    // appear escaped in the listing.
    push<char>(directory, 2, {'s', 'c', 'a', 'n', '\t', '\0'});
    push<unsigned short>(directory, 3, {1, 65535, 300});
    push<unsigned int>(directory, 4, {0, 70000, 4294967295u});
    push<RationalU>(directory, 5, {{3, 2}, {72, 1}});
    push<char>(directory, 6, {-1, 5, -128});
    push<unsigned char>(directory, 7, {0, 9});
    push<short>(directory, 8, {-300, 2});
    push<int>(directory, 9, {-70000});
    push<RationalS>(directory, 10, {{-3, 4}, {5, 1}});
    // There is no float overload of set_values, so the bit patterns are passed as unsigned int and
    // stored unchanged.
    push<unsigned int>(directory, 11,
                       {std::bit_cast<unsigned int>(1.5f), std::bit_cast<unsigned int>(-0.25f)});
    push<double>(directory, 12, {-1.5, 1e-300, 3.25});
}

// One table serves both byte orders, as the order changes the file's bytes but not its values.
// Rationals are listed as quotients: 3/2 appears as 1.5 and -3/4 as -0.75.
const std::vector<ListedEntry> kExpected = {
    {65001, 1, 3, "1 2 255"},     {65002, 2, 6, "scan\\t\\0"},
    {65003, 3, 3, "1 65535 300"}, {65004, 4, 3, "0 70000 4294967295"},
    {65005, 5, 2, "1.5 72"},      {65006, 6, 3, "-1 5 -128"},
    {65007, 7, 2, "0 9"},         {65008, 8, 2, "-300 2"},
    {65009, 9, 1, "-70000"},      {65010, 10, 2, "-0.75 5"},
    {65011, 11, 2, "1.5 -0.25"},  {65012, 12, 3, "-1.5 1e-300 3.25"},
};

TEST(QVTIFFTiffdump, EveryFieldTypeReadsBackInBothByteOrders) {
    for (const auto order :
         {QVTIFF_ImageFileHeader::kLittleEndian, QVTIFF_ImageFileHeader::kBigEndian}) {
        qvtiff_testing::ByteOutputStorage out;
        QVTIFF_ImageFileHeader header;
        // The header goes first, so the directory is written after it in the same storage and byte
        // order.
        ASSERT_EQ(header.write(out, order).code(), 1);
        QVTIFF_ImageFileDirectory directory(15, nullptr);
        fill_every_type(directory);
        ASSERT_EQ(directory.write(out, order).code(), 1);

        // The byte order is part of the name, so the two passes use different files.
        const std::string path = testing::TempDir() + "qvtiff_every_type_" +
                                 std::to_string(static_cast<int>(order)) + ".tif";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(out.bytes().data(), 1, out.bytes().size(), file), out.bytes().size());
        // Closing flushes the buffered bytes to disk before tiffdump opens the file.
        std::fclose(file);

        // The -m option raises tiffdump's limit on printed items, so that long value lists are not
        // cut short.
        const auto listing = qvtiff_testing::parse_listing(
            qvtiff_testing::command_output("tiffdump -m 1000000 '" + path + "'"));
        // The output is already captured, so the file goes before the checks and a failing ASSERT
        // does not leave it behind.
        std::remove(path.c_str());
        // Both sizes are asserted before any indexing, since the loop below reads listing[0] up to
        // the length of the expected table.
        ASSERT_EQ(listing.size(), 1u);
        ASSERT_EQ(listing[0].size(), kExpected.size());
        for (std::size_t k = 0; k < kExpected.size(); ++k) {
            const ListedEntry& got = listing[0][k];
            EXPECT_EQ(got.tag, kExpected[k].tag);
            EXPECT_EQ(got.count, kExpected[k].count) << got.tag;
            EXPECT_TRUE(qvtiff_testing::same_values(got, kExpected[k]))
                << got.tag << ": " << got.values;
        }
    }
}

}  // namespace
