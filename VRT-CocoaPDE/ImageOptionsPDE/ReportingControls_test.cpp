// The image-options PPD controls report their choice to the print dialog when the panel writes
// its state: the stepper every time, from the highest choice down; the pop-up and the check
// box only after a change.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/ImageOptionsPDE/GBasePPDControlsTRAV.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/FixtureDialogCallback.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/PopUpButton.h"

namespace trav::imageoptions {
namespace {

using Requests = std::vector<std::string>;

constexpr ListCtrlIniData kListIni = {{0, 1, 1}, nullptr};
constexpr CheckBoxIniData kBoxIni = {{0, 0, 0}, nullptr};
// The bounds -3 and 3 give the stepper seven values, one for each of the seven choices that the
// stepper test expects of its PPD option.
constexpr LittleArrayIniData kDensityIni = {{0, 0, 0}, -3, 3, 0};

// A panel holding one pop-up, one stepper and one check box, set up on the fixture PPD. Each test
// builds its own, so a change flag or a recorded request can't carry over from one test to the
// next.
struct ReportingPanel {
    ReportingPanel() {
        std::string why;
        // MFP_SOURCE_DIR must be set before this runs, since the path is built from it. A
        // constructor can't use the ASSERT macros, so a PPD that fails to open is recorded as a
        // failure and the setup goes on.
        EXPECT_TRUE(host.open(
            std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/io.ppd", &why))
            << why;
        panel.CreatePanel(&window);
        panel.SetxppdPtr(&table);
        auto list = std::make_unique<GBasePPDPopupListTRAV>();
        list->CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
            new platform::ui::PopUpButton(&window), "ZRColorMode", &kListIni, nullptr, nullptr,
            std::nullopt, nullptr);
        // The plain pointer is taken before the move, which empties the unique_ptr; the tests
        // reach the control through it while the panel holds the control.
        popup = list.get();
        panel.RunTimeAddNewControl(std::move(list));
        auto arrows = std::make_unique<GBasePPDLittleArrowTRAV>();
        arrows->PPDLittleArrayControl_IniData_ppdKey_Constrain_AccessInfo_usernamein(
            new platform::ui::Stepper(&window), &kDensityIni, "ZRColorDensityCyanLow", nullptr,
            nullptr, std::nullopt);
        stepper = arrows.get();
        panel.RunTimeAddNewControl(std::move(arrows));
        auto box = std::make_unique<GBasePPDCheckBoxTRAV>();
        box->PPDCheckBox_ppdKey_IniData_Constrain_AccessInfo_usernamein(
            new QCheckBox(&window), "ZRColorBalanceAdjustment", &kBoxIni, nullptr, nullptr,
            std::nullopt);
        check = box.get();
        panel.RunTimeAddNewControl(std::move(box));
        // The controls are added first, so that they are already in the panel when it receives the
        // PPD and then the settings, callback and session.
        panel.InitializeUserPane_withPPD(nullptr, host.ppdFile());
        panel.SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
            &host.dialog().settings(), host.ppdFile(), &host, &host.dialog().session());
        // Drops whatever the setup requested, so a test starts from an empty list.
        host.requests().clear();
    }

    // Returns just the requests made by this one call, because the list is emptied first. The
    // control's own return value is ignored; the tests judge by what reached the host.
    Requests save(BaseControlTRAVImageOptions* control) {
        host.requests().clear();
        control->SetValueToTicket_withParam(&host.dialog().settings(), false);
        return host.requests();
    }

    // Members are destroyed in reverse order, so the panel goes before the window, table and host
    // whose addresses it was given. Keep the panel declared after them.
    trav::testing::FixtureDialogCallback host;
    ConstraintMultimap table;
    QWidget window;
    BasePrintPanelTRAVImageOptions panel;
    GBasePPDPopupListTRAV* popup = nullptr;
    GBasePPDLittleArrowTRAV* stepper = nullptr;
    GBasePPDCheckBoxTRAV* check = nullptr;
};

TEST(ReportingControls, StepperReportsTheChoiceCountedFromTheHighestOnEveryCall) {
    ReportingPanel p;
    // The cases below rely on seven choices. Counted from the highest, a value's position is 3 -
    // value: 3 gives 0, 0 gives 3 (the fourth) and -3 gives 6 (the last), while 4 would give -1,
    // which is no choice.
    ASSERT_EQ(p.stepper->getPPDChoices().size(), 7U);
    struct Case {
        std::int32_t value;
        Requests reported;
    } const cases[] = {
        {-3, {"ZRColorDensityCyanLow=-3"}},  // the last of seven
        {3, {"ZRColorDensityCyanLow=3"}},    // the first
        {0, {"ZRColorDensityCyanLow=0"}},    // the fourth
        {0, {"ZRColorDensityCyanLow=0"}},    // again, unchanged
        {4, {}},                             // outside the range
    };
    for (const Case& c : cases) {
        // The value goes straight into the control's data, so the case doesn't depend on the
        // widget's state.
        SetBlockNumber(p.stepper->GetControlBlkPtr(), c.value);
        EXPECT_EQ(p.save(p.stepper), c.reported) << c.value;
    }
}

TEST(ReportingControls, PopUpReportsOnlyAChangedSelection) {
    ReportingPanel p;
    // A set flag isn't enough by itself: with index 0 nothing is reported.
    SetBlockNumber(p.popup->GetControlBlkPtr(), 0);
    p.popup->setValueDidChange(true);
    EXPECT_EQ(p.save(p.popup), Requests{});
    // Now the other half: a different index with the flag cleared is silent too. Only index 2
    // together with the flag produces a request.
    SetBlockNumber(p.popup->GetControlBlkPtr(), 2);
    p.popup->setValueDidChange(false);
    EXPECT_EQ(p.save(p.popup), Requests{});
    p.popup->setValueDidChange(true);
    EXPECT_EQ(p.save(p.popup), Requests{"ZRColorMode=Black"});
    // An accepted report clears the flag, so it has to be set again before the refusal is tried.
    EXPECT_FALSE(p.popup->didValueChange());
    // A refusal keeps the flag, so the next save asks again.
    p.popup->setValueDidChange(true);
    p.host.setRefusing(true);
    // The request is recorded even when the host refuses it, so the flag is what tells a refusal
    // from an acceptance.
    EXPECT_EQ(p.save(p.popup), Requests{"ZRColorMode=Black"});
    EXPECT_TRUE(p.popup->didValueChange());
}

TEST(ReportingControls, CheckBoxSavedTwiceReportsOnce) {
    ReportingPanel p;
    SetBlockNumber(p.check->GetControlBlkPtr(), 1);
    p.check->SetControlValueToUI();  // shows the new state: a change
    EXPECT_EQ(p.save(p.check), Requests{"ZRColorBalanceAdjustment=True"});
    // The data still holds 1; the second save is silent because the first one used up the change.
    EXPECT_EQ(p.save(p.check), Requests{});
}

}  // namespace
}  // namespace trav::imageoptions
