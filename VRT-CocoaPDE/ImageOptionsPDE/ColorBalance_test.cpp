// The colour balance window on a variant of the fixture PPD with all twelve density options,
// opened by the panel's colour balance button with the test's user answering the modal run:
// the density fields' commit and keystroke rules, the target colour list and the check box,
// the gradation view's picture, and what the window's OK and Cancel leave for the dialog.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceFields.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceWindow.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/testing/ImageOptionsPanelFixture.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"

namespace trav::imageoptions {
namespace {

using namespace ::imageoptions;
using Panel = ImageOptionsRSLWTRAVPDEmrdak15;
using ColorBalance = ImageOptionsPanelFixture;

// The values serve as indexes: a colour is the column of the tag and keyword tables and also the
// row of the target colour list, a range is the row of those tables.
enum Colour { kBlack, kCyan, kMagenta, kYellow };
enum Range { kLow, kMid, kHigh };

// The twelve density options (choices +3 down to -3, the keyword its own text), less `skip`.
std::string densityOptions(const std::string& skip = "") {
    std::string text;
    for (const auto& range : kDensityKeywords) {
        for (const char* keyword : range) {
            const std::string k = keyword;
            if (k == skip) continue;
            text += "*OpenUI *" + k + "/" + k + ": PickOne\n*OrderDependency: 10 AnySetup *" + k +
                    "\n*Default" + k + ": 0\n";
            // The order matters because a stepper's choice is found as maximum minus value: 3 is
            // choice 0, 0 is choice 3 and -3 is choice 6.
            for (int v = 3; v >= -3; --v) {
                const std::string choice = std::to_string(v);
                text += "*" + k + " " + choice + "/" + choice + ": \"\"\n";
            }
            text += "*CloseUI: *" + k + "\n";
        }
    }
    return text;
}

class ColorBalanceWindowTest : public ColorBalance {
protected:
    // Opens a panel on a PPD that lacks the density option named by `skip`; with the empty default
    // all twelve are there.
    Panel& open(const std::string& skip = "") {
        panel_ = openedPanel(host_, variant("balance", "Default00-Default00",
                                            "ZRColorDensityCyanLow", densityOptions(skip)));
        EXPECT_TRUE(panel_);
        return *panel_;
    }

    ColorBalanceWndTRAV& window() { return *panel_->getColorBalanceWnd(); }

    // Opens the window with the colour balance button; `act` works in it.
    void run(const std::function<void(QWidget&)>& act) {
        // The answer has to be queued before the button is pressed, since the modal run starts and
        // ends inside the action request.
        user_.answerNextModalRun(platform::ui::ModalResponseStop, act);
        const std::int32_t tag = kColorBalanceButtonTag;
        BaseControlTRAVWatermark* button = panel_->GetPanelControl(&tag);
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_NE(button, nullptr);
        const std::size_t before = user_.modalRuns();
        button->RequestControlAction(button->GetControlPtr());
        // Exactly one run must have taken place. If the button opened nothing, `act` would not be
        // called and its expectations would be passed over in silence.
        EXPECT_EQ(user_.modalRuns(), before + 1);
    }

    // Looks in the window's own controls, not the panel's, and names the tag in the failure when
    // there is none.
    BaseControlTRAVWatermark& control(std::int32_t tag) {
        BaseControlTRAVWatermark* found = window().GetPanelControl(&tag);
        EXPECT_NE(found, nullptr) << tag;
        return *found;
    }
    QLineEdit& field(Range r, Colour c) {
        return *static_cast<QLineEdit*>(control(kDensityFieldTags[r][c]).GetControlPtr());
    }
    QSpinBox& stepper(Range r, Colour c) {
        return *static_cast<QSpinBox*>(control(kDensityStepperTags[r][c]).GetControlPtr());
    }
    // Setting the widget's value stands for the click; the action request that follows is what
    // tells the control about it.
    void step(Range r, Colour c, int value) {
        BaseControlTRAVWatermark& s = control(kDensityStepperTags[r][c]);
        stepper(r, c).setValue(value);
        s.RequestControlAction(s.GetControlPtr());
    }
    // Sends real key events, so the keystroke rules act on each character; the action request then
    // commits what is left in the field.
    void type(Range r, Colour c, const char* keys) {
        field(r, c).clear();
        QTest::keyClicks(&field(r, c), keys);
        BaseControlTRAVWatermark& f = control(kDensityFieldTags[r][c]);
        f.RequestControlAction(f.GetControlPtr());
    }
    // Works because the list's rows have the same order as Colour.
    void choose(Colour c) {
        BaseControlTRAVWatermark& list = control(gTrgtClrLboxID);
        static_cast<platform::ui::PopUpButton*>(list.GetControlPtr())->setCurrentIndex(c);
        list.RequestControlAction(list.GetControlPtr());
    }
    void check(bool on) {
        BaseControlTRAVWatermark& box = control(gAdjustClrBlncCboxID);
        static_cast<QAbstractButton*>(box.GetControlPtr())->setChecked(on);
        box.RequestControlAction(box.GetControlPtr());
    }
    void press(std::int32_t tag) {
        BaseControlTRAVWatermark& button = control(tag);
        button.RequestControlAction(button.GetControlPtr());
    }
    // The colour mode list belongs to the panel, so this is used between two openings of the
    // window.
    void setColorMode(int index) {
        GPPDListCtrlTRAV* mode = panel_->getcolormodePopupList();
        static_cast<platform::ui::PopUpButton*>(mode->GetControlPtr())->setCurrentIndex(index);
        mode->RequestControlAction(mode->GetControlPtr());
    }

    // The gradation view as drawn now.
    QImage picture() {
        auto* view =
            static_cast<platform::ui::ImageView*>(control(gClrBlncImgHviewID).GetControlPtr());
        // One fixed pixel format lets two pictures be compared as a whole and single pixels be
        // read as plain RGB.
        return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    trav::testing::FixtureDialogCallback host_;
    platform::ui::testing::ScriptedUser user_;
    // Declared last and so destroyed first, while the host and the user it works with still exist.
    std::unique_ptr<Panel> panel_;
};

// The cells of a column, bottom up: the colour at each cell's centre.
std::vector<QRgb> column(const QImage& image, int range) {
    // Left edges of the three bars, 106 points apart; adding 26 reaches well inside the cell.
    static constexpr int kX[] = {5, 111, 217};
    std::vector<QRgb> cells;
    for (int r = 0; r < 7; ++r) {
        // Cells repeat every 21 points from 5 above the bottom edge, and 8 more leads into the
        // cell: row 0 is read at height - 13, row 6 at height - 139.
        const int y = image.height() - (r * 21 + 5) - 8;
        // The mask drops the top byte, so colours compare without their alpha.
        cells.push_back(image.pixel(kX[range] + 26, y) & 0xFFFFFF);
    }
    return cells;
}

// Counts the cells of the given shade from the bottom up. Two shaded cells under five white ones
// give 2, but a shaded cell above a white one gives -1, which matches no expected level.
int filled(const std::vector<QRgb>& cells, QRgb shade) {
    int count = 0;
    while (count < static_cast<int>(cells.size()) && cells[count] == shade) ++count;
    for (std::size_t i = count; i < cells.size(); ++i) {
        if (cells[i] != 0xFFFFFF) return -1;
    }
    return count;
}

// The colour map is indexed colour first, the reverse of the tag and keyword tables.
QRgb shade(Colour c, Range r) {
    const auto& rgb = QVGradsView::kColorMap[c][r];
    return qRgb(rgb.red, rgb.green, rgb.blue) & 0xFFFFFF;
}

TEST(ColorBalanceFormatter, AcceptsExactlyTheShiftsAndTheirBeginnings) {
    // The empty text and the lone "-" have to pass although they are no numbers, or "-2" could not
    // be typed one key at a time.
    for (const char* text : {"", "-", "0", "1", "2", "3", "-1", "-2", "-3"}) {
        EXPECT_TRUE(GTextEditFormatterTRAV::IsNumberValid(text)) << text;
    }
    for (const char* text : {"33", "-0", "12", "4", "--", "3-", "-4", " 1"}) {
        EXPECT_FALSE(GTextEditFormatterTRAV::IsNumberValid(text)) << text;
    }
}

TEST_F(ColorBalanceWindowTest, DensityFieldsCommitKeystrokesAndCorrections) {
    open();
    run([&](QWidget&) {
        // The density controls are disabled until the box is checked, so this comes first.
        check(true);
        step(kLow, kBlack, 1);
        EXPECT_EQ(field(kLow, kBlack).text().toStdString(), "1");
        // Refused at commit: the field shows the stepper's value and the stepper keeps it.
        for (const char* refused : {"33", "-0", "12"}) {
            // Each of these texts consists of permitted keys and is at most two characters long,
            // so it gets into the field and is turned down only at the commit.
            type(kLow, kBlack, refused);
            EXPECT_EQ(field(kLow, kBlack).text().toStdString(), "1") << refused;
            EXPECT_EQ(stepper(kLow, kBlack).value(), 1) << refused;
        }
        type(kLow, kBlack, "-2");
        EXPECT_EQ(stepper(kLow, kBlack).value(), -2);
        // A shift of -2 gives level -2 + 4 = 2, so the two lowest cells are filled.
        EXPECT_EQ(filled(column(picture(), kLow), shade(kBlack, kLow)), 2);
        // A lone "-" is allowed while typing but holds no number; the commit turns it into 0 in
        // the field and the stepper.
        type(kLow, kBlack, "-");
        EXPECT_EQ(field(kLow, kBlack).text().toStdString(), "0");
        EXPECT_EQ(stepper(kLow, kBlack).value(), 0);
        // A keystroke outside "-" and "0" to "3", or a third character, beeps.
        const std::size_t beeps = user_.beeps();
        field(kMid, kBlack).clear();
        QTest::keyClicks(&field(kMid, kBlack), "4");
        EXPECT_EQ(field(kMid, kBlack).text().toStdString(), "");
        // The "-" and the "1" go in and the "2" is refused as a third character; with the "4"
        // before it that makes two beeps.
        QTest::keyClicks(&field(kMid, kBlack), "-12");
        EXPECT_EQ(field(kMid, kBlack).text().toStdString(), "-1");
        EXPECT_EQ(user_.beeps(), beeps + 2);
        press(gClrBlncCancelBtnID);
    });
}

TEST_F(ColorBalanceWindowTest, TargetColourShowsOneColourAndTheCheckBoxDisablesAll) {
    open();
    run([&](QWidget&) {
        for (int c = kBlack; c <= kYellow; ++c) {
            // Before any choice only black is shown. Hiding follows the target colour and is
            // separate from disabling, which follows the check box.
            EXPECT_EQ(field(kLow, Colour(c)).isHidden(), c != kBlack) << c;
            EXPECT_EQ(stepper(kHigh, Colour(c)).isHidden(), c != kBlack) << c;
        }
        // Unchecked: everything but the four buttons is disabled.
        for (std::int32_t tag :
             {gTrgtClrLboxID, gTrgtClrTitleID, gClrBlncImgHviewID, kDensityTitleTags[kMid],
              kDensityScopeTags[kHigh], kDensityFieldTags[kMid][kBlack],
              kDensityStepperTags[kLow][kYellow]}) {
            EXPECT_FALSE(control(tag).GetControlPtr()->isEnabled()) << tag;
        }
        for (std::int32_t tag :
             {gClrBlncOKBtnID, gClrBlncCancelBtnID, gClrBlncRestoreBtnID, gClrBlncHelpBtnID}) {
            EXPECT_TRUE(control(tag).GetControlPtr()->isEnabled()) << tag;
        }
        check(true);
        EXPECT_TRUE(field(kMid, kBlack).isEnabled());
        choose(kMagenta);
        for (int r = kLow; r <= kHigh; ++r) {
            EXPECT_FALSE(field(Range(r), kMagenta).isHidden()) << r;
            EXPECT_FALSE(stepper(Range(r), kMagenta).isHidden()) << r;
            EXPECT_TRUE(field(Range(r), kBlack).isHidden()) << r;
            EXPECT_TRUE(stepper(Range(r), kBlack).isHidden()) << r;
        }
        // The focus chain must lead from the list to the first field of the chosen colour, not to
        // a hidden one.
        EXPECT_EQ(control(gTrgtClrLboxID).GetControlPtr()->nextInFocusChain(),
                  &field(kLow, kMagenta));
        step(kHigh, kMagenta, 3);
        // The highest shift gives 3 + 4 = 7, the whole column.
        EXPECT_EQ(filled(column(picture(), kHigh), shade(kMagenta, kHigh)), 7);
        press(gClrBlncOKBtnID);
    });
    // Asked after the window has closed, so it shows that the checked box reached the panel
    // through OK.
    EXPECT_TRUE(panel_->IsColorBalanceAdjustmentAvailable());
}

TEST_F(ColorBalanceWindowTest, BlackAndWhiteLeavesOnlyBlackToChoose) {
    open();
    setColorMode(1);
    run([&](QWidget&) {
        auto& list =
            *static_cast<platform::ui::PopUpButton*>(control(gTrgtClrLboxID).GetControlPtr());
        // The disabled rows must not include the selected one, so the selection has to be black.
        EXPECT_EQ(list.currentIndex(), 0);
        EXPECT_TRUE(list.isItemEnabledAtIndex(0));
        for (int i = 1; i < 4; ++i) EXPECT_FALSE(list.isItemEnabledAtIndex(i)) << i;
        check(true);
        press(gClrBlncOKBtnID);
    });
    // Only the three black shifts reach the summary.
    const auto summary = panel_->summaryInfo();
    ASSERT_TRUE(summary);
    for (const auto& range : kDensityKeywords) {
        for (int c = 0; c < kBalanceColours; ++c) {
            // Of the twelve keywords the three for black occur once each and the other nine are
            // absent.
            EXPECT_EQ(summary->count(range[c]), c == kBlack ? 1u : 0u) << range[c];
        }
    }
    // Going back to the first colour mode must enable all four rows again; a single opening would
    // not show that.
    setColorMode(0);
    run([&](QWidget&) {
        auto& list =
            *static_cast<platform::ui::PopUpButton*>(control(gTrgtClrLboxID).GetControlPtr());
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(list.isItemEnabledAtIndex(i)) << i;
        press(gClrBlncCancelBtnID);
    });
}

TEST_F(ColorBalanceWindowTest, GradationViewFillsCellsByLevel) {
    open();
    run([&](QWidget&) {
        check(true);
        choose(kCyan);
        // The levels are -3 + 4 = 1, 0 + 4 = 4 and 3 + 4 = 7, so even the lowest shift keeps one
        // cell filled.
        step(kLow, kCyan, -3);
        step(kMid, kCyan, 0);
        step(kHigh, kCyan, 3);
        const QImage shown = picture();
        EXPECT_EQ(filled(column(shown, kLow), shade(kCyan, kLow)), 1);
        EXPECT_EQ(filled(column(shown, kMid), shade(kCyan, kMid)), 4);
        EXPECT_EQ(filled(column(shown, kHigh), shade(kCyan, kHigh)), 7);
        // A frame around every cell.
        EXPECT_EQ(shown.pixel(5, shown.height() - 5 - 1) & 0xFFFFFF, 0u);
        // A value outside -3..3 leaves the picture as it was.
        stepper(kMid, kCyan).setRange(-9, 9);
        stepper(kMid, kCyan).setValue(5);
        // Called directly, so that only the redraw is tried and no stepper action takes part.
        control(gClrBlncImgHviewID).Update();
        EXPECT_EQ(picture(), shown);
        // Puts the normal limits back, which also clamps the 5 to 3 before the next step.
        stepper(kMid, kCyan).setRange(kDensityMinimum, kDensityMaximum);
        // Switched off: 21 white cells.
        check(false);
        const QImage off = picture();
        // Counting black cells and expecting 0 makes the helper check that all seven cells of each
        // column are white.
        for (int r = kLow; r <= kHigh; ++r) EXPECT_EQ(filled(column(off, r), 0), 0) << r;
        press(gClrBlncCancelBtnID);
    });
}

TEST_F(ColorBalanceWindowTest, OKReportsTheChoicesAndCancelRestores) {
    open();
    run([&](QWidget&) {
        check(true);
        choose(kCyan);
        step(kLow, kCyan, 3);
        step(kMid, kCyan, -3);
        // An entry the framework refuses keeps the window open and copies nothing.
        field(kHigh, kCyan).setText("x");
        control(kDensityFieldTags[kHigh][kCyan]).GetValueFromUI();
        press(gClrBlncOKBtnID);
        // The stepper's widget already shows 3 while its stored value is still 0, which proves
        // that this OK committed nothing.
        EXPECT_EQ(BlockNumber(control(kDensityStepperTags[kLow][kCyan]).GetControlBlkPtr()), 0);
        // With a valid entry in place of the letter, the second OK can go through.
        type(kHigh, kCyan, "2");
        press(gClrBlncOKBtnID);
    });
    // Drops what was requested so far, so the search below finds only what printing sends.
    host_.requests().clear();
    EXPECT_TRUE(panel_->shouldPrint());
    const auto& sent = host_.requests();
    for (const char* request : {"ZRColorBalanceAdjustment=True", "ZRColorDensityCyanLow=3",
                                "ZRColorDensityCyanMid=-3", "ZRColorDensityCyanHigh=2"}) {
        EXPECT_NE(std::find(sent.begin(), sent.end(), request), sent.end()) << request;
    }
    // Cancel after changes: the next opening shows what the window held before.
    run([&](QWidget&) {
        // Changes both the box and a stepper, so that Cancel has two kinds of control to bring
        // back.
        check(false);
        step(kLow, kCyan, -1);
        press(gClrBlncCancelBtnID);
    });
    run([&](QWidget&) {
        // The value is the 3 taken over by the earlier OK, not the -1 that was cancelled.
        EXPECT_EQ(stepper(kLow, kCyan).value(), 3);
        EXPECT_EQ(field(kLow, kCyan).text().toStdString(), "3");
        EXPECT_TRUE(static_cast<QAbstractButton*>(control(gAdjustClrBlncCboxID).GetControlPtr())
                        ->isChecked());
        // Cyan is still the target colour, so that choice has been kept across openings too.
        EXPECT_FALSE(field(kLow, kCyan).isHidden());
        press(gClrBlncCancelBtnID);
    });
}

TEST_F(ColorBalanceWindowTest, MissingDensityOptionIsReportedAbsentToTheChecker) {
    auto& checker = CPPDChecker::Instance();
    const auto matchesWithOthersPresent = [&] {
        for (const char* keyword : kProductTypeKeywords) {
            // Reports every other keyword as present and leaves this one out, so the outcome
            // depends on what opening the panel reported for it.
            if (std::string(keyword) != kColorDensityCyanMid) checker.AddCheck(keyword, true);
        }
        return checker.RunCheck();
    };
    open();
    EXPECT_TRUE(matchesWithOthersPresent());
    // Destroys the first panel before the second is built; assigning over it in open() would do so
    // only afterwards.
    panel_.reset();
    open(kColorDensityCyanMid);
    EXPECT_FALSE(matchesWithOthersPresent());
}

}  // namespace
}  // namespace trav::imageoptions
