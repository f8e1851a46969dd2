// The OK button of the watermark edit window: a watermark of the same name is replaced only
// after asking, Edit replaces in place or merges into the watermark whose name it took, and the
// record holds the window's values (a picture's fixed ones whatever the hidden text controls
// show); Cancel leaves the stored file as it was.
#include <QAbstractButton>
#include <QGroupBox>
#include <QImage>
#include <chrono>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/WatermarkEditWindowFixture.h"
#include "platform/spawn/ChildProcess.h"

namespace trav::watermark {
namespace {

using platform::ui::ModalResponseCancel;
using platform::ui::ModalResponseOK;
using platform::ui::ModalResponseStop;

// A name's position here is its store index: Alpha 0, Beta 1, Gamma 2. The pop-up row is one
// higher, because None takes row 0.
const std::vector<std::string> kStored = {"Alpha", "Beta", "Gamma"};

// The text watermark the editing tests make: red-orange "DRAFT" in Helvetica 36 at 30 degrees.
WatermarkRecord draftRecord() {
    // Blue is not set here, and neither are the offsets and the unit radio. The text test picks
    // the colour {1, 0.2, 0, 0.6} and compares it with this record, so the default blue has to
    // stay 0.
    WatermarkRecord record;
    record.name = "Draft";
    record.text = "DRAFT";
    record.red = 1;
    record.green = 0.2;
    record.alpha = 0.6;
    record.fontName = "Helvetica";
    record.fontSize = 36;
    record.angle = 30;
    record.density = 60;
    record.scale = 100;
    return record;
}

// The helpers seed the store before a window is opened, work the panel's pop-up and the window's
// buttons as a user would, and read the result back from the panel and the preview.
class WatermarkCommitTest : public testing::WatermarkEditWindowFixture {
protected:
    // Adds one text record per name to the parallel arrays, in the order given, and writes them
    // under the same "T" that the unchanged-record test uses. It has to run before
    // openedEditWindow for the panel to show these names. Each text is derived from its name, so
    // "Gamma" gets "Gamma text", which the Cancel test looks for in the file.
    void storeNames(const std::vector<std::string>& names) {
        WatermarkArrays arrays;
        for (const std::string& name : names) {
            WatermarkRecord record;
            record.name = name;
            record.text = name + " text";
            record.fontName = "Courier";
            record.fontSize = 20;
            setWMArrayFromData(arrays, record);
        }
        ASSERT_TRUE(SetWMArrayValue(arrays, std::string("T")));
        platform::CFPreferencesResetForTesting();
    }
    platform::ui::PopUpButton* list() {
        return tagged<platform::ui::PopUpButton>(panel_->panelView(), 1003);
    }
    // The pop-up's watermark items, after None.
    std::vector<std::string> listed() {
        // Starts at row 1 to leave None out, so the result can be compared directly with names(),
        // which has no such entry.
        std::vector<std::string> titles;
        for (int i = 1; i < list()->count(); ++i)
            titles.push_back(list()->itemText(i).toStdString());
        return titles;
    }
    // Takes a store index, so 1 picks Beta in row 2. Setting the index in code does not make Qt
    // emit activated, which stands for a user's choice, so the signal is emitted by hand after the
    // row has changed.
    void choose(int storeIndex) {
        list()->setCurrentIndex(storeIndex + 1);
        list()->activated(storeIndex + 1);
    }
    // The tag must belong to a button of this window. click() does nothing on a disabled button,
    // so a press also depends on the control being enabled at that moment.
    static void press(QWidget& w, int tag) {
        static_cast<QAbstractButton*>(platform::ui::findViewWithTag(w, tag))->click();
    }
    // Refers to the panel's own array, so each call sees the current names. The reference must not
    // be used after panel_.reset().
    const StringArray& names() const { return panel_->getWaterMarkNameArrayRef(); }
    // The preview's rendered text has a pixel of the colour (its red and blue parts).
    static bool drawnIn(WatermarkEditPanelTRAV& edit, QColor color) {
        // Scans until the first match. Faint edge pixels with an alpha of 32 or less are skipped,
        // and red and blue may each be off by up to 39. For Qt::red a pixel needs a red above 215
        // and a blue below 40. Green is not compared, so red-orange text matches red too.
        const QImage& image = edit.getWMViewCtrlPtr()->drawData().waterMarkImage;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 32 && std::abs(pixel.red() - color.red()) < 40 &&
                    std::abs(pixel.blue() - color.blue()) < 40) {
                    return true;
                }
            }
        }
        return false;
    }
};

// Each case seeds the store, queues what the user will do, runs the window and then compares the
// names, the pop-up and the texts. The typed text "FRESH" marks which record received the window's
// values.
TEST_F(WatermarkCommitTest, NamesOfOtherWatermarksAreReplacedOnlyAfterAsking) {
    struct Case {
        const char* what;
        int edited;  // the store index Edit opens; -1 for New
        const char* name;
        const char* answer;  // the replace alert's button; none when no alert may come
        std::vector<std::string> names;
        int withNewText;  // the store index that holds the window's text afterwards; -1: none
        bool closes;
    };
    // When Alpha is edited and renamed to Gamma, Alpha's own record goes and Gamma's takes the
    // values. Gamma thereby moves from index 2 to 1, which is why that case expects two names and
    // the new text at 1. The "beta" case shows that names are compared with regard to case: it is
    // added as a fourth watermark without a question.
    const Case cases[] = {
        {"New, existing name, OK", -1, "Beta", "OK", kStored, 1, true},
        {"New, existing name, Cancel", -1, "Beta", "Cancel", kStored, -1, false},
        {"Edit without renaming", 1, "Beta", nullptr, kStored, 1, true},
        {"Edit renamed to another", 0, "Gamma", "OK", {"Beta", "Gamma"}, 1, true},
        {"Edit renamed, Cancel", 0, "Gamma", "Cancel", kStored, -1, false},
        {"New, name differing in case",
         -1,
         "beta",
         nullptr,
         {"Alpha", "Beta", "Gamma", "beta"},
         3,
         true},
        {"New, new name", -1, "Delta", nullptr, {"Alpha", "Beta", "Gamma", "Delta"}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeded again for every case, because the cases that end with OK change the stored
        // watermarks.
        storeNames(kStored);
        WatermarkEditPanelTRAV& edit = openedEditWindow();
        ASSERT_EQ(names(), kStored);
        if (c.edited >= 0) choose(c.edited);
        // The alert list keeps growing through the loop, so each case counts from the size it
        // finds here.
        const std::size_t alertsBefore = user_.shownAlerts().size();
        bool stayed = false;
        // The callback is queued now and runs inside ActivateWindow below. That is why it has to
        // be set up first, and why stayed is read only after that call.
        user_.answerNextModalRun(ModalResponseStop, [&](QWidget& w) {
            clearAndType(w, wmEditWndNameEditCtrlID, c.name);
            clearAndType(w, wmEditWndTextEditCtrlID, "FRESH");
            if (c.answer != nullptr) user_.answerNextAlertWithButton(c.answer);
            // A window that was never shown reports isVisible() as false, which would look the
            // same as one closed by OK. Showing it first makes the check after the press
            // meaningful.
            w.show();
            press(w, wmEditWndOKButID);
            stayed = w.isVisible();
            // Refusing the replacement leaves the window open with its status still 1. Cancel then
            // closes it, so the case can end without storing anything.
            if (stayed) {
                EXPECT_EQ(edit.getNewWMStatus(), 1);
                press(w, wmEditWndCancelButID);
            }
        });
        // Status 1 opens the window for the chosen watermark and 0 for a new one, matching the
        // values the panel's Edit and New buttons pass.
        edit.setDlgStatus(c.edited >= 0 ? 1 : 0);
        edit.ActivateWindow();
        EXPECT_EQ(user_.shownAlerts().size(), alertsBefore + (c.answer != nullptr ? 1 : 0));
        // The size is tested again because a failed EXPECT does not stop the test, and back()
        // would otherwise read an earlier case's alert or an empty list.
        if (c.answer != nullptr && user_.shownAlerts().size() > alertsBefore) {
            const platform::ui::ShownAlert& alert = user_.shownAlerts().back();
            EXPECT_EQ(alert.informativeText, "A watermark of this name exists. Replace it?");
            EXPECT_EQ(alert.buttons, (std::vector<std::string>{"OK", "Cancel"}));
            EXPECT_TRUE(alert.iconPath.ends_with("/Contents/Resources/AlertIcon.png"));
        }
        EXPECT_EQ(stayed, !c.closes);
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(listed(), names());
        const StringArray& texts = panel_->watermarkArrays()[kTextArray];
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Checks both directions: the expected record has the new text and the others do not.
            // With withNewText at -1 no index is equal to it, so a single "FRESH" anywhere fails
            // the case.
            EXPECT_EQ(texts[i] == "FRESH", static_cast<int>(i) == c.withNewText) << i;
        }
        // After a save the pop-up has to stand on the saved watermark, also when its index has
        // shifted, as in the rename to Gamma.
        if (c.withNewText >= 0) {
            EXPECT_EQ(list()->currentText().toStdString(), names()[c.withNewText]);
        }
        EXPECT_EQ(user_.unexpected(), 0u);
        // The panel is ended and released so that the next case opens a new one on its own stored
        // data. The edit reference is not to be used past this point.
        panel_->terminate();
        panel_.reset();
    }
}

// Types a value into each visible text setting, presses OK and compares every stored array with
// the record expected from those values.
TEST_F(WatermarkCommitTest, TextRecordTakesTheWindowsValuesAndTheChosenColour) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    runNew(edit, [&](QWidget& w) {
        auto* well = platform::ui::findViewWithTag(w, wmEditWndColorSelectID);
        // A cancelled colour panel keeps the colour; a chosen one redraws the preview.
        user_.answerNextColorPanel(ModalResponseCancel);
        press(w, wmEditWndColorSelectID);
        user_.answerNextColorPanel(ModalResponseOK, {1, 0.2, 0, 0.6});
        press(w, wmEditWndColorSelectID);
        // Two panels were shown, and both opened with opaque blue. The second one proves that the
        // cancelled choice did not become the current colour.
        ASSERT_EQ(user_.shownColorPanels().size(), 2u);
        EXPECT_EQ(user_.shownColorPanels()[0], (platform::ui::PanelColor{0, 0, 1, 1}));
        EXPECT_EQ(user_.shownColorPanels()[1], (platform::ui::PanelColor{0, 0, 1, 1}));
        // The chosen colour has a green of 0.2, but the helper compares only red and blue, so
        // plain red is enough to find it.
        EXPECT_TRUE(drawnIn(edit, Qt::red));
        EXPECT_TRUE(well->isEnabled());
        clearAndType(w, wmEditWndNameEditCtrlID, "Draft");
        clearAndType(w, wmEditWndTextEditCtrlID, "DRAFT");
        auto* fonts = tagged<platform::ui::PopUpButton>(&w, wmEditWndFontListCtrlID);
        // findText gives -1 when the font is not in the list. The assertion stops the callback
        // there, before an invalid row is selected.
        const int helvetica = fonts->findText("Helvetica");
        ASSERT_GE(helvetica, 0);
        fonts->setCurrentIndex(helvetica);
        fonts->activated(helvetica);
        clearAndType(w, wmEditWndFontSizeTextEditID, "36");
        clearAndType(w, wmEditWndAngleEditCtrlID, "30");
        clearAndType(w, wmEditWndDensityEditCtrlID, "60");
        clearAndType(w, wmEditWndMHorizontalEditCtrlID, "-20");
        clearAndType(w, wmEditWndMVirticalEditCtrlID, "15");
        press(w, wmEditWndOKButID);
    });
    // The draft record already has the name, text, colour, font, angle and density entered above.
    // Only the unit and the position are added.
    WatermarkRecord expected = draftRecord();
    expected.sizeRadio = 1;
    expected.hMMOffset = -20;
    expected.vMMOffset = 15;
    // The hidden inch pair follows: -20 mm is -0.8 inches, 15 mm 0.6.
    expected.hOffset = -8;
    // The inch offsets are whole tenths of an inch: 15 / 25.4 is 0.59, which rounds to 6 tenths,
    // and -20 / 25.4 is -0.79, which rounds to -8.
    expected.vOffset = 6;
    const auto want = elementsOfRecord(expected);
    // Comparing with a one-element array checks the length as well as the value, so an array that
    // got no element or two fails under its own key.
    for (std::size_t a = 0; a < kWatermarkArrayCount; ++a) {
        EXPECT_EQ(panel_->watermarkArrays()[a], StringArray{want[a]}) << watermarkArrayKey(a);
    }
    EXPECT_EQ(listed(), StringArray{"Draft"});
}

// The record keeps the position in tenths of an inch and in whole millimetres. Whichever pair is
// typed or stepped, the other has to be converted from it.
TEST_F(WatermarkCommitTest, RecordHoldsBothUnitsOfThePositionTypedInEither) {
    struct Case {
        const char* what;
        int unitRadio;  // the radio pressed before typing; the window opens in millimetres
        int hField, vField;
        const char *h, *v;
        int vStepper, steps;  // then the shown vertical stepper is clicked `steps` times
        std::int32_t sizeRadio, hOffset, vOffset, hMMOffset, vMMOffset;
    };
    // In the first case 100 mm is 3.94 inches, stored as 39, and -107 mm is -4.21, stored as -42.
    // In the second, 2.0 inches is 50.8 mm, stored as 51, and -1.0 is -25.4, stored as -25. A step
    // is 1 mm or 0.1 inch: ten steps take 15 mm to 25, and three take -1.0 inch to -0.7.
    const Case cases[] = {
        {"millimetres shown", wmEditWndMMRadioID, wmEditWndMHorizontalEditCtrlID,
         wmEditWndMVirticalEditCtrlID, "100", "-107", 0, 0, 1, 39, -42, 100, -107},
        {"inches shown", wmEditWndInchRadioID, wmEditWndHorizontalEditCtrlID,
         wmEditWndVirticalEditCtrlID, "2.0", "-1.0", 0, 0, 0, 20, -10, 51, -25},
        // 25 mm is 0.98 inches; -0.7 inches is -17.78 mm.
        {"millimetres shown, stepped", wmEditWndMMRadioID, wmEditWndMHorizontalEditCtrlID,
         wmEditWndMVirticalEditCtrlID, "100", "15", wmEditWndMVirticalLittleArrowID, 10, 1, 39, 10,
         100, 25},
        {"inches shown, stepped", wmEditWndInchRadioID, wmEditWndHorizontalEditCtrlID,
         wmEditWndVirticalEditCtrlID, "2.0", "-1.0", wmEditWndVirticalLittleArrowID, 3, 0, 20, -7,
         51, -18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatermarkEditPanelTRAV& edit = openedEditWindow();
        user_.answerNextModalRun(ModalResponseStop, [&](QWidget& w) {
            press(w, c.unitRadio);
            clearAndType(w, wmEditWndNameEditCtrlID, "Offset");
            clearAndType(w, c.hField, c.h);
            clearAndType(w, c.vField, c.v);
            // The stepper is clicked once per step, so the field and its hidden partner are
            // updated each time. With no steps the loop does not run, and the stepper tag 0 is not
            // looked up.
            for (int i = 0; i < c.steps; ++i) {
                static_cast<platform::ui::Stepper*>(platform::ui::findViewWithTag(w, c.vStepper))
                    ->stepBy(1);
            }
            press(w, wmEditWndOKButID);
        });
        edit.setDlgStatus(0);
        edit.ActivateWindow();
        const WatermarkArrays& stored = panel_->watermarkArrays();
        // Gives "(none)" unless the array has exactly one element, so a save that failed shows up
        // as a failed comparison and not as a read past the end.
        const auto element = [&](std::size_t a) {
            return stored[a].size() == 1 ? stored[a][0] : std::string("(none)");
        };
        EXPECT_EQ(element(kSizeRadioArray), std::to_string(c.sizeRadio));
        EXPECT_EQ(element(kHOffsetArray), std::to_string(c.hOffset));
        EXPECT_EQ(element(kVOffsetArray), std::to_string(c.vOffset));
        EXPECT_EQ(element(kHMMOffsetArray), std::to_string(c.hMMOffset));
        EXPECT_EQ(element(kVMMOffsetArray), std::to_string(c.vMMOffset));
        EXPECT_EQ(user_.unexpected(), 0u);
        panel_->terminate();
        panel_.reset();
    }
}

// Covers the order typed, stepped, typed again. The second typing repeats the first text exactly,
// so a window that took it for unchanged would store the stepped value.
TEST_F(WatermarkCommitTest, TextTypedAgainAfterAStepIsStored) {
    struct Case {
        const char* what;
        int unitRadio;  // pressed first; 0 for none
        int field, stepper;
        const char* typed;
        int steps;
        // Lists only the arrays a case is about. The two position cases name both units, since the
        // converted partner has to follow the retyped value as well.
        std::vector<std::pair<std::size_t, std::int32_t>> stored;  // array, element
    };
    // Typed, stepped away, then typed again: the record holds what the field shows.
    const Case cases[] = {
        {"angle",
         0,
         wmEditWndAngleEditCtrlID,
         wmEditWndAngleLittleArrowID,
         "15",
         10,
         {{kAngelArray, 15}}},
        {"density",
         0,
         wmEditWndDensityEditCtrlID,
         wmEditWndDensityLittleArrowID,
         "50",
         -5,
         {{kDensityArray, 50}}},
        // 15 mm is 0.59 inches.
        {"vertical millimetres",
         wmEditWndMMRadioID,
         wmEditWndMVirticalEditCtrlID,
         wmEditWndMVirticalLittleArrowID,
         "15",
         10,
         {{kVMMOffsetArray, 15}, {kVOffsetArray, 6}}},
        // 1.5 inches is 38.1 mm.
        {"horizontal inches",
         wmEditWndInchRadioID,
         wmEditWndHorizontalEditCtrlID,
         wmEditWndHorizontalLittleArrowID,
         "1.5",
         10,
         {{kHOffsetArray, 15}, {kHMMOffsetArray, 38}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatermarkEditPanelTRAV& edit = openedEditWindow();
        user_.answerNextModalRun(ModalResponseStop, [&](QWidget& w) {
            if (c.unitRadio != 0) press(w, c.unitRadio);
            clearAndType(w, wmEditWndNameEditCtrlID, "Again");
            clearAndType(w, c.field, c.typed);
            // All steps are made in one call here, and a negative count steps down, as in the
            // density case.
            static_cast<platform::ui::Stepper*>(platform::ui::findViewWithTag(w, c.stepper))
                ->stepBy(c.steps);
            // Makes sure the step really changed the field. Without that, typing the same text
            // again would prove nothing.
            EXPECT_NE(testing::text(w, c.field), c.typed);
            clearAndType(w, c.field, c.typed);
            EXPECT_EQ(testing::text(w, c.field), c.typed);
            press(w, wmEditWndOKButID);
        });
        edit.setDlgStatus(0);
        edit.ActivateWindow();
        const WatermarkArrays& stored = panel_->watermarkArrays();
        // For the vertical case this expects 15 mm and 6 tenths of an inch. Had the stepped value
        // of 25 mm been kept, the pair would be 25 and 10.
        for (const auto& [array, value] : c.stored) {
            EXPECT_EQ(stored[array], StringArray{std::to_string(value)})
                << watermarkArrayKey(array);
        }
        EXPECT_EQ(user_.unexpected(), 0u);
        panel_->terminate();
        panel_.reset();
    }
}

// Stores one record, opens it with Edit and presses OK at once. The arrays read back must equal
// the ones written.
TEST_F(WatermarkCommitTest, EditAndOKWithoutChangesKeepsTheRecord) {
    struct Case {
        const char* what;
        std::int32_t sizeRadio, hOffset, vOffset, hMMOffset, vMMOffset;
    };
    // Filling the window converts nothing: units that do not match stay as they were stored.
    const Case cases[] = {
        {"matching units", 1, -8, 6, -20, 15},
        {"millimetres shown, inches apart", 1, 0, 0, 25, -30},
        {"inches shown, millimetres apart", 0, 12, -5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These arrays are both what is written to the store and what the panel is compared with
        // after OK.
        WatermarkArrays arrays;
        WatermarkRecord record = draftRecord();
        record.sizeRadio = c.sizeRadio;
        record.hOffset = c.hOffset;
        record.vOffset = c.vOffset;
        record.hMMOffset = c.hMMOffset;
        record.vMMOffset = c.vMMOffset;
        setWMArrayFromData(arrays, record);
        ASSERT_TRUE(SetWMArrayValue(arrays, std::string("T")));
        platform::CFPreferencesResetForTesting();
        WatermarkEditPanelTRAV& edit = openedEditWindow();
        choose(0);
        user_.answerNextModalRun(ModalResponseStop, [&](QWidget& w) {
            // Checked before OK is pressed, so the stored colour has to reach the preview just by
            // opening the window.
            EXPECT_TRUE(drawnIn(edit, QColor::fromRgbF(1, 0.2f, 0)));
            press(w, wmEditWndOKButID);
        });
        edit.setDlgStatus(1);
        edit.ActivateWindow();
        // Compares all arrays at once. In the second case a conversion of 25 mm would turn the
        // stored 0 into 10 tenths of an inch. In the third, 12 tenths would turn the stored 0 into
        // 30 mm. Both zeros have to survive.
        EXPECT_EQ(panel_->watermarkArrays(), arrays);
        // The watermark keeps its own name, and that must not count as a name already taken.
        EXPECT_TRUE(user_.shownAlerts().empty());
        panel_->terminate();
        panel_.reset();
    }
}

// Sets the text controls to unusual values before switching to a picture, so that any of them
// leaking into the picture's record would be noticed.
TEST_F(WatermarkCommitTest, PictureRecordHoldsThePicturesFixedValues) {
    // The colon is deliberate: macOS shows a colon in a file name as a slash. The window therefore
    // shows "a/b.jpg", while the path in the record keeps "a:b.jpg".
    const std::string picture = folder_ + "/a:b.jpg";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(picture), "JPEG"));
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    runNew(edit, [&](QWidget& w) {
        user_.answerNextColorPanel(ModalResponseOK, {1, 0, 0, 1});
        press(w, wmEditWndColorSelectID);
        clearAndType(w, wmEditWndNameEditCtrlID, "Photo");
        clearAndType(w, wmEditWndFontSizeTextEditID, "20");
        clearAndType(w, wmEditWndAngleEditCtrlID, "90");
        clearAndType(w, wmEditWndDensityEditCtrlID, "70");
        clearAndType(w, wmEditWndMHorizontalEditCtrlID, "30");
        press(w, wmEditWndPictureRadioID);
        // OK without a picture fails with the picture name field's message.
        user_.answerNextAlertWithButton("OK");
        press(w, wmEditWndOKButID);
        ASSERT_EQ(user_.shownAlerts().size(), 1u);
        EXPECT_EQ(user_.shownAlerts()[0].informativeText,
                  "Choose a picture file (TIFF, JPEG, GIF or BMP).");
        // The failed OK must not leave a half-made record. The window stays open and the same run
        // goes on to choose a file.
        EXPECT_TRUE(names().empty());
        user_.answerNextPanel(ModalResponseOK, {picture});
        press(w, wmEditWndChooseFileButID);
        EXPECT_EQ(testing::text(w, wmEditWndPictureNameEditCtrlID), "a/b.jpg");
        clearAndType(w, wmEditWndScaleEditCtrlID, "250");
        press(w, wmEditWndOKButID);
    });
    // The colour, font size, angle and density expected here are the picture's fixed ones, not the
    // red, 20, 90 and 70 entered above. The offsets stay at the record's defaults although 30 mm
    // was typed. Only the name, the file and the scale come from the user.
    WatermarkRecord expected;
    expected.name = "Photo";
    expected.text = "a/b.jpg";
    expected.imagePath = picture;
    expected.type = 1;
    expected.red = 0;
    expected.green = 0;
    expected.blue = 1;
    expected.alpha = 1;
    expected.fontSize = 72;
    expected.angle = 45;
    expected.density = 25;
    expected.scale = 250;
    const auto want = elementsOfRecord(expected);
    for (std::size_t a = 0; a < kWatermarkArrayCount; ++a) {
        EXPECT_EQ(panel_->watermarkArrays()[a], StringArray{want[a]}) << watermarkArrayKey(a);
    }
    EXPECT_EQ(user_.unexpected(), 0u);
}

// Changes the name and text of Beta and cancels. The file is compared twice, as raw bytes and as
// the XML that plistutil makes of it.
TEST_F(WatermarkCommitTest, CancelLeavesTheStoredFileByteForByte) {
    storeNames(kStored);
    // The path of the file for any application, the current user and the current host. It is
    // looked up after storeNames has written the data.
    const std::string file = *platform::CFPreferencesDomainPath(
        platform::kCFPreferencesAnyApplication, platform::kCFPreferencesCurrentUser,
        platform::kCFPreferencesCurrentHost);
    const auto shown = [&] {
        const auto ran = platform::spawn::runCapturingOutput("/usr/bin/plistutil",
                                                             {"-i", file, "-f", "xml", "-o", "-"},
                                                             std::chrono::seconds(30), 1 << 20);
        EXPECT_EQ(ran.exitStatus, 0);
        return ran.output;
    };
    const std::string bytes = testing::read(file), xml = shown();
    // Proves that the file really has the seeded watermarks and that the conversion worked. Two
    // empty outputs would also be equal later on.
    ASSERT_NE(xml.find("<string>Gamma text</string>"), std::string::npos);
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    choose(1);
    user_.answerNextModalRun(ModalResponseStop, [&](QWidget& w) {
        // Alpha is already taken, so OK would have to ask here. Cancel must not, which the empty
        // alert list at the end confirms.
        clearAndType(w, wmEditWndNameEditCtrlID, "Alpha");
        clearAndType(w, wmEditWndTextEditCtrlID, "CHANGED");
        press(w, wmEditWndCancelButID);
    });
    edit.setDlgStatus(1);
    edit.ActivateWindow();
    // Called before the file is read again, so anything written while the panel is being hidden
    // would show in the comparison.
    ASSERT_TRUE(panel_->shouldHide());
    EXPECT_EQ(testing::read(file), bytes);
    EXPECT_EQ(shown(), xml);
    EXPECT_TRUE(user_.shownAlerts().empty());
}

// Default00-WM offers text watermarks only, and Default01-WM offers pictures too. The same checks
// run for both, with textOnly turning the expectation round.
TEST_F(WatermarkCommitTest, Default00ProductHidesTheRadiosAndTheScaleGroup) {
    for (const std::string setting : {"Default00-WM", "Default01-WM"}) {
        SCOPED_TRACE(setting);
        const bool textOnly = setting == "Default00-WM";
        WatermarkEditPanelTRAV& edit = openedEditWindow(setting);
        // Every opening shows the product's controls again, after every control was shown.
        for (int round = 0; round < 2; ++round) {
            user_.answerNextModalRun(ModalResponseStop, [&](QWidget& w) {
                // isHidden gives a control's own state. isVisible would be false for every control
                // while the window itself is not on screen.
                const auto hidden = [&](int tag) {
                    return platform::ui::findViewWithTag(w, tag)->isHidden();
                };
                EXPECT_TRUE(hidden(wmEditWndProductTypeListID));
                EXPECT_EQ(hidden(wmEditWndTextRadioID), textOnly);
                EXPECT_EQ(hidden(wmEditWndPictureRadioID), textOnly);
                EXPECT_EQ(hidden(wmEditWndChooseFileButID), textOnly);
                EXPECT_EQ(hidden(wmEditWndPictureNameEditCtrlID), textOnly);
                EXPECT_TRUE(hidden(wmEditWndScaleEditCtrlID));
                EXPECT_TRUE(hidden(wmEditWndScaleLabel1ID));
                // The plain text title takes the place of the radios, so it is shown exactly when
                // they are hidden.
                EXPECT_EQ(hidden(wmEditWndTextTitleID), !textOnly);
                EXPECT_FALSE(hidden(wmEditWndAngleEditCtrlID));
                // Leaves the window in picture mode with the scale group shown. The second round
                // then proves that a new opening hides the group again.
                if (!textOnly) {
                    // Picture mode shows the scale group.
                    press(w, wmEditWndPictureRadioID);
                    EXPECT_FALSE(hidden(wmEditWndScaleEditCtrlID));
                    EXPECT_FALSE(hidden(wmEditWndScaleLabel1ID));
                }
            });
            edit.setDlgStatus(0);
            edit.ActivateWindow();
        }
        panel_->terminate();
        panel_.reset();
    }
}

TEST_F(WatermarkCommitTest, TitlesLabelsAndRestoreDefaultsOfTheWindow) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    runNew(edit, [&](QWidget& w) {
        // Restore Defaults shows every default again, the colour's too.
        clearAndType(w, wmEditWndAngleEditCtrlID, "90");
        user_.answerNextColorPanel(ModalResponseOK, {1, 0, 0, 1});
        press(w, wmEditWndColorSelectID);
        // Starts with whichever button comes first, so the pointer is set even if no title
        // matches. The assertion after the loop then fails on the wrong title before anything is
        // clicked.
        auto* defaults = w.findChild<QAbstractButton*>();
        for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
            if (button->text() == "Restore Defaults") defaults = button;
        }
        ASSERT_EQ(defaults->text(), "Restore Defaults");
        defaults->click();
        // The field and its stepper are checked separately, since resetting one does not show that
        // the other followed from 90 back to 45.
        EXPECT_EQ(testing::text(w, wmEditWndAngleEditCtrlID), "45");
        EXPECT_EQ(testing::stepper(w, wmEditWndAngleLittleArrowID), 45);
        EXPECT_TRUE(drawnIn(edit, Qt::blue));
        auto* box = tagged<QGroupBox>(&w, wmEditWndPreviewGroupBoxID);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), "Preview");
        // Reaches a later scale label by adding 4 to the first one's tag, so the tags of the angle
        // scale labels have to stay consecutive.
        EXPECT_EQ(
            static_cast<QLabel*>(platform::ui::findViewWithTag(w, wmEditWndAngleScaleLabel1ID + 4))
                ->text(),
            "360");
        EXPECT_EQ(static_cast<QAbstractButton*>(platform::ui::findViewWithTag(w, wmEditWndOKButID))
                      ->text(),
                  "OK");
    });
}

}  // namespace
}  // namespace trav::watermark
