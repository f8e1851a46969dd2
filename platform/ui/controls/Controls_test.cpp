/*
 * Drives the controls with simulated keys, clicks and direct calls, then checks the text, tag,
 * format or size they report. Small formatters refuse edits, and a recorder notes what the
 * delegate hears. Several tests follow one pattern: make a valid choice, try an invalid one, and
 * see that the first still stands.
 */
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <algorithm>

#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/SplitView.h"
#include "platform/ui/controls/StyledTextView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menu/Menu.h"

namespace {

using namespace platform::ui;

// Up to four bytes; a longer text is cut to its first four.
class FourBytes final : public Formatter {
public:
    bool isPartialStringValid_newEditingString_errorDescription(
        const std::string& partial, std::optional<std::string>* replacement,
        std::string* error) const override {
        seen.push_back(partial);
        if (partial.size() <= 4) return true;
        *replacement = partial.substr(0, 4);
        *error = "No more than 4 characters";
        return false;
    }
    mutable std::vector<std::string> seen;
};

// Refuses without offering a replacement, so the field keeps the text it had. An empty text
// passes, as it has no character to object to.
class DigitsOnly final : public Formatter {
public:
    bool isPartialStringValid_newEditingString_errorDescription(const std::string& partial,
                                                                std::optional<std::string>*,
                                                                std::string*) const override {
        return partial.find_first_not_of("0123456789") == std::string::npos;
    }
};

struct Recorder final : TextFieldDelegate {
    void controlTextDidChange(TextField& field) override { changes.push_back(field.stringValue()); }
    void control_didFailToValidatePartialString_errorDescription(
        TextField&, const std::string& partial, const std::string& error) override {
        refused.push_back(partial + "|" + error);
    }
    std::vector<std::string> changes, refused;
};

TEST(TextFieldTest, FormatterSeesTheWholeProposedTextAndMayRefuseOrTrimIt) {
    TextField field;
    FourBytes four;
    Recorder recorder;
    field.setFormatter(&four);
    field.setDelegate(&recorder);
    field.setText("ab");
    // With the cursor between a and b, the keys propose aXb, aXYb and then aXYZb. The last has
    // five bytes, so it is refused and the field takes the replacement aXYZ, losing the b.
    field.setCursorPosition(1);
    QTest::keyClicks(&field, "XYZ");
    EXPECT_EQ(field.stringValue(), "aXYZ");
    EXPECT_NE(std::find(four.seen.begin(), four.seen.end(), "aXYZb"), four.seen.end());
    EXPECT_EQ(recorder.refused, std::vector<std::string>{"aXYZb|No more than 4 characters"});

    // The second argument makes a secure field. The a of 1a2 is refused with nothing to replace
    // it, so 1 stays and the 2 goes after it.
    TextField digits(nullptr, true);
    DigitsOnly only;
    digits.setFormatter(&only);
    QTest::keyClicks(&digits, "1a2");
    EXPECT_EQ(digits.stringValue(), "12");
    EXPECT_EQ(digits.echoMode(), QLineEdit::Password);
}

TEST(MatrixTest, SelectsCellsByTag) {
    Matrix matrix(nullptr, 2);
    EXPECT_EQ(matrix.selectedTag(), -1);
    matrix.addCell("USB", 0);
    matrix.addCell("Network", 1);
    matrix.addCell("None", 2);
    EXPECT_EQ(matrix.selectedTag(), 0) << "the first cell until another is selected";
    EXPECT_TRUE(matrix.selectCellWithTag(2));
    EXPECT_EQ(matrix.selectedTag(), 2);
    EXPECT_FALSE(matrix.selectCellWithTag(9));
    EXPECT_EQ(matrix.selectedTag(), 2);
    int clicked = -1;
    matrix.setAction([&](int tag) { clicked = tag; });
    // The buttons are found in the order they were added, so index 1 is Network, whose tag is 1.
    // The click reaches the action, which selectCellWithTag does not.
    QTest::mouseClick(matrix.findChildren<QRadioButton*>()[1], Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(matrix.selectedTag(), 1);
}

TEST(ChoiceControlsTest, PopUpsByTagPullDownsComboBoxesAndTabsByIdentifier) {
    PopUpButton popUp;
    popUp.addItemWithTitle_tag("USB", 0);
    popUp.addItemWithTitle_tag("Network", 1);
    int chosen = -1;
    popUp.setAction([&](int tag) { chosen = tag; });
    EXPECT_TRUE(popUp.selectItemWithTag(1));
    EXPECT_EQ(popUp.selectedTag(), 1);
    EXPECT_EQ(popUp.titleOfSelectedItem(), "Network");
    EXPECT_FALSE(popUp.selectItemWithTag(7));
    EXPECT_EQ(popUp.selectedTag(), 1);
    // Emitting the signal stands in for the user's choice: it runs the action with the tag of item
    // 0 but leaves the current item alone.
    emit popUp.activated(0);
    EXPECT_EQ(chosen, 0);

    PullDownButton pullDown("New");
    int made = 0;
    addMenuItem(pullDown.menu(), "Fax", 2,
                [&](QAction& item) { made = item.property("mfpTag").toInt(); });
    itemWithTag(pullDown.menu(), 2)->trigger();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(pullDown.text(), "New");

    ComboBox combo;
    FourBytes four;
    std::vector<std::string> refused;
    combo.setFormatter(&four);
    combo.setRefusalHandler(
        [&](const std::string& partial, const std::string&) { refused.push_back(partial); });
    // The text fits up to cn=a. The b makes five bytes and is cut away again, and so is the c
    // after it.
    QTest::keyClicks(combo.lineEdit(), "cn=abc");
    EXPECT_EQ(combo.stringValue(), "cn=a");
    EXPECT_FALSE(refused.empty());

    TabView tabs;
    tabs.addTabViewItem("general", "General", new QWidget);
    tabs.addTabViewItem("ldap", "LDAP", new QWidget);
    EXPECT_TRUE(tabs.selectTabViewItemWithIdentifier("ldap"));
    EXPECT_EQ(tabs.selectedTabViewItemIdentifier(), "ldap");
    EXPECT_FALSE(tabs.selectTabViewItemWithIdentifier("none"));
    EXPECT_EQ(tabs.currentIndex(), 1);
}

TEST(StyledTextViewTest, RunsKeepTheirWeightAndSizeOverMultiByteText) {
    platform::text::StyledText styled;
    styled.append("Größe ", true, 14.0);
    styled.append("Fax 03", false, 11.0);
    StyledTextView view;
    view.setStyledText(styled);
    EXPECT_EQ(view.toPlainText(), QString::fromUtf8("Größe Fax 03"));
    EXPECT_TRUE(view.isReadOnly());
    // A cursor reports the format of the character before its position. The first run takes eight
    // bytes in UTF-8 but six characters in the document, so the second starts at position 6 and
    // position 9 is right after Fax.
    QTextCursor cursor(view.document());
    cursor.setPosition(3);  // inside "Größe"
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(cursor.charFormat().fontPointSize(), 14.0);
    cursor.setPosition(9);  // inside "Fax"
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Normal);
    EXPECT_EQ(cursor.charFormat().fontPointSize(), 11.0);
}

TEST(ProgressIndicatorTest, DeterminateRangeAndIndeterminateAnimation) {
    ProgressIndicator indicator;
    auto* bar = indicator.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    indicator.setMinValue(0);
    indicator.setMaxValue(100);
    indicator.setDoubleValue(37.5);
    // The bar has its own integer scale, so its value is turned into a percentage: 375 of 1000
    // gives 37 in integer division.
    EXPECT_EQ(bar->value() * 100 / (bar->maximum() - bar->minimum()), 37);
    // Past the maximum the bar is full while the value itself stays 140, so both still hold after
    // the indeterminate spell below.
    indicator.setDoubleValue(140);
    EXPECT_EQ(bar->value(), bar->maximum());
    indicator.setIndeterminate(true);
    indicator.startAnimation();
    EXPECT_EQ(bar->maximum(), 0);  // Qt's busy bar
    indicator.stopAnimation();
    EXPECT_NE(bar->maximum(), 0);
    indicator.setIndeterminate(false);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(indicator.doubleValue(), 140);
}

TEST(SplitViewTest, OnlyTheCollapsiblePaneCollapsesAndComesBackAtItsSize) {
    SplitView split;
    auto* tree = new QWidget;
    auto* list = new QWidget;
    split.addSubview(tree, true);
    split.addSubview(list, false);
    split.resize(400, 200);
    split.show();
    split.setSizes({120, 280});
    // The width is read back because the splitter fits the requested sizes to the room it has; the
    // pane must return to this figure.
    const int treeWidth = split.sizes()[0];
    // Pane 1 was added as not collapsible, and there is no pane 2.
    EXPECT_FALSE(split.setSubviewCollapsed(1, true));
    EXPECT_FALSE(split.setSubviewCollapsed(2, true));
    EXPECT_TRUE(split.setSubviewCollapsed(0, true));
    EXPECT_TRUE(split.isSubviewCollapsed(0));
    EXPECT_TRUE(split.setSubviewCollapsed(0, false));
    EXPECT_FALSE(split.isSubviewCollapsed(0));
    EXPECT_EQ(split.sizes()[0], treeWidth);
}

}  // namespace
