// kel-tiff write: multi-page files judged by libtiff's tools against ppm2tiff's pages.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/ShellCommand.h"

namespace {

// Every command of these tests is judged with its error lines in view.
shell_test::CommandResult run(const std::string& command) {
    return shell_test::runCommand(command, shell_test::Capture::withStandardError);
}

// A folder of this test process's own: test processes run side by side.
std::string dir() {
    // The trailing slash lets callers append a bare file name to the result.
    const std::string path =
        ::testing::TempDir() + "kel_tiff_write_" + std::to_string(getpid()) + "/";
    // mkdir -p also succeeds when the folder exists, so dir() can be called again and again, as
    // pnm() does for each file. Files of earlier tests in the same process stay there, which is
    // why the tests use different input names.
    run("mkdir -p " + path);
    return path;
}

// A binary PNM of the kind ("P4", "P5", "P6") with a pattern of samples.
std::string pnm(const std::string& name, const char* kind, int width, int height) {
    const std::string path = dir() + name;
    std::ofstream out(path, std::ios::binary);
    const bool bilevel = kind[1] == '4';
    // A P4 header has no maximum-value line; a "255" there would be read as pixel data.
    out << kind << "\n" << width << " " << height << "\n" << (bilevel ? "" : "255\n");
    // Bytes per row: P4 packs eight pixels to a byte and pads the last one, so 77 pixels take (77
    // + 7) / 8 = 10 bytes; a P6 row of 29 pixels takes 87, a P5 row of 50 takes 50.
    const int row = bilevel ? (width + 7) / 8 : width * (kind[1] == '6' ? 3 : 1);
    for (int i = 0; i < row * height; ++i) {
        // The row term shifts the pattern by 7 more on each row, so rows differ even where the row
        // length alone would repeat it. With 50-byte rows, byte 50 is 50 * 29 + 1 * 7 = 1457,
        // stored as 177.
        out.put(static_cast<char>((i * 29 + i / row * 7) & 0xFF));
    }
    // The stream closes as the function returns, so the file is complete before the caller's
    // command opens it.
    return path;
}

// A std::string cannot be built from a null pointer, hence the test before the second getenv. The
// value is read during static initialization, so the variable must be set before the process
// starts.
const std::string kel_tiff = std::getenv("KEL_TIFF") != nullptr ? std::getenv("KEL_TIFF") : "";

TEST(KelTiffWrite, PagesOfOneFileEqualPpm2tiffPages) {
    // The :: is needed because the new variable already hides the function of the same name in its
    // own initializer.
    const std::string dir = ::dir();
    // Sizes and kinds differ from page to page, so swapped pages or a width carried over from the
    // page before would show in the comparison.
    const std::vector<std::string> inputs = {pnm("a.pgm", "P5", 50, 40), pnm("b.pgm", "P5", 21, 33),
                                             pnm("c.ppm", "P6", 29, 17)};
    for (const char* order : {"II", "MM"}) {
        SCOPED_TRACE(order);
        const std::string out = dir + "written.tif";
        ASSERT_EQ(run(kel_tiff + " write " + out + " " + inputs[0] + " " + inputs[1] + " " +
                      inputs[2] + " --byte-order " + order)
                      .status,
                  0);
        // -D makes tiffinfo read and decompress the image data as well as list the tags.
        const auto info = run("tiffinfo -D " + out);
        EXPECT_EQ(info.status, 0);
        // "arning" matches both "Warning" and "warning"; run() puts the error lines into the
        // output searched here.
        EXPECT_EQ(info.output.find("arning"), std::string::npos) << info.output;
        std::size_t directories = 0;
        // Stepping one past each match is what ends the loop, as find would otherwise return the
        // same position again.
        for (std::size_t at = 0; (at = info.output.find("TIFF Directory", at)) != std::string::npos;
             ++at) {
            ++directories;
        }
        EXPECT_EQ(directories, 3u);
        // tiffsplit writes one file per page, named by the prefix plus aaa, aab and so on, into
        // the current folder, hence the cd. The MM pass overwrites the parts of the II pass.
        ASSERT_EQ(run("cd " + dir + " && tiffsplit " + out + " part_").status, 0);
        const char* parts[] = {"part_aaa.tif", "part_aab.tif", "part_aac.tif"};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string reference = dir + "reference.tif";
            ASSERT_EQ(run("ppm2tiff -c none " + inputs[i] + " " + reference).status, 0);
            // -t ignores differences in directory tags, so the samples decide.
            EXPECT_EQ(run("tiffcmp -t " + dir + parts[i] + " " + reference).status, 0) << parts[i];
        }
    }
}

TEST(KelTiffWrite, BilevelPageWithMmrEqualsGroup4) {
    const std::string dir = ::dir();
    // 77 pixels leave 3 padding bits in each 10-byte row, and the pattern fills those too; the
    // encoder must stop at the width and not at the byte.
    const std::string page = pnm("page.pbm", "P4", 77, 60);
    ASSERT_EQ(run(kel_tiff + " write " + dir + "g4.tif " + page + " --compression mmr").status, 0);
    ASSERT_EQ(run("ppm2tiff -c g4 " + page + " " + dir + "reference_g4.tif").status, 0);
    EXPECT_EQ(run("tiffcmp -t " + dir + "g4.tif " + dir + "reference_g4.tif").status, 0);
    const auto info = run("tiffinfo " + dir + "g4.tif");
    // tiffcmp -t does not judge the tags, so compression and photometric interpretation are
    // checked here by name. In a PBM a 0 bit is white, which is min-is-white.
    EXPECT_NE(info.output.find("CCITT Group 4"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("min-is-white"), std::string::npos) << info.output;
}

// Counts the pages in a tiffinfo listing, which heads each directory with this text; 0 if there is
// none.
std::size_t directory_count(const std::string& listing) {
    std::size_t directories = 0;
    for (std::size_t at = 0; (at = listing.find("TIFF Directory", at)) != std::string::npos; ++at) {
        ++directories;
    }
    return directories;
}

// The front end's merge: page 0 of each page file read with raw output and written again into
// one file, uncompressed unless told, each page equal to its source.
TEST(KelTiffMerge, PageZeroOfEachFileIntoOneFile) {
    const std::string dir = ::dir();
    const std::string gray = dir + "gray.tif", rgb = dir + "rgb.tif", bilevel = dir + "bw.tif";
    // The gray file gets a second 9x9 page that must not turn up in the merged file.
    ASSERT_EQ(run(kel_tiff + " write " + gray + " " + pnm("m1.pgm", "P5", 40, 30) + " " +
                  pnm("m2.pgm", "P5", 9, 9))
                  .status,
              0);
    ASSERT_EQ(run(kel_tiff + " write " + rgb + " " + pnm("m3.ppm", "P6", 23, 17)).status, 0);
    // An MMR source makes the merge decode the page before it writes it uncompressed.
    ASSERT_EQ(run(kel_tiff + " write " + bilevel + " " + pnm("m4.pbm", "P4", 77, 60) +
                  " --compression mmr")
                  .status,
              0);
    const std::string merged = dir + "merged.tif";
    ASSERT_EQ(run(kel_tiff + " merge " + merged + " " + gray + " " + rgb + " " + bilevel).status,
              0);
    const auto info = run("tiffinfo " + merged);
    EXPECT_EQ(info.status, 0);
    // Merging every page would give 2 + 1 + 1 = 4.
    EXPECT_EQ(directory_count(info.output), 3u) << info.output;  // page 0 of each input
    ASSERT_EQ(run("cd " + dir + " && tiffsplit " + merged + " merged_").status, 0);
    // tiffcmp answers 1 when one file runs out of pages first, even if page 0 is equal. The gray
    // file is therefore split below, and its first part is compared.
    EXPECT_EQ(run("tiffcmp -t " + dir + "merged_aaa.tif " + gray).status, 1);  // gray has 2 pages
    ASSERT_EQ(run("cd " + dir + " && tiffsplit " + gray + " gray_").status, 0);
    EXPECT_EQ(run("tiffcmp -t " + dir + "merged_aaa.tif " + dir + "gray_aaa.tif").status, 0);
    EXPECT_EQ(run("tiffcmp -t " + dir + "merged_aab.tif " + rgb).status, 0);

    // Bilevel pages merged with MMR keep their pixels.
    const std::string mmr = dir + "merged_mmr.tif";
    // Naming the same file twice must give two pages; a repeated input is not dropped.
    ASSERT_EQ(run(kel_tiff + " merge " + mmr + " " + bilevel + " " + bilevel + " --compression mmr")
                  .status,
              0);
    const auto mmr_info = run("tiffinfo " + mmr);
    EXPECT_EQ(directory_count(mmr_info.output), 2u);
    EXPECT_NE(mmr_info.output.find("CCITT Group 4"), std::string::npos) << mmr_info.output;
    ASSERT_EQ(run("cd " + dir + " && tiffsplit " + mmr + " mmr_").status, 0);
    EXPECT_EQ(run("tiffcmp -t " + dir + "mmr_aab.tif " + bilevel).status, 0);

    // Status 1 is a job that failed while running, 2 a command line refused before any job starts.
    EXPECT_EQ(run(kel_tiff + " merge " + merged + " /nonexistent.tif").status, 1);
    EXPECT_EQ(run(kel_tiff + " merge " + merged + " " + gray + " --compression lzw").status, 2);
}

TEST(KelTiffWrite, BadInputGivesAnError) {
    EXPECT_EQ(run(kel_tiff + " write out.tif /nonexistent.pgm").status, 1);
    // The option is refused while arguments are parsed, so it does not matter that x.pgm was never
    // created.
    EXPECT_EQ(run(kel_tiff + " write out.tif x.pgm --compression lzw").status, 2);
}

}  // namespace
