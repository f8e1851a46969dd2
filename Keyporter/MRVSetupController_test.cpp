// The settings window headless, on a temporary HOME: what it stores, what it refuses, and what
// it leaves alone. The stored domain is read back with plistutil.
#include "Keyporter/MRVSetupController.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QMenuBar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/bundle/Bundle.h"
#include "platform/plist/PlistValue.h"
#include "platform/testing/ShellCommand.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menu/Menu.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"
#include "platform/workspace/Workspace.h"

namespace fs = std::filesystem;
using platform::PlistValue;
using platform::ui::testing::ScriptedUser;

namespace {

// Gives each test its own HOME and XDG folders, so the settings it reads and writes are its own.
// MFP_QUILLMERE_BUNDLE must name the application's bundle, from which the titles and the help page
// come. A test that needs stored settings calls storeDomain before open, because the controller
// reads them while it is loaded.
class QuillmereSetupWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/quillmere-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        home_ = dir_ / "home";
        // Only "Documents" is made. The default folder "Desktop" does not exist here, and it is
        // still stored and shown, since loading does not check it.
        fs::create_directories(home_ / "Documents");
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        // Where the settings are expected on disk: under XDG_DATA_HOME, in a file named after the
        // domain.
        domainFile_ =
            dir_ / "data" / "Preferences" / (std::string(MRVScanButtonConfig::kDomain) + ".plist");
        platform::setMainBundle(
            {"com.korvalen.nd.loomfield.app.QuillmereZU", std::getenv("MFP_QUILLMERE_BUNDLE")});
    }
    void TearDown() override {
        // The window and the controller go first, while the bundle and the folders they were
        // loaded with are still there.
        layout_.reset();
        platform::resetBundlesForTesting();
        std::error_code ec;
        // The error code form does not throw on a failed removal, so cleaning up cannot end the
        // test run.
        fs::remove_all(dir_, ec);
    }

    // Loading runs awakeFromNib, so this call may already write the defaults. It does not show the
    // window, as the builder in registerMainMenu does; tests that look at visibility show it
    // themselves. A second call replaces the earlier window and controller.
    MRVSetupController& open() {
        layout_ = std::make_unique<platform::ui::Layout>();
        return MRVSetupController::loadMainMenu(*layout_);
    }
    template <class Control>
    Control& outlet(const char* name) {
        return *dynamic_cast<Control*>(layout_->outlet(name));
    }
    platform::ui::TextField& field() {
        return outlet<platform::ui::TextField>("outputFolderField");
    }
    void press(const char* button) {
        auto& control = outlet<QWidget>(button);
        // Without this check a button that was never connected would take the click and do
        // nothing. A failure here leaves press only, not the calling test.
        ASSERT_TRUE(platform::ui::hasAction(control));
        dynamic_cast<QAbstractButton&>(control).click();
    }
    // The domain file as plistutil prints it in XML.
    std::string storedXml() const {
        return shell_test::commandOutput("plistutil -f xml -i '" + domainFile_.string() + "' -o -");
    }
    // The raw bytes show any change to the file, even one the XML checks do not look for. A
    // missing file gives an empty string.
    std::string storedBytes() const {
        std::ifstream in(domainFile_, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Writes the file directly and not through MRVScanButtonConfig, so a test can store foreign
    // keys and values of the wrong kind.
    void storeDomain(PlistValue::Dictionary entries) {
        fs::create_directories(domainFile_.parent_path());
        ASSERT_TRUE(PlistValue::dictionary(std::move(entries))
                        .writeFile(domainFile_.string(), platform::PlistFormat::Binary));
    }
    // The value is passed without its opening "<", so that an empty element fits too: "Open
    // application" with "true/>" gives the key element, a line break, a tab and "<true/>". The
    // single tab matches entries at the top level.
    static std::string entry(const std::string& key, const std::string& value) {
        return "<key>" + key + "</key>\n\t<" + value;
    }

    fs::path dir_, home_, domainFile_;
    std::unique_ptr<platform::ui::Layout> layout_;
};

TEST_F(QuillmereSetupWindow, FirstStartStoresAndShowsTheDefaults) {
    open();
    // Read before any button is pressed, so what is found was written by loading alone.
    const std::string xml = storedXml();
    EXPECT_NE(xml.find(entry("ConfigVersion", "string>2.0</string>")), std::string::npos) << xml;
    EXPECT_NE(xml.find(entry("Output folder", "string>" + (home_ / "Desktop").string())),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(entry("Open application", "true/>")), std::string::npos) << xml;
    EXPECT_EQ(field().stringValue(), (home_ / "Desktop").string());
    EXPECT_EQ(platform::ui::buttonState(outlet<QCheckBox>("openApplicationCheck")), 1);

    // Titles: the bundle's name, the tables' texts, the menus by tag; the sRGB box hidden.
    EXPECT_EQ(outlet<QWidget>("window").windowTitle().toStdString(), "Quillmere");
    EXPECT_EQ(outlet<QWidget>("browseButton").property("text").toString().toStdString(),
              "Browse...");
    auto& bar = outlet<QMenuBar>("mainMenu");
    // The menus are found by tag, as in the controller, so these checks do not depend on the
    // titles they test.
    QAction* window = platform::ui::itemWithTag(bar, 20);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text().toStdString(), "Window");
    EXPECT_EQ(platform::ui::itemWithTag(*window->menu(), 4)->text().toStdString(),
              "Bring All To Front");
    EXPECT_EQ(platform::ui::itemWithTag(*platform::ui::itemWithTag(bar, 0)->menu(), 5)
                  ->text()
                  .toStdString(),
              "Quit Quillmere");
    EXPECT_TRUE(platform::ui::isControlHidden(outlet<QWidget>("sRGBConversionCheck")));
}

TEST_F(QuillmereSetupWindow, OkChecksTheFolderAndStoresItAsTyped) {
    // A path that exists but is no folder, for the third case.
    std::ofstream(home_ / "file.txt") << "x";
    struct Case {
        std::string typed;
        const char* alert;  // none: stored
    };
    // "Documents" exists under HOME but is relative; "missing" is a full path to nothing.
    // "~/Documents" is accepted, because the tilde counts as a full path and the folder was made
    // in SetUp.
    const Case cases[] = {
        {"", "Specify the Output Destination."},
        {"Documents", "The Output Destination is not correct."},
        {(home_ / "file.txt").string(), "The Output Destination is not correct."},
        {(home_ / "missing").string(), "The Output Destination is not correct."},
        {"~/Documents", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from the same stored settings, whatever the case before it wrote.
        fs::remove(domainFile_);
        storeDomain({{"ConfigVersion", PlistValue::string("2.0")},
                     {"Output folder", PlistValue::string("/srv/old")},
                     {"Open application", PlistValue::boolean(true)},
                     {"Foreign", PlistValue::string("kept")}});
        // Taken before open, so the later comparison also shows that loading readable settings
        // does not rewrite them.
        const std::string before = storedBytes();
        open();
        auto& window = outlet<QWidget>("window");
        // Shown first, so that a window still visible after an alert, or closed after a store,
        // means something.
        window.show();
        ScriptedUser user;
        // The answer is queued before the click, since the alert comes up while the click is
        // handled.
        if (c.alert != nullptr) user.answerNextAlertWithButton("OK");
        field().setStringValue(c.typed);
        // The stored flag is true, so a write made in spite of an alert would change the bytes.
        platform::ui::setButtonState(outlet<QCheckBox>("openApplicationCheck"), 0);
        press("okButton");
        if (c.alert != nullptr) {
            ASSERT_EQ(user.shownAlerts().size(), 1u);
            EXPECT_EQ(user.shownAlerts()[0].message, c.alert);
            EXPECT_TRUE(user.shownAlerts()[0].asSheet);
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(storedBytes(), before);
        } else {
            EXPECT_TRUE(user.shownAlerts().empty());
            EXPECT_FALSE(window.isVisible());
            const std::string xml = storedXml();
            // The folder is stored with its tilde, not expanded to the temporary HOME.
            EXPECT_NE(xml.find(entry("Output folder", "string>~/Documents</string>")),
                      std::string::npos)
                << xml;
            EXPECT_NE(xml.find(entry("Open application", "false/>")), std::string::npos);
            // Saving changes the window's own entries and keeps a key it does not know.
            EXPECT_NE(xml.find(entry("Foreign", "string>kept</string>")), std::string::npos);
        }
        EXPECT_EQ(user.unexpected(), 0u);
    }
}

// Both stored values differ from the defaults, so the Defaults button must change both controls.
// The unchanged bytes then show that neither button writes.
TEST_F(QuillmereSetupWindow, DefaultsThenCancelStoresNothing) {
    storeDomain({{"ConfigVersion", PlistValue::string("2.0")},
                 {"Output folder", PlistValue::string((home_ / "Documents").string())},
                 {"Open application", PlistValue::boolean(false)},
                 {"Foreign", PlistValue::integer(7)}});
    const std::string before = storedBytes();
    open();
    EXPECT_EQ(field().stringValue(), (home_ / "Documents").string());
    EXPECT_EQ(platform::ui::buttonState(outlet<QCheckBox>("openApplicationCheck")), 0);
    press("defaultsButton");
    EXPECT_EQ(field().stringValue(), (home_ / "Desktop").string());
    EXPECT_EQ(platform::ui::buttonState(outlet<QCheckBox>("openApplicationCheck")), 1);
    press("cancelButton");
    EXPECT_FALSE(outlet<QWidget>("window").isVisible());
    EXPECT_EQ(storedBytes(), before);
}

// One entry of the wrong kind discards the whole set: the stored flag is a valid false, yet the
// default true replaces it.
TEST_F(QuillmereSetupWindow, UnreadableSettingsAreReplacedByTheDefaults) {
    storeDomain({{"ConfigVersion", PlistValue::string("2.0")},
                 {"Output folder", PlistValue::integer(3)},
                 {"Open application", PlistValue::boolean(false)}});
    open();
    EXPECT_EQ(field().stringValue(), (home_ / "Desktop").string());
    EXPECT_NE(storedXml().find(entry("Open application", "true/>")), std::string::npos);
}

TEST_F(QuillmereSetupWindow, BrowseShowsTheChosenFolderOnly) {
    open();
    outlet<QWidget>("window").show();
    ScriptedUser user;
    field().setStringValue("~/Documents");
    // A cancelled panel must leave the typed text, tilde included.
    user.answerNextPanel(platform::ui::ModalResponseCancel);
    press("browseButton");
    EXPECT_EQ(field().stringValue(), "~/Documents");
    // "Chosen" is never created: the field takes the panel's path as it is, and the folder is
    // checked only at OK.
    user.answerNextPanel(platform::ui::ModalResponseOK, {(home_ / "Chosen").string()});
    press("browseButton");
    EXPECT_EQ(field().stringValue(), (home_ / "Chosen").string());
    ASSERT_EQ(user.shownPanels().size(), 2u);
    EXPECT_EQ(user.shownPanels()[0].prompt, "Choose");
    // The panel starts in the typed folder with its tilde expanded to HOME.
    EXPECT_EQ(user.shownPanels()[0].directory, (home_ / "Documents").string());
    EXPECT_TRUE(user.shownPanels()[0].asSheet);
}

TEST_F(QuillmereSetupWindow, HelpOpensTheTitlePageOfTheBundle) {
    std::vector<std::string> opened;
    // Stands in for the real opener: it records the first argument and reports success, so nothing
    // is launched.
    platform::workspace::Workspace workspace{
        "opener", [&opened](const std::string&, const std::vector<std::string>& args) {
            opened.push_back(args.at(0));
            return true;
        }};
    comKorvalenNdLoomfieldScannerMRVHelpUtils::setWorkspaceForTesting(&workspace);
    MRVSetupController& controller = open();
    QAction* help = platform::ui::itemWithTag(
        *platform::ui::itemWithTag(outlet<QMenuBar>("mainMenu"), 30)->menu(), 1);
    ASSERT_NE(help, nullptr);
    help->trigger();
    // The item and the direct call must both open a page, hence two entries; the first proves that
    // the item with tag 1 in menu 30 is connected.
    controller.help();
    // The workspace is a local object, so the pointer to it is cleared before it goes out of
    // scope.
    comKorvalenNdLoomfieldScannerMRVHelpUtils::setWorkspaceForTesting(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::string(std::getenv("MFP_QUILLMERE_BUNDLE")) +
                             "/Contents/Resources/WebHelp/index.html");
}

}  // namespace
