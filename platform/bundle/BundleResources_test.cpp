/*
 * Checks resource lookup and string tables against a real bundle folder that the fixture builds
 * under /tmp for each test. SetUp writes the language folders, images and tables, then sets ICU's
 * default locale, which is process-wide and decides which language folder is searched. That locale
 * and the string tables are reset both before and after a test, so neither carries over into the
 * next one. The tests then compare the answers with the exact paths and texts that SetUp put on
 * disk.
 */
#include "platform/bundle/BundleResources.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unicode/uloc.h>

#include <filesystem>
#include <fstream>

#include "platform/plist/PlistValue.h"

namespace {

namespace fs = std::filesystem;
using platform::PlistValue;

class BundleResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array. The bundle sits one level below the folder it makes.
        char pattern[] = "/tmp/bundle_test.XXXXXX";
        bundle_ = {"org.example.app", std::string(::mkdtemp(pattern)) + "/Editor.app"};
        resources_ = bundle_.path + "/Contents/Resources";
        fs::create_directories(resources_ + "/en.lproj");
        fs::create_directories(resources_ + "/ja.lproj");
        fs::create_directories(resources_ + "/WebHelp");
        // UI exists in English only, and the Japanese Localizable table lacks IDS_ONLY_EN; the
        // fallback checks depend on both gaps. XML and binary tables are mixed so that both
        // formats get read.
        writeTable("en.lproj/UI.strings", {{"MainMenu.File.Import", "Import..."}},
                   platform::PlistFormat::Xml);
        writeTable("en.lproj/Localizable.strings", {{"IDYES", "Yes"}, {"IDS_ONLY_EN", "English"}},
                   platform::PlistFormat::Binary);
        writeTable("ja.lproj/Localizable.strings", {{"IDYES", "はい"}}, platform::PlistFormat::Xml);
        std::ofstream(resources_ + "/Logo.png") << "png";
        std::ofstream(resources_ + "/en.lproj/Logo.tiff") << "tiff";
        // Cut off inside the dictionary, so this table exists but cannot be parsed.
        std::ofstream(resources_ + "/Broken.strings") << "<plist><dict><key>IDYES</key>";
        uloc_setDefault("en_US", &status_);
        platform::resetStringTablesForTesting();
    }
    void TearDown() override {
        uloc_setDefault("en_US", &status_);
        platform::resetStringTablesForTesting();
        // The parent of "Editor.app" is the mkdtemp folder, so this removes everything SetUp made.
        fs::remove_all(fs::path(bundle_.path).parent_path());
    }
    void writeTable(const std::string& file, std::map<std::string, std::string> entries,
                    platform::PlistFormat format) {
        PlistValue table;
        for (auto& [key, text] : entries) table.set(key, PlistValue::string(text));
        ASSERT_TRUE(table.writeFile(resources_ + "/" + file, format));
    }
    platform::BundleInfo bundle_;
    std::string resources_;
    // ICU calls do nothing when the status passed in already holds an error, so it has to start at
    // zero.
    UErrorCode status_ = U_ZERO_ERROR;
};

TEST_F(BundleResourcesTest, LooksUpLanguageFolderFirstThenResources) {
    EXPECT_EQ(platform::pathForResource_ofType(bundle_, "Logo", "tiff"),
              resources_ + "/en.lproj/Logo.tiff");
    EXPECT_EQ(platform::pathForResource_ofType(bundle_, "Logo", "png"), resources_ + "/Logo.png");
    // An empty type adds no extension, and a folder counts as a resource too.
    EXPECT_EQ(platform::pathForResource_ofType(bundle_, "WebHelp", ""), resources_ + "/WebHelp");
    EXPECT_FALSE(platform::pathForResource_ofType(bundle_, "Logo", "gif"));
    EXPECT_FALSE(platform::pathForResource_ofType(bundle_, "..", ""));
    // This path would reach the existing Logo.png, yet a name that contains a folder step must
    // answer none.
    EXPECT_FALSE(platform::pathForResource_ofType(bundle_, "../Resources/Logo", "png"));
    EXPECT_FALSE(platform::pathForResource_ofType(bundle_, "", "png"));

    const auto image = platform::imageNamed(bundle_, "Logo");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name, "Logo");
    // A bare name gives the PNG here, although en.lproj also holds a Logo.tiff.
    EXPECT_EQ(image->path, resources_ + "/Logo.png");
    EXPECT_FALSE(platform::imageNamed(bundle_, "Missing"));
    // A name with its type: the file itself, else another image of the base name.
    for (const char* named : {"Logo.icns", "Logo.png"}) {
        const auto typed = platform::imageNamed(bundle_, named);
        ASSERT_TRUE(typed) << named;
        EXPECT_EQ(typed->name, named);
        EXPECT_EQ(typed->path, resources_ + "/Logo.png") << named;
    }
    // With the type given, the exact file wins over the PNG that the bare name finds.
    EXPECT_EQ(platform::imageNamed(bundle_, "Logo.tiff")->path, resources_ + "/en.lproj/Logo.tiff");
    EXPECT_FALSE(platform::imageNamed(bundle_, "Missing.icns"));
}

TEST_F(BundleResourcesTest, StringTablesByLanguageWithFallbacks) {
    using platform::localizedStringForKey_value_table;
    EXPECT_EQ(localizedStringForKey_value_table(bundle_, "MainMenu.File.Import", "Import", "UI"),
              "Import...");
    // A missing key answers the given default, or the key itself when that default is empty, as
    // IDS_MISSING shows below.
    EXPECT_EQ(localizedStringForKey_value_table(bundle_, "MainMenu.Gone", "Gone", "UI"), "Gone");
    EXPECT_EQ(localizedStringForKey_value_table(bundle_, "IDYES", "", ""), "Yes");
    EXPECT_EQ(localizedStringForKey_value_table(bundle_, "IDS_MISSING", "", ""), "IDS_MISSING");
    // A table that cannot be parsed behaves like one that does not exist.
    EXPECT_EQ(localizedStringForKey_value_table(bundle_, "IDYES", "", "Broken"), "IDYES");
    EXPECT_EQ(localizedStringForKey_value_table(bundle_, "IDYES", "", "NoSuchTable"), "IDYES");

    // The locale changes without a table reset, so the lookups below must follow the new language
    // by themselves.
    uloc_setDefault("ja_JP", &status_);
    EXPECT_EQ(platform::preferredLocalizations(),
              (std::vector<std::string>{"ja_JP", "ja", "en", "English"}));
    EXPECT_EQ(localizedStringForKey_value_table(bundle_, "IDYES", "", ""), "はい");
    // The Japanese table lacks this key; the lookup does not fall through to English.
    EXPECT_EQ(localizedStringForKey_value_table(bundle_, "IDS_ONLY_EN", "", ""), "IDS_ONLY_EN");
    // There is no Japanese UI table, so the English one is used: the fallback works per table, not
    // per key.
    EXPECT_EQ(localizedStringForKey_value_table(bundle_, "MainMenu.File.Import", "", "UI"),
              "Import...");
}

}  // namespace
