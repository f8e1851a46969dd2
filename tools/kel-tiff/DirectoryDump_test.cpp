// kel-tiff dump against libtiff's tiffdump on files that libtiff's tiffcp wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kel/src/core/QVTIFF/testing/tiffdump_listing.h"

namespace {

using qvtiff_testing::command_output;
using qvtiff_testing::ListedDirectory;
using qvtiff_testing::parse_listing;

// MFP_SOURCE_DIR must be set in the environment, since a std::string cannot be built from a null
// pointer. The same holds for KEL_TIFF below.
std::string fixture(const std::string& name) {
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/qvtiff/" + name;
}

std::string kel_tiff() { return std::getenv("KEL_TIFF"); }

class KelTiffDumpTest : public testing::TestWithParam<const char*> {};

TEST_P(KelTiffDumpTest, ListsWhatTiffdumpLists) {
    const std::string path = fixture(GetParam());
    // The -m option raises tiffdump's limit on the values it prints for a tag; at the default,
    // long lists such as strip offsets would be cut short and differ from the full listing.
    const std::vector<ListedDirectory> expected =
        parse_listing(command_output("tiffdump -m 1000000 '" + path + "'"));
    const std::vector<ListedDirectory> listed =
        parse_listing(command_output("'" + kel_tiff() + "' dump '" + path + "'"));
    // Without this check, two commands that both printed nothing would compare as equal.
    ASSERT_FALSE(expected.empty());
    // These size checks are assertions because the loops index listed by the positions of
    // expected.
    ASSERT_EQ(listed.size(), expected.size());
    for (std::size_t d = 0; d < expected.size(); ++d) {
        ASSERT_EQ(listed[d].size(), expected[d].size()) << "directory " << d;
        for (std::size_t k = 0; k < expected[d].size(); ++k) {
            const auto& want = expected[d][k];
            const auto& got = listed[d][k];
            EXPECT_EQ(got.tag, want.tag) << "directory " << d << " entry " << k;
            EXPECT_EQ(got.type, want.type) << "tag " << want.tag;
            EXPECT_EQ(got.count, want.count) << "tag " << want.tag;
            // Values go through a helper and not a plain string comparison; the raw texts appear
            // in the message on a mismatch.
            EXPECT_TRUE(qvtiff_testing::same_values(got, want))
                << "tag " << want.tag << ": " << got.values << " vs " << want.values;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TiffcpFiles, KelTiffDumpTest,
                         testing::Values("rgb_lzw_le.tif", "rgb_zip_be.tif", "rgb_jpeg_le.tif",
                                         "rgb_packbits_be.tif", "palette_le.tif", "palette_be.tif",
                                         "bilevel_g3_be.tif", "bilevel_g4_le.tif",
                                         "gray_strips_le.tif", "multipage_be.tif",
                                         "multipage_le.tif"));

// The shell script that sits beside the fixtures serves as a readable file without a TIFF header,
// so the failure comes from the header check and not from opening the file. The second command
// checks that a call without arguments also exits with a nonzero status.
TEST(KelTiffDump, RefusesWhatIsNoTiff) {
    const std::string script = fixture("make_fixtures.sh");
    EXPECT_NE(std::system(("'" + kel_tiff() + "' dump '" + script + "' 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system(("'" + kel_tiff() + "' 2>/dev/null").c_str()), 0);
}

}  // namespace
