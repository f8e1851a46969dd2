/*
 * Drives the CFBundle functions against a framework folder on disk, from lookup by identifier to a
 * symbol in its loaded executable. The fixture points the install root at a scratch folder through
 * an environment variable, so the identifier search finds the framework there without any
 * registration. The second test covers a folder that does not exist and one that exists but is
 * empty.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/bundle/BundleResources.h"
#include "platform/cf/CFRuntime.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using cftest::own;
using cftest::str;

// A framework "Probe.framework" under a temporary install root: an Info.plist, a string table
// and, as its executable, a copy of the system's zlib.
class CFBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        framework_ = root_ / "Frameworks/Probe.framework";
        std::filesystem::create_directories(framework_ + "/Contents/Resources/en.lproj");
        cftest::writeFile(framework_ + "/Contents/Info.plist", R"(<?xml version="1.0"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.probe</string>
<key>CFBundleExecutable</key><string>Probe</string>
</dict></plist>)");
        cftest::writeFile(framework_ + "/Contents/Resources/en.lproj/Localizable.strings",
                          R"(<?xml version="1.0"?>
<plist version="1.0"><dict><key>IDS_HELLO</key><string>Hello</string></dict></plist>)");
        std::filesystem::create_directories(framework_ + "/Contents/MacOS");
        // Any shared library would do as the executable; this one exports zlibVersion, which the
        // test asks for by name.
        std::filesystem::copy_file("/lib/x86_64-linux-gnu/libz.so.1", framework_ + "/Contents/MacOS/Probe");
        // Has to be set before the first lookup, as the search for installed frameworks starts at
        // this root.
        setenv("MFP_INSTALL_ROOT", root_.path().c_str(), 1);
    }
    void TearDown() override { unsetenv("MFP_INSTALL_ROOT"); }

    cftest::ScratchFolder root_;
    std::string framework_;
};

TEST_F(CFBundleTest, FoundByIdentifierUnderTheInstallRoot) {
    // A miss goes through all the places searched, including the Info.plist of the probe
    // framework.
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.example.none")), nullptr);
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR("com.example.probe"));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(cftest::utf8(CFBundleGetIdentifier(bundle)), "com.example.probe");
    const auto location = own(CFBundleCopyBundleURL(bundle));
    EXPECT_EQ(cftest::utf8(own(CFURLCopyFileSystemPath(location.get(), kCFURLPOSIXPathStyle)).get()),
              framework_);
    // The same object when made from its folder.
    const auto made = own(CFBundleCreate(nullptr, location.get()));
    // Bundles are kept by path, so creating one from the URL gives the same pointer and not a
    // second object.
    EXPECT_EQ(made.get(), bundle);

    const auto hello = own(CFBundleCopyLocalizedString(bundle, CFSTR("IDS_HELLO"), nullptr, nullptr));
    EXPECT_EQ(cftest::utf8(hello.get()), "Hello");
    const auto missing =
        own(CFBundleCopyLocalizedString(bundle, CFSTR("IDS_MISSING"), nullptr, nullptr));
    // With no default text given, a missing key answers itself.
    EXPECT_EQ(cftest::utf8(missing.get()), "IDS_MISSING");

    // Finding a bundle and reading its strings must not load its code.
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
    ASSERT_TRUE(CFBundleLoadExecutable(bundle));
    EXPECT_NE(CFBundleGetFunctionPointerForName(bundle, CFSTR("zlibVersion")), nullptr);
    EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, CFSTR("NoSuchFunction")), nullptr);
}

TEST_F(CFBundleTest, FoldersWithoutBundleOrExecutable) {
    const auto nowhere = own(CFURLCreateWithFileSystemPath(
        nullptr, str(root_ / "none.framework").get(), kCFURLPOSIXPathStyle, true));
    // The folder was never made, so no bundle comes back.
    EXPECT_EQ(CFBundleCreate(nullptr, nowhere.get()), nullptr);
    std::filesystem::create_directories(root_ / "Empty.framework");
    const auto empty = own(CFURLCreateWithFileSystemPath(
        nullptr, str(root_ / "Empty.framework").get(), kCFURLPOSIXPathStyle, true));
    CFBundleRef bundle = CFBundleCreate(nullptr, empty.get());
    ASSERT_NE(bundle, nullptr);
    // An empty folder is still a bundle; its info dictionary has no entries but is not null.
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle)), 0);
    // With no CFBundleExecutable the name falls back to "Empty", and neither candidate file
    // exists.
    EXPECT_FALSE(CFBundleLoadExecutable(bundle));
}

}  // namespace
