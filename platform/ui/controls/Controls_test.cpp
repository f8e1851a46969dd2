#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/SplitView.h"
#include "platform/ui/controls/TextField.h"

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
    void control_didFailToValidatePartialString_errorDescription(TextField&,
                                                                 const std::string& partial,
                                                                 const std::string& error) override {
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
    field.setCursorPosition(1);
    QTest::keyClicks(&field, "XYZ");
    EXPECT_EQ(field.stringValue(), "aXYZ");
    EXPECT_NE(std::find(four.seen.begin(), four.seen.end(), "aXYZb"), four.seen.end());
    EXPECT_EQ(recorder.refused, std::vector<std::string>{"aXYZb|No more than 4 characters"});

    TextField digits(nullptr, true);
    DigitsOnly only;
    digits.setFormatter(&only);
    QTest::keyClicks(&digits, "1a2");
    EXPECT_EQ(digits.stringValue(), "12");
    EXPECT_EQ(digits.echoMode(), QLineEdit::Password);
}

TEST(MatrixTest, SelectsCellsByTag) {
    Matrix matrix(nullptr, 2);
    matrix.addCell("USB", 0);
    matrix.addCell("Network", 1);
    matrix.addCell("None", 2);
    EXPECT_EQ(matrix.selectedTag(), -1);
    EXPECT_TRUE(matrix.selectCellWithTag(2));
    EXPECT_EQ(matrix.selectedTag(), 2);
    EXPECT_FALSE(matrix.selectCellWithTag(9));
    EXPECT_EQ(matrix.selectedTag(), 2);
    int clicked = -1;
    matrix.setAction([&](int tag) { clicked = tag; });
    QTest::mouseClick(matrix.findChildren<QRadioButton*>()[1], Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(matrix.selectedTag(), 1);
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
    const int treeWidth = split.sizes()[0];
    EXPECT_FALSE(split.setSubviewCollapsed(1, true));
    EXPECT_FALSE(split.setSubviewCollapsed(2, true));
    EXPECT_TRUE(split.setSubviewCollapsed(0, true));
    EXPECT_TRUE(split.isSubviewCollapsed(0));
    EXPECT_TRUE(split.setSubviewCollapsed(0, false));
    EXPECT_FALSE(split.isSubviewCollapsed(0));
    EXPECT_EQ(split.sizes()[0], treeWidth);
}

}  // namespace
