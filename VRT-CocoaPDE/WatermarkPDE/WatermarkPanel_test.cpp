// The plug-in's factory and panel in the test process, against a host of the print core's
// objects: which PPDs get a panel, the panel buttons, the help page, the summary and the paper.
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

extern "C" platform::print::PDEPlugIn* WatermarkRSLWTRAVPDEPluginmrdak15() noexcept;

namespace trav::watermark {
namespace {

using platform::print::PDEPanel;

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The dialog's side: the PPD with its defaults marked, the settings, a session on printer T.
class Host final : public platform::print::PDEPluginCallback {
public:
    explicit Host(const std::string& ppdPath) : ppd_(ppdOpenFile(ppdPath.c_str())) {
        if (ppd_ != nullptr) ppdMarkDefaults(ppd_);
        session_.setCurrentPrinter({"T", "socket://127.0.0.1"});
    }
    ~Host() override {
        if (ppd_ != nullptr) ppdClose(ppd_);
    }
    ppd_file_s* ppdFile() override { return ppd_; }
    platform::print::PMPrintSettings printSettings() override { return &settings_; }
    platform::print::PMPrintSession printSession() override { return &session_; }
    platform::print::PMPageFormat pageFormat() override { return &format_; }
    platform::print::PMPrinter PMPrinter() override { return session_.currentPrinter(); }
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

class WatermarkPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mfp-wm-panel-XXXXXX";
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
        panels_.clear();
        host_.reset();
        platform::CFPreferencesResetForTesting();
        std::filesystem::remove_all(folder_);
        ::unsetenv("TMPDIR");
    }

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
        panels_ = std::move(*panels);
        return panels_.front().get();
    }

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
        ASSERT_TRUE(SetWMArrayValue(arrays, std::string("T")));
        platform::CFPreferencesResetForTesting();
    }

    // Opens the panel, chooses the first watermark and saves: the paper height and width
    // entries.
    std::pair<std::string, std::string> paperEntries(PDEPanel& panel) {
        if (!panel.restoreValuesAndReturnError(nullptr)) return {};
        auto* list = tagged<platform::ui::PopUpButton>(panel.panelView(), 1003);
        list->setCurrentIndex(1);
        list->activated(1);
        if (!panel.saveValuesAndReturnError(nullptr)) return {};
        const std::string prefix = "com.korvalen.nd.kqm.printsettings.";
        const std::string* height = host_->settings().find(prefix + "WMARKPaperHeightTicket");
        const std::string* width = host_->settings().find(prefix + "WMARKPaperWidthTicket");
        return {height ? *height : "", width ? *width : ""};
    }

    template <class Widget>
    static Widget* tagged(QWidget* view, int tag) {
        for (Widget* widget : view->findChildren<Widget*>()) {
            if (platform::ui::tagOf(*widget) == tag) return widget;
        }
        return nullptr;
    }

    std::string folder_, bundle_;
    int ppds_ = 0;
    std::unique_ptr<platform::print::PDEPlugIn> plugIn_;
    std::unique_ptr<Host> host_;
    std::vector<std::unique_ptr<PDEPanel>> panels_;
};

TEST_F(WatermarkPanelTest, FactoryOffersThePanelOnlyWithItsResources) {
    std::ofstream(bundle_ + "/Contents/Resources/ZRWaterMark_Wide02.nib") << "layout\n";
    platform::ui::registerLayout("ZRWaterMark_Wide02", [](platform::ui::Layout& layout) {
        layout.setWindow(std::make_unique<QWidget>());
    });
    struct Case {
        std::string setting;
        bool offered;
    };
    const Case cases[] = {
        {"Default00-WM", true},
        {"Default01-WM", true},
        {"Wide02-WM", true},
        {"Default01-XX", false},  // no help page
        {"Narrow03-WM", false},   // no layout
        {"", false},              // no setting
        {"Default01-../WM", false},
    };
    for (const Case& c : cases) {
        PDEPanel* panel = panelFor(c.setting);
        EXPECT_EQ(panel != nullptr, c.offered) << c.setting;
        if (panel != nullptr) {
            EXPECT_EQ(panel->panelKind(), "com.korvalen.nd.trav15.pde.WaterMarkKind");
        }
    }
    EXPECT_EQ(panelFor("Default01-WM", "another dialog"), nullptr);
    std::filesystem::remove(bundle_ + "/Contents/Resources/Help/WatermarkMain_WM.htm");
    EXPECT_EQ(panelFor("Default01-WM"), nullptr);
}

TEST_F(WatermarkPanelTest, ProductTypeDecidesWhetherPicturesAreOffered) {
    const std::string photo =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/watermark/photo.jpg";
    storeWatermarks(1, photo);
    for (const auto& [setting, enabled] :
         {std::pair{"Default00-WM", false}, std::pair{"Default01-WM", true}}) {
        PDEPanel* panel = panelFor(setting);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
        auto* list = tagged<platform::ui::PopUpButton>(panel->panelView(), 1003);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 3);
        EXPECT_TRUE(list->isItemEnabledAtIndex(1));
        EXPECT_EQ(list->isItemEnabledAtIndex(2), enabled) << setting;
    }
}

TEST_F(WatermarkPanelTest, NewRefusesTheThirtyThirdWatermark) {
    for (const auto& [stored, refused] : {std::pair{31u, false}, std::pair{32u, true}}) {
        storeWatermarks(stored);
        PDEPanel* panel = panelFor("Default01-WM");
        ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
        platform::ui::testing::ScriptedUser user;
        if (refused) user.answerNextAlertWithButton("OK");
        tagged<QAbstractButton>(panel->panelView(), 1006)->click();
        ASSERT_EQ(user.shownAlerts().size(), refused ? 1u : 0u) << stored;
        if (refused) {
            EXPECT_EQ(user.shownAlerts()[0].informativeText,
                      "No more watermarks can be stored. Delete one first.");
            EXPECT_EQ(user.shownAlerts()[0].buttons, std::vector<std::string>{"OK"});
            EXPECT_EQ(user.shownAlerts()[0].iconPath,
                      bundle_ + "/Contents/Resources/AlertIcon.png");
        }
    }
}

TEST_F(WatermarkPanelTest, EditAndDeleteFollowTheChoiceAndDeleteRemovesTheRecord) {
    storeWatermarks(3);
    PDEPanel* panel = panelFor("Default01-WM");
    ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    QWidget* view = panel->panelView();
    auto* list = tagged<platform::ui::PopUpButton>(view, 1003);
    auto* edit = tagged<QAbstractButton>(view, 1004);
    auto* del = tagged<QAbstractButton>(view, 1005);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    list->setCurrentIndex(3);  // value 4: the third watermark
    list->activated(3);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    del->click();
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_FALSE(del->isEnabled());
    ASSERT_TRUE(panel->shouldHide());
    platform::CFPreferencesResetForTesting();
    EXPECT_EQ(GetWMArrayValue(std::string("T"))[kNameArray], (StringArray{"W0", "W1"}));
}

TEST_F(WatermarkPanelTest, HelpOpensThePageThePPDNames) {
    std::vector<std::string> opened;
    platform::workspace::Workspace recording(
        "/bin/true", [&](const std::string&, const std::vector<std::string>& args) {
            opened.insert(opened.end(), args.begin(), args.end());
            return true;
        });
    platform::workspace::Workspace::setSharedWorkspaceForTesting(&recording);
    PDEPanel* panel = panelFor("Default01-WM");
    ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    EXPECT_FALSE(panel->shouldShowHelp());
    platform::workspace::Workspace::setSharedWorkspaceForTesting(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].ends_with("/Contents/Resources/Help/WatermarkMain_WM.htm")) << opened[0];
}

TEST_F(WatermarkPanelTest, SummaryShowsTheChoiceOnlyWithAWatermark) {
    storeWatermarks(2);
    PDEPanel* panel = panelFor("Default01-WM");
    ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    const auto none = panel->summaryInfo();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 1u);  // only the display order, empty
    auto* list = tagged<platform::ui::PopUpButton>(panel->panelView(), 1003);
    list->setCurrentIndex(2);
    list->activated(2);
    tagged<QAbstractButton>(panel->panelView(), 1009)->click();
    ASSERT_TRUE(panel->saveValuesAndReturnError(nullptr));
    const auto chosen = panel->summaryInfo();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen->at("Watermark").asString(), "W1");
    EXPECT_EQ(*chosen->at("First page only").asString(), "On");
    EXPECT_EQ(chosen->count("Watermark printing"), 0u);
}

TEST_F(WatermarkPanelTest, CustomPaperComesFromTheMappingNameWhenWellFormed) {
    storeWatermarks(1);
    struct Case {
        std::string mapping, height, width;
    };
    const Case cases[] = {
        {"Custom.595x842", "842", "595"},
        {"Custom.x5", "700", "500"},
        {"Custom.12", "700", "500"},
    };
    for (const Case& c : cases) {
        PDEPanel* panel = panelFor("Default01-WM");
        ppdMarkOption(host_->ppdFile(), "PageSize", "Custom.500x700");
        host_->settings().set("com.apple.print.PageToPaperMappingMediaName", c.mapping, false);
        EXPECT_EQ(paperEntries(*panel), std::make_pair(c.height, c.width)) << c.mapping;
    }
}

TEST_F(WatermarkPanelTest, LargePaperIsClampedWithoutAMarkedPageSize) {
    storeWatermarks(1);
    PDEPanel* panel = panelFor("Default01-WM", std::string(platform::print::kPDEDialogType), false);
    ASSERT_EQ(ppdFindMarkedChoice(host_->ppdFile(), "PageSize"), nullptr);
    host_->format().setPaper(1000, 1400, 0, 0, 1000, 1400);
    const std::pair<std::string, std::string> clamped("1383", "935");
    EXPECT_EQ(paperEntries(*panel), clamped);
}

TEST_F(WatermarkPanelTest, ConfirmationWindowAnswersByItsButtons) {
    const platform::BundleInfo bundle{"com.korvalen.nd.trav15.pde.WatermarkRSLW", bundle_};
    for (const auto& [button, answer] : {std::pair{"OK", 1}, std::pair{"Cancel", 0}}) {
        WMAboutWindow about;
        about.CreatePanel_theWinTitleStr("Watermark About Windows Title String");
        about.InitializeUserPane_withPPD(&bundle, nullptr);
        ASSERT_NE(about.window(), nullptr);
        EXPECT_EQ(about.window()->windowTitle().toStdString(), "Watermark");
        platform::ui::testing::ScriptedUser user;
        std::string message;
        user.answerNextModalRun(platform::ui::ModalResponseStop, [&](QWidget& window) {
            for (auto* label : window.findChildren<QLabel*>()) {
                if (label->pixmap().isNull()) message = label->text().toStdString();
            }
            for (auto* push : window.findChildren<QAbstractButton*>()) {
                if (push->text() == button) push->click();
            }
        });
        about.RunModel();
        EXPECT_EQ(message, "A watermark of this name exists. Replace it?");
        EXPECT_EQ(about.duplicateAnswer(), answer) << button;
    }
}

TEST_F(WatermarkPanelTest, FontPopupListsThePPDFontsByTheirPrinterNames) {
    struct Case {
        std::string from, to;  // a change of the PPD's font lines
        std::vector<std::string> items;
        std::int32_t defaultValue;
    };
    const std::vector<std::string> all = {"Courier", "Helvetica", "Times-Roman",
                                          "HeiseiMin-W3-78-RKSJ-H"};
    const Case cases[] = {
        {"", "", all, 1},
        {"*DefaultFont: Courier", "*DefaultFont: Helvetica", all, 2},
        {"*DefaultFont: Courier", "*DefaultFont: Palatino", all, 1},
        {"*Font Courier",
         "*Font Foo-Oblique",
         {"Foo", "Helvetica", "Times-Roman", "HeiseiMin-W3-78-RKSJ-H"},
         1},
    };
    const platform::BundleInfo bundle{"com.korvalen.nd.trav15.pde.WatermarkRSLW", bundle_};
    for (const Case& c : cases) {
        std::string text = read(ppdWithSetting("Default01-WM"));
        if (!c.from.empty()) text.replace(text.find(c.from), c.from.size(), c.to);
        const std::string path = folder_ + "/fonts.ppd";
        std::ofstream(path) << text;
        Host host(path);
        platform::ui::PopUpButton popup;
        WMFontListCtrlTRAV fonts;
        fonts
            .CreateControl_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
                &popup, nullptr, nullptr, nullptr, "", std::nullopt);
        ASSERT_TRUE(fonts.InitializeCtrl_withPPD(&bundle, host.ppdFile()));
        EXPECT_EQ(fonts.getFontListArray(), c.items) << c.to;
        ASSERT_EQ(popup.count(), static_cast<int>(c.items.size()));
        EXPECT_EQ(*static_cast<const std::int32_t*>(fonts.GetDefaultDataBlk()), c.defaultValue)
            << c.to;
        popup.setCurrentIndex(3);
        EXPECT_EQ(fonts.getFontType(), 2);
        popup.setCurrentIndex(1);
        EXPECT_EQ(fonts.getFontType(), 1);
        popup.setCurrentIndex(0);
        EXPECT_EQ(fonts.getFontType(), c.items[0] == "Foo" ? 0 : 1);
    }
    // Without a font list: Courier alone.
    std::string text = read(ppdWithSetting("Default01-WM"));
    text.erase(text.find("*DefaultFont:"));
    std::ofstream(folder_ + "/nofonts.ppd") << text;
    Host host(folder_ + "/nofonts.ppd");
    platform::ui::PopUpButton popup;
    WMFontListCtrlTRAV fonts;
    fonts.CreateControl_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
        &popup, nullptr, nullptr, nullptr, "", std::nullopt);
    ASSERT_TRUE(fonts.InitializeCtrl_withPPD(&bundle, host.ppdFile()));
    EXPECT_EQ(fonts.getFontListArray(), std::vector<std::string>{"Courier"});
}

}  // namespace
}  // namespace trav::watermark
