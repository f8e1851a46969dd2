// kel-tiff info and the page information it prints, against libtiff's tiffinfo over files
// that libtiff's tools and Pillow make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/core/QVTIFF/testing/tiffdump_listing.h"
#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/core/tiff/testing/kel_tiff_recordingmanager.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "platform/testing/ShellCommand.h"

namespace {

using Fields = std::map<std::string, std::string>;

// An unset variable gives an empty string, as std::string cannot take a null pointer.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Gives the chosen group of the first match, or an empty string when nothing matches. The callers
// below rely on the empty string to fill in a default for a line that tiffinfo left out.
std::string match(const std::string& text, const std::string& pattern, int group = 1) {
    std::smatch found;
    return std::regex_search(text, found, std::regex(pattern)) ? found[group].str() : "";
}

std::string encode_of(const std::string& scheme, bool two_dimensional) {
    static const std::map<std::string, std::string> names = {
        {"None", "raw"},           {"PackBits", "pack_bits"}, {"LZW", "lzw"},
        {"AdobeDeflate", "flate"}, {"Deflate", "flate"},      {"JPEG", "jpeg"},
        {"CCITT Group 4", "mmr"}};
    // Group 3 is the one scheme that needs the second argument: its name covers both
    // one-dimensional coding, mh, and two-dimensional coding, mr.
    if (scheme == "CCITT Group 3") return two_dimensional ? "mr" : "mh";
    const auto found = names.find(scheme);
    // An unlisted scheme keeps its own name behind a question mark, so the comparison fails and
    // the message shows which name has no entry.
    return found != names.end() ? found->second : "?" + scheme;
}

// Translates tiffinfo's photometric names into colour type names. The sample count decides where
// one name covers two types: separated gives cmy for 3 samples and cmyk otherwise, and CIE L*a*b*
// gives lstar for 1 sample and icc_lab otherwise.
std::string color_of(const std::string& photometric, int samples) {
    if (photometric == "min-is-white") return "gray_reverse";
    if (photometric == "min-is-black") return "gray";
    // The palette name is compared as a prefix, because tiffinfo prints more text after it on the
    // same line.
    if (photometric == "RGB color" || photometric.rfind("palette color", 0) == 0) return "s_rgb";
    if (photometric == "YCbCr") return "ycbcr";
    if (photometric == "separated") return samples == 3 ? "cmy" : "cmyk";
    if (photometric == "CIE L*a*b*") return samples == 1 ? "lstar" : "icc_lab";
    return "?" + photometric;
}

// What one directory of tiffinfo's listing says, in kel-tiff info's terms.
Fields expected_from(const std::string& block) {
    Fields f;
    f["width"] = match(block, R"(Image Width: (\d+))");
    f["height"] = match(block, R"(Image Length: (\d+))");
    f["bits_per_sample"] = match(block, R"(Bits/Sample: (\d+))");
    std::string samples = match(block, R"(Samples/Pixel: (\d+))");
    // One sample is TIFF's default when the tag is absent. It also keeps the std::stoi below from
    // throwing on an empty string.
    if (samples.empty()) samples = "1";
    const std::string scheme = match(block, R"(Compression Scheme: ([^\n]+))");
    const bool palette = block.find("palette color") != std::string::npos;
    const bool extra = block.find("Extra Samples:") != std::string::npos;
    // A palette page is expected to have one channel, its index, although its colour type is the
    // s_rgb of the palette's entries.
    f["channels"] = palette ? "1" : samples;
    // Extra samples take precedence over the photometric name: an RGB page with an alpha sample is
    // expected to have 4 channels and the colour type unknown.
    f["color_type"] = extra ? "unknown"
                            : color_of(match(block, R"(Photometric Interpretation: ([^\n]+))"),
                                       std::stoi(samples));
    f["encode_type"] = encode_of(scheme, block.find("2-d encoding") != std::string::npos);
    // For a line such as "Resolution: 300, 150 pixels/inch" this pattern takes 300, the next takes
    // 150 and the last takes the unit. A page without the line is expected to report 0 for both.
    const std::string x = match(block, R"(Resolution: ([0-9.]+), )");
    f["x_resolution"] = x.empty() ? "0" : x;
    const std::string y = match(block, R"(Resolution: [0-9.]+, ([0-9.]+))");
    f["y_resolution"] = y.empty() ? "0" : y;
    const std::string unit = match(block, R"(Resolution: [0-9.]+, [0-9.]+ ([^\n]+))");
    // Anything but the two named units becomes dpi, including the empty string of a page without a
    // resolution line, since inches are TIFF's default unit.
    f["resolution_unit"] = unit == "pixels/cm" ? "dpcm" : unit == "(unitless)" ? "none" : "dpi";
    return f;
}

std::vector<std::string> directories_of(const std::string& listing) {
    std::vector<std::string> blocks;
    const std::string mark = "TIFF Directory at offset";
    // Each search starts behind the current mark, so it finds the following directory and not the
    // same one again. The last block has no successor and runs to the end of the listing; text
    // before the first mark is dropped.
    for (std::size_t at = listing.find(mark); at != std::string::npos;) {
        const std::size_t next = listing.find(mark, at + mark.size());
        blocks.push_back(listing.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    return blocks;
}

// Splits on white space alone, which works because each value is a single word: "width 64" gives
// the key width and the value 64.
Fields parse_info(const std::string& text) {
    Fields f;
    std::istringstream lines(text);
    std::string key;
    std::string value;
    while (lines >> key >> value) f[key] = value;
    return f;
}

// The same fields from the page information loaded directly.
Fields fields_of(const kel::KEL_TIFFInfo& info, unsigned int pages) {
    // A stream's default format keeps six significant digits and drops trailing zeros, just as the
    // command's %g does, so both can be compared with one expectation.
    std::ostringstream x;
    std::ostringstream y;
    x << info.resolution_info().real_x();
    y << info.resolution_info().real_y();
    const auto unit = info.resolution_info().unit();
    return {{"width", std::to_string(info.width)},
            {"height", std::to_string(info.height)},
            {"bits_per_sample", std::to_string(info.bits)},
            {"channels", std::to_string(info.channels)},
            {"color_type", info.color_type()->name()},
            {"encode_type", info.encode_type()->name()},
            {"x_resolution", x.str()},
            {"y_resolution", y.str()},
            {"resolution_unit", unit == kel::KEL_ResolutionInfo::dpi    ? "dpi"
                                : unit == kel::KEL_ResolutionInfo::dpcm ? "dpcm"
                                                                        : "none"},
            {"pages", std::to_string(pages)}};
}

// The test files are made once for the whole suite, in a temporary folder that the tests share and
// read from.
class TiffInfoAgainstLibtiff : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kel_tiff_info_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const std::string command =
            "bash " + env("KEL_TIFF_FIXTURES") + " " + folder_ + " > /dev/null 2>&1";
        // If the script fails, the suite stops here with the command in the message, and the tests
        // do not go on to fail one by one over missing files.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + folder_).c_str()); }

    static std::string folder_;
};

std::string TiffInfoAgainstLibtiff::folder_;

// Checks each page twice against the same expectation from tiffinfo: once with the information
// loaded directly through the library, and once with the output of the command. A difference in
// just one of them shows whether the loading or the printing is at fault.
TEST_F(TiffInfoAgainstLibtiff, EveryPageReportsWhatTiffinfoPrints) {
    const char* files[] = {"rgb.tif",
                           "gray.tif",
                           "bilevel.tif",
                           "rgb_none.tif",
                           "rgb_packbits.tif",
                           "rgb_lzw.tif",
                           "rgb_zip.tif",
                           "rgb_jpeg.tif",
                           "gray_jpeg.tif",
                           "bilevel_g3.tif",
                           "bilevel_g3_2d.tif",
                           "bilevel_g4.tif",
                           "rgb_separate.tif",
                           "rgb_rows3.tif",
                           "gray_big.tif",
                           "gray_little.tif",
                           "bilevel_lsb2msb.tif",
                           "three_pages.tif",
                           "pil_palette.tif",
                           "pil_rgba.tif",
                           "pil_cmyk.tif",
                           "pil_lab.tif"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::string path = folder_ + "/" + name;
        const std::vector<std::string> blocks =
            directories_of(qvtiff_testing::command_output("tiffinfo " + path + " 2>/dev/null"));
        ASSERT_FALSE(blocks.empty());
        for (unsigned int page = 0; page < blocks.size(); ++page) {
            SCOPED_TRACE(page);
            Fields expected = expected_from(blocks[page]);
            // A single directory's block does not tell the number of pages, so it comes from the
            // number of blocks.
            expected["pages"] = std::to_string(blocks.size());

            kel::testing::RecordingManager manager;
            kel::KEL_FileInputStorage* storage =
                kel::KEL_FileInputStorage::create(manager, path.c_str());
            ASSERT_NE(storage, nullptr);
            // One object is loaded from page 0 for the file's page count and the other from the
            // page under test, the same split that print_tiff_info makes.
            kel::KEL_TIFFInfo first(manager);
            kel::KEL_TIFFInfo info(manager);
            ASSERT_TRUE(first.load(storage, 0u));
            const unsigned int pages = first.total_pages();
            // Loading page 0 has moved the storage, so it returns to the beginning before the
            // second load.
            ASSERT_TRUE(storage->move_from_begin(0));
            ASSERT_TRUE(info.load(storage, page));
            EXPECT_EQ(fields_of(info, pages), expected);
            // Just the error bits are tested, so a status code without them passes.
            EXPECT_EQ(manager.status().code() & kel::KEL_ERROR, 0u);
            storage->destroy();

            const auto printed = shell_test::runCommand(env("KEL_TIFF") + " info " + path +
                                                        " --page " + std::to_string(page));
            EXPECT_EQ(printed.status, 0);
            EXPECT_EQ(parse_info(printed.output), expected);
        }
    }
}

// Pages count from 0, so --page 1 asks for the second page of a file that has one. Standard error
// is captured because the status line goes there.
TEST_F(TiffInfoAgainstLibtiff, APageBeyondTheFileFailsWithTheJobStatus) {
    const std::string path = folder_ + "/rgb.tif";
    const auto printed = shell_test::runCommand(env("KEL_TIFF") + " info " + path + " --page 1",
                                                shell_test::Capture::withStandardError);
    // The expected text follows the layout of report in InfoCommand.cpp: the status message, then
    // the code as eight hexadecimal digits in brackets.
    EXPECT_NE(printed.output.find("KEL_TIFFInfo::load() (0x80800000)"), std::string::npos)
        << printed.output;
    EXPECT_EQ(printed.status, 1);
}

}  // namespace
