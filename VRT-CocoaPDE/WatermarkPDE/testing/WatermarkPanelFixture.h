// The watermark panel in the test process: a host of the print core's objects (the PPD with its
// defaults marked, the settings, a session on printer T), a copy of the built bundle and the
// panel the factory makes.
#pragma once

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "VRT-CocoaPDE/WatermarkPDE/WMAboutWindow.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkArrays.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFontList.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"
#include "platform/workspace/Workspace.h"

// Makes the plug-in object; SetUp puts the result in a unique_ptr, so the caller owns it.
extern "C" platform::print::PDEPlugIn* WatermarkRSLWTRAVPDEPluginmrdak15() noexcept;

namespace trav::watermark::testing {

using platform::print::PDEPanel;

// Reads in binary, so line ends stay as they are. A file that cannot be opened gives an empty
// string, not an error.
inline std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The dialog's side: the PPD with its defaults marked, the settings, a session on printer T.
class Host final : public platform::print::PDEPluginCallback {
public:
    // A PPD that does not open leaves ppd_ null; the host still works and hands that null on from
    // ppdFile().
    explicit Host(const std::string& ppdPath) : ppd_(ppdOpenFile(ppdPath.c_str())) {
        if (ppd_ != nullptr) ppdMarkDefaults(ppd_);
        session_.setCurrentPrinter({"T", "socket://127.0.0.1"});
    }
    // Closing frees the PPD's options and choices, so a panel that keeps pointers into it has to
    // be gone before its host.
    ~Host() override {
        if (ppd_ != nullptr) ppdClose(ppd_);
    }
    ppd_file_s* ppdFile() override { return ppd_; }
    platform::print::PMPrintSettings printSettings() override { return &settings_; }
    platform::print::PMPrintSession printSession() override { return &session_; }
    platform::print::PMPageFormat pageFormat() override { return &format_; }
    platform::print::PMPrinter PMPrinter() override { return session_.currentPrinter(); }
    // Agrees to every option change a panel asks about.
    bool willChangePPDOptionKeyValue_ppdChoice(const std::string&, const std::string&) override {
        return true;
    }
    platform::print::PrintSettings& settings() { return settings_; }
    platform::print::PageFormat& format() { return format_; }

private:
    ppd_file_s* ppd_;
    platform::print::PrintSettings settings_;
    platform::print::PrintSession session_;
    platform::print::PageFormat format_;
};

class WatermarkPanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mfp-wm-panel-XXXXXX";
        // mkdtemp writes the unique name over the X's in place, which is why the pattern is a
        // local array and not a pointer to a literal. Each test gets a folder of its own for user
        // data, the bundle copy and the PPDs.
        folder_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", (folder_ + "/user").c_str(), 1);
        platform::CFPreferencesResetForTesting();
        // A copy of the built bundle, so a test may take resources away or add some.
        bundle_ = folder_ + "/WatermarkRSLW.plugin";
        std::filesystem::copy(std::getenv("MFP_WATERMARK_BUNDLE"), bundle_,
                              std::filesystem::copy_options::recursive);
        plugIn_.reset(WatermarkRSLWTRAVPDEPluginmrdak15());
        plugIn_->initWithBundle({"com.korvalen.nd.trav15.pde.WatermarkRSLW", bundle_});
        ::setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        // Panels go first because they work with the host's PPD, settings and session. The folder
        // is removed last, once the panels and the host are gone.
        panels_.clear();
        host_.reset();
        platform::CFPreferencesResetForTesting();
        std::filesystem::remove_all(folder_);
        ::unsetenv("TMPDIR");
    }

    // Writes a variant of the source PPD and returns its path. An empty value removes the whole
    // settings line, so the attribute is missing and not just empty. Without pageSizeDefault,
    // "*DefaultPageSize: Letter" becomes "*DefaultPageSize: LetterUnknown", and PageRegion
    // likewise. The source PPD must contain these exact lines, since replace throws when find has
    // no match.
    std::string ppdWithSetting(const std::string& value, bool pageSizeDefault = true) {
        std::string ppd =
            read(std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/watermark/wm.ppd");
        for (const std::string option : {"PageSize", "PageRegion"}) {
            const std::string line = "*Default" + option + ": Letter";
            if (!pageSizeDefault) ppd.replace(ppd.find(line), line.size(), line + "Unknown");
        }
        const std::string line = "*ZRXWatermarkSettings: \"Default01-WM\"\n";
        ppd.replace(ppd.find(line), line.size(),
                    value.empty() ? "" : "*ZRXWatermarkSettings: \"" + value + "\"\n");
        // The counter keeps the files of one test apart: wm-1.ppd, then wm-2.ppd.
        const std::string path = folder_ + "/wm-" + std::to_string(++ppds_) + ".ppd";
        std::ofstream(path) << ppd;
        return path;
    }

    // The panel the factory makes for the PPD; nullptr when it makes none.
    PDEPanel* panelFor(const std::string& setting,
                       const std::string& type = std::string(platform::print::kPDEDialogType),
                       bool pageSizeDefault = true) {
        host_ = std::make_unique<Host>(ppdWithSetting(setting, pageSizeDefault));
        auto panels = plugIn_->PDEPanelsForType_withHostInfo(type, host_.get());
        if (!panels || panels->empty()) return nullptr;
        // The fixture keeps the panels, so the returned pointer is good only until the next call
        // that makes panels or until TearDown.
        panels_ = std::move(*panels);
        return panels_.front().get();
    }

    // Builds the arrays in memory and stores them once for printer T, the name Host gives its
    // session. A count of 2 with a picture path passes on W0, W1 and then Photo.
    void storeWatermarks(std::size_t count, const std::string& pictureAt = "") {
        WatermarkArrays arrays;
        for (std::size_t i = 0; i < count; ++i) {
            WatermarkRecord record;
            record.name = "W" + std::to_string(i);
            record.text = record.name;
            record.fontName = "Courier";
            record.fontSize = 20;
            setWMArrayFromData(arrays, record);
        }
        if (!pictureAt.empty()) {
            WatermarkRecord picture;
            picture.name = "Photo";
            picture.type = 1;
            picture.imagePath = pictureAt;
            setWMArrayFromData(arrays, picture);
        }
        // ASSERT_TRUE leaves only this helper when storing fails; the calling test goes on with
        // the failure recorded.
        ASSERT_TRUE(SetWMArrayValue(arrays, std::string("T")));
        platform::CFPreferencesResetForTesting();
    }

    // Opens the panel, chooses the first watermark and saves: the paper height and width
    // entries.
    std::pair<std::string, std::string> paperEntries(PDEPanel& panel) {
        if (!panel.restoreValuesAndReturnError(nullptr)) return {};
        auto* list = tagged<platform::ui::PopUpButton>(panel.panelView(), 1003);
        list->setCurrentIndex(1);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is raised by hand to reach code that listens for it.
        list->activated(1);
        if (!panel.saveValuesAndReturnError(nullptr)) return {};
        const std::string prefix = "com.korvalen.nd.kqm.printsettings.";
        const std::string* height = host_->settings().find(prefix + "WMARKPaperHeightTicket");
        const std::string* width = host_->settings().find(prefix + "WMARKPaperWidthTicket");
        // A missing entry becomes an empty string, the same answer as for a panel that fails to
        // open or save.
        return {height ? *height : "", width ? *width : ""};
    }

    // Searches the descendants at any depth but not the view itself, and returns the first widget
    // of the class with that tag.
    template <class Widget>
    static Widget* tagged(QWidget* view, int tag) {
        for (Widget* widget : view->findChildren<Widget*>()) {
            if (platform::ui::tagOf(*widget) == tag) return widget;
        }
        return nullptr;
    }

    // Members are destroyed from last to first, so panels_ go before host_ and host_ before
    // plugIn_, even if TearDown did not run.
    std::string folder_, bundle_;
    int ppds_ = 0;
    std::unique_ptr<platform::print::PDEPlugIn> plugIn_;
    std::unique_ptr<Host> host_;
    std::vector<std::unique_ptr<PDEPanel>> panels_;
};

}  // namespace trav::watermark::testing
