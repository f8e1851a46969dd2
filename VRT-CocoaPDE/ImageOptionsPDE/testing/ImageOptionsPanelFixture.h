// The image-options panels of the tests, opened by the host's dialog on variants of the
// fixture PPDs written into a folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEPluginmrdak15.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/FixtureDialogCallback.h"

namespace trav::imageoptions {

// A fixture PPD of testdata/imageoptions.
inline std::string fixtureText(const std::string& name = "io.ppd") {
    std::ifstream in(std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/" + name,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of the test's own: fixture PPD variants and bundle copies.
class ImageOptionsPanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("io-panel-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        // The built bundle is shared by the tests that run beside this one: a test that swaps
        // the bundle's files swaps those of a bundle of its own, whose contents are the built
        // one's.
        const std::filesystem::path built = std::getenv("MFP_IMAGEOPTIONS_BUNDLE");
        const std::filesystem::path own = folder_ / built.filename();
        std::filesystem::create_directories(own);
        std::filesystem::create_directory_symlink(built / "Contents", own / "Contents");
        bundle_ = {ImageOptionsRSLWTRAVPDEPluginmrdak15::kBundleIdentifier, own.string()};
        plugIn_.initWithBundle(bundle_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The fixture with the settings attribute's value replaced (none: removed), lines naming
    // `drop` removed and `extra` added after the header.
    std::string variant(const std::string& name, const char* settings, const std::string& drop = "",
                        const std::string& extra = "", const std::string& base = "io.ppd") {
        std::istringstream lines(fixtureText(base));
        std::string out;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("*ZRXImageOptionsSettings:", 0) == 0) {
                if (settings != nullptr) {
                    out += std::string("*ZRXImageOptionsSettings: \"") + settings + "\"\n";
                }
                out += extra;
                continue;
            }
            if (!drop.empty() && line.find(drop) != std::string::npos) continue;
            out += line + "\n";
        }
        return write(name, out);
    }

    // The text as a PPD of the test's folder.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (folder_ / (name + ".ppd")).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::unique_ptr<ImageOptionsRSLWTRAVPDEmrdak15> panelFor(
        trav::testing::FixtureDialogCallback& host, const std::string& ppd) {
        std::string why;
        EXPECT_TRUE(host.open(ppd, &why)) << why;
        auto panels = plugIn_.PDEPanelsForType_withHostInfo(
            std::string(platform::print::kPDEDialogType), &host);
        if (!panels || panels->size() != 1) return nullptr;
        return std::unique_ptr<ImageOptionsRSLWTRAVPDEmrdak15>(
            static_cast<ImageOptionsRSLWTRAVPDEmrdak15*>(panels->front().release()));
    }

    // The panel as the dialog opens it: option keywords, then the first restore.
    std::unique_ptr<ImageOptionsRSLWTRAVPDEmrdak15> openedPanel(
        trav::testing::FixtureDialogCallback& host, const std::string& ppd) {
        auto panel = panelFor(host, ppd);
        if (panel) {
            panel->supportedPPDOptionKeys();
            panel->restoreValuesAndReturnError(nullptr);
            panel->willShow();
            host.requests().clear();
        }
        return panel;
    }

    std::filesystem::path folder_;
    platform::BundleInfo bundle_;
    ImageOptionsRSLWTRAVPDEPluginmrdak15 plugIn_;
};

}  // namespace trav::imageoptions
