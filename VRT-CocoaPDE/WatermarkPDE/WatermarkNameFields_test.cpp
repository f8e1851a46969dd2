// The name, text and picture controls of the watermark edit window: what may be typed, what
// validation refuses, what the text field commits and what the picture chooser offers and shows.
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkNameFields.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <filesystem>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/WatermarkEditWindowFixture.h"

namespace trav::watermark {
namespace {

using platform::ui::ModalResponseCancel;
using platform::ui::ModalResponseOK;
using platform::ui::ModalResponseStop;
using testing::text;

// Drives the controls through the real edit window and reads the alerts the fixture recorded. Call
// lastAlert only after checking that there is one, because it takes the back of a vector that may
// be empty.
class WatermarkNameFieldsTest : public testing::WatermarkEditWindowFixture {
protected:
    std::size_t alerts() const { return user_.shownAlerts().size(); }
    std::string lastAlert() const { return user_.shownAlerts().back().informativeText; }
    static void pressPictureRadio(QWidget& w) {
        static_cast<QAbstractButton*>(platform::ui::findViewWithTag(w, wmEditWndPictureRadioID))
            ->click();
    }
};

TEST_F(WatermarkNameFieldsTest, FieldsTakePrintableAsciiUpToTheirLength) {
    struct Case {
        std::int32_t tag;
        std::size_t length;
    };
    // The picture name field has to stay last: its radio press is not undone, so a case after it
    // would run in picture mode.
    const Case cases[] = {{wmEditWndNameEditCtrlID, 32},
                          {wmEditWndTextEditCtrlID, 64},
                          {wmEditWndPictureNameEditCtrlID, 64}};
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    runNew(edit, [&](QWidget& w) {
        for (const Case& c : cases) {
            // The picture name field takes typing in picture mode only.
            if (c.tag == wmEditWndPictureNameEditCtrlID) pressPictureRadio(w);
            // An accented letter is refused at its keystroke, with a beep.
            std::size_t beeps = user_.beeps();
            QWidget* field = platform::ui::findViewWithTag(w, c.tag);
            static_cast<QLineEdit*>(field)->clear();
            QTest::keyClicks(field, "a");
            // The bytes C3 A9 are a single character in UTF-8, so one key press carries it and
            // exactly one beep is due.
            QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                               QString::fromUtf8("\xC3\xA9"));
            QApplication::sendEvent(field, &accented);
            // The tilde and the space are the two ends of printable ASCII, 0x7E and 0x20. Both
            // must be accepted, also right after a refused key.
            QTest::keyClicks(field, "~ ");
            EXPECT_EQ(text(w, c.tag), "a~ ") << c.tag;
            EXPECT_EQ(user_.beeps(), beeps + 1) << c.tag;
            // The character after the limit beeps.
            const std::string full(c.length, 'x');
            beeps = user_.beeps();
            // The extra character is a y among x's, so the comparison shows that the last one was
            // refused. For the name field that is 32 x's kept and the 33rd key beeping.
            clearAndType(w, c.tag, (full + "y").c_str());
            EXPECT_EQ(text(w, c.tag).toStdString(), full) << c.tag;
            EXPECT_EQ(user_.beeps(), beeps + 1) << c.tag;
        }
    });
}

// Checks the proposed texts of a new watermark, then the difference between typed and committed
// text, then the refusal of an empty name.
TEST_F(WatermarkNameFieldsTest, NewProposesTheNameAndTextAndEmptyOnesFail) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    auto* name = control<WMNameTextEditCtrlTRAV>(edit, wmEditWndNameEditCtrlID);
    auto* str = control<WMStrTextEditCtrlTRAV>(edit, wmEditWndTextEditCtrlID);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(str, nullptr);
    runNew(edit, [&](QWidget& w) {
        EXPECT_EQ(text(w, wmEditWndNameEditCtrlID), "Watermark");
        EXPECT_EQ(text(w, wmEditWndTextEditCtrlID), "CONFIDENTIAL");
        EXPECT_STREQ(str->getCurrentStr(), "CONFIDENTIAL");

        // The text commits on Return; the typed text alone is not the field's value.
        clearAndType(w, wmEditWndTextEditCtrlID, "DRAFT");
        EXPECT_STREQ(str->getCurrentStr(), "DRAFT");
        // The last argument leaves out the commit, so the field now reads "DRAFTX" while the
        // control still holds "DRAFT".
        type(w, wmEditWndTextEditCtrlID, "X", false);
        str->GetValueFromUI();
        // Five bytes are the committed "DRAFT"; six would mean that the uncommitted X had slipped
        // in.
        EXPECT_EQ(str->GetDataBlkSize(), 5u);
        EXPECT_TRUE(str->InvalidateData());

        static_cast<QLineEdit*>(platform::ui::findViewWithTag(w, wmEditWndNameEditCtrlID))->clear();
        // Clearing the widget does not change the data block. This read brings its size to 0,
        // which is what the validation looks at.
        name->GetValueFromUI();
        // The answer is queued before the call that shows the alert.
        user_.answerNextAlertWithButton("OK");
        EXPECT_FALSE(name->InvalidateData());
        // A failed assertion leaves the lambda here, before lastAlert would read from an empty
        // list.
        ASSERT_EQ(alerts(), 1u);
        EXPECT_EQ(lastAlert(), "Enter a watermark name of 1 to 32 characters.");
    });
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST(WatermarkPictureNameTest, ShowsTheLastComponentWithColonsAsSlashes) {
    // The cases cover a colon in the file name, a path without a slash, a path that ends in a
    // slash and an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/a:b.jpg", "a/b.jpg"}, {"plain.gif", "plain.gif"}, {"/dir/", ""}, {"", ""}};
    for (const auto& [path, shown] : cases) EXPECT_EQ(WMPictureDisplayName(path), shown) << path;
}

// Follows one picture from the panel to the path, the name field and the preview, then checks that
// a cancelled panel and a path one byte too long change nothing.
TEST_F(WatermarkNameFieldsTest, ChooserOffersThePictureTypesAndTakesAPathThatFits) {
    WatermarkEditPanelTRAV& edit = openedEditWindow();
    auto* chooser = control<WMEditWndChooseFileButTRAV>(edit, wmEditWndChooseFileButID);
    ASSERT_NE(chooser, nullptr);
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "wm-pict";
    std::filesystem::create_directories(folder);
    const std::string picture = (folder / "a:b.jpg").string();
    // A real JPEG is written because the preview decodes the file, and the test later expects an
    // image that is not null.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(picture), "JPEG"));
    // 255 bytes: one more than the buffer holds with its terminator.
    const std::string tooLong = "/" + std::string(250, 'p') + ".bmp";
    // One slash, 250 letters and the four characters of ".bmp" make 255; the longest path accepted
    // is 254.
    ASSERT_EQ(tooLong.size(), 255u);

    runNew(edit, [&](QWidget& w) {
        pressPictureRadio(w);
        auto* button = static_cast<QAbstractButton*>(
            platform::ui::findViewWithTag(w, wmEditWndChooseFileButID));
        EXPECT_EQ(button->text(), "Choose File...");
        // The panel's answer is queued before the click that opens it.
        user_.answerNextPanel(ModalResponseOK, {picture});
        button->click();
        ASSERT_EQ(user_.shownPanels().size(), 1u);
        const platform::ui::ShownPanel& shown = user_.shownPanels()[0];
        EXPECT_TRUE(shown.asSheet);
        EXPECT_EQ(shown.directory, QDir::homePath().toStdString());
        EXPECT_EQ(shown.fileTypes,
                  (std::vector<std::string>{"tiff", "tif", "jpg", "jpeg", "jpe", "gif", "bmp"}));
        // The stored path keeps its colon; only the name field shows a slash in its place.
        EXPECT_EQ(chooser->imageLocation(), picture);
        EXPECT_EQ(text(w, wmEditWndPictureNameEditCtrlID), "a/b.jpg");
        EXPECT_FALSE(edit.getWMViewCtrlPtr()->view()->image().isNull());

        // A cancelled panel and an over-long path leave the choice.
        user_.answerNextPanel(ModalResponseCancel, {"/x/other.gif"});
        button->click();
        user_.answerNextPanel(ModalResponseOK, {tooLong});
        button->click();
        // The cancelled panel is dropped by its return code and the long path by its length, both
        // before the buffer is touched.
        EXPECT_EQ(chooser->imageLocation(), picture);
        EXPECT_EQ(text(w, wmEditWndPictureNameEditCtrlID), "a/b.jpg");
    });
    EXPECT_EQ(user_.unexpected(), 0u);
    // An assertion that fails inside the lambda returns from the lambda only, so the folder is
    // still removed.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace trav::watermark
