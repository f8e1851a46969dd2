// The device selection window over the Bonjour double, its defaults checked with plistutil, and
// the address rule with python3's ipaddress as the oracle of the numeric forms.
#include "Contavel/AddBookClass/PanelController/MRVCVConnection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <map>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Common/testing/TestPaths.h"
#include "Contavel/AddBookClass/testing/MRVEditorDefaultsTest.h"
#include "platform/bonjour/testing/BonjourDouble.h"
#include "platform/bundle/BundleResources.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/plist/PlistValue.h"

namespace {

using platform::bonjour::TxtRecord;
using platform::bonjour::testing::FakeBonjour;
using platform::bonjour::testing::FakeService;
using platform::bonjour::testing::socketAddress;

// Runs the real window controller against a simulated Bonjour network. A test opens the window
// first, which creates the browser, then announces services through that browser and types into
// the address field. The Bonjour double is a fixture member, so it outlives the windows that the
// test bodies hold as locals.
class DeviceWindow : public MRVEditorDefaultsTest {
protected:
    void SetUp() override {
        MRVEditorDefaultsTest::SetUp();
        // Each test starts without a stored address or product; a leftover address would otherwise
        // appear in the field at load.
        defaults().removeObjectForKey("Address");
        defaults().removeObjectForKey("BonjourProductName");
    }

    // The controller with its window loaded (the search started) and shown.
    std::unique_ptr<MRVCVConnection> openWindow() {
        auto window = std::make_unique<MRVCVConnection>();
        window->window()->show();
        QApplication::processEvents();
        return window;
    }
    // Needs an open window, since the service is handed to the browser created last. The returned
    // pointer lets a test remove that same service later.
    std::shared_ptr<FakeService> announce(const std::string& name, std::vector<std::string> ips) {
        auto service = std::make_shared<FakeService>(name, "_scanner._tcp.", "local.");
        // The usb_MDL text equals the one supported product name, "RK730 tq", which the first test
        // checks. The product text is in parentheses here, while the OK test expects it stored
        // without them.
        service->resolvedTxt =
            TxtRecord{{"product", bytes("(Tessaline RK730 tq)")}, {"usb_MDL", bytes("RK730 tq")}};
        for (const auto& ip : ips) service->resolvedAddresses.push_back(socketAddress(ip));
        fake.lastBrowser()->find(service);
        service->resolveNow();
        return service;
    }
    static std::vector<std::uint8_t> bytes(const std::string& text) {
        return {text.begin(), text.end()};
    }
    // Sets the text and then calls the delegate method itself, so the controller reacts as it
    // would to typing without depending on setText to report the change.
    static void type(MRVCVConnection& window, const std::string& text) {
        window.txtIPAddress()->setText(QString::fromStdString(text));
        window.controlTextDidChange(*window.txtIPAddress());
    }

    FakeBonjour fake;
};

TEST_F(DeviceWindow, ListsOneRowPerAddressOfEachSupportedDevice) {
    auto window = openWindow();
    auto* browser = fake.lastBrowser();
    // Stops the test here, because the lines below dereference the browser.
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->searchedType(), "_scanner._tcp.");
    EXPECT_EQ(browser->searchedDomain(), "local.");
    EXPECT_EQ(window->mrvNetService()->supportProducts(), std::vector<std::string>{"RK730 tq"});

    auto both = announce("Office", {"192.0.2.7", "2001:db8::7"});
    announce("Office", {"192.0.2.9"});  // the same name again adds nothing
    auto other = announce("Lab", {"192.0.2.8"});
    // Two addresses of the first service, none from the repeated name and one from the other
    // service make three rows.
    ASSERT_EQ(window->devicesList().size(), 3u);
    EXPECT_EQ(window->devicesList()[0].ip(), "192.0.2.7");
    // An address of either family sits in ip(): row 0 holds the IPv4 one and row 1 the IPv6 one,
    // and row 0 does not carry its sibling in ipv6().
    EXPECT_EQ(window->devicesList()[0].ipv6(), std::nullopt);
    EXPECT_EQ(window->devicesList()[1].ip(), "2001:db8::7");
    EXPECT_EQ(window->devicesList()[1].name(), "Office");
    EXPECT_EQ(window->devicesList()[1].modelName(), "RK730 tq");
    // Counts the rows in the table itself, so a list that grew without the view being reloaded
    // would fail.
    EXPECT_EQ(window->tableView()->model()->rowCount(), 3);

    // Removing one service has to drop both of its rows, which leaves only the row of the other
    // service.
    fake.lastBrowser()->remove(both);
    ASSERT_EQ(window->devicesList().size(), 1u);
    EXPECT_EQ(window->devicesList()[0].name(), "Lab");

    window->btnSearchAgain();
    EXPECT_TRUE(window->devicesList().empty());
    EXPECT_EQ(fake.browsers().size(), 2u) << "a new finder";
}

TEST_F(DeviceWindow, TheTypedAddressSelectsItsRow) {
    auto window = openWindow();
    announce("Office", {"192.0.2.7", "2001:db8::7"});
    const struct {
        const char* text;
        std::vector<int> selected;
        bool allowsEmpty;
    } cases[] = {
        {"2001:db8::7", {1}, false},
        {"192.0.2.7", {0}, false},
        {" 192.0.2.7", {}, true},
        {"192.0.2.70", {}, true},
        {"", {}, true},
    };
    // One window serves all cases in order, so the third case also shows that a text without a
    // match clears the row selected by the second.
    for (const auto& c : cases) {
        type(*window, c.text);
        EXPECT_EQ(window->tableView()->selectedRowIndexes(), c.selected) << c.text;
        EXPECT_EQ(window->allowsEmptySelection(), c.allowsEmpty) << c.text;
    }
    // Choosing a row puts its address into the field.
    window->tableView()->selectRowIndexes_byExtendingSelection({1}, false);
    EXPECT_EQ(window->txtIPAddress()->stringValue(), "2001:db8::7");
}

TEST_F(DeviceWindow, OKStoresTheTrimmedAddressAndTheRowsProductCancelNothing) {
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    defaults.setObject_forKey(platform::PlistValue::string("192.0.2.1"), "Address");
    defaults.setObject_forKey(platform::PlistValue::string("old"), "BonjourProductName");
    {
        // The window lives only in this block, so the stored defaults are read after it has been
        // cancelled and destroyed.
        auto window = openWindow();
        EXPECT_EQ(window->txtIPAddress()->stringValue(), "192.0.2.1") << "shown at load";
        type(*window, "10.0.0.5");
        window->btnCancelClick();
    }
    std::string stored = storedEditorDefaults();
    EXPECT_NE(stored.find("<string>192.0.2.1</string>"), std::string::npos) << stored;
    EXPECT_NE(stored.find("<string>old</string>"), std::string::npos) << stored;

    const struct {
        const char* typed;
        const char* address;
        const char* product;
    } cases[] = {
        {" 192.0.2.7\t", "192.0.2.7", "Tessaline RK730 tq"},
        {" 10.0.0.5 ", "10.0.0.5", ""},
    };
    // The first case finds the product although its typed text has blanks around the address, so
    // the lookup has to use the trimmed form. The second address is not listed, and its empty
    // product must replace the name stored by the first case.
    for (const auto& c : cases) {
        auto window = openWindow();
        announce("Office", {"192.0.2.7"});
        type(*window, c.typed);
        window->btnOKClick();
        EXPECT_FALSE(window->window()->isVisible());
        stored = storedEditorDefaults();
        // The key and its value are matched as neighbouring lines of the XML property list, so the
        // address cannot be found under some other key.
        EXPECT_NE(stored.find("<key>Address</key>\n\t<string>" + std::string(c.address)),
                  std::string::npos)
            << stored;
        EXPECT_NE(stored.find("<key>BonjourProductName</key>\n\t<string>" + std::string(c.product) +
                              "</string>"),
                  std::string::npos)
            << stored;
    }

    // A refused address keeps the window open and stores nothing.
    auto window = openWindow();
    type(*window, "host/x");
    window->btnOKClick();
    EXPECT_TRUE(window->window()->isVisible());
    // This is the address left by the last case above, so the refused text has not replaced it.
    EXPECT_EQ(defaults.stringForKey("Address"), "10.0.0.5");
}

// Keeps the emulator's model description in line with the device list in the application bundle:
// service type, domain and the first model name of the first device entry must agree. It needs
// MFP_CONTAVEL_BUNDLE to hold the bundle's path.
TEST(EditorModelList, NamesTheEmulatedModel) {
    const char* bundle = std::getenv("MFP_CONTAVEL_BUNDLE");
    ASSERT_NE(bundle, nullptr);
    const auto list = platform::PlistValue::readFile(std::string(bundle) +
                                                     "/Contents/Resources/DeviceMatching.plist");
    const auto model =
        platform::PlistValue::readFile(mfp::testing::SourcePath("testdata/emulator/model.plist"));
    ASSERT_TRUE(list && model);
    // Gives "?" for an absent or non-string value, so a null pointer is never dereferenced and a
    // value present on one side only shows up as a mismatch.
    const auto text = [](const platform::PlistValue* value) {
        return value && value->asString() ? *value->asString() : std::string("?");
    };
    EXPECT_EQ(text(list->find("servicesType")), text(model->find("servicesType")));
    EXPECT_EQ(text(list->find("inDomain")), text(model->find("inDomain")));
    const auto* devices = list->find("devices");
    ASSERT_TRUE(devices && devices->asArray() && !devices->asArray()->empty());
    const auto* names = devices->asArray()->front().find("ICABonjourTXTRecordKey");
    const auto* modelNames = model->find("ICABonjourTXTRecordKey");
    ASSERT_TRUE(names && modelNames && names->asArray() && modelNames->asArray());
    EXPECT_EQ(text(&names->asArray()->front()), text(&modelNames->asArray()->front()));
}

TEST(AddressRule, AcceptsAddressesAndHostNamesWithoutURLDelimiters) {
    const std::string label63(63, 'a'), label64(64, 'a');
    // Four labels of 63 and three dots give 255 characters, the longest name accepted. The next
    // name has 3 * 63 + 3 + 62 + 2 = 256 with no label over 63, so only its total length can
    // refuse it.
    const std::string name255 = label63 + "." + label63 + "." + label63 + "." + label63;
    const std::string name256 =
        label63 + "." + label63 + "." + label63 + "." + std::string(62, 'e') + ".f";
    const struct {
        std::string address;
        bool accepted;
        bool numeric;  // checked against ipaddress
    } cases[] = {
        {"192.168.1.5", true, true},
        {"192.168.1", true, false},
        {" 10.0.0.5 ", true, true},
        {"\t10.0.0.5", true, true},
        {"2001:db8::1", true, true},
        {"fe80::1%eth0", true, true},
        {"::1", true, true},
        {"256.1.1.1", true, false},
        {"-printer.local", false, false},
        {"printer-.local", false, false},
        {"printer.-lab-", true, false},
        {"printer.local.", true, false},
        {".local", false, false},
        {label63 + ".x", true, false},
        {label64 + ".x", false, false},
        {"x." + label64, false, false},
        {name255, true, false},
        {name256, false, false},
        {"host/x", false, false},
        {"a@b", false, false},
        {"h:0", false, false},
        {"h:65536", false, false},
        {"a b", false, false},
        {"[::1]", false, false},
        {"h:80", true, false},
        {"[fe80::1]:8080", true, false},
        {"printer.local:8080", true, false},
        {"127.0.0.1:8080", true, false},
        {"a#b", false, false},
        {"a?b", false, false},
        {"", false, false},
        {"  ", false, false},
    };
    std::string oracleInput;
    for (const auto& c : cases) {
        EXPECT_EQ(MRVCVConnection::IsAcceptableAsAddress(c.address), c.accepted)
            << "'" << c.address << "'";
        // The oracle gets one line per case. A blank case is sent as "-", which is no address
        // either, so that it still has a visible line and the answers stay aligned with the cases.
        oracleInput += c.address.empty() || c.address.find_first_not_of(" \t") == std::string::npos
                           ? std::string("-\n")
                           : c.address.substr(c.address.find_first_not_of(" \t")) + "\n";
    }
    EXPECT_FALSE(MRVCVConnection::IsAcceptableAsAddress(std::nullopt));

    // Which inputs the standard library reads as addresses.
    const std::string script =
        "import ipaddress,sys\n"
        "for line in sys.stdin.read().split('\\n')[:-1]:\n"
        "    h=line.strip(' \\t')\n"
        "    try:\n"
        "        ipaddress.ip_address(h); print(1)\n"
        "    except ValueError:\n"
        "        print(0)\n";
    // The input is an argument of printf and not its format, so the percent sign in "fe80::1%eth0"
    // arrives unchanged. The single quotes require that no case contains one.
    const std::string oracle = shell_test::commandOutput(
        "printf '%s' '" + oracleInput + "' | " MFP_PYTHON3 " -c \"" + script + "\"");
    // The answers are found by offset below, so their number has to be right first.
    ASSERT_EQ(std::count(oracle.begin(), oracle.end(), '\n'), static_cast<long>(std::size(cases)))
        << oracle;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each answer is one digit and a newline, so case i has its digit at 2 * i; the third
        // case, for example, is at offset 4.
        EXPECT_EQ(oracle[2 * i] == '1', cases[i].numeric) << "'" << cases[i].address << "'";
    }

    // The URL builder refuses what the rule refuses for delimiters.
    for (const char* host : {"host/x", "a@b", "h:0", "h:65536", "a b", "[::1]"}) {
        // The port argument is 0 and there is no path, so the host text is the only thing that
        // differs between these calls.
        EXPECT_EQ(
            comKorvalenNdLoomfieldScannerMRVStringUtility::BuildURLString_inAddress_inPort_inPath(
                "http", host, 0, std::nullopt),
            std::nullopt)
            << host;
    }
}

}  // namespace
