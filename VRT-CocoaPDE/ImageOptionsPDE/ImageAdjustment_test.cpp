// The image adjustment windows and the image-options buttons on variants of the adjustment
// fixture PPD, opened by the image settings button with the test's user answering the modal run:
// which window a PPD gets, what opening shows, what Cancel and OK put back or mirror, the
// windows' constraints against libcups' own conflict test, and the buttons' pages and checks.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageAdjustmentWindows.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/testing/CountingControl.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/testing/ImageOptionsPanelFixture.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace trav::imageoptions {
namespace {

using namespace ::imageoptions;
using Panel = ImageOptionsRSLWTRAVPDEmrdak15;
using ImageAdjustment = ImageOptionsPanelFixture;

// A Boolean option of the PPD, off by default.
std::string booleanOption(const std::string& keyword) {
    // The result is one complete OpenUI/CloseUI block ending in a newline, so blocks for several
    // keywords can simply be joined, as the "both" case below does. The default is False, so a
    // later "True" mark can only come from something the test did.
    return "*OpenUI *" + keyword + "/" + keyword + ": Boolean\n*OrderDependency: 10 AnySetup *" +
           keyword + "\n*Default" + keyword + ": False\n*" + keyword + " False/Off: \"\"\n*" +
           keyword + " True/On: \"\"\n*CloseUI: *" + keyword + "\n";
}

// The control's widget must be a PopUpButton, because the result of the cast is dereferenced
// without a check. Use it for list controls only.
platform::ui::PopUpButton& popUp(BaseControlTRAVWatermark& control) {
    return *dynamic_cast<platform::ui::PopUpButton*>(control.GetControlPtr());
}

// The lookup takes the tag by address, which is why the by-value parameter is passed on as a
// pointer. EXPECT_NE prints a missing tag but does not end the test, so callers must pass a tag
// that the window has.
BaseControlTRAVWatermark& control(BasePrintPanelTRAVWatermark& window, std::int32_t tag) {
    BaseControlTRAVWatermark* found = window.GetPanelControl(&tag);
    EXPECT_NE(found, nullptr) << tag;
    return *found;
}

// Acts as a user picking an item. Setting the index changes only the widget; the requested action
// then runs the control's own handling, which marks the PPD and applies the constraints. The index
// has to be set first so that the handling finds the new selection.
void choose(BasePrintPanelTRAVWatermark& window, std::int32_t tag, int index) {
    BaseControlTRAVWatermark& list = control(window, tag);
    popUp(list).setCurrentIndex(index);
    list.RequestControlAction(list.GetControlPtr());
}

// Reads the mark in the host's PPD and not the widget, so a test can tell what was stored from
// what a list shows. An option that is absent or has no marked choice gives an empty string.
std::string marked(trav::testing::FixtureDialogCallback& host, const char* keyword) {
    const ppd_choice_t* choice = ppdFindMarkedChoice(host.ppdFile(), keyword);
    return choice ? choice->choice : "";
}

// The button is searched by object name among all descendants of the window and must exist. Qt
// ignores click() on a disabled button, so the button also has to be enabled for anything to
// happen.
void click(QWidget& window, const char* name) {
    window.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

// Opens the window of the image settings button, with `act` as the user; the window's name.
std::string openAdjustment(Panel& panel, std::function<void(QWidget&)> act = {}) {
    // The answer is queued before the button's action is requested, because the modal run takes
    // place inside that request. The lambda may capture locals by reference since they outlive the
    // run.
    platform::ui::testing::ScriptedUser user;
    std::string opened;
    user.answerNextModalRun(platform::ui::ModalResponseStop, [&](QWidget& window) {
        opened = window.objectName().toStdString();
        if (act) act(window);
    });
    panel.getImageSettingsButton()->RequestControlAction(
        panel.getImageSettingsButton()->GetControlPtr());
    // Exactly one run is expected. A settings button that finds no window returns without opening
    // one, which would leave the count at 0 and the returned name empty.
    EXPECT_EQ(user.modalRuns(), 1u);
    return opened;
}

// Runs the four combinations of the two options. Either one is enough for the black-overprint
// window, and the panel must have built only the window that the button opens: the getter of the
// other one has to return null.
TEST_F(ImageAdjustment, EitherOverprintOptionGetsTheBlackOverprintWindow) {
    const struct Case {
        const char* name;
        std::string options;
        const char* window;
    } cases[] = {
        {"both", booleanOption(kBlackOverprint) + booleanOption(kInvalidateColorProfile),
         "imageAdjustmentBlackOverWnd"},
        {"overprint", booleanOption(kBlackOverprint), "imageAdjustmentBlackOverWnd"},
        {"profile", booleanOption(kInvalidateColorProfile), "imageAdjustmentBlackOverWnd"},
        {"neither", "", "imageAdjustmentWnd"},
    };
    // Each case opens a new panel on a new host, because the choice of window depends on the PPD
    // that the panel was opened with.
    for (const Case& c : cases) {
        trav::testing::FixtureDialogCallback host;
        auto panel =
            openedPanel(host, variant(c.name, "Default00-Default00", "", c.options, "adjust.ppd"));
        ASSERT_TRUE(panel) << c.name;
        EXPECT_EQ(openAdjustment(*panel), c.window) << c.name;
        const bool blackOver = std::string(c.window) == "imageAdjustmentBlackOverWnd";
        EXPECT_EQ(panel->getImageAdjustmentBlackOverWnd() != nullptr, blackOver) << c.name;
        EXPECT_EQ(panel->getImageAdjustmentWnd() != nullptr, !blackOver) << c.name;
    }
}

// The dropped text is the common beginning of ZRCMYKCorrectionSTD and ZRCMYKCorrectionTarget, so
// one string stands for both options. The second case drops nothing and shows that the group is
// otherwise kept.
TEST_F(ImageAdjustment, CMYKGroupIsHiddenWithoutEitherCMYKOption) {
    for (const auto& [drop, hidden] : {std::pair{"ZRCMYKCorrection", true}, {"", false}}) {
        trav::testing::FixtureDialogCallback host;
        auto panel = openedPanel(host, variant(hidden ? "nocmyk" : "cmyk", "Default00-Default00",
                                               drop, "", "adjust.ppd"));
        ASSERT_TRUE(panel);
        auto* window = dynamic_cast<ImageAdjustmentWndTRAV*>(panel->getImageAdjustmentWnd());
        ASSERT_NE(window, nullptr);
        // isHidden() tells whether the group itself was hidden. isVisible() would not do here,
        // since it is false for every child of a window that has not been shown.
        EXPECT_EQ(window->cmykGroupBox().GetControlPtr()->isHidden(), hidden) << drop;
    }
}

// The panel is set to item 1 (Vivid) first, so the window must open on 1. Picking item 0 in the
// window marks Perceptual, and Cancel has to bring back Vivid along with the sRGB, Off and Off of
// the other RGB lists. The CMYK picks of the same session, Japan and Coated, stay marked.
TEST_F(ImageAdjustment, CancelPutsBackTheRGBMarksOnlyAndOpeningShowsThePanelsCorrection) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("cancel", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    BasePrintPanelTRAVWatermark& window = *panel->getImageAdjustmentWnd();
    choose(*panel, kRGBCorrectionListTag, 1);
    // Starts at -1 so that a lambda that never ran cannot be mistaken for one that saw item 1.
    int shown = -1;
    openAdjustment(*panel, [&](QWidget& widget) {
        shown = popUp(control(window, kIARGBCorrectionListTag)).currentIndex();
        choose(window, kIARGBCorrectionListTag, 0);
        choose(window, kIARGBInputProfileListTag, 1);
        choose(window, kIARGBGammaListTag, 2);
        choose(window, kIAColorTemperatureListTag, 2);
        choose(window, kIACMYKCorrectionListTag, 1);
        choose(window, kIATargetPaperListTag, 1);
        // Checked while the window is still open. Without proof that the picks reached the PPD,
        // the checks after Cancel could pass although nothing had changed in between.
        EXPECT_EQ(marked(host, "ZRRGBCorrection"), "Perceptual");
        EXPECT_EQ(marked(host, "ZRColorTemperature"), "K6500");
        click(widget, "cancelButtonIA");
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(marked(host, "ZRRGBCorrection"), "Vivid");
    EXPECT_EQ(marked(host, "ZRRGBInputProfile"), "sRGB");
    EXPECT_EQ(marked(host, "ZRRGBGammaCorrection"), "Off");
    EXPECT_EQ(marked(host, "ZRColorTemperature"), "Off");
    EXPECT_EQ(marked(host, "ZRCMYKCorrectionSTD"), "Japan");
    EXPECT_EQ(marked(host, "ZRCMYKCorrectionTarget"), "Coated");
    // Whatever the window showed when it closed, it opens on the panel's correction.
    openAdjustment(*panel, [&](QWidget&) {
        shown = popUp(control(window, kIARGBCorrectionListTag)).currentIndex();
    });
    EXPECT_EQ(shown, 1);
}

// Sets an RGB list and the check box in one session, then cancels. The temperature returns to Off
// while the check box keeps its True mark, because the restore covers the four RGB lists and
// nothing else.
TEST_F(ImageAdjustment, CancelLeavesTheColourProfileMark) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("profile", "Default00-Default00", "",
                                           booleanOption(kInvalidateColorProfile), "adjust.ppd"));
    ASSERT_TRUE(panel);
    auto& window =
        dynamic_cast<ImageAdjustmentBlackOverWndTRAV&>(*panel->getImageAdjustmentBlackOverWnd());
    openAdjustment(*panel, [&](QWidget& widget) {
        choose(window, kIAColorTemperatureListTag, 2);
        GCheckBoxExtTRAV* box = window.checkBox();
        // As with the lists, changing the state and requesting the action are separate steps; the
        // second one is what marks the PPD.
        platform::ui::setButtonState(*box->GetControlPtr(), 1);
        box->RequestControlAction(box->GetControlPtr());
        EXPECT_EQ(marked(host, "ZRInvalidateColorProfile"), "True");
        click(widget, "cancelButtonIA");
    });
    EXPECT_EQ(marked(host, "ZRColorTemperature"), "Off");
    EXPECT_EQ(marked(host, "ZRInvalidateColorProfile"), "True");
}

// Two separate mechanisms act on the target paper and its title: the CMYK correction disables them
// through constraints, while the plugin type hides them. The test checks the constraint count for
// the first and the hidden state for the second.
TEST_F(ImageAdjustment, TargetPaperFollowsTheCMYKCorrectionAndThePluginType) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("target", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    BasePrintPanelTRAVWatermark& window = *panel->getImageAdjustmentWnd();
    // With the advanced settings, nothing else disables the target paper.
    auto* advanced = panel->getgraphicsadvanceSetRdioCtrl();
    platform::ui::setButtonState(*advanced->GetControlPtr(), 1);
    advanced->RequestControlAction(advanced->GetControlPtr());
    // A control counts the constraints laid on it, so any count above 0 means disabled, whichever
    // rule added it.
    auto disabled = [&](std::int32_t tag) { return control(window, tag).constrainCount() > 0; };
    // Item 0 disables the paper, and items 1 and 2 free it. Returning to 0 after 1 shows that the
    // constraint is laid again and not just left over from the start.
    for (const auto& [index, off] : {std::pair{0, true}, {1, false}, {0, true}, {2, false}}) {
        choose(window, kIACMYKCorrectionListTag, index);
        EXPECT_EQ(disabled(kIATargetPaperListTag), off) << index;
        EXPECT_EQ(disabled(kIATargetPaperTitleTag), off) << index;
    }
    BaseControlTRAVWatermark* pluginType = nullptr;
    // The list is found by the object name of its widget, going through all controls of the
    // window.
    for (const auto& each : window.getCtrlGroupArrayRef()) {
        if (each->GetControlPtr()->objectName() == "plugintypeListIA") pluginType = each.get();
    }
    ASSERT_NE(pluginType, nullptr);
    // Item 3 hides the paper, and the items 0 and 4 show it again. Trying 4 directly after 3 rules
    // out a condition such as "3 or higher".
    for (const auto& [index, hidden] : {std::pair{3, true}, {0, false}, {3, true}, {4, false}}) {
        popUp(*pluginType).setCurrentIndex(index);
        pluginType->RequestControlAction(pluginType->GetControlPtr());
        EXPECT_EQ(control(window, kIATargetPaperListTag).GetControlPtr()->isHidden(), hidden);
        EXPECT_EQ(control(window, kIATargetPaperTitleTag).GetControlPtr()->isHidden(), hidden);
    }
}

// Goes through twelve tags, 501 to 506 and 511 to 516. In the basic settings each has at least one
// constraint except the gamma list and its title, which must have none.
TEST_F(ImageAdjustment, BasicSettingsLeaveOnlyTheGammaEnabled) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("basic", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    BasePrintPanelTRAVWatermark& window = *panel->getImageAdjustmentWnd();
    const std::int32_t tags[] = {501, 502, 503, 504, 505, 506, 511, 512, 513, 514, 515, 516};
    for (std::int32_t tag : tags) {
        const bool gamma = tag == kIARGBGammaListTag || tag == kIARGBGammaTitleTag;
        EXPECT_EQ(control(window, tag).constrainCount() > 0, !gamma) << tag;
    }
    auto* advanced = panel->getgraphicsadvanceSetRdioCtrl();
    platform::ui::setButtonState(*advanced->GetControlPtr(), 1);
    advanced->RequestControlAction(advanced->GetControlPtr());
    // Switching to the advanced settings must bring each count to exactly 0. A constraint that was
    // added twice and released once would leave 1 and keep the control disabled.
    for (std::int32_t tag : tags) EXPECT_EQ(control(window, tag).constrainCount(), 0) << tag;
}

// The expected state of each profile item is worked out by libcups and not written into the test,
// so the window's constraint table is compared with the conflicts that the PPD itself declares.
TEST_F(ImageAdjustment, ConflictingChoicesAreDisabledAfterEveryRefresh) {
    trav::testing::FixtureDialogCallback host;
    const std::string path = variant("conflict", "Default00-Default00", "", "", "adjust.ppd");
    auto panel = openedPanel(host, path);
    ASSERT_TRUE(panel);
    auto& window = dynamic_cast<ImageAdjustmentWindowTRAV&>(*panel->getImageAdjustmentWnd());
    // libcups' own answer for each input profile under the temperature, on a copy of the PPD.
    auto conflicts = [&](const char* temperature, const char* profile) {
        ppd_file_t* copy = ppdOpenFile(path.c_str());
        // The defaults are marked first so that only the temperature and the profile can differ
        // from them. ppdConflicts counts conflicts over the whole file, so a conflict among the
        // defaults would be counted as well.
        ppdMarkDefaults(copy);
        ppdMarkOption(copy, "ZRColorTemperature", temperature);
        ppdMarkOption(copy, "ZRRGBInputProfile", profile);
        const int found = ppdConflicts(copy);
        // The copy has to be closed on each call: the lambda runs 3 x 2 x 2 = 12 times in this
        // test.
        ppdClose(copy);
        return found > 0;
    };
    auto& profiles = popUp(control(window, kIARGBInputProfileListTag));
    // K5000 conflicts with AdobeRGB and Off does not, so item 1 is disabled, enabled and disabled
    // again. The return to K5000 catches a constraint that works only the first time.
    for (const auto& [index, temperature] : {std::pair{1, "K5000"}, {0, "Off"}, {1, "K5000"}}) {
        choose(window, kIAColorTemperatureListTag, index);
        // The first pass checks the state right after the choice, the second after SyncMarkedPPD.
        // A refresh must neither lose the constraint nor lay it where the marks do not conflict.
        for (int refresh = 0; refresh < 2; ++refresh) {
            for (const auto& [item, profile] : {std::pair{0, "sRGB"}, {1, "AdobeRGB"}}) {
                EXPECT_EQ(profiles.isItemEnabledAtIndex(item), !conflicts(temperature, profile))
                    << temperature << " " << profile;
            }
            window.SyncMarkedPPD();
        }
    }
}

// Item 0 of the colour mode yields summary entries and item 1 yields none. The final 0 shows that
// the entries come back once colour is chosen again.
TEST_F(ImageAdjustment, WindowAddsNoSummaryWithoutColour) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("summary", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    BasePrintPanelTRAVWatermark& window = *panel->getImageAdjustmentWnd();
    for (const auto& [index, entries] : {std::pair{0, true}, {1, false}, {0, true}}) {
        choose(*panel, kColorModeListTag, index);
        // Both containers are new for each pass, since entries left from the pass before would
        // hide an empty result.
        platform::PlistValue::Dictionary summary;
        platform::PlistValue::Array order;
        window.GetSummaryText_orderArray(summary, order);
        EXPECT_EQ(!summary.empty(), entries) << index;
    }
}

TEST_F(ImageAdjustment, OKMirrorsTheCorrectionIntoThePanelAndLeavesAMatchAlone) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("ok", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    BasePrintPanelTRAVWatermark& window = *panel->getImageAdjustmentWnd();
    auto& panelList = popUp(*panel->getrgbccPopupList());
    // The panel has to start on item 0, otherwise the 1 expected after OK would not prove that the
    // window's choice was copied.
    ASSERT_EQ(panelList.currentIndex(), 0);
    openAdjustment(*panel, [&](QWidget& widget) {
        choose(window, kIARGBCorrectionListTag, 1);
        click(widget, "OKButtonIA");
    });
    EXPECT_EQ(panelList.currentIndex(), 1);
    EXPECT_EQ(marked(host, "ZRRGBCorrection"), "Vivid");
    std::vector<std::string> whileOK;
    // Both lists now show item 1, so the sync returns before it requests the target's action, and
    // the host must see no request at all.
    openAdjustment(*panel, [&](QWidget& widget) {
        // Cleared just before the click, so that requests made while the window was opening are
        // not counted against the OK button.
        host.requests().clear();
        click(widget, "OKButtonIA");
        whileOK = host.requests();
    });
    EXPECT_TRUE(whileOK.empty());
    EXPECT_EQ(panelList.currentIndex(), 1);
}

// Builds a bare window with two counting controls in place of a panel. When the second one
// refuses, the handler leaves before any copying, so even the accepting control shows 0 copies and
// the window stays visible. When both accept, each is copied once and the window closes.
TEST_F(ImageAdjustment, OKWithARefusedEntryKeepsTheWindowOpenAndCopiesNothing) {
    for (const bool refusing : {true, false}) {
        // Declared before the window object, so it is destroyed after it: the controls are gone
        // before the widgets they refer to.
        QWidget widget;
        auto* ok = new QPushButton(&widget);
        PopupWinInPanelTRAVWatermark window;
        window.PopupWinInPanel_theWinTitleStr(&widget, "Color Balance Window Title String");
        auto accepting = std::make_unique<CountingControl>(new QWidget(&widget), true);
        auto refusingOne = std::make_unique<CountingControl>(new QWidget(&widget), !refusing);
        // Ownership moves to the window below. These plain pointers stay valid until the window is
        // destroyed at the end of the pass.
        CountingControl* first = accepting.get();
        CountingControl* second = refusingOne.get();
        window.RunTimeAddNewControl(std::move(accepting));
        window.RunTimeAddNewControl(std::move(refusingOne));
        auto button = std::make_unique<GOKButtonTRAV>();
        button->CreateControl_withTitle(ok, "OK Button Text");
        GOKButtonTRAV* kept = button.get();
        window.RunTimeAddNewControl(std::move(button));
        widget.show();
        // True is expected in both passes, because the result says that the click was handled and
        // not that the window closed.
        EXPECT_TRUE(kept->UIEventHandler());
        EXPECT_EQ(widget.isVisible(), refusing);
        EXPECT_EQ(first->copies, refusing ? 0 : 1);
        EXPECT_EQ(second->copies, refusing ? 0 : 1);
    }
}

// Covers both uses of the restore button, in the window and on the panel. Temperature K5000
// disables AdobeRGB; once the default Off is back, the item must be enabled again, which shows
// that the conflicts are worked out anew after the reset.
TEST_F(ImageAdjustment, RestoreDefaultsReturnsThePPDDefaultsAndTheirConflicts) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("restore", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    BasePrintPanelTRAVWatermark& window = *panel->getImageAdjustmentWnd();
    auto* advanced = panel->getgraphicsadvanceSetRdioCtrl();
    platform::ui::setButtonState(*advanced->GetControlPtr(), 1);
    advanced->RequestControlAction(advanced->GetControlPtr());
    choose(window, kIAColorTemperatureListTag, 1);
    choose(window, kIARGBGammaListTag, 2);
    auto& profiles = popUp(control(window, kIARGBInputProfileListTag));
    EXPECT_FALSE(profiles.isItemEnabledAtIndex(1));
    openAdjustment(*panel, [&](QWidget& widget) { click(widget, "restoredefaButtonIA"); });
    EXPECT_EQ(popUp(control(window, kIAColorTemperatureListTag)).currentIndex(), 0);
    EXPECT_EQ(popUp(control(window, kIARGBGammaListTag)).currentIndex(), 0);
    EXPECT_EQ(marked(host, "ZRColorTemperature"), "Off");
    EXPECT_TRUE(profiles.isItemEnabledAtIndex(1));
    // The panel's own button: the screen and output mode back to the PPD's defaults.
    choose(*panel, kScreenListTag, 2);
    choose(*panel, kOutputModeListTag, 2);
    BaseControlTRAVWatermark* restore = nullptr;
    // The panel's restore button is found by its type, by casting each control in turn.
    for (const auto& each : panel->getCtrlGroupArrayRef()) {
        if (dynamic_cast<GRestoreDefaultButtonTRAV*>(each.get())) restore = each.get();
    }
    ASSERT_NE(restore, nullptr);
    restore->RequestControlAction(restore->GetControlPtr());
    EXPECT_EQ(popUp(*panel->getscreenList()).currentIndex(), 0);
    EXPECT_EQ(popUp(*panel->getoutputmodePopupList()).currentIndex(), 0);
    EXPECT_EQ(marked(host, "ZREngineScreen"), "Auto");
    EXPECT_EQ(marked(host, "ZROutputMode"), "Normal");
}

// The fixture's attribute value "Default00-Default00" contributes "Default00", so "Graphics.htm"
// becomes "Graphics_Default00.htm" and "ImageAdj.htm" becomes "ImageAdj_Default00.htm". A page
// that is not in the rename table keeps its name.
TEST_F(ImageAdjustment, HelpPagesAreRenamedFromTheSettingsAttribute) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("help", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getHelpButton()->helpFileName(), "Graphics_Default00.htm");
    GHelpButtonTRAV* windowHelp = nullptr;
    for (const auto& each : panel->getImageAdjustmentWnd()->getCtrlGroupArrayRef()) {
        if (auto* help = dynamic_cast<GHelpButtonTRAV*>(each.get())) windowHelp = help;
    }
    ASSERT_NE(windowHelp, nullptr);
    EXPECT_EQ(windowHelp->helpFileName(), "ImageAdj_Default00.htm");
    QPushButton widget;
    GHelpButtonTRAV other;
    other.CreateControl_withHelpName(&widget, "Other.htm");
    // The null bundle is accepted, and a page without a match still counts as a successful
    // initialization.
    EXPECT_TRUE(other.InitializeCtrl_withPPD(nullptr, host.ppdFile()));
    EXPECT_EQ(other.helpFileName(), "Other.htm");
}

}  // namespace
}  // namespace trav::imageoptions
