// The print-type panel on a fixture PPD for printer "T": the plug-in bundle, the in-memory
// keychain, a scripted user and the print settings of the dialog, in this process.
#pragma once

// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cstdlib>
#include <memory>
#include <string>

#include "QTRLib/library/qtrenclib.h"
#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/AccountPDE/PrintTypeRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/AccountPDE/testing/AccountTestHost.h"
#include "VRT-CocoaPDE/AccountPDE/testing/OpenedPanel.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/PPDFixture.h"
#include "platform/keychain/testing/InMemoryKeychain.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"

namespace trav::account {

// Lets a test open the print-type panel on a PPD text, work its controls by tag and read back what
// it left in the print settings. SetUp() puts the key, keychain and bundle in place; open() then
// builds PPD, host and panel, each resting on the one before, and close() takes them down in
// reverse. Job values sit under ptKey(name), values kept for the printer under the same key with
// "T" in front. open() has to come before a helper that uses the panel or host.
inline std::string ptKey(const char* name) {
    return std::string("com.korvalen.nd.kqm.printsettings.") + name;
}

// A PPD of the header, the print-type attribute and the given lines.
inline std::string printTypePPD(const std::string& lines, const char* settings = "Default01-Main") {
    return trav::testing::PPDHeader() + "*ZRXPrintTypeSettings: \"" + settings + "\"\n" + lines;
}

class PrintTypeFixture : public ::testing::Test {
protected:
    static constexpr char kQtrKey[] = "t3K9";

    // The environment key and the default keychain are process-wide, so TearDown() undoes both.
    void SetUp() override {
        ::setenv("MFP_QTR_KEY", kQtrKey, 1);
        platform::keychain::setDefaultKeychainForTesting(&keychain);
        ::account::pluginBundle() = bundle.info();
    }
    void TearDown() override {
        // The panel terminates while the in-memory keychain is still the default one, so nothing
        // it does there reaches another keychain.
        close();
        platform::keychain::setDefaultKeychainForTesting(nullptr);
        ::unsetenv("MFP_QTR_KEY");
    }

    // The panel on a PPD text, opened as the dialog opens it; `seed` runs on the print
    // settings before the panel reads them.
    PrintTypeRSLWTRAVPDEmrdak15& open(
        const std::string& ppdText, int productType = 1, bool vrt = false,
        const std::function<void(platform::print::PrintSettings&)>& seed = {}) {
        // Tests call open() repeatedly: remembered print settings start afresh with the new host,
        // while the keychain keeps its entries.
        close();
        fixture = std::make_unique<trav::testing::PPDFixture>(ppdText);
        EXPECT_NE(fixture->ppd(), nullptr);
        // Marks the *Default choice of the PPD's options; until then no choice counts as selected.
        ppdMarkDefaults(fixture->ppd());
        host = std::make_unique<::account::testing::AccountTestHost>(fixture->ppd());
        if (seed) seed(host->settings());
        panel =
            ::account::testing::openedPanel<PrintTypeRSLWTRAVPDEmrdak15>(*host, productType, vrt);
        return *panel;
    }
    void close() {
        // The host was made on the PPD and the panel on the host, so the panel ends first. Null
        // pointers make a second close() harmless.
        if (panel) panel->terminate();
        panel.reset();
        host.reset();
        fixture.reset();
    }

    QWidget& view() { return *panel->panelView(); }
    static QWidget* tagged(QWidget& window, int tag) {
        QWidget* found = platform::ui::findViewWithTag(window, tag);
        EXPECT_NE(found, nullptr) << tag;
        return found;
    }
    static QComboBox& list(QWidget& window, int tag) {
        return *static_cast<QComboBox*>(tagged(window, tag));
    }
    static void type(QWidget& window, int tag, const char* text) {
        static_cast<QLineEdit*>(tagged(window, tag))->setText(QString::fromUtf8(text));
    }
    static void choose(QWidget& window, int tag, int index) {
        auto& box = list(window, tag);
        // Qt emits activated() for a user's choice and not for setCurrentIndex(), so the signal is
        // sent by hand.
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
    static void press(QWidget& window, int tag) {
        static_cast<QAbstractButton*>(tagged(window, tag))->click();
    }
    const std::string* ticket(const char* name) { return host->settings().find(ptKey(name)); }
    std::string ticketOr(const char* name, const char* none = "<none>") {
        const std::string* value = ticket(name);
        return value != nullptr ? *value : none;
    }
    std::string unscrambled(const char* name) {
        const std::string* encoded = ticket(name);
        if (encoded == nullptr) return "<none>";
        if (encoded->empty()) return "";
        unsigned char bytes[256];
        std::int32_t length = 0;
        if (QtrB64ToBin(encoded->c_str(), static_cast<std::int32_t>(encoded->size()), bytes,
                        &length, sizeof bytes) != 0 ||
            QtrEncrypt(bytes, length, bytes, &length, sizeof bytes) != 0)
            return "<bad>";
        return std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
    }
    // A per-printer value of printer "T" in the print settings.
    static void remember(platform::print::PrintSettings& settings, const char* name,
                         const std::string& value) {
        settings.set("T" + ptKey(name), value, false);
    }
    const std::string* remembered(const char* name) {
        return host->settings().find("T" + ptKey(name));
    }

    ::account::testing::AccountTestBundle bundle;
    platform::keychain::InMemoryKeychain keychain;
    platform::ui::testing::ScriptedUser user;
    std::unique_ptr<trav::testing::PPDFixture> fixture;
    std::unique_ptr<::account::testing::AccountTestHost> host;
    std::unique_ptr<PrintTypeRSLWTRAVPDEmrdak15> panel;
};

}  // namespace trav::account
