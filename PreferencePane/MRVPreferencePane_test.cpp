// The pane headless, with the discovery doubles and a keychain in memory: the device list as
// the searches report devices, Apply's keychain items, a failing keychain, and Return while the
// device list is open.
#include "PreferencePane/MRVPreferencePane.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "Common/comKorvalenNdLoomfieldScannerMRVScan_DS_Password.h"
#include "PreferencePane/testing/FailingKeychain.h"
#include "platform/bonjour/testing/BonjourDouble.h"
#include "platform/bundle/LoadableModule.h"
#include "platform/keychain/testing/InMemoryKeychain.h"
#include "platform/plist/PlistValue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/syslog/SystemLog.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/EmulatorModel.h"

namespace fs = std::filesystem;
using Device = comKorvalenNdLoomfieldScannerMRVDeviceInfo;
using platform::PlistValue;

namespace {

// The name and location tell these devices apart in the pane; the two ids are the same for each.
// The location also ends up in the keychain service name, so ("Scanner A", 42) is stored under
// "Scanner A (42)".
Device usbDevice(const std::string& name, std::uint32_t location) {
    Device device;
    device.setType(Device::kTypeUSB);
    device.setName(name);
    device.setUsbVendorID(0x0B6E);
    device.setUsbProductID(0x0730);
    device.setUsbLocationID(location);
    return device;
}

// A network device has no location, so its plain name serves as both list title and keychain
// service name.
Device netDevice(const std::string& name) {
    Device device;
    device.setType(Device::kTypeNetwork);
    device.setName(name);
    return device;
}

// Gives sources and timers on the main run loop a chance to fire. The default suits events that
// are already due; a test that waits for a timer passes a longer time.
void pump(std::chrono::milliseconds time = std::chrono::milliseconds(20)) {
    platform::runloop::RunLoop::main().runInMode(platform::runloop::kDefaultMode, time);
}

// Runs a real pane from its real bundle against doubles for the keychain, USB and Bonjour. Tests
// either call the pane's delegate methods directly or plug a device into the fake host.
class Pane : public ::testing::Test {
protected:
    // The doubles and the layout must be in place before open(), which loads the view and starts
    // the searches. MFP_DIALMOOR_BUNDLE has to be set, because its value goes straight into a
    // std::string, which cannot be made from null.
    void SetUp() override {
        platform::keychain::setDefaultKeychainForTesting(&keychain_);
        platform::usb::setHostForTesting(usbHost_);
        registerPreferencePaneLayout();
        open(std::getenv("MFP_DIALMOOR_BUNDLE"));
    }
    // The pane goes first, while the doubles it was opened with are still installed.
    void TearDown() override {
        pane_.reset();
        platform::usb::setHostForTesting(nullptr);
        platform::keychain::setDefaultKeychainForTesting(nullptr);
        if (!tempBundle_.empty()) fs::remove_all(tempBundle_);
    }
    // Takes a new pane through the steps of being shown: bundle, view, window, willSelect. A
    // failed ASSERT here leaves only this function, so the calling test still runs on.
    void open(const std::string& bundlePath) {
        // Without this the old pane would still be alive, with its searches, while the new one is
        // constructed.
        pane_.reset();
        pane_ = std::make_unique<MRVPreferencePane>();
        ASSERT_TRUE(
            pane_->initWithBundle({"com.korvalen.nd.loomfield.prefpane.DialmoorZU", bundlePath}));
        QWidget* view = pane_->loadMainView();
        ASSERT_NE(view, nullptr);
        view->window()->show();
        pane_->willSelect();
    }
    // A copy of the pane bundle whose matching file is `matching` (none: no file).
    std::string bundleWithMatching(const std::optional<PlistValue>& matching) {
        // The process id keeps test processes that run side by side out of each other's copy.
        // Whatever is left under that name is removed before copying.
        tempBundle_ = fs::temp_directory_path() / ("dialmoor-test-" + std::to_string(::getpid()));
        fs::remove_all(tempBundle_);
        fs::copy(std::getenv("MFP_DIALMOOR_BUNDLE"), tempBundle_, fs::copy_options::recursive);
        const fs::path file = tempBundle_ / "Contents/Resources/DeviceMatching.plist";
        // Removed in either case, so that passing no matching really gives a bundle without the
        // file and not one with the original.
        fs::remove(file);
        if (matching) {
            EXPECT_TRUE(matching->writeFile(file.string(), platform::PlistFormat::Xml));
        }
        return tempBundle_.string();
    }
    // Looks a control up by the outlet name given in the layout, so renaming an outlet there
    // breaks these lookups as well.
    template <class Control>
    Control& control(const char* name) {
        auto* found = pane_->mainView()->findChild<Control*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    platform::ui::ComboBox& list() { return control<platform::ui::ComboBox>("_deviceNameList"); }
    platform::ui::TextField& password() {
        return control<platform::ui::TextField>("passwordField");
    }
    QPushButton& apply() { return control<QPushButton>("_applyBtn"); }
    std::string said() { return control<QLabel>("applyStatus").text().toStdString(); }
    // As the user picks a device from the list.
    void choose(int index) {
        list().setCurrentIndex(index);
        // QComboBox sends activated for a user's choice but not for setCurrentIndex, so the signal
        // is sent by hand. Tests that call setCurrentIndex alone move the selection without
        // playing a user's choice.
        emit list().activated(index);
    }
    std::vector<std::string> items() {
        std::vector<std::string> titles;
        for (int i = 0; i < list().count(); ++i) titles.push_back(list().itemText(i).toStdString());
        return titles;
    }
    // The three controls are expected to switch together. The result is the state of Apply, and a
    // control that differs from it fails the test here.
    bool controlsEnabled() {
        const bool a = platform::ui::isControlEnabled(apply());
        EXPECT_EQ(platform::ui::isControlEnabled(password()), a);
        EXPECT_EQ(platform::ui::isControlEnabled(list()), a);
        return a;
    }
    // Erases the field as a user does, types the text and presses Apply.
    void typeAndApply(const std::string& text) {
        // Goes through key events because QLineEdit reports textEdited for the user's editing and
        // not for setText, and the pane treats the two differently. With an empty text the
        // Backspace is the whole edit, which is how the tests ask for a removal.
        password().setFocus();
        password().selectAll();
        QTest::keyClick(&password(), Qt::Key_Backspace);
        QTest::keyClicks(&password(), QString::fromStdString(text));
        apply().click();
    }
    // Reads the fixture's keychain directly, past the pane. An absent item gives nullopt, which
    // differs from an item holding an empty password.
    std::optional<std::string> stored(const std::string& service) {
        platform::keychain::SecretText secret;
        if (keychain_.findGenericPassword(service, kMRVScanPasswordAccount, &secret) != 0) {
            return std::nullopt;
        }
        return std::string(secret.view());
    }

    platform::keychain::InMemoryKeychain keychain_;
    std::shared_ptr<platform::usb::testing::FakeHost> usbHost_ =
        std::make_shared<platform::usb::testing::FakeHost>();
    platform::bonjour::testing::FakeBonjour bonjour_;
    // Declared after the doubles, so even plain member destruction, which runs in reverse order,
    // ends the pane before them.
    std::unique_ptr<MRVPreferencePane> pane_;
    // Empty until bundleWithMatching() makes a copy; TearDown goes by that.
    fs::path tempBundle_;
};

// Compares the bundle's matching file with the emulator's model, so that a change to one without
// the other shows up here. The searches were started by open() in SetUp.
TEST_F(Pane, TheMatchingFileOfTheBundleNamesTheEmulatedModel) {
    const auto& model = device_emulator::emulatedModel();
    ASSERT_NE(pane_->usbService(), nullptr);
    EXPECT_EQ(pane_->usbService()->supportVendorProductID(),
              (std::vector<std::vector<std::uint32_t>>{{model.vendorId, model.productId}}));
    EXPECT_EQ(pane_->netService()->supportProducts(), model.supportProducts);
    ASSERT_NE(bonjour_.lastBrowser(), nullptr);
    EXPECT_EQ(bonjour_.lastBrowser()->searchedType(), model.servicesType);
    EXPECT_EQ(bonjour_.lastBrowser()->searchedDomain(), "local.");
}

TEST_F(Pane, MatchingEntriesNeedBothHexIdsAndSkipEmptyProductNames) {
    // A null id leaves its key out of the entry, while "" writes an empty string, so missing and
    // empty ids are separate cases.
    auto model = [](const char* vendor, const char* product, std::vector<std::string> names) {
        PlistValue::Dictionary entry;
        if (vendor != nullptr) entry["VendorID"] = PlistValue::string(vendor);
        if (product != nullptr) entry["ProductID"] = PlistValue::string(product);
        PlistValue::Array texts;
        for (auto& n : names) texts.push_back(PlistValue::string(n));
        entry["ICABonjourTXTRecordKey"] = PlistValue::array(std::move(texts));
        return PlistValue::dictionary(std::move(entry));
    };
    // Ids are hexadecimal text in either case, with or without 0x. The first entry is good; the
    // others have an empty vendor, no product, a vendor that is not hexadecimal, and a product of
    // nine digits, which does not fit in 32 bits.
    open(bundleWithMatching(PlistValue::dictionary(
        {{"servicesType", PlistValue::string("_scanner._tcp.")},
         {"inDomain", PlistValue::string("local.")},
         {"devices",
          PlistValue::array({model("04A9", "0x1f2e", {"A", ""}), model("", "0730", {"B"}),
                             model("0B6E", nullptr, {}), model("zz", "0730", {}),
                             model("0B6E", "12345678a", {})})}})));
    EXPECT_EQ(pane_->usbService()->supportVendorProductID(),
              (std::vector<std::vector<std::uint32_t>>{{0x04A9, 0x1F2E}}));
    // Names are gathered independently of the ids: "B" is kept although its entry gave no id pair,
    // and the empty name beside "A" is dropped.
    EXPECT_EQ(pane_->netService()->supportProducts(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(Pane, WithoutAMatchingFileNothingIsSearchedAndTheControlsStayDisabled) {
    // SetUp has already opened a pane and started a browser, so the test compares with this count
    // and not with zero.
    const std::size_t browsers = bonjour_.browsers().size();
    open(bundleWithMatching(std::nullopt));
    EXPECT_EQ(bonjour_.browsers().size(), browsers);  // no browse started
    // Zero also shows that the pane from SetUp gave up its own watch when open() destroyed it.
    EXPECT_EQ(usbHost_->hotplugWatchCount(), 0u);
    EXPECT_TRUE(items().empty());
    EXPECT_FALSE(controlsEnabled());
}

TEST_F(Pane, TheListFollowsTheDevicesReported) {
    EXPECT_FALSE(controlsEnabled());
    pane_->usbDeviceAdded(usbDevice("Scanner A", 42));
    // The same name and location again is the same device and adds no row. Location 43 on the next
    // line is another device, although its title reads the same.
    pane_->usbDeviceAdded(usbDevice("Scanner A", 42));
    pane_->usbDeviceAdded(usbDevice("Scanner A", 43));
    pane_->findNetDevice(netDevice("KORVALEN Office"));
    EXPECT_EQ(items(),
              (std::vector<std::string>{"Scanner A (USB)", "Scanner A (USB)", "KORVALEN Office"}));
    EXPECT_EQ(list().currentIndex(), 0);
    EXPECT_TRUE(controlsEnabled());

    // A device coming keeps the selection; one going empties the list first, so the first
    // device is selected again.
    list().setCurrentIndex(2);
    pane_->usbDeviceAdded(usbDevice("Scanner B", 44));
    EXPECT_EQ(list().currentIndex(), 2);
    // Scanner B goes while row 2 is selected, then the scanner at 43. That leaves Scanner A at 42
    // and the network device, with the selection back on row 0.
    pane_->usbDeviceRemoved(usbDevice("Scanner B", 44));
    pane_->usbDeviceRemoved(usbDevice("Scanner A", 43));
    EXPECT_EQ(list().currentIndex(), 0);
    pane_->usbDeviceRemoved(usbDevice("Scanner A", 99));  // not listed: nothing
    // Selects the network device, so that the next removal takes away the selected row itself.
    list().setCurrentIndex(1);
    platform::RecordingSystemLog log;
    platform::setSystemLogForTesting(&log);
    pane_->removedNetDevice(netDevice("KORVALEN Office"));
    // Put back before the assertions, because a failing ASSERT would leave the test with the
    // system log still pointing at the local `log`.
    platform::setSystemLogForTesting(nullptr);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "removedNetDevice:");
    EXPECT_EQ(items(), std::vector<std::string>{"Scanner A (USB)"});
    EXPECT_EQ(list().currentIndex(), 0);
    pane_->usbDeviceRemoved(usbDevice("Scanner A", 42));
    EXPECT_TRUE(items().empty());
    EXPECT_FALSE(controlsEnabled());
}

// Follows a device from the USB host through the search service into the list, where other tests
// call the delegate directly.
TEST_F(Pane, AUsbScannerOnTheDoubleIsListedAndStoredUnderTheModulesName) {
    const auto& model = device_emulator::emulatedModel();
    platform::usb::DeviceProperties p;
    p.idVendor = model.vendorId;
    p.idProduct = model.productId;
    p.locationID = 42;
    p.sessionID = 7;
    p.registryName = "Scanner A";
    usbHost_->plug(std::make_shared<platform::usb::testing::FakeDevice>(
        p, std::vector{platform::usb::testing::scannerInterface()}));
    // Lets the run loop deliver the plugged device before the list is read.
    pump();
    ASSERT_EQ(pane_->devicesList().size(), 1u);
    // The name is taken from the pane, since the search decides it. From it come two different
    // texts: the title, name + " (USB)", and the keychain service, name + " (42)" with the
    // location set above.
    const std::string name = pane_->devicesList()[0].name().value_or("");
    EXPECT_EQ(items(), std::vector<std::string>{name + " (USB)"});
    typeAndApply("pw1");
    const std::string service = name + " (42)";
    EXPECT_EQ(stored(service), "pw1");
    // The module's read of the same device finds it.
    char buffer[16] = {};
    // The length passed leaves out the last byte of the zeroed buffer, so the text stays
    // terminated for the comparison below even if the other 15 bytes are filled.
    EXPECT_EQ(comKorvalenNdLoomfieldScannerMRVScan_DS_Password::
                  GetPassword_withBufferLen_withServiceName_withAccountName(
                      buffer, sizeof buffer - 1, service.c_str(), kMRVScanPasswordAccount),
              0);
    EXPECT_STREQ(buffer, "pw1");
}

// The steps build on each other: the replace needs the item added before it, and the second delete
// needs the first. Reordering them changes what they cover.
TEST_F(Pane, ApplyAddsReplacesAndDeletesTheItemOfTheSelectedDevice) {
    pane_->usbDeviceAdded(usbDevice("Scanner A", 42));
    pane_->findNetDevice(netDevice("KORVALEN Office"));
    struct Step {
        int device;
        const char* typed;
        const char* service;
        std::optional<std::string> expected;
    };
    const Step steps[] = {
        {0, "pw1", "Scanner A (42)", "pw1"},      // add
        {0, "pw2", "Scanner A (42)", "pw2"},      // replace
        {0, "", "Scanner A (42)", std::nullopt},  // delete
        {0, "", "Scanner A (42)", std::nullopt},  // nothing to delete: nothing stored
        {1, "net", "KORVALEN Office", "net"},
    };
    // Only records here: no answer is queued, and the check after the loop expects that no alert
    // was shown.
    platform::ui::testing::ScriptedUser user;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        choose(step.device);
        typeAndApply(step.typed);
        EXPECT_EQ(stored(step.service), step.expected);
        EXPECT_EQ(password().stringValue(), step.typed);  // Apply leaves the field
    }
    // The item left is the network scanner's; the one of Scanner A was deleted in the third step.
    EXPECT_EQ(keychain_.itemCount(), 1u);
    EXPECT_TRUE(user.shownAlerts().empty());

    // Shown again: the password is cleared and the list starts afresh.
    pane_->willSelect();
    EXPECT_EQ(password().stringValue(), "");
    EXPECT_TRUE(items().empty());
}

// Opened again, the pane shows that the device has a password without reading it into the
// field; Apply keeps it unless the user typed over the field or erased it.
TEST_F(Pane, AStoredPasswordIsShownAndKeptUnlessTheUserChangesTheField) {
    // `keys` is what the user does to a field that shows a stored password, `stored` is the item
    // after Apply, and `says` is the status line.
    struct Case {
        const char* edit;
        std::function<void(QLineEdit&)> keys;
        std::optional<std::string> stored;
        const char* says;
    };
    // An edit replaces the shown text as a whole. Typing "new" at its end or inside it stores just
    // "new", and erasing one character counts as erasing the password.
    const Case cases[] = {
        {"untouched", [](QLineEdit&) {}, "pw1", "The stored password was kept."},
        {"typed after it",
         [](QLineEdit& f) {
             QTest::keyClick(&f, Qt::Key_End);
             QTest::keyClicks(&f, "new");
         },
         "new", "The password was stored."},
        {"typed into it",
         [](QLineEdit& f) {
             QTest::keyClick(&f, Qt::Key_Home);
             QTest::keyClick(&f, Qt::Key_Right);
             QTest::keyClicks(&f, "new");
         },
         "new", "The password was stored."},
        {"typed over all of it",
         [](QLineEdit& f) {
             f.selectAll();
             QTest::keyClicks(&f, "new");
         },
         "new", "The password was stored."},
        {"one character erased",
         [](QLineEdit& f) {
             QTest::keyClick(&f, Qt::Key_End);
             QTest::keyClick(&f, Qt::Key_Backspace);
         },
         std::nullopt, "The stored password was removed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        // Each case starts from "pw1" whatever the one before left behind. The first time there is
        // nothing to delete, and the status is ignored.
        keychain_.deleteGenericPassword("Scanner A (42)", kMRVScanPasswordAccount);
        keychain_.addGenericPassword("Scanner A (42)", kMRVScanPasswordAccount, "pw1");
        pane_->willSelect();
        // willSelect empties the list, so the device has to be reported again for the pane to look
        // up its password state.
        pane_->usbDeviceAdded(usbDevice("Scanner A", 42));
        EXPECT_FALSE(password().text().isEmpty());
        // The field shows something, but the password itself must not be part of it.
        EXPECT_EQ(password().text().indexOf("pw1"), -1);
        EXPECT_NE(said().find("A password is stored"), std::string::npos) << said();
        password().setFocus();
        c.keys(password());
        apply().click();
        EXPECT_EQ(stored("Scanner A (42)"), c.stored);
        EXPECT_EQ(said(), c.says);
        if (c.stored == "new") {
            EXPECT_EQ(password().stringValue(), "new");
        }
    }
}

// The field follows the chosen device; a device coming leaves what the user typed.
TEST_F(Pane, EachDeviceShowsItsOwnPasswordState) {
    keychain_.addGenericPassword("Scanner A (42)", kMRVScanPasswordAccount, "pw1");
    pane_->usbDeviceAdded(usbDevice("Scanner A", 42));
    pane_->findNetDevice(netDevice("KORVALEN Office"));
    // What the field shows for a stored password, kept to compare with when the device is chosen
    // again.
    const QString marker = password().text();
    choose(1);
    EXPECT_EQ(password().stringValue(), "");
    EXPECT_EQ(said(), "No password is stored for this scanner.");
    apply().click();
    EXPECT_EQ(said(), "Nothing was changed: no password was typed.");
    // The one item is still that of Scanner A: Apply on an untouched empty field made none for the
    // network scanner.
    EXPECT_EQ(keychain_.itemCount(), 1u);

    QTest::keyClicks(&password(), "typed");
    pane_->usbDeviceAdded(usbDevice("Scanner B", 44));  // refills, keeps the selection
    EXPECT_EQ(password().stringValue(), "typed");
    // Choosing another device drops the text typed for the network scanner. The Apply below must
    // neither store it there nor put it over the password of Scanner A.
    choose(0);
    EXPECT_EQ(password().text(), marker);
    apply().click();
    EXPECT_EQ(stored("Scanner A (42)"), "pw1");
    EXPECT_EQ(stored("KORVALEN Office"), std::nullopt);
}

TEST_F(Pane, AKeychainThatFailsIsReportedOnTheWindowAndNothingIsKeptElsewhere) {
    FailingKeychain failing(-25291);
    // Takes the place of the keychain from SetUp, so the lookup made when the device is reported
    // fails as well as Apply.
    platform::keychain::setDefaultKeychainForTesting(&failing);
    pane_->usbDeviceAdded(usbDevice("Scanner A", 42));
    // Typing a password and erasing the field both have to end in the alert; neither may pass for
    // success.
    for (const char* typed : {"pw1", ""}) {
        SCOPED_TRACE(typed);
        platform::ui::testing::ScriptedUser user;
        // Queued before Apply is pressed, as nobody is there to close the alert.
        user.answerNextAlertWithButton("OK");
        ::testing::internal::CaptureStderr();
        typeAndApply(typed);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("failed. -25291"), std::string::npos) << err;
        ASSERT_EQ(user.shownAlerts().size(), 1u);
        EXPECT_TRUE(user.shownAlerts()[0].asSheet);
        EXPECT_NE(user.shownAlerts()[0].message.find("could not be stored"), std::string::npos);
    }
    // Put back before `failing`, a local, goes out of scope.
    platform::keychain::setDefaultKeychainForTesting(&keychain_);
}

TEST_F(Pane, ReturnWithTheListOpenOnlyClosesIt) {
    pane_->usbDeviceAdded(usbDevice("Scanner A", 42));
    // With a password already typed, an Apply set off by mistake would show as a stored item.
    QTest::keyClicks(&password(), "pw1");
    list().showPopup();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(list().view(), Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(&password(), Qt::Key_Return);  // before the key equivalent is back
    EXPECT_EQ(stored("Scanner A (42)"), std::nullopt);
    // Long enough for the pane's timer to give Return back to Apply. The same key press that did
    // nothing before now stores the password.
    pump(std::chrono::milliseconds(400));
    QTest::keyClick(&password(), Qt::Key_Return);
    EXPECT_EQ(stored("Scanner A (42)"), "pw1");
}

// Loads the built module as a settings host would and checks its bundle data. It needs no fixture,
// because no pane is opened, and it reads a different setting from the one SetUp uses.
TEST(PaneModule, ExportsItsPrincipalClassFactory) {
    std::string why;
    auto loaded =
        platform::loadPrincipalClassModule(std::getenv("MFP_DIALMOOR_MODULE_BUNDLE"), &why);
    ASSERT_TRUE(loaded) << why;
    EXPECT_EQ(loaded->bundle.principalClass, "MRVPreferencePane");
    EXPECT_EQ(loaded->bundle.bundle.identifier, "com.korvalen.nd.loomfield.prefpane.DialmoorZU");
}

}  // namespace
