// The fax panel on fixture PPDs through a fake print dialog: its features, pop-ups, enabling
// rules, sender name, summary, print gate and target device, and the localisation walk of its
// base view.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#include <gtest/gtest.h>
#include <syslog.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeInterface.h"
#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdePlugin.h"
#include "VRT-CocoaPDE/DirectFaxPDE/MainPanelLayout.h"
#include "VRT-CocoaPDE/DirectFaxPDE/PpdFeature.h"
#include "VRT-CocoaPDE/DirectFaxPDE/testing/FakeFaxHost.h"
#include "VRT-CocoaPDE/DirectFaxPDE/testing/FaxTestSupport.h"
#include "platform/bonjour/testing/BonjourDouble.h"
#include "platform/bundle/BundleResources.h"
#include "platform/syslog/SystemLog.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {
namespace {

namespace fs = std::filesystem;
using testing::FakeFaxHost;

// MFP_SOURCE_DIR must be set in the environment, because a std::string cannot be built from a null
// pointer.
std::string fixture(const std::string& name) {
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/fax/" + name;
}

// Keys and values go into the XML as they are, so they must not contain an ampersand or a
// less-than sign. An existing table at the path is replaced, as the stream truncates it.
void writeTable(const std::string& path,
                const std::vector<std::pair<std::string, std::string>>& entries) {
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    for (const auto& [key, value] : entries) {
        out << "<key>" << key << "</key><string>" << value << "</string>\n";
    }
    out << "</dict></plist>\n";
}

// A copy of the built plug-in bundle with a per-printer table "LocalizableOffice" beside the
// default one, in a fresh user folder.
class FaxPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name back into its argument, so this has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/mfp-fax-panel-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", (folder_ + "/user").c_str(), 1);
        bundle_ = {"com.korvalen.nd.o.pde.tsrk730cdirectfax", folder_ + "/fax.plugin"};
        // The tests change string tables, so they work on a copy and leave the built bundle alone.
        // The copy must come before the tables are written, or it would meet files already in
        // place.
        fs::copy(std::getenv("MFP_DIRECTFAX_BUNDLE"), bundle_.path, fs::copy_options::recursive);
        const std::string lproj = bundle_.path + "/Contents/Resources/en.lproj/";
        writeTable(lproj + "Localizable.strings", {{"Sender Name", "Sender's Name"},
                                                   {"Defaults", "Reset"},
                                                   {"Cover Page", "Cover Sheet"},
                                                   {"Custom PDE Title", "Fax"}});
        // "Sender Name" has a different text in each table, so the result shows which one
        // answered. The other keys are only in the default table and show the fallback.
        writeTable(lproj + "LocalizableOffice.strings", {{"Sender Name", "Office Sender"}});
        // Done after both tables are written, so that lookups in this test use the new files and
        // not texts read for an earlier test.
        platform::resetStringTablesForTesting();
        platform::setSystemLogForTesting(&log_);
    }
    void TearDown() override {
        // The recording log is a member of the fixture, so it is taken out of use before the
        // fixture is destroyed.
        platform::setSystemLogForTesting(nullptr);
        ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(folder_);
    }

    // The panel gets a plain pointer to the host, so the host has to outlive it. The tests declare
    // the host first, which makes it the last of the two to be destroyed.
    std::unique_ptr<DirectFaxPdeInterface> panelFor(FakeFaxHost& host) {
        return std::make_unique<DirectFaxPdeInterface>(&host, bundle_);
    }
    // Gives nullptr when the view found under the tag is not a combo box, which the callers check
    // before use.
    static QComboBox* popup(QWidget* view, int tag) {
        return qobject_cast<QComboBox*>(platform::ui::findViewWithTag(*view, tag));
    }
    static platform::ui::TextField* senderField(QWidget* view) {
        return dynamic_cast<platform::ui::TextField*>(
            platform::ui::findViewWithTag(*view, kSenderNameFieldTag));
    }
    // Looks the item up by its data, the PPD choice keyword, and not by the text shown:
    // "StandardFine" selects the item that reads "Fine". An unknown choice gives index -1 and
    // clears the selection. Tests then pass the box to uiValueDidChange themselves.
    static void choose(QComboBox* box, const std::string& choice) {
        box->setCurrentIndex(box->findData(QString::fromStdString(choice)));
    }
    // Reads the recording log installed in SetUp, so it sees lines sent since this test began.
    bool logged(const std::string& line) const { return testing::hasLogLine(log_, line); }

    std::string folder_;
    platform::BundleInfo bundle_;
    platform::RecordingSystemLog log_;
};

TEST_F(FaxPanel, FeaturesPreferTheMarkedChoiceElseTheLastPrefixOfTheDefault) {
    // No choice is marked in this PPD, which forces the feature to work out its choice from the
    // default keyword.
    FakeFaxHost unmarked(fixture("fax.ppd"), false);
    PpdFeature quality(unmarked.ppdFile(), "ZRFaxImageQuality");
    EXPECT_EQ(quality.title(), "Image Quality");
    EXPECT_EQ(quality.curChoice(), "StandardFine");  // "Standard" is a prefix of it
    // setDefault takes the default keyword itself and skips the prefix match, so the choice moves
    // from "StandardFine" to "Standard".
    quality.setDefault();
    EXPECT_EQ(quality.curChoice(), "Standard");
    EXPECT_EQ(quality.curValue(), "Standard");

    ppdMarkOption(unmarked.ppdFile(), "ZRFaxImageQuality", "SuperFine");
    // A new feature is built after the marking, so it has to find the marked choice in the PPD;
    // here that beats the default.
    EXPECT_EQ(PpdFeature(unmarked.ppdFile(), "ZRFaxImageQuality").curChoice(), "SuperFine");

    PpdFeature missing(unmarked.ppdFile(), "ZRFaxNoSuchOption");
    // Setting the default of an unknown keyword must do nothing, and both title and choice stay
    // without a value.
    missing.setDefault();
    EXPECT_EQ(missing.title(), std::nullopt);
    EXPECT_EQ(missing.curChoice(), std::nullopt);
    platform::PlistValue::Dictionary summary;
    platform::PlistValue::Array order;
    // The unknown keyword stands second on purpose: it must add neither an entry nor a gap, so
    // four keywords give three titles and "Image Quality" ends up at index 2.
    for (const char* keyword : {"ZRFaxTransmissionReport", "ZRFaxNoSuchOption",
                                "ZRFaxCoverPageMode", "ZRFaxImageQuality"}) {
        PpdFeature(unmarked.ppdFile(), keyword).setSummaryInfo_andOrder(summary, order);
    }
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(*order[0].asString(), "Transmission Report");
    EXPECT_EQ(*order[2].asString(), "Image Quality");
    EXPECT_EQ(*summary["Cover Page Mode"].asString(), "Standard");
}

TEST_F(FaxPanel, PopUpsShowThePpdChoicesAndChangesGoThroughTheDialog) {
    FakeFaxHost host(fixture("fax.ppd"));
    auto panel = panelFor(host);
    EXPECT_EQ(panel->panelName(), "Fax Settings");  // the group's text
    EXPECT_EQ(panel->supportedPPDOptionKeys(),
              (std::vector<std::string>{"ZRFaxImageQuality", "ZRFaxTransmissionReport",
                                        "ZRFaxCoverPageMode", "ZRFaxSenderMode"}));
    QWidget* view = panel->panelView();
    ASSERT_NE(view, nullptr);
    // A second call must return the same view, since the controls found in it are used for the
    // rest of the test.
    EXPECT_EQ(panel->panelView(), view);
    ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));

    QComboBox* quality = popup(view, 2);
    ASSERT_NE(quality, nullptr);
    ASSERT_EQ(quality->count(), 3);
    // Each item carries two strings: the translated text the user reads and, as its data, the
    // keyword that is sent to the dialog.
    EXPECT_EQ(quality->itemText(1), "Fine");
    EXPECT_EQ(quality->itemData(1).toString(), "StandardFine");
    EXPECT_EQ(quality->currentText(), "Standard");
    EXPECT_EQ(qobject_cast<QLabel*>(platform::ui::findViewWithTag(*view, 1))->text(),
              "Image Quality");

    choose(quality, "SuperFine");
    panel->uiValueDidChange(*quality);
    // The change has to be asked of the host first; the feature takes the new choice once the host
    // accepts it.
    EXPECT_EQ(host.askedChanges.back(),
              std::make_pair(std::string("ZRFaxImageQuality"), std::string("SuperFine")));
    EXPECT_EQ(panel->features()[0].curChoice(), "SuperFine");

    // With the host refusing, the pop-up already stands on "Standard", but the feature and the
    // marked choice must both stay at "SuperFine".
    host.refuseChanges = true;
    choose(quality, "Standard");
    panel->uiValueDidChange(*quality);
    EXPECT_EQ(panel->features()[0].curChoice(), "SuperFine");
    EXPECT_EQ(host.markedChoice("ZRFaxImageQuality"), "SuperFine");

    host.refuseChanges = false;
    // The reset has to reach three places that could drift apart: the feature, the mark in the PPD
    // and the pop-up on screen.
    panel->setDefaults();
    EXPECT_EQ(panel->features()[0].curChoice(), "Standard");
    EXPECT_EQ(host.markedChoice("ZRFaxImageQuality"), "Standard");
    EXPECT_EQ(quality->currentText(), "Standard");
}

TEST_F(FaxPanel, NoCoverPageDisablesTheSenderControls) {
    FakeFaxHost host(fixture("fax.ppd"));
    auto panel = panelFor(host);
    QWidget* view = panel->panelView();
    panel->restoreValuesAndReturnError(nullptr);
    QComboBox* cover = popup(view, 8);
    QComboBox* senderMode = popup(view, 10);
    auto* field = senderField(view);
    ASSERT_TRUE(cover && senderMode && field);
    // Starting point: with a cover page and a typed sender name, both controls are usable.
    EXPECT_TRUE(senderMode->isEnabled());
    EXPECT_TRUE(field->isEnabled());

    // Without a cover page there is no sender to print, so the mode and the name field are both
    // switched off.
    choose(cover, "None");
    panel->uiValueDidChange(*cover);
    EXPECT_FALSE(senderMode->isEnabled());
    EXPECT_FALSE(field->isEnabled());

    choose(cover, "Standard");
    panel->uiValueDidChange(*cover);
    // The field depends on two settings. With the cover page back, the mode is usable again, but
    // "UserName" still keeps the typed name disabled.
    choose(senderMode, "UserName");
    panel->uiValueDidChange(*senderMode);
    EXPECT_TRUE(senderMode->isEnabled());
    EXPECT_FALSE(field->isEnabled());
}

TEST_F(FaxPanel, SenderNameIsCheckedWhileTypedAndSavedToThePrintSettings) {
    FakeFaxHost host(fixture("fax.ppd"));
    // Stored before the panel exists, so the name shown later can only have come from the print
    // settings.
    host.settings.set(faxPrintSettingsKey("DFaxCoverSenderName"), "Kept Name", false);
    auto panel = panelFor(host);
    QWidget* view = panel->panelView();
    view->show();
    panel->restoreValuesAndReturnError(nullptr);
    auto* field = senderField(view);
    EXPECT_EQ(field->stringValue(), "Kept Name");

    field->clear();
    // One character more than the field takes: of 31 typed, 30 remain.
    QTest::keyClicks(field, QString(31, 'x'));
    EXPECT_EQ(field->stringValue(), std::string(30, 'x'));
    field->clear();
    QTest::keyClicks(field, "ACME");
    // The character is refused as a whole and the text before it is kept, not cut or replaced.
    field->insert(QString::fromUtf8("\xC5\x82"));  // U+0142, past Latin-1
    EXPECT_EQ(field->stringValue(), "ACME");
    EXPECT_EQ(panel->senderName(), "Kept Name");  // taken over only when saved

    ASSERT_TRUE(panel->saveValuesAndReturnError(nullptr));
    EXPECT_EQ(*host.settings.find(faxPrintSettingsKey("DFaxCoverSenderName")), "ACME");

    const auto summary = panel->summaryInfo();
    ASSERT_TRUE(summary);
    const auto& order = *summary->at("Summary Display Order").asArray();
    // Four features and the sender name make five, with the name last at index 4. Its key in the
    // summary is the translated title, so a lookup under "Sender Name" would not find it.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(*order[4].asString(), "Office Sender");  // the per-printer table
    EXPECT_EQ(*summary->at("Office Sender").asString(), "ACME");
    EXPECT_EQ(*summary->at("Image Quality").asString(), "Standard");

    // An empty stored name is a value in its own right: restoring must replace "ACME" with empty
    // text and not keep the old name.
    host.settings.set(faxPrintSettingsKey("DFaxCoverSenderName"), "", false);
    panel->restoreValuesAndReturnError(nullptr);
    EXPECT_EQ(panel->senderName(), "");
    view->hide();
}

// In a UTF-8 locale, as the print dialog runs, the sender name keeps accented Latin letters as
// the address book does; a character it cannot keep is refused with a beep and the field
// stays as it was.
TEST_F(FaxPanel, AccentedSenderNamesAreKeptAndWhatCannotBeKeptBeeps) {
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    FakeFaxHost host(fixture("fax.ppd"));
    auto panel = panelFor(host);
    QWidget* view = panel->panelView();
    view->show();
    panel->restoreValuesAndReturnError(nullptr);
    auto* field = senderField(view);
    platform::ui::testing::ScriptedUser user;
    field->clear();
    // Inserted one character at a time, as typing would, so that each passes the field's check
    // separately and a single refusal would show up in the beep count.
    for (const QChar c : QString::fromUtf8("Zo\xC3\xAB M\xC3\xBCller")) field->insert(c);
    EXPECT_EQ(field->stringValue(), "Zo\xC3\xAB M\xC3\xBCller");
    EXPECT_EQ(user.beeps(), 0u);
    // Two bytes in UTF-8 but one character, so exactly one beep is expected and the earlier text
    // stays whole.
    field->insert(QString::fromUtf8("\xC5\x81"));  // U+0141, past Latin-1
    EXPECT_EQ(field->stringValue(), "Zo\xC3\xAB M\xC3\xBCller");
    EXPECT_EQ(user.beeps(), 1u);
    ASSERT_TRUE(panel->saveValuesAndReturnError(nullptr));
    EXPECT_EQ(*host.settings.find(faxPrintSettingsKey("DFaxCoverSenderName")),
              "Zo\xC3\xAB M\xC3\xBCller");
    view->hide();
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(FaxPanel, AMissingKeywordIsSkippedAndItsPopUpStaysEmptyAndDisabled) {
    // This PPD lacks ZRFaxSenderMode, one of the four keywords the panel supports.
    FakeFaxHost host(fixture("fax-no-sender-mode.ppd"));
    auto panel = panelFor(host);
    QWidget* view = panel->panelView();
    ASSERT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    // Showing the panel must not switch the empty pop-up on.
    panel->willShow();
    QComboBox* senderMode = popup(view, 10);
    ASSERT_NE(senderMode, nullptr);
    EXPECT_EQ(senderMode->count(), 0);
    EXPECT_FALSE(senderMode->isEnabled());

    // Cleared so that the count below covers only what setDefaults asks for: four keywords less
    // the missing one make three.
    host.askedChanges.clear();
    panel->setDefaults();
    for (const auto& [keyword, choice] : host.askedChanges) EXPECT_NE(keyword, "ZRFaxSenderMode");
    EXPECT_EQ(host.askedChanges.size(), 3u);
    const auto summary = panel->summaryInfo();
    EXPECT_EQ(summary->at("Summary Display Order").asArray()->size(), 4u);  // three and the name
    EXPECT_FALSE(senderMode->isEnabled());
}

TEST_F(FaxPanel, PrintingToAFileGoesOnPrintingToThePrinterWaitsForTheSheet) {
    FakeFaxHost host(fixture("fax.ppd"));
    auto panel = panelFor(host);
    panel->panelView();
    platform::ui::testing::ScriptedUser user;
    // Neither a file nor a preview sends a fax, so printing goes on without the sheet; the count
    // of 0 modal runs covers both.
    host.session.setDestinationType(platform::print::kPMDestinationFile);
    EXPECT_TRUE(panel->shouldPrint());
    host.session.setDestinationType(platform::print::kPMDestinationPreview);
    EXPECT_TRUE(panel->shouldPrint());
    EXPECT_EQ(user.modalRuns(), 0u);
    host.session.setDestinationType(platform::print::kPMDestinationPrinter);
    // Queued before shouldPrint, which runs the sheet modally and would otherwise have no answer
    // to return with. The abort response must stop the job.
    user.answerNextModalRun(platform::ui::ModalResponseAbort);  // the sheet, closed
    EXPECT_FALSE(panel->shouldPrint());
    EXPECT_EQ(user.modalRuns(), 1u);
    EXPECT_FALSE(panel->shouldShowHelp());
}

TEST_F(FaxPanel, TheTargetDeviceComesFromTheDeviceURI) {
    // The address has three outcomes: a text for a network device, an empty text for USB and no
    // value when nothing could be resolved. The cases also cover a scheme in capitals and an IPv6
    // address that loses its brackets and port. Names under .invalid are reserved and never
    // resolve.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"IPP://127.0.0.1/ipp/print", "127.0.0.1"},
        {"socket://[::1]:9100", "::1"},
        {"usb://KORVALEN/RK730", ""},
        {"file:///dev/null", std::nullopt},
        {"lpd://no-such-host.invalid/q", std::nullopt},
    };
    for (const auto& [uri, address] : cases) {
        FakeFaxHost host(fixture("fax.ppd"));
        host.setDeviceURI(uri);
        EXPECT_EQ(panelFor(host)->printerAddress(), address) << uri;
    }
}

TEST_F(FaxPanel, BonjourNamesResolveThroughTheServiceByName) {
    // Set up before the panel, which starts looking for the service as soon as it is constructed.
    platform::bonjour::testing::FakeBonjour bonjour;
    FakeFaxHost host(fixture("fax.ppd"));
    host.setDeviceURI("dnssd://My%20Fax._pdl-datastream._tcp.local./?uuid=1");
    auto panel = panelFor(host);
    auto* service = bonjour.lastService();
    ASSERT_NE(service, nullptr);
    // The URI is taken apart into three pieces: "My%20Fax" is decoded to "My Fax", type and domain
    // keep their trailing dots, and the query is ignored.
    EXPECT_EQ(service->name(), "My Fax");
    EXPECT_EQ(service->type(), "_pdl-datastream._tcp.");
    EXPECT_EQ(service->domain(), "local.");
    EXPECT_EQ(service->lastTimeout(), 5.0);
    // Until the service answers there is no address, which differs from the empty text used for
    // USB.
    EXPECT_EQ(panel->printerAddress(), std::nullopt);
    service->resolvedAddresses = {platform::bonjour::testing::socketAddress("192.0.2.7")};
    service->resolveNow();
    EXPECT_EQ(panel->printerAddress(), "192.0.2.7");

    FakeFaxHost failing(fixture("fax.ppd"));
    failing.setDeviceURI("dnssd://Gone._ipp._tcp.local./");
    auto other = panelFor(failing);
    // lastService now means the one started by the second panel; the first panel and its service
    // are still alive.
    bonjour.lastService()->resolveFails = true;
    bonjour.lastService()->resolveNow();
    EXPECT_EQ(other->printerAddress(), std::nullopt);
    EXPECT_TRUE(logged("Failed to resolve the Bonjour service Gone"));
}

TEST_F(FaxPanel, TheWalkTranslatesLabelsAndTitlesAndKeepsWhatIsTyped) {
    FakeFaxHost host(fixture("fax.ppd"));
    // The base view is used alone here, so the bundle and PPD that the panel test cases get
    // through the host are set by hand, before the walk.
    BasicPdeView view;
    view.setBundle(bundle_);
    view.setPPD(host.ppdFile());
    auto* label = new QLabel("Sender Name", &view);
    // Holds the same text as the label, which is a key in both tables, so only its being editable
    // can keep it from being translated.
    auto* editable = new QLineEdit("Sender Name", &view);
    auto* secure = new platform::ui::TextField(&view, true);
    secure->setText("Sender Name");
    auto* box = new QGroupBox("Cover Page", &view);
    auto* inBox = new QPushButton("Defaults", box);
    auto* tabs = new QTabWidget(&view);
    // Created without a parent because addTab hands it to the tab widget; the label on it checks
    // that the walk goes down into pages.
    auto* page = new QWidget;
    auto* onPage = new QLabel("Sender Name", page);
    tabs->addTab(page, "Defaults");
    auto* table = new QTableWidget(0, 1, &view);
    table->setHorizontalHeaderLabels({"Sender Name"});
    view.localizeAllControls();
    EXPECT_EQ(label->text(), "Office Sender");  // per-printer table
    EXPECT_EQ(editable->text(), "Sender Name");
    EXPECT_EQ(secure->text(), "Sender Name");
    EXPECT_EQ(box->title(), "Cover Sheet");  // default table, the per-printer one lacks it
    EXPECT_EQ(inBox->text(), "Reset");
    EXPECT_EQ(tabs->tabText(0), "Reset");
    EXPECT_EQ(onPage->text(), "Office Sender");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Office Sender");
    // A label made by hand is not tied to any PPD keyword, so the lookup has no value to give.
    EXPECT_EQ(view.ppdKeywordForObject(*label), std::nullopt);
    view.setValue_forPPDKeyword("x", "ZRFaxNoSuchOption");  // nothing bound: nothing happens
}

TEST_F(FaxPanel, ThePlugInOffersOnePanelForTheDialogTypeOnly) {
    FakeFaxHost host(fixture("fax.ppd"));
    DirectFaxPdePlugin plugin;
    ASSERT_TRUE(plugin.initWithBundle(bundle_));
    // Another type gets an empty list and not a missing one, so the result can be dereferenced in
    // both cases.
    EXPECT_TRUE(plugin.PDEPanelsForType_withHostInfo("other", &host)->empty());
    auto panels =
        plugin.PDEPanelsForType_withHostInfo(std::string(platform::print::kPDEDialogType), &host);
    ASSERT_EQ(panels->size(), 1u);
    EXPECT_EQ((*panels)[0]->panelKind(), "com.korvalen.nd.o.pde.tsrk730cdirectfax");
}

}  // namespace
}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
