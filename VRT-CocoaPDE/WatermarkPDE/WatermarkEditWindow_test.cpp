// The watermark edit window: opened by New and Edit from the panel, its number groups kept in
// step and validated, and its position fields with ranges from the paper and the hidden unit
// converted.
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPositionControls.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/WatermarkEditWindowFixture.h"

namespace trav::watermark {
namespace {

using platform::print::PDEPanel;
using platform::ui::ModalResponseStop;

// Drives the edit window through its widgets: text is typed, arrows are stepped and buttons
// clicked while the window is in its modal run, and the other controls of the group are then read
// back by tag. Whatever answers a modal run or an alert is queued on user_ before the action that
// raises it, since that action does not return until it is answered. Expected numbers build on the
// values New starts with, such as angle 45 and density 25, and on what earlier steps of the same
// run left behind, so the order of steps within a test matters.
class WatermarkEditWindowTest : public testing::WatermarkEditWindowFixture {};
using testing::slider;
using testing::stepper;
using testing::text;

TEST_F(WatermarkEditWindowTest, NewShowsTheDefaultsAndEditTheStoredValues) {
    WatermarkArrays arrays;
    WatermarkRecord record;
    record.name = "Draft";
    record.text = "DRAFT";
    record.fontName = "Courier";
    record.fontSize = 12;  // stored as "12.000000"
    record.angle = 30;
    record.density = 60;
    record.scale = 250;
    // Inch offsets are stored in tenths and millimetre offsets in whole units, and the two pairs
    // agree: -12 is -1.2 inches or -30.48 mm, kept as -30, and 7 is 0.7 inches or 17.78 mm, kept
    // as 18.
    record.hOffset = -12;
    record.vOffset = 7;
    record.hMMOffset = -30;
    record.vMMOffset = 18;
    setWMArrayFromData(arrays, record);
    ASSERT_EQ(arrays[kSizeArray][0], "12.000000");
    ASSERT_TRUE(SetWMArrayValue(arrays, std::string("T")));
    // The arrays are set before this reset and the panel is created after it, so what the window
    // shows has to come from the stored settings.
    platform::CFPreferencesResetForTesting();

    PDEPanel* panel = panelFor("Default01-WM");
    ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    QWidget* view = panel->panelView();
    struct Shown {
        QString fontSize, angle, density, scale, hInch, vInch, hMM, vMM;
        int angleStepper, angleSlider, scaleSlider, fontStepper;
    };
    const auto shown = [](QWidget& w) {
        return Shown{
            text(w, wmEditWndFontSizeTextEditID),    text(w, wmEditWndAngleEditCtrlID),
            text(w, wmEditWndDensityEditCtrlID),     text(w, wmEditWndScaleEditCtrlID),
            text(w, wmEditWndHorizontalEditCtrlID),  text(w, wmEditWndVirticalEditCtrlID),
            text(w, wmEditWndMHorizontalEditCtrlID), text(w, wmEditWndMVirticalEditCtrlID),
            stepper(w, wmEditWndAngleLittleArrowID), slider(w, wmEditWndAngleSliderCtrlID),
            slider(w, wmEditWndScaleSliderCtrlID),   stepper(w, wmEditWndFontSizeLittleArrowID)};
    };
    for (int round = 0; round < 2; ++round) {
        // Edit first, then New: New starts from the defaults whatever was edited before.
        const bool edit = round == 0;
        // Stays empty unless the modal run really happens, so the check after the click tells a
        // window that did not open from one that shows wrong values. The callback copies the
        // values out because they are compared after the run has ended.
        std::optional<Shown> seen;
        QString title;
        user_.answerNextModalRun(ModalResponseStop, [&](QWidget& w) {
            seen = shown(w);
            title = w.windowTitle();
        });
        if (edit) {
            auto* list = tagged<platform::ui::PopUpButton>(view, 1003);
            // Qt does not emit activated for an index set from code, so the signal is raised by
            // hand to make the panel take the choice as a user's.
            list->setCurrentIndex(1);
            list->activated(1);
        }
        tagged<QAbstractButton>(view, edit ? 1004 : 1006)->click();
        ASSERT_TRUE(seen) << round;
        EXPECT_EQ(title, "Edit Watermark");
        if (edit) {
            // The size was stored as "12.000000" but is shown without its decimals.
            EXPECT_EQ(seen->fontSize, "12");
            EXPECT_EQ(seen->fontStepper, 12);
            EXPECT_EQ(seen->angle, "30");
            EXPECT_EQ(seen->angleStepper, 30);
            EXPECT_EQ(seen->angleSlider, 30);
            EXPECT_EQ(seen->density, "60");
            EXPECT_EQ(seen->scale, "250");
            EXPECT_EQ(seen->scaleSlider, 250);
            // The field shows inches while the record holds tenths, so -12 reads "-1.2".
            EXPECT_EQ(seen->hInch, "-1.2");
            EXPECT_EQ(seen->vInch, "0.7");
            EXPECT_EQ(seen->hMM, "-30");
            EXPECT_EQ(seen->vMM, "18");
        } else {
            EXPECT_EQ(seen->fontSize, "72");
            EXPECT_EQ(seen->fontStepper, 72);
            EXPECT_EQ(seen->angle, "45");
            EXPECT_EQ(seen->angleStepper, 45);
            EXPECT_EQ(seen->angleSlider, 45);
            EXPECT_EQ(seen->density, "25");
            EXPECT_EQ(seen->scale, "100");
            EXPECT_EQ(seen->scaleSlider, 100);
            EXPECT_EQ(seen->hInch, "0.0");
            EXPECT_EQ(seen->vInch, "0.0");
            EXPECT_EQ(seen->hMM, "0");
            EXPECT_EQ(seen->vMM, "0");
        }
    }
    EXPECT_EQ(user_.modalRuns(), 2u);
    // Ending the modal run stores nothing.
    ASSERT_TRUE(panel->shouldHide());
    platform::CFPreferencesResetForTesting();
    // Both runs ended with ModalResponseStop, so the settings must still equal the arrays saved at
    // the start, with no row added by New and none changed by Edit.
    EXPECT_EQ(GetWMArrayValue(std::string("T")), arrays);
}

TEST_F(WatermarkEditWindowTest, NumberFieldsCommitAndValidate) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    auto* angle = control<WMTextEditCtrlTRAV>(edit, wmEditWndAngleEditCtrlID);
    ASSERT_NE(angle, nullptr);
    runNew(edit, [&](QWidget& w) {
        // Out of range: the data is emptied, the stepper and slider keep 45, OK refuses.
        clearAndType(w, wmEditWndAngleEditCtrlID, "400");
        EXPECT_EQ(angle->GetDataBlkSize(), 0u);
        EXPECT_EQ(stepper(w, wmEditWndAngleLittleArrowID), 45);
        EXPECT_EQ(slider(w, wmEditWndAngleSliderCtrlID), 45);
        user_.answerNextAlertWithButton("OK");
        // InvalidateData returns true when the value may stand and false once it has reported a
        // bad one.
        EXPECT_FALSE(angle->InvalidateData());
        ASSERT_EQ(user_.shownAlerts().size(), 1u);
        EXPECT_EQ(user_.shownAlerts()[0].informativeText, "Enter an angle from 0 to 360.");
        // A disabled or hidden field is never validated.
        angle->Disable();
        // The refused 400 is still in the field here, so true can only come from the field being
        // disabled, and below from its being hidden.
        EXPECT_TRUE(angle->InvalidateData());
        angle->Enable();
        angle->Hide();
        EXPECT_TRUE(angle->InvalidateData());
        angle->Show();

        // A character outside the filter is refused at its keystroke with a beep.
        const std::size_t beeps = user_.beeps();
        // The 3 and the 6 are taken before the a is refused, so the field commits 36 and the group
        // follows to a valid value.
        clearAndType(w, wmEditWndAngleEditCtrlID, "36a");
        EXPECT_EQ(text(w, wmEditWndAngleEditCtrlID), "36");
        EXPECT_EQ(user_.beeps(), beeps + 1);
        EXPECT_EQ(stepper(w, wmEditWndAngleLittleArrowID), 36);
        EXPECT_EQ(slider(w, wmEditWndAngleSliderCtrlID), 36);
        EXPECT_TRUE(angle->InvalidateData());
        // Four digits: too long for the angle, accepted by the scale.
        clearAndType(w, wmEditWndAngleEditCtrlID, "1000");
        // The fourth digit is dropped at its keystroke, which leaves 100 in the field and adds the
        // second beep.
        EXPECT_EQ(text(w, wmEditWndAngleEditCtrlID), "100");
        EXPECT_EQ(user_.beeps(), beeps + 2);
        clearAndType(w, wmEditWndScaleEditCtrlID, "1000");
        EXPECT_EQ(stepper(w, wmEditWndScaleLittleArrowID), 1000);
        EXPECT_EQ(slider(w, wmEditWndScaleSliderCtrlID), 1000);

        // The same text committed twice reaches the group once.
        clearAndType(w, wmEditWndDensityEditCtrlID, "50");
        EXPECT_EQ(stepper(w, wmEditWndDensityLittleArrowID), 50);
        // Moving the stepper from code leaves the field at 50 and sets the two apart. Committing
        // 50 again is then no change, so the stepper stays at 60; an update list run a second time
        // would pull it back to 50.
        static_cast<QSpinBox*>(platform::ui::findViewWithTag(w, wmEditWndDensityLittleArrowID))
            ->setValue(60);
        clearAndType(w, wmEditWndDensityEditCtrlID, "50");
        EXPECT_EQ(stepper(w, wmEditWndDensityLittleArrowID), 60);
    });
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(WatermarkEditWindowTest, SteppersStepTheirGroupAndBeepAtTheirBounds) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    runNew(edit, [&](QWidget& w) {
        auto* arrows = static_cast<platform::ui::Stepper*>(
            platform::ui::findViewWithTag(w, wmEditWndAngleLittleArrowID));
        // New starts the angle at 45, so one step up gives 46.
        arrows->stepBy(1);
        EXPECT_EQ(text(w, wmEditWndAngleEditCtrlID), "46");
        EXPECT_EQ(slider(w, wmEditWndAngleSliderCtrlID), 46);
        const std::size_t beeps = user_.beeps();
        clearAndType(w, wmEditWndAngleEditCtrlID, "360");
        // 360 is the upper bound, so the step is refused with a beep; 0 below is the lower one,
        // and the field keeps its "0".
        arrows->stepBy(1);
        EXPECT_EQ(user_.beeps(), beeps + 1);
        clearAndType(w, wmEditWndAngleEditCtrlID, "0");
        arrows->stepBy(-1);
        EXPECT_EQ(user_.beeps(), beeps + 2);
        EXPECT_EQ(text(w, wmEditWndAngleEditCtrlID), "0");
        // A bad value in the field stops the stepper with the field's message.
        clearAndType(w, wmEditWndAngleEditCtrlID, "999");
        user_.answerNextAlertWithButton("OK");
        // The stepper checks the field before it moves. The refused 999 stays in the field to be
        // corrected, and the slider keeps 0, the last value that was accepted.
        arrows->stepBy(1);
        EXPECT_EQ(user_.shownAlerts().size(), 1u);
        EXPECT_EQ(text(w, wmEditWndAngleEditCtrlID), "999");
        EXPECT_EQ(slider(w, wmEditWndAngleSliderCtrlID), 0);
        // The slider moves the field and the stepper.
        auto* bar =
            static_cast<QSlider*>(platform::ui::findViewWithTag(w, wmEditWndDensitySliderCtrlID));
        // A single step, as an arrow key would make it, takes the density from its default 25 to
        // 26.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(text(w, wmEditWndDensityEditCtrlID), "26");
        EXPECT_EQ(stepper(w, wmEditWndDensityLittleArrowID), 26);
    });
}

TEST_F(WatermarkEditWindowTest, FontSizeFollowsEveryKeyAndKeepsItsRange) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    auto* size = control<WMTextEditCtrlTRAV>(edit, wmEditWndFontSizeTextEditID);
    runNew(edit, [&](QWidget& w) {
        static_cast<QLineEdit*>(platform::ui::findViewWithTag(w, wmEditWndFontSizeTextEditID))
            ->clear();
        // The font size updates its stepper at the key itself. The field is not cleared between
        // the two calls, so the 0 is appended to the 8 and the stepper goes from 8 to 80.
        type(w, wmEditWndFontSizeTextEditID, "8", false);
        EXPECT_EQ(stepper(w, wmEditWndFontSizeLittleArrowID), 8);
        type(w, wmEditWndFontSizeTextEditID, "0", false);
        EXPECT_EQ(stepper(w, wmEditWndFontSizeLittleArrowID), 80);
        // 6 and 601 lie just outside the range and 600 on its upper bound. An answer is queued for
        // the refused values alone, since 600 raises no alert to use it up.
        for (const auto& [typed, accepted] :
             {std::pair{"6", false}, std::pair{"601", false}, std::pair{"600", true}}) {
            clearAndType(w, wmEditWndFontSizeTextEditID, typed);
            if (!accepted) user_.answerNextAlertWithButton("OK");
            EXPECT_EQ(size->InvalidateData(), accepted) << typed;
        }
        EXPECT_EQ(stepper(w, wmEditWndFontSizeLittleArrowID), 600);
        ASSERT_EQ(user_.shownAlerts().size(), 2u);
        // Index 1 is the alert for 601, the second refused value.
        EXPECT_EQ(user_.shownAlerts()[1].informativeText, "Enter a font size from 7 to 600.");
    });
}

TEST_F(WatermarkEditWindowTest, PositionRangesComeFromThePaperAndTheHiddenUnitFollows) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    auto* inchH = control<WMPositionTextEditCtrlTRAV>(edit, wmEditWndHorizontalEditCtrlID);
    auto* mmH = control<WMPositionTextEditCtrlTRAV>(edit, wmEditWndMHorizontalEditCtrlID);
    ASSERT_NE(inchH, nullptr);
    ASSERT_NE(mmH, nullptr);
    // Letter: 8.5 x 11 inches; 107.95 + 0.05 falls just short of 108 in binary.
    EXPECT_EQ(inchH->valueRange().maximum, 43);
    // The range is symmetric about the centre of the paper, so the minimum is the maximum negated.
    EXPECT_EQ(mmH->valueRange().minimum, -107);
    runNew(edit, [&](QWidget& w) {
        // Half of 11 inches is 5.5, which the stepper counts as 55 tenths.
        EXPECT_EQ(
            static_cast<QSpinBox*>(platform::ui::findViewWithTag(w, wmEditWndVirticalLittleArrowID))
                ->maximum(),
            55);
        // The hidden field is the one that gets converted, so hiding millimetres makes inches the
        // source: 2.0 inches is 50.8 mm and rounds to 51, and -1.0 is -25.4 mm and rounds to -25.
        mmH->Hide();
        clearAndType(w, wmEditWndHorizontalEditCtrlID, "2.0");
        EXPECT_EQ(stepper(w, wmEditWndHorizontalLittleArrowID), 20);
        EXPECT_EQ(text(w, wmEditWndMHorizontalEditCtrlID), "51");
        EXPECT_EQ(stepper(w, wmEditWndMHorizontalLittleArrowID), 51);
        clearAndType(w, wmEditWndHorizontalEditCtrlID, "-1.0");
        EXPECT_EQ(text(w, wmEditWndMHorizontalEditCtrlID), "-25");
        EXPECT_EQ(stepper(w, wmEditWndMHorizontalLittleArrowID), -25);
        // The roles are swapped: 100 mm is 3.937 inches, shown as "3.9" with the stepper at 39,
        // and the lower bound -107 mm is -4.21 inches, shown as "-4.2".
        mmH->Show();
        inchH->Hide();
        clearAndType(w, wmEditWndMHorizontalEditCtrlID, "100");
        EXPECT_EQ(text(w, wmEditWndHorizontalEditCtrlID), "3.9");
        EXPECT_EQ(stepper(w, wmEditWndHorizontalLittleArrowID), 39);
        clearAndType(w, wmEditWndMHorizontalEditCtrlID, "-107");
        EXPECT_EQ(text(w, wmEditWndHorizontalEditCtrlID), "-4.2");
        EXPECT_EQ(stepper(w, wmEditWndHorizontalLittleArrowID), -42);
        inchH->Show();
        // The window opens in millimetres: the inch fields show once Inches is on.
        static_cast<QAbstractButton*>(platform::ui::findViewWithTag(w, wmEditWndInchRadioID))
            ->click();
        // A refused value is reported with the bounds of the paper.
        clearAndType(w, wmEditWndHorizontalEditCtrlID, "9.9");
        user_.answerNextAlertWithButton("OK");
        EXPECT_FALSE(inchH->InvalidateData());
        ASSERT_EQ(user_.shownAlerts().size(), 1u);
        EXPECT_EQ(user_.shownAlerts()[0].informativeText,
                  "Enter a horizontal position from -4.3 to 4.3.");
        // The stepper writes its value back in the field's unit.
        clearAndType(w, wmEditWndHorizontalEditCtrlID, "0.5");
        // The stepper counts tenths: 0.5 is 5, seven steps down give -2, and the field shows
        // "-0.2".
        static_cast<platform::ui::Stepper*>(
            platform::ui::findViewWithTag(w, wmEditWndHorizontalLittleArrowID))
            ->stepBy(-7);
        EXPECT_EQ(text(w, wmEditWndHorizontalEditCtrlID), "-0.2");
    });
}

}  // namespace
}  // namespace trav::watermark
