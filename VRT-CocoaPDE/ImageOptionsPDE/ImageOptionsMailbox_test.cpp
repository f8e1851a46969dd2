// The print type that the account plug-in stores for the printer decides whether the job goes
// to a mailbox: read from the per-printer preference below system 0x1070, from the job's print
// settings from 0x1070 on. Built once for each side (TRAV_TEST_SYSTEM_VERSION).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEPluginmrdak15.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/FixtureDialogCallback.h"
#include "platform/defaults/CFPreferences.h"

namespace trav::imageoptions {
namespace {

namespace fs = std::filesystem;
using Panel = ImageOptionsRSLWTRAVPDEmrdak15;

// Runs one plug-in object through three stored values: "5" must give a mailbox, while "4" and no
// value at all must not. Each round gets a fresh preference store, dialog host and panel.
TEST(ImageOptionsMailbox, PrintTypeFiveStoredForThePrinterMeansAMailbox) {
    // The test picks the place to store the value by the macro, so the system version in force has
    // to agree with it.
    ASSERT_EQ(SystemVersion(), TRAV_TEST_SYSTEM_VERSION);
    // The process number keeps the directories of parallel runs apart.
    const fs::path root = fs::temp_directory_path() / ("io-mailbox-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ::setenv("XDG_DATA_HOME", (root / "user").c_str(), 1);
    ::setenv("MFP_INSTALL_ROOT", (root / "install").c_str(), 1);
    // Created after the two environment variables are set, so whatever it reads from them points
    // into the temporary directory.
    ImageOptionsRSLWTRAVPDEPluginmrdak15 plugIn;
    plugIn.initWithBundle({ImageOptionsRSLWTRAVPDEPluginmrdak15::kBundleIdentifier,
                           std::getenv("MFP_IMAGEOPTIONS_BUNDLE")});
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>("5"), std::optional<std::string>("4"),
          std::optional<std::string>()}) {
        platform::CFPreferencesResetForTesting();
        trav::testing::FixtureDialogCallback host;
        std::string why;
        // MFP_SOURCE_DIR must be set, since a std::string cannot be built from a null pointer.
        ASSERT_TRUE(host.open(
            std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/io.ppd", &why))
            << why;
        auto panels = plugIn.PDEPanelsForType_withHostInfo(
            std::string(platform::print::kPDEDialogType), &host);
        ASSERT_TRUE(panels);
        // The reference points into panels, and host is declared earlier, so both outlast its use.
        // The cast is unchecked and relies on the first panel being of this type.
        auto& panel = static_cast<Panel&>(*panels->front());
        panel.restoreValuesAndReturnError(nullptr);
        ASSERT_NE(panel.GetCurrentPrinterString(), nullptr);
        // The key starts with the current printer's string, so the panel must already have one;
        // the check above stops the test otherwise.
        const std::string key = *panel.GetCurrentPrinterString() + Panel::kPrintTypeReferenceKey;
        if (TRAV_TEST_SYSTEM_VERSION < 0x1070) {
            platform::CFPreferencesSetValue(
                key, stored ? std::optional(platform::PlistValue::string(*stored)) : std::nullopt,
                platform::kCFPreferencesAnyApplication, platform::kCFPreferencesCurrentUser,
                platform::kCFPreferencesCurrentHost);
            ASSERT_TRUE(platform::CFPreferencesSynchronize(platform::kCFPreferencesAnyApplication,
                                                           platform::kCFPreferencesCurrentUser,
                                                           platform::kCFPreferencesCurrentHost));
        } else if (stored) {
            platform::print::PMPrintSettingsSetValue(&host.dialog().settings(),
                                                     Panel::kPrintTypeTicketKey, *stored, false);
        }
        // Must follow the storing above, so that the panel sees the value when it is about to
        // show.
        panel.willShow();
        // An empty optional never equals one that holds "5", so the absent case expects false.
        EXPECT_EQ(panel.getPrintTypeMailbox(), stored == std::optional<std::string>("5"))
            << stored.value_or("absent");
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace trav::imageoptions
