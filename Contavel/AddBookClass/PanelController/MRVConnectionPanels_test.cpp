// The connection method panel and the no-device panel: preselection, what each choice stores,
// the device list cancelled, the shared-instance rule and the no-device panel's answers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTimer>
#include <filesystem>

#include "Contavel/AddBookClass/PanelController/MRVCVConnectionPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVCVNoDevicePanel.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

using platform::ui::ModalResponse;

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

// Each test runs the shared panels against a defaults store in a temporary folder. The panels live
// on from test to test, while the keys they read and write are removed before each one.
class ConnectionPanels : public ::testing::Test {
protected:
    // The defaults file of this process only.
    static void SetUpTestSuite() {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/connection_panels_test.XXXXXX";
        folder = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    static inline std::string folder;

    void SetUp() override {
        installEditorTestBundle();
        for (const char* key : {"ConnectPrinterKey", "TagCell", "LocationID", "Address"}) {
            defaults().removeObjectForKey(key);
        }
    }
    platform::ui::testing::ScriptedUser user_;
};

TEST_F(ConnectionPanels, PreselectsTheStoredMethodAndUsbWhenNoneIsChosen) {
    auto& panel = MRVCVConnectionPanelController::connectionPanel();
    // Each pair is the stored method and the tag expected in the matrix: 1 and 2 select their own
    // cells, while 3, no method chosen, falls back to the USB cell 0.
    for (const auto& [stored, selected] : {std::pair{3, 0}, std::pair{2, 2}, std::pair{1, 1}}) {
        defaults().setInteger_forKey(stored, "ConnectPrinterKey");
        int seen = -1;
        // The answer is queued first because runModal blocks; the callback runs while the panel is
        // up and reads the selection there.
        user_.answerNextModalRun(
            0, [&](QWidget&) { seen = panel.selectPrinterMatrix()->selectedTag(); });
        EXPECT_EQ(panel.runModal(), 0);
        EXPECT_EQ(seen, selected) << stored;
    }
    // Titles from the fallbacks of the table "UI".
    EXPECT_EQ(panel.window()->windowTitle().toStdString(), "Start Contavel");
    EXPECT_EQ(panel.okButton()->text().toStdString(), "OK");
}

TEST_F(ConnectionPanels, ChoicesStoreTheMethodAndCancelStoresNone) {
    auto& panel = MRVCVConnectionPanelController::connectionPanel();
    defaults().setInteger_forKey(3, "ConnectPrinterKey");
    // Plays one complete choice: click a cell, then OK. With deviceList given, OK opens a second
    // modal run, so its answer is queued inside the callback just before ok(). The run count then
    // grows by 2, otherwise by 1.
    const auto choose = [&](int tag, std::optional<ModalResponse> deviceList = std::nullopt) {
        const std::size_t runs = user_.modalRuns();
        user_.answerNextModalRun(1, [&, tag, deviceList](QWidget&) {
            panel.selectPrinterMatrix()->selectCellWithTag(tag);
            panel.selectTargetMatrix(tag);
            if (deviceList) user_.answerNextModalRun(*deviceList);
            panel.ok();
        });
        panel.runModal();
        EXPECT_EQ(user_.modalRuns() - runs, deviceList ? 2u : 1u) << tag;
    };
    // The device list cancelled: nothing stored.
    choose(1, ModalResponse{0});
    EXPECT_EQ(defaults().integerForKey("ConnectPrinterKey"), 3);
    EXPECT_FALSE(defaults().objectForKey("LocationID")) << "a click on network removes it";
    // A device confirmed in the list.
    choose(1, ModalResponse{-1000});
    EXPECT_EQ(defaults().integerForKey("ConnectPrinterKey"), 1);
    choose(2);
    EXPECT_EQ(defaults().integerForKey("ConnectPrinterKey"), 2);
    // USB with no device attached: the location 0 is stored and the method still is.
    choose(0);
    EXPECT_EQ(defaults().integerForKey("ConnectPrinterKey"), 0);
    // The entry itself is checked first, since reading the integer 0 alone would not prove that
    // something was stored.
    ASSERT_TRUE(defaults().objectForKey("LocationID"));
    EXPECT_EQ(defaults().integerForKey("LocationID"), 0);
    EXPECT_EQ(defaults().integerForKey("TagCell"), 0);
    // Cancel stores no method.
    user_.answerNextModalRun(0, [&](QWidget&) {
        panel.selectPrinterMatrix()->selectCellWithTag(2);
        panel.cancel();
    });
    EXPECT_EQ(panel.runModal(), 0);
    // Cell 2 was selected before Cancel, so the 0 left by the last choice shows that the selection
    // alone stores nothing.
    EXPECT_EQ(defaults().integerForKey("ConnectPrinterKey"), 0);
}

TEST_F(ConnectionPanels, NoDevicePanelAnswersYesNoAndCancel) {
    auto& panel = MRVCVNoDevicePanel::CVNoDevicePanel();
    // The table holds getters, not buttons, because the button pointers start as null and are
    // filled when the window loads.
    const struct {
        QPushButton* (MRVCVNoDevicePanel::*button)() const;
        ModalResponse code;
    } cases[] = {{&MRVCVNoDevicePanel::yesButton, 1},
                 {&MRVCVNoDevicePanel::noButton, -1000},
                 {&MRVCVNoDevicePanel::cancelButton, 0}};
    panel.window();
    for (const auto& c : cases) {
        // The zero-delay timer fires only when an event loop runs, here the one inside runModal,
        // so the click arrives while the panel is waiting. The reference to c stays valid because
        // runModal returns within the same pass.
        QTimer::singleShot(0, [&] { (panel.*c.button)()->click(); });
        EXPECT_EQ(panel.runModal(), c.code);
    }
    EXPECT_EQ(panel.window()->windowTitle().toStdString(), "Unable to connecte");
    EXPECT_EQ(panel.cancelButton()->text().toStdString(), "Cancel");
}

TEST_F(ConnectionPanels, AskingWhileTheSharedPanelIsOnScreenGivesASecondOne) {
    auto& shared = MRVCVNoDevicePanel::CVNoDevicePanel();
    EXPECT_EQ(&MRVCVNoDevicePanel::CVNoDevicePanel(), &shared);
    shared.window()->show();
    auto& second = MRVCVNoDevicePanel::CVNoDevicePanel();
    EXPECT_NE(&second, &shared);
    shared.window()->hide();
    // Once hidden, the first panel is handed out again; the second one has not taken its place.
    EXPECT_EQ(&MRVCVNoDevicePanel::CVNoDevicePanel(), &shared);
}

}  // namespace
