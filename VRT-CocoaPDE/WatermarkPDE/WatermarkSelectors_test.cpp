// The radio buttons of the watermark edit window: the mode they switch to disables and hides
// the controls of the other, and a control of the mode being left that does not validate keeps
// the mode.
#include <QAbstractButton>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkArrays.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkNameFields.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/WatermarkEditWindowFixture.h"

namespace trav::watermark {
namespace {

// The mode the window shows: which controls are enabled and which are shown.
struct Mode {
    // A flag that covers two widgets is true when both are on; the defaulted comparison lets one
    // EXPECT_EQ check the whole mode.
    bool pictureEnabled, textEnabled, densityEnabled, positionEnabled, scaleShown, angleShown;
    bool operator==(const Mode&) const = default;
};

// Helpers that find the window's widgets by tag. The casts to QAbstractButton are unchecked and
// the lookup result is dereferenced at once, so a tag passed to checked or press must belong to a
// button in the window.
class WatermarkSelectorsTest : public testing::WatermarkEditWindowFixture {
protected:
    static QWidget* widget(QWidget& w, int tag) { return platform::ui::findViewWithTag(w, tag); }
    static bool checked(QWidget& w, int tag) {
        return static_cast<QAbstractButton*>(widget(w, tag))->isChecked();
    }
    static void press(QWidget& w, int tag) {
        static_cast<QAbstractButton*>(widget(w, tag))->click();
    }
    // Reads the mode from the widgets themselves, not from the radio group, so a group index that
    // changed without its controls following is caught. A false in a paired flag means at least
    // one of the two is off. isHidden reports a widget's own hiding even while its parent is not
    // on screen.
    static Mode mode(QWidget& w) {
        return Mode{widget(w, wmEditWndChooseFileButID)->isEnabled() &&
                        widget(w, wmEditWndPictureNameEditCtrlID)->isEnabled(),
                    widget(w, wmEditWndTextEditCtrlID)->isEnabled() &&
                        widget(w, wmEditWndFontListCtrlID)->isEnabled(),
                    widget(w, wmEditWndDensityEditCtrlID)->isEnabled(),
                    widget(w, wmEditWndHorizontalEditCtrlID)->isEnabled(),
                    !widget(w, wmEditWndScaleEditCtrlID)->isHidden() &&
                        !widget(w, wmEditWndScaleLabel1ID + 4)->isHidden(),
                    !widget(w, wmEditWndAngleEditCtrlID)->isHidden() &&
                        !widget(w, wmEditWndAngleScaleLabel1ID + 4)->isHidden()};
    }
    // Empty when no alert has been shown, so a missing alert fails the comparison instead of
    // reading the back of an empty list.
    std::string lastAlert() const {
        return user_.shownAlerts().empty() ? "" : user_.shownAlerts().back().informativeText;
    }
};

// The two modes are opposites in every flag, so a switch that leaves one control behind matches
// neither.
constexpr Mode kTextMode{false, true, true, true, false, true};
constexpr Mode kPictureMode{true, false, false, false, true, false};

// Goes from text mode through a refused switch to picture mode and back, checking the group index
// and the controls after each press.
TEST_F(WatermarkSelectorsTest, TextAndPictureRadiosSwitchTheModeAfterValidating) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    auto* str = control<WMStrTextEditCtrlTRAV>(edit, wmEditWndTextEditCtrlID);
    auto* pictureName = control<WMPictureNameEditCtrlTRAV>(edit, wmEditWndPictureNameEditCtrlID);
    ASSERT_NE(str, nullptr);
    ASSERT_NE(pictureName, nullptr);
    runNew(edit, [&](QWidget& w) {
        EXPECT_TRUE(checked(w, wmEditWndTextRadioID));
        EXPECT_EQ(edit.getWMTextPictGroupPtr()->GetcurRadio(), 0);
        EXPECT_EQ(mode(w), kTextMode);

        // An empty text keeps text mode.
        clearAndType(w, wmEditWndTextEditCtrlID, "");
        // The answer is set before the press because the click runs the radio's handler, and with
        // it the alert, before it returns.
        user_.answerNextAlertWithButton("OK");
        press(w, wmEditWndPictureRadioID);
        EXPECT_EQ(lastAlert(), "Enter a watermark text of 1 to 64 characters.");
        // The refusal has to leave three things in step: this button back on, the pressed one off
        // again and the group still at index 0.
        EXPECT_TRUE(checked(w, wmEditWndTextRadioID));
        EXPECT_FALSE(checked(w, wmEditWndPictureRadioID));
        EXPECT_EQ(edit.getWMTextPictGroupPtr()->GetcurRadio(), 0);
        EXPECT_EQ(mode(w), kTextMode);

        // Five characters lie within the 1 to 64 the alert names, so the same press now goes
        // through.
        clearAndType(w, wmEditWndTextEditCtrlID, "DRAFT");
        press(w, wmEditWndPictureRadioID);
        EXPECT_EQ(edit.getWMTextPictGroupPtr()->GetcurRadio(), 1);
        EXPECT_FALSE(checked(w, wmEditWndTextRadioID));
        EXPECT_EQ(mode(w), kPictureMode);
        // In picture mode an empty text passes; no chosen picture does not.
        clearAndType(w, wmEditWndTextEditCtrlID, "");
        str->GetValueFromUI();
        // Despite its name, InvalidateData returns true for a value that passes;
        // ValidateConstrains refuses a switch on false.
        EXPECT_TRUE(str->InvalidateData());
        user_.answerNextAlertWithButton("OK");
        EXPECT_FALSE(pictureName->InvalidateData());
        EXPECT_EQ(lastAlert(), "Choose a picture file (TIFF, JPEG, GIF or BMP).");

        // No answer is set for this press: although the picture name was just refused, the switch
        // back to text is expected to go through.
        press(w, wmEditWndTextRadioID);
        EXPECT_EQ(edit.getWMTextPictGroupPtr()->GetcurRadio(), 0);
        EXPECT_EQ(mode(w), kTextMode);
    });
    EXPECT_EQ(user_.unexpected(), 0u);
}

// The window starts in millimetres, group index 1; inches is index 0. Each unit has its own
// position fields and one set is hidden, so the hidden state shows which unit is in force.
TEST_F(WatermarkSelectorsTest, UnitRadiosKeepMillimetresWhileAFieldIsOutOfRange) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    runNew(edit, [&](QWidget& w) {
        EXPECT_TRUE(checked(w, wmEditWndMMRadioID));
        EXPECT_TRUE(widget(w, wmEditWndHorizontalEditCtrlID)->isHidden());
        EXPECT_FALSE(widget(w, wmEditWndMHorizontalEditCtrlID)->isHidden());
        clearAndType(w, wmEditWndMHorizontalEditCtrlID, "9999");
        user_.answerNextAlertWithButton("OK");
        press(w, wmEditWndInchRadioID);
        // Exactly one alert, since ValidateConstrains returns at the first control that refuses.
        EXPECT_EQ(user_.shownAlerts().size(), 1u);
        EXPECT_TRUE(checked(w, wmEditWndMMRadioID));
        EXPECT_FALSE(checked(w, wmEditWndInchRadioID));
        EXPECT_EQ(edit.getWMInchMmGroupPtr()->GetcurRadio(), 1);
        EXPECT_TRUE(widget(w, wmEditWndHorizontalEditCtrlID)->isHidden());

        clearAndType(w, wmEditWndMHorizontalEditCtrlID, "10");
        press(w, wmEditWndInchRadioID);
        EXPECT_EQ(edit.getWMInchMmGroupPtr()->GetcurRadio(), 0);
        EXPECT_FALSE(widget(w, wmEditWndHorizontalEditCtrlID)->isHidden());
        EXPECT_TRUE(widget(w, wmEditWndMHorizontalEditCtrlID)->isHidden());
    });
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(WatermarkSelectorsTest, CenterResetsTheEightPositionControlsAndCancelStoresNothing) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    // Copied before anything is typed, to compare with the panel's arrays after the run.
    const WatermarkArrays before = panel_->watermarkArrays();
    const std::int32_t fields[] = {wmEditWndHorizontalEditCtrlID, wmEditWndVirticalEditCtrlID,
                                   wmEditWndMHorizontalEditCtrlID, wmEditWndMVirticalEditCtrlID};
    const std::int32_t steppers[] = {
        wmEditWndHorizontalLittleArrowID, wmEditWndVirticalLittleArrowID,
        wmEditWndMHorizontalLittleArrowID, wmEditWndMVirticalLittleArrowID};
    runNew(edit, [&](QWidget& w) {
        // Both units get non-zero values, with the switch to inches in between, so that Center has
        // something to clear in the hidden millimetre controls too.
        clearAndType(w, wmEditWndMHorizontalEditCtrlID, "20");
        clearAndType(w, wmEditWndMVirticalEditCtrlID, "-15");
        press(w, wmEditWndInchRadioID);
        clearAndType(w, wmEditWndHorizontalEditCtrlID, "1.5");
        clearAndType(w, wmEditWndVirticalEditCtrlID, "-0.5");
        // The inch stepper counts tenths: 1.5 in the field is 15 here. The millimetre stepper just
        // has to differ from 0, which gives the later check for zero its meaning.
        EXPECT_EQ(testing::stepper(w, wmEditWndHorizontalLittleArrowID), 15);
        EXPECT_NE(testing::stepper(w, wmEditWndMHorizontalLittleArrowID), 0);
        press(w, wmEditWndCenterButID);
        for (const std::int32_t tag : fields) {
            // Inch fields show one decimal, so their zero reads 0.0, while millimetre fields read
            // 0. The tag is printed on failure to tell the fields apart.
            const bool inches =
                tag == wmEditWndHorizontalEditCtrlID || tag == wmEditWndVirticalEditCtrlID;
            EXPECT_EQ(testing::text(w, tag), inches ? "0.0" : "0") << tag;
        }
        for (const std::int32_t tag : steppers) EXPECT_EQ(testing::stepper(w, tag), 0) << tag;
        press(w, wmEditWndCancelButID);
    });
    // Center changed the controls, but leaving with Cancel must not carry that over to the panel.
    EXPECT_EQ(panel_->watermarkArrays(), before);
    EXPECT_EQ(user_.unexpected(), 0u);
}

}  // namespace
}  // namespace trav::watermark
