/*
 * Checks addBandInfoThroughHostFramework against a temporary install root, first without the host
 * library and then with a symlink to the built one. Both halves share one process and one
 * dictionary, so the test also shows that a failed lookup is not remembered.
 */
#include "platform/icahost/BandInfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "Common/testing/TestPaths.h"

namespace fs = std::filesystem;

TEST(BandInfo, AddedOnlyWhenTheHostLibraryIsThere) {
    std::string pattern = (fs::temp_directory_path() / "icahost-root-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    setenv("MFP_INSTALL_ROOT", pattern.c_str(), 1);
    const std::uint8_t rows[6] = {1, 2, 3, 4, 5, 6};
    ICDBandInfo band;
    band.width = 3;
    band.rows = 2;
    band.bytesPerRow = 3;
    band.pixelType = 1;
    band.dataSize = sizeof(rows);
    band.data = rows;

    // Three bytes per row times two rows makes the six bytes of data expected below.
    auto dict = platform::PlistValue::dictionary({});
    EXPECT_FALSE(addBandInfoThroughHostFramework(dict, band));
    EXPECT_TRUE(dict.asDictionary()->empty());

    const fs::path library = pattern + "/System/Library/Frameworks/ICADevices.framework/ICADevices";
    fs::create_directories(library.parent_path());
    fs::create_symlink(mfp::testing::BuildPath(ICADEVICES_PATH), library);
    EXPECT_TRUE(addBandInfoThroughHostFramework(dict, band));
    EXPECT_EQ(dict.find("ICAImageNumberOfRows")->asInteger(), 2);
    EXPECT_EQ(dict.find("ICAImagePixelType")->asInteger(), 1);
    EXPECT_EQ(dict.find("ICAImageData")->asData()->size(), 6u);
    // The library is still found here; its function refuses a null pointer with a data size of 6.
    band.data = nullptr;
    EXPECT_FALSE(addBandInfoThroughHostFramework(dict, band));

    unsetenv("MFP_INSTALL_ROOT");
    fs::remove_all(pattern);
}
