// The image-options panel's own controls on variants of the adjustment fixture PPD, through the
// host's dialog and the choices it is asked to mark: the brightness slider and its labels, the
// RGB correction list's items, the screen list's reset, the settings radio buttons, the plug-in
// type and the output mode with the mailbox choice.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/testing/ImageOptionsPanelFixture.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/PopUpButton.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace trav::imageoptions {
namespace {

using Panel = ImageOptionsRSLWTRAVPDEmrdak15;
using ImageOptionsControls = ImageOptionsPanelFixture;
using ::imageoptions::kAdvancedRadioTag;
using ::imageoptions::kBasicRadioTag;
using ::imageoptions::kBrightnessMaximumTag;
using ::imageoptions::kBrightnessMinimumTag;
using ::imageoptions::kImageTypeListTag;
using ::imageoptions::kOutputModeTitleTag;

// The control must be backed by a pop-up button: the cast's result is dereferenced at once, with
// no check for null.
platform::ui::PopUpButton& popUp(BaseControlTRAVWatermark& control) {
    return *dynamic_cast<platform::ui::PopUpButton*>(control.GetControlPtr());
}

// The user's choice of the item.
void choose(BaseControlTRAVWatermark& list, int index) {
    // The index is set before the action is requested, so that whatever the action reads from the
    // widget is already the new item. Tests that want the item shown but not acted on set the
    // index alone.
    popUp(list).setCurrentIndex(index);
    list.RequestControlAction(list.GetControlPtr());
}

// GetPanelControl takes the tag by address, which the by-value parameter provides. The tag must
// belong to a control of the panel; a widget that is not a label gives an empty text.
std::string textOf(Panel& panel, std::int32_t tag) {
    auto* label = qobject_cast<QLabel*>(panel.GetPanelControl(&tag)->GetControlPtr());
    return label ? label->text().toStdString() : "";
}

// The adjustment fixture with the option's choices (and its default) replaced.
std::string withChoices(const std::string& keyword, const std::string& defaultChoice,
                        const std::vector<std::string>& choices) {
    std::istringstream lines(fixtureText("adjust.ppd"));
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        // The space after the keyword ends the match, so an option whose name merely starts with
        // the keyword keeps its choices. The *OpenUI line starts differently and stays as well.
        if (line.rfind("*" + keyword + " ", 0) == 0) continue;
        // The default line is the anchor: all new choices are written right after it, in the order
        // given. A fixture without this line for the keyword would lose the old choices and gain
        // none.
        if (line.rfind("*Default" + keyword + ":", 0) == 0) {
            out += "*Default" + keyword + ": " + defaultChoice + "\n";
            for (const std::string& choice : choices) {
                // Each choice doubles as its own display text and has empty code; choice 3 of
                // ZRBrightness becomes *ZRBrightness 3/3: "". Tests can therefore compare item
                // texts with choice names directly.
                out += "*" + keyword + " " + choice + "/" + choice + ": \"\"\n";
            }
            continue;
        }
        // getline strips the newline, so it is put back for every line that is kept.
        out += line + "\n";
    }
    return out;
}

TEST_F(ImageOptionsControls, BrightnessSliderRunsOverTheChoicesFromTheHighest) {
    const struct Case {
        const char* name;
        // The second case names a default that is not among the seven choices; the slider's
        // default is then expected to be 0.
        const char* ppdDefault;
        std::int32_t defaultValue;
    } cases[] = {{"marked default", "2", 2}, {"default among none", "9", 0}};
    for (const Case& c : cases) {
        // A new host for each case, so marks and requests of the previous PPD cannot leak into
        // this one.
        trav::testing::FixtureDialogCallback host;
        auto panel =
            openedPanel(host, write(c.name, withChoices(::imageoptions::kBrightness, c.ppdDefault,
                                                        {"3", "2", "1", "0", "-1", "-2", "-3"})));
        ASSERT_TRUE(panel) << c.name;
        GPPDSliderBarControlTRAV* slider = panel->getbrightnessSlider();
        auto& widget = *qobject_cast<QSlider*>(slider->GetControlPtr());
        EXPECT_EQ(widget.minimum(), -3) << c.name;
        EXPECT_EQ(widget.maximum(), 3) << c.name;
        // One tick per choice: with a range from -3 to 3 and an interval of 1, 6 / 1 + 1 gives 7.
        EXPECT_EQ((widget.maximum() - widget.minimum()) / widget.tickInterval() + 1, 7);
        EXPECT_EQ(textOf(*panel, kBrightnessMinimumTag), "-3");
        // The upper label carries an explicit plus sign, while the choice sent for the same value
        // is a plain "3".
        EXPECT_EQ(textOf(*panel, kBrightnessMaximumTag), "+3");
        slider->SetControlValueToDefault();
        EXPECT_EQ(BlockNumber(slider->GetControlBlkPtr()), c.defaultValue) << c.name;
        // Both ends and the middle are tried, which would expose a mapping from value to choice
        // that is reversed or shifted by one: the highest value belongs to the first choice in the
        // PPD.
        for (const auto& [value, choice] : {std::pair{3, "3"}, {-3, "-3"}, {0, "0"}}) {
            host.requests().clear();
            // The value goes straight into the control's data, past the widget, so the write to
            // the ticket is tested alone. Comparing the whole request list also proves that
            // nothing else is sent.
            SetBlockNumber(slider->GetControlBlkPtr(), value);
            EXPECT_TRUE(slider->SetValueToTicket_withParam(nullptr, false));
            EXPECT_EQ(host.requests(),
                      std::vector<std::string>{std::string("ZRBrightness=") + choice});
        }
    }
}

TEST_F(ImageOptionsControls, PanelWithoutBrightnessKeepsTheInitialRangeAndReportsItAbsent) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(
        host, variant("nobright", "Default00-Default00", "ZRBrightness", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    auto& widget = *qobject_cast<QSlider*>(panel->getbrightnessSlider()->GetControlPtr());
    // With no choices to derive a range from, the slider stays at -5 to 5, wider than the -3 to 3
    // that the seven choices give in the test above.
    EXPECT_EQ(widget.minimum(), -5);
    EXPECT_EQ(widget.maximum(), 5);
    // Reported absent: with every other keyword reported present no product type matches.
    auto& checker = ::imageoptions::CPPDChecker::Instance();
    for (const char* keyword : ::imageoptions::kProductTypeKeywords) {
        // Brightness is skipped so that the panel's own report on it stands. Overwriting it here
        // would hide what the panel reported, and the failed check would no longer depend on it.
        if (std::string(keyword) != ::imageoptions::kBrightness) checker.AddCheck(keyword, true);
    }
    EXPECT_FALSE(checker.RunCheck());
}

TEST_F(ImageOptionsControls, RGBCorrectionItemsSendTheChoiceTheyShow) {
    const struct Case {
        const char* name;
        std::vector<std::string> choices;
        std::vector<std::string> items;
        // The item with "Perceptual", wherever the PPD lists it, although the PPD's default is
        // "Vivid" in all three cases. "None" is no item, so with "None" first, item 0 is the PPD's
        // second choice.
        int preselected;
    } cases[] = {
        {"none first", {"None", "Perceptual", "Vivid"}, {"Perceptual", "Vivid"}, 0},
        {"none last", {"Vivid", "Perceptual", "None"}, {"Vivid", "Perceptual"}, 1},
        {"without none", {"Vivid", "Perceptual", "Deep"}, {"Vivid", "Perceptual", "Deep"}, 1},
    };
    for (const Case& c : cases) {
        trav::testing::FixtureDialogCallback host;
        auto panel = openedPanel(
            host, write(c.name, withChoices(::imageoptions::kRGBCorrection, "Vivid", c.choices)));
        ASSERT_TRUE(panel) << c.name;
        RGBCorrectionListCtrlTRAV* list = panel->getrgbccPopupList();
        auto& items = popUp(*list);
        // Fatal on a mismatch, because the loop below indexes the expected items by the widget's
        // count.
        ASSERT_EQ(items.count(), static_cast<int>(c.items.size())) << c.name;
        // The default goes into the control's data first and is then shown; in the other order the
        // widget would show the data from before the reset.
        list->SetControlValueToDefault();
        list->SetControlValueToUI();
        EXPECT_EQ(items.currentIndex(), c.preselected) << c.name;
        for (int m = 0; m < items.count(); ++m) {
            EXPECT_EQ(items.itemText(m).toStdString(), c.items[m]) << c.name;
            host.requests().clear();
            // The first pass of the "none first" case picks the item already shown; it must still
            // be sent, like any other.
            choose(*list, m);
            list->SetValueFromUIToControl();
            list->SetValueToTicket_withParam(nullptr, false);
            // Marked on the choice and written at the save; a change resets the screen too.
            std::vector<std::string> sent;
            for (const std::string& request : host.requests()) {
                // Other options' requests are filtered out, and the order and number of this
                // option's are kept, so a missing or repeated one fails the comparison.
                if (request.rfind("ZRRGBCorrection=", 0) == 0) sent.push_back(request);
            }
            const std::string shown = "ZRRGBCorrection=" + c.items[m];
            EXPECT_EQ(sent, (std::vector<std::string>{shown, shown})) << c.name << m;
        }
    }
}

TEST_F(ImageOptionsControls, PrintingWithoutColourSendsNoneForTheRGBCorrection) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("black", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    // A correction is chosen while printing is still in colour, so that the print has a choice to
    // override with "None".
    choose(*panel->getrgbccPopupList(), 1);
    choose(*panel->getcolormodePopupList(), 1);
    // Cleared after both choices: choosing a correction sends it at once, and that earlier request
    // would spoil the search for "Vivid" below.
    host.requests().clear();
    EXPECT_TRUE(panel->shouldPrint());
    const auto& sent = host.requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "ZRRGBCorrection=None"), sent.end());
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "ZRRGBCorrection=Vivid"), sent.end());
}

TEST_F(ImageOptionsControls, ImageTypeChangeResetsTheScreenButRestoringKeepsIt) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("screen", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    auto& screen = popUp(*panel->getscreenList());
    // Item 0 is chosen first so that item 1 is a real change later, after the screen has been
    // moved away from its first item.
    choose(*panel->getimageTypePopupList(), 0);
    choose(*panel->getscreenList(), 2);
    choose(*panel->getimageTypePopupList(), 1);
    EXPECT_EQ(screen.currentIndex(), 0);
    // The reset must reach the PPD's marks as well as the widget, or the job would still carry the
    // old screen.
    EXPECT_STREQ(ppdFindMarkedChoice(host.ppdFile(), "ZREngineScreen")->choice, "Auto");
    // Saved settings with another image type and the Fine screen.
    ppdMarkOption(host.ppdFile(), "ZRRGBImageType", "Photo");
    // Marked directly in the PPD, past the panel's controls. Restoring then moves the image type
    // from item 1 back to 0, a change that would set the screen to "Auto" had the user made it.
    ppdMarkOption(host.ppdFile(), "ZREngineScreen", "Fine");
    EXPECT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    EXPECT_EQ(popUp(*panel->getimageTypePopupList()).currentIndex(), 0);
    EXPECT_EQ(screen.currentIndex(), 2);
    EXPECT_STREQ(ppdFindMarkedChoice(host.ppdFile(), "ZREngineScreen")->choice, "Fine");
}

TEST_F(ImageOptionsControls, ClickingTheSelectedRadioButtonAppliesNothing) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("radio", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    GRadioButtonTRAV* basic = panel->getgraphicsbasicSetRdioCtrl();
    GRadioButtonTRAV* advanced = panel->getgraphicsadvanceSetRdioCtrl();
    BaseControlTRAVWatermark* imageType = panel->GetPanelControl(&kImageTypeListTag);
    ASSERT_TRUE(basic->IsChecked());
    EXPECT_FALSE(panel->IsAdvancedSettingAvailable());
    basic->RequestControlAction(basic->GetControlPtr());
    // The hide count of a control that the settings tables govern shows whether a table was
    // applied: 0 means that the click on the selected button did nothing.
    EXPECT_EQ(imageType->hideCount(), 0);
    EXPECT_TRUE(basic->IsChecked());
    // The other button takes the selection and applies both buttons' tables once.
    platform::ui::setButtonState(*advanced->GetControlPtr(), 1);
    advanced->RequestControlAction(advanced->GetControlPtr());
    EXPECT_FALSE(basic->IsChecked());
    EXPECT_EQ(imageType->hideCount(), 1);
    advanced->RequestControlAction(advanced->GetControlPtr());
    EXPECT_EQ(imageType->hideCount(), 1);
    // The advanced setting is asked for after this copy from the UI, so the answer reflects the
    // button now selected.
    panel->SetValueFromUIToControl();
    EXPECT_TRUE(panel->IsAdvancedSettingAvailable());
    EXPECT_EQ(panel->GetPanelControl(&kBasicRadioTag), basic);
    EXPECT_EQ(panel->GetPanelControl(&kAdvancedRadioTag), advanced);
}

TEST_F(ImageOptionsControls, PluginTypeBelowOneKeepsTheDefault) {
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, variant("type", "Default00-Default00", "", "", "adjust.ppd"));
    ASSERT_TRUE(panel);
    // The fixture's options match no product type: the list keeps its first item.
    EXPECT_EQ(panel->pluginTypeIniData()->head.defaultValue, 1);
    // The values are given in this order to one panel, and each step builds on the last. The final
    // 0 keeps the 4 set just before it, so a value below one leaves the current default alone
    // instead of resetting it to 1.
    for (const auto& [given, kept] : {std::pair{0, 1}, {-2, 1}, {4, 4}, {0, 4}}) {
        panel->getpluginTypeList()->SetPluginType(given);
        EXPECT_EQ(panel->pluginTypeIniData()->head.defaultValue, kept) << given;
    }
}

TEST_F(ImageOptionsControls, MailboxJobsTakeTheOutputModeTheAttributeNames) {
    const struct Case {
        const char* name;
        const char* attribute;  // none: absent
        bool mailbox;
        bool late;  // the print type chosen after the panel was shown
        bool disabled;
        // Counted from one: "Photo" at index 2 gives 3 and "Fine" gives 2. A choice that the
        // attribute names but the PPD lacks gives 0, which leaves no summary entry and no request.
        std::int32_t data;     // after a UI copy with "Photo" shown
        const char* summary;   // none: no entry
        const char* reported;  // the output mode the print asks to mark; none: none
    } cases[] = {
        {"plain", nullptr, true, false, false, 3, "Photo", nullptr},
        {"not a mailbox job", "MBX:Fine", false, false, false, 3, "Photo", nullptr},
        {"mailbox", "MBX:Fine", true, false, true, 2, "Fine", "Fine"},
        {"mailbox chosen later", "MBX:Fine", true, true, false, 2, "Fine", "Fine"},
        {"unknown choice", "MBX:Gone", true, false, true, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        trav::testing::FixtureDialogCallback host;
        const std::string extra =
            c.attribute ? std::string("*ZRXMailBoxSettings: \"") + c.attribute + "\"\n" : "";
        // The panel is taken through its opening calls by hand below, so that the print type can
        // be set before them or, in the late case, after them.
        auto panel =
            panelFor(host, variant(c.name, "Default00-Default00", "", extra, "adjust.ppd"));
        ASSERT_TRUE(panel) << c.name;
        auto chooseMailbox = [&] {
            platform::print::PMPrintSettingsSetValue(&host.dialog().settings(),
                                                     Panel::kPrintTypeTicketKey, "5", false);
        };
        if (c.mailbox && !c.late) chooseMailbox();
        panel->supportedPPDOptionKeys();
        panel->restoreValuesAndReturnError(nullptr);
        panel->willShow();
        // Taken at the next copy of the panel's values.
        if (c.late) chooseMailbox();
        GOutputModeListCtrlTRAV* list = panel->getoutputmodePopupList();
        // In the late case the print type is already set here, but the panel has not yet copied
        // it, so the list stays enabled. The forced mode appears only in the data after the copy
        // below.
        list->UpdateConflictsPanelControlFromPPD(host.ppdFile());
        EXPECT_EQ(list->GetControlPtr()->isEnabled(), !c.disabled) << c.name;
        EXPECT_EQ(panel->GetPanelControl(&kOutputModeTitleTag)->constrainCount() > 0, c.disabled)
            << c.name;
        // The index is set without an action, so showing "Photo" sends no request. In the mailbox
        // cases the copy that follows must replace it with the mode from the attribute.
        popUp(*list).setCurrentIndex(2);
        list->GetValueFromUI();
        panel->SetValueFromUIToControl();
        EXPECT_EQ(BlockNumber(list->GetControlBlkPtr()), c.data) << c.name;
        const auto summary = panel->summaryInfo();
        ASSERT_TRUE(summary);
        const auto entry = summary->find("Output Mode");
        if (c.summary == nullptr) {
            EXPECT_EQ(entry, summary->end()) << c.name;
        } else {
            ASSERT_NE(entry, summary->end()) << c.name;
            EXPECT_EQ(*entry->second.asString(), c.summary) << c.name;
        }
        // The forced choice is told to the dialog, which carries it into the job.
        host.requests().clear();
        panel->shouldPrint();
        std::vector<std::string> outputModes;
        for (const std::string& request : host.requests()) {
            if (request.rfind("ZROutputMode=", 0) == 0) outputModes.push_back(request);
        }
        // Without a forced mode the print sends no output mode at all, though the data says
        // "Photo"; with one it is sent exactly once.
        EXPECT_EQ(outputModes,
                  c.reported ? std::vector<std::string>{std::string("ZROutputMode=") + c.reported}
                             : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(ImageOptionsControls, OutputModeSummaryIsCutAtAWholeCharacter) {
    // In the PPD's Latin-1: the 23rd byte of the text's UTF-8 form is inside its last accent.
    std::string text = fixtureText("adjust.ppd");
    const std::string photo = "*ZROutputMode Photo/Photo: \"\"";
    // The fixture must contain this exact line, or replace throws on the position not found. The
    // literal is split before "cran" because c is a hex digit and would be read as part of the
    // escape.
    text.replace(text.find(photo), photo.size(),
                 "*ZROutputMode Photo/Tr\xE8s \xE9l\xE9gant \xE9"
                 "cran\xE9 fin: \"\"");
    trav::testing::FixtureDialogCallback host;
    auto panel = openedPanel(host, write("long", text));
    ASSERT_TRUE(panel);
    choose(*panel->getoutputmodePopupList(), 2);
    // The summary is built from the controls' data, so the chosen item is copied there first.
    panel->SetValueFromUIToControl();
    const auto summary = panel->summaryInfo();
    ASSERT_TRUE(summary);
    const auto entry = summary->find("Output Mode");
    ASSERT_NE(entry, summary->end());
    // The text up to the n takes 22 bytes in UTF-8, and the next accent takes bytes 23 and 24. A
    // cut after 23 would leave half a character, so the whole accent is dropped.
    EXPECT_EQ(*entry->second.asString(),
              "Tr\xC3\xA8s \xC3\xA9l\xC3\xA9gant \xC3\xA9"
              "cran");
}

}  // namespace
}  // namespace trav::imageoptions
