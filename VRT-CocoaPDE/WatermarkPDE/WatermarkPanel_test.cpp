// The plug-in's factory and panel in the test process, against a host of the print core's
// objects: which PPDs get a panel, the panel buttons, the help page, the summary and the paper.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkControls.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/WatermarkPanelFixture.h"

namespace trav::watermark {
namespace {

using platform::print::PDEPanel;
using testing::Host;
using testing::read;
using WatermarkPanelTest = testing::WatermarkPanelFixture;

// The setting has two parts joined by a hyphen: the first picks the layout, as in
// ZRWaterMark_Wide02, the second the help page, as in WatermarkMain_WM.htm. A panel is offered
// only if both exist, so each refused case breaks one part.
TEST_F(WatermarkPanelTest, FactoryOffersThePanelOnlyWithItsResources) {
    // The new layout needs both halves, the nib file in the bundle and a registered builder under
    // the same name.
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
    // A setting that was accepted above is refused for another kind of dialog.
    EXPECT_EQ(panelFor("Default01-WM", "another dialog"), nullptr);
    // The same setting loses its panel once its page is gone, so the factory has to look at the
    // files on each call and not remember an earlier yes.
    std::filesystem::remove(bundle_ + "/Contents/Resources/Help/WatermarkMain_WM.htm");
    EXPECT_EQ(panelFor("Default01-WM"), nullptr);
}

TEST_F(WatermarkPanelTest, ProductTypeDecidesWhetherPicturesAreOffered) {
    // MFP_SOURCE_DIR must be set when the tests run, because a std::string cannot be built from
    // the null pointer that getenv returns otherwise.
    const std::string photo =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/watermark/photo.jpg";
    // Stores one text watermark and one with the picture, so the list holds three items: None, the
    // text and the picture.
    storeWatermarks(1, photo);
    for (const auto& [setting, enabled] :
         {std::pair{"Default00-WM", false}, std::pair{"Default01-WM", true}}) {
        PDEPanel* panel = panelFor(setting);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
        // Tag 1003 is the watermark list.
        auto* list = tagged<platform::ui::PopUpButton>(panel->panelView(), 1003);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 3);
        EXPECT_TRUE(list->isItemEnabledAtIndex(1));
        // Only the picture item depends on the setting; the text item before it is enabled in both
        // cases. The picture stays in the list either way, since the count is 3 for both.
        EXPECT_EQ(list->isItemEnabledAtIndex(2), enabled) << setting;
    }
}

TEST_F(WatermarkPanelTest, NewRefusesTheThirtyThirdWatermark) {
    // The two sides of the limit: with 31 stored the 32nd may still be made, with 32 stored the
    // next one is refused.
    for (const auto& [stored, refused] : {std::pair{31u, false}, std::pair{32u, true}}) {
        storeWatermarks(stored);
        PDEPanel* panel = panelFor("Default01-WM");
        ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
        platform::ui::testing::ScriptedUser user;
        if (refused) {
            // The answer has to be lined up before the click, because the click does not return
            // until the alert or the modal window is closed.
            user.answerNextAlertWithButton("OK");
        } else {
            user.answerNextModalRun(platform::ui::ModalResponseStop);
        }
        tagged<QAbstractButton>(panel->panelView(), 1006)->click();
        // Exactly one of the two may appear: an alert without an edit window, or an edit window
        // without an alert.
        ASSERT_EQ(user.shownAlerts().size(), refused ? 1u : 0u) << stored;
        EXPECT_EQ(user.modalRuns(), refused ? 0u : 1u) << stored;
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
    // Nothing has been chosen yet, so None holds and its constraint must already be in force after
    // opening.
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    list->setCurrentIndex(3);  // value 4: the third watermark
    // Setting the index from code does not send Qt's activated signal, so the test sends it by
    // hand to stand for a user's choice.
    list->activated(3);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    del->click();
    // Four items become three, and the choice falls back to None, which disables Delete again.
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_FALSE(del->isEnabled());
    // Hiding is what stores the arrays; up to here the record is gone only from the panel's own
    // copy.
    ASSERT_TRUE(panel->shouldHide());
    platform::CFPreferencesResetForTesting();
    // Calls the free function with the printer name T, so it reads the stored records and not the
    // panel's arrays.
    EXPECT_EQ(GetWMArrayValue(std::string("T"))[kNameArray], (StringArray{"W0", "W1"}));
}

TEST_F(WatermarkPanelTest, HelpOpensThePageThePPDNames) {
    std::vector<std::string> opened;
    // Nothing is launched: the lambda takes the place of the launcher, keeps the arguments and
    // reports success.
    platform::workspace::Workspace recording(
        "/bin/true", [&](const std::string&, const std::vector<std::string>& args) {
            opened.insert(opened.end(), args.begin(), args.end());
            return true;
        });
    platform::workspace::Workspace::setSharedWorkspaceForTesting(&recording);
    PDEPanel* panel = panelFor("Default01-WM");
    ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    // False means the panel has shown the help itself and the dialog has nothing left to do.
    EXPECT_FALSE(panel->shouldShowHelp());
    // The shared workspace is a pointer to a local object, so it has to be taken back before that
    // object goes out of scope.
    platform::workspace::Workspace::setSharedWorkspaceForTesting(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    // Only the end of the address is compared, since the bundle's folder differs between runs.
    EXPECT_TRUE(opened[0].ends_with("/Contents/Resources/Help/WatermarkMain_WM.htm")) << opened[0];
}

// Without a program to show the page, the help button says so instead of doing nothing.
TEST_F(WatermarkPanelTest, HelpWithoutAViewerSaysSo) {
    // The launcher fails for any program, which leads to the error path.
    platform::workspace::Workspace noViewer("/no/such/opener", [](auto&, auto&) { return false; });
    platform::workspace::Workspace::setSharedWorkspaceForTesting(&noViewer);
    PDEPanel* panel = panelFor("Default01-WM");
    ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    platform::ui::testing::ScriptedUser user;
    // Without an answer prepared for it, the alert raised by the help call would have nobody to
    // close it.
    user.answerNextAlertWithButton("OK");
    panel->shouldShowHelp();
    platform::workspace::Workspace::setSharedWorkspaceForTesting(nullptr);
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_EQ(user.shownAlerts()[0].message, "The help page could not be opened.");
    // The second text has to name the program that could not be started, so that the user can tell
    // what is missing.
    EXPECT_NE(user.shownAlerts()[0].informativeText.find("/no/such/opener"), std::string::npos)
        << user.shownAlerts()[0].informativeText;
}

TEST_F(WatermarkPanelTest, SummaryShowsTheChoiceOnlyWithAWatermark) {
    storeWatermarks(2);
    PDEPanel* panel = panelFor("Default01-WM");
    ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    const auto none = panel->summaryInfo();
    ASSERT_TRUE(none);
    // With None chosen even the title entry is absent, although two watermarks are stored.
    EXPECT_EQ(none->size(), 1u);  // only the display order, empty
    auto* list = tagged<platform::ui::PopUpButton>(panel->panelView(), 1003);
    // Item 2 is the second stored watermark, W1, because item 0 is None.
    list->setCurrentIndex(2);
    list->activated(2);
    // Ticks the first-page check box, tag 1009, whose line is expected as "On" below.
    tagged<QAbstractButton>(panel->panelView(), 1009)->click();
    // Saving moves the state of the widgets into the controls, so the summary is read after it.
    ASSERT_TRUE(panel->saveValuesAndReturnError(nullptr));
    const auto chosen = panel->summaryInfo();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen->at("Watermark").asString(), "W1");
    EXPECT_EQ(*chosen->at("First page only").asString(), "On");
    // The foreground or background list was not touched, and its line does not appear in the
    // summary.
    EXPECT_EQ(chosen->count("Watermark printing"), 0u);
}

// Each byte of the name becomes two hexadecimal digits, and the buffer length includes the closing
// zero. A name that does not fit is cut between pairs, never inside one: length 6 leaves 5
// characters, which hold two pairs, so "ABC" gives "4142". A length of 1 has room for the zero
// alone.
TEST(WatermarkList, NamesInHexadecimalCutToWholeDigitPairs) {
    const WMOptionListCtrlTRAV list;
    // Builds the expected text for a run of the letter A, whose byte is 41 in hexadecimal.
    const auto timesA = [](int pairs) {
        std::string hex;
        while (pairs-- > 0) hex += "41";
        return hex;
    };
    const struct {
        std::string name;
        std::size_t bufferLength;
        std::string hex;
    } cases[] = {
        {"ABC", 256, "414243"},
        {"It's", 256, "49742773"},
        {"\xC3\xA9", 256, "c3a9"},
        {std::string(200, 'A'), 256, timesA(127)},  // 255 characters hold no 128th pair
        {"ABC", 6, "4142"},
        {"ABC", 1, ""},
        {"", 256, ""},
    };
    for (const auto& c : cases) {
        // Filled with # so that a missing closing zero would show up as extra characters in the
        // comparison.
        std::string buffer(c.bufferLength, '#');
        list.getWMNameOuputText_source_bufferLength(buffer.data(), c.name.c_str(), c.bufferLength);
        EXPECT_EQ(std::string(buffer.c_str()), c.hex) << c.name.size() << " " << c.bufferLength;
    }
}

// The name gives width before height, while the entries are compared as height and width:
// "Custom.595x842" must give 842 and 595. The two malformed names must fall back to the size
// marked in the PPD, 700 and 500.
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
        // Marks a custom size other than the one in the mapping name, so the result shows which of
        // the two sources was used.
        ppdMarkOption(host_->ppdFile(), "PageSize", "Custom.500x700");
        host_->settings().set("com.apple.print.PageToPaperMappingMediaName", c.mapping, false);
        EXPECT_EQ(paperEntries(*panel), std::make_pair(c.height, c.width)) << c.mapping;
    }
}

// With no page size marked, the paper comes from the page format, and that path limits it. Each
// side is cut by itself, from 1400 to 1383 in height and from 1000 to 935 in width, so the
// proportions are not kept.
TEST_F(WatermarkPanelTest, LargePaperIsClampedWithoutAMarkedPageSize) {
    storeWatermarks(1);
    PDEPanel* panel = panelFor("Default01-WM", std::string(platform::print::kPDEDialogType), false);
    // Checks the precondition of the test: a marked size would be used instead of the page format
    // set below.
    ASSERT_EQ(ppdFindMarkedChoice(host_->ppdFile(), "PageSize"), nullptr);
    host_->format().setPaper(1000, 1400, 0, 0, 1000, 1400);
    const std::pair<std::string, std::string> clamped("1383", "935");
    EXPECT_EQ(paperEntries(*panel), clamped);
}

// The window reports the button through duplicateAnswer, 1 for OK and 0 for Cancel. Each round
// uses a new window, so no answer is carried over from the one before.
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
        // The callback runs while the window is up, the only time its labels can be read and its
        // buttons clicked, since RunModel returns after it is closed.
        user.answerNextModalRun(platform::ui::ModalResponseStop, [&](QWidget& window) {
            for (auto* label : window.findChildren<QLabel*>()) {
                // A label with a picture is the icon; the one without is the message.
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

// Each case edits the PPD's font lines and checks the list, the default and the font type. Default
// values count from 1, so Helvetica, the second item, gives 2; a default that is not in the list,
// such as Palatino, gives 1. Foo-Oblique is listed as plain "Foo".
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
        // An empty search text means the PPD is used unchanged. Any other must occur in the PPD,
        // because replace throws when find has returned npos.
        if (!c.from.empty()) text.replace(text.find(c.from), c.from.size(), c.to);
        const std::string path = folder_ + "/fonts.ppd";
        std::ofstream(path) << text;
        Host host(path);
        // Declared before the control that works on it, so it is destroyed after that control.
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
        // The type follows the item now shown in the popup: 2 for the HeiseiMin font, 1 for the
        // Helvetica and Courier items, and 0 for Foo.
        EXPECT_EQ(fonts.getFontType(), 2);
        popup.setCurrentIndex(1);
        EXPECT_EQ(fonts.getFontType(), 1);
        popup.setCurrentIndex(0);
        EXPECT_EQ(fonts.getFontType(), c.items[0] == "Foo" ? 0 : 1);
    }
    // Without a font list: Courier alone.
    std::string text = read(ppdWithSetting("Default01-WM"));
    // Cuts the text from the default font line to its end, so nothing that follows that line is
    // left for the control to list.
    text.erase(text.find("*DefaultFont:"));
    std::ofstream(folder_ + "/nofonts.ppd") << text;
    Host host(folder_ + "/nofonts.ppd");
    platform::ui::PopUpButton popup;
    WMFontListCtrlTRAV fonts;
    fonts.CreateControl_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
        &popup, nullptr, nullptr, nullptr, "", std::nullopt);
    ASSERT_TRUE(fonts.InitializeCtrl_withPPD(&bundle, host.ppdFile()));
    // Initialization still succeeds, and the list is never empty: one font remains to choose.
    EXPECT_EQ(fonts.getFontListArray(), std::vector<std::string>{"Courier"});
}

}  // namespace
}  // namespace trav::watermark
