// The record editor panel offscreen: the checks of OK one failure at a time, the server type
// and port rules, the stored password (deciphered with OpenSSL), and adding only on OK.
#include "Contavel/AddBookClass/PanelController/MRVRecordPanelController.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <tuple>

#include "Contavel/AddBookClass/testing/MRVFakeDocument.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

using Panel = MRVRecordPanelController;
using FaxAddress = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;
using Server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress;
using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;
using Pointer = MRVAddressRecordPointer;
using platform::ui::testing::ScriptedUser;

// The command key the devices use by default.
const std::uint8_t kDefaultCommandKey[] = {0x3b, 0x61, 0xe2, 0xf7, 0xa0, 0x4c, 0x58};

// Deciphers with OpenSSL instead of the code under test, so a mistake shared by the product's own
// encryption and decryption would still show. Blowfish runs here in ECB mode, one 8-byte block at
// a time. The padding stays in the result, which is as long as the input.
std::string opensslDecipher(const std::vector<std::uint8_t>& data) {
    BF_KEY key;
    BF_set_key(&key, sizeof kDefaultCommandKey, kDefaultCommandKey);
    std::string plain(data.size(), '\0');
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
        BF_ecb_encrypt(data.data() + i, reinterpret_cast<unsigned char*>(plain.data()) + i, &key,
                       BF_DECRYPT);
    }
    return plain;
}

// Lets queued events run before a test reads the focus; the later passes pick up events that the
// earlier ones posted.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// googletest builds a new fixture for each test, so each has its own document. The tests call
// beginEditing, confirmEntries and endEditing themselves; the last one goes through the modal loop
// instead.
class RecordPanel : public ::testing::Test {
protected:
    // The variable is dropped so that a value set outside can't reach the tests; opensslDecipher
    // works with the default key alone.
    void SetUp() override {
        ::unsetenv("MFP_BF_KEY");
        installEditorTestBundle();
    }

    // The record is handed to the document at once, as for an existing entry. Tests work with the
    // pointer that adopt gives back.
    std::shared_ptr<FaxAddress> fax(std::int32_t number, std::string name, std::string faxNumber) {
        auto record = FaxAddress::create();
        record->setNumber(number);
        record->setName(std::move(name));
        record->setFaxNumber(std::move(faxNumber));
        return std::static_pointer_cast<FaxAddress>(document.adopt(record));
    }

    // Fills the fields that the checks ask for, so confirmEntries passes until a case breaks
    // something. No password is set.
    std::shared_ptr<Server> server(std::int32_t type, std::int32_t port) {
        auto record = Server::create();
        record->setNumber(1);
        record->setName(std::string("Share"));
        record->setServerType(type);
        record->setServer(std::string("files.example"));
        record->setShare(std::string("scans"));
        record->setPath(std::string("in"));
        record->setUser(std::string("me"));
        record->setServerPort(port);
        return std::static_pointer_cast<Server>(document.adopt(record));
    }

    // The window is shown because Qt reports isVisible() as false for a child of a hidden window.
    std::unique_ptr<Panel> panelFor(const MRVRecordKind& kind) {
        auto panel = Panel::recordPanelForClass(&kind);
        EXPECT_TRUE(panel);
        panel->window()->show();
        return panel;
    }

    MRVFakeDocument document;
};

// Each case starts from a good record, 7 "Bob" 222, breaks its input and expects one alert, the
// focus on the field at fault and an unchanged record after Cancel.
TEST_F(RecordPanel, EachFailedCheckKeepsThePanelAndFocusesItsField) {
    // Stays in the document for the whole loop; the last two cases collide with this entry.
    fax(2, "Ann", "111");
    struct Case {
        const char* what;
        std::function<void(Panel&)> type;
        std::vector<std::string> answers;  // the alerts' buttons, in order
        // A function, so that the expected text can come from the record's own labels and
        // validators instead of being repeated here.
        std::function<std::string(const Pointer&)> message;
        const char* focused;  // nullptr: the focus stays where it was
    };
    const Case cases[] = {
        {"required fields, each named once",
         [](Panel& p) {
             p.field("txtName")->clear();
             p.field("txtFaxNumber")->clear();
         },
         {"OK"},
         [](const Pointer& r) {
             return "Fill in the following items:\n" + r->nameLabel() + "\n" + r->faxNumberLabel();
         },
         "txtName"},
        {"the number's range",
         [](Panel& p) {
             // click() emits clicked and so runs btnToggleSpecifyNumber, which unlocks the field;
             // setChecked would not.
             p.outlet<QCheckBox>("chkSpecifyNumber")->click();
             p.field("txtNumber")->setText("201");
         },
         {"OK"},
         [](const Pointer& r) {
             MRVRecordError error;
             // The same validator is asked for its message, so the case does not depend on the
             // wording.
             r->validateNumber_error(201, &error);
             return error.localizedDescription;
         },
         "txtNumber"},
        {"the fax number's characters",
         [](Panel& p) { p.field("txtFaxNumber")->setText("12a"); },
         {"OK"},
         [](const Pointer& r) {
             MRVRecordError error;
             r->validateFaxNumber_error(std::string("12a"), &error);
             return error.localizedDescription;
         },
         "txtFaxNumber"},
        {"a duplicate declined",
         [](Panel& p) {
             // Takes Ann's name and fax number but keeps number 7, so the question about a number
             // in use does not come up as well.
             p.field("txtName")->setText("Ann");
             p.field("txtFaxNumber")->setText("111");
         },
         {"No"},
         [](const Pointer&) {
             return std::string(
                 "An entry with this name and fax number already exists. "
                 "Register this one as well?");
         },
         "txtFaxNumber"},
        {"a number in use declined",
         [](Panel& p) {
             p.outlet<QCheckBox>("chkSpecifyNumber")->click();
             // Number 2 belongs to Ann, while name and fax number stay Bob's, so the duplicate
             // question is not asked.
             p.field("txtNumber")->setText("2");
         },
         {"No"},
         [](const Pointer&) {
             return std::string("Another entry has this number. Replace that entry?");
         },
         "txtNumber"},
    };
    for (const Case& c : cases) {
        auto record = fax(7, "Bob", "222");
        auto panel = panelFor(FaxAddress::classKind());
        ScriptedUser user;
        // Answers are queued beforehand, because an alert needs its answer while confirmEntries is
        // still running.
        for (const auto& answer : c.answers) user.answerNextAlertWithButton(answer);
        panel->beginEditing(record, nullptr, &document);
        c.type(*panel);
        // Starts from the window itself, so a field that has the focus afterwards was given it by
        // confirmEntries.
        panel->window()->setFocus();
        EXPECT_FALSE(panel->confirmEntries()) << c.what;
        ASSERT_EQ(user.shownAlerts().size(), 1u) << c.what;
        EXPECT_EQ(user.shownAlerts()[0].message, c.message(record)) << c.what;
        EXPECT_EQ(user.unexpected(), 0u) << c.what;
        settle();
        ASSERT_NE(panel->window()->focusWidget(), nullptr) << c.what;
        EXPECT_EQ(panel->window()->focusWidget()->objectName().toStdString(), c.focused) << c.what;
        panel->endEditing(0);
        // The check failed and endEditing(0) cancels, so none of the typed values may have reached
        // the record.
        EXPECT_EQ(record->number(), 7) << c.what;
        EXPECT_EQ(record->name(), "Bob") << c.what;
        EXPECT_EQ(record->faxNumber(), "222") << c.what;
        // Otherwise the next round's Bob, with the same number, name and fax number, would meet
        // this one and raise further questions.
        document.controller.recordPoolOfClass(FaxAddress::classKind()).remove(record.get());
    }
}

// The server cases break one rule each on an SMB record. After them come the same login without
// the ANSI-only flag and a group without members.
TEST_F(RecordPanel, ServerChecksPasswordsAndEmptyGroups) {
    struct Case {
        const char* what;
        bool smbAnsiOnly;
        std::function<void(Panel&)> type;
        std::vector<std::string> answers;
        // An empty message means the alert's text is not compared; the number of alerts and the
        // focus still are.
        std::string message;
        const char* focused;
    };
    const Case cases[] = {
        {"ANSI-only SMB login refuses other text",
         true,
         [](Panel& p) { p.field("txtUser")->setText(QString::fromUtf8("日本")); },
         {"OK"},
         "Check the characters of User.",
         "txtUser"},
        {"passwords differ",
         false,
         [](Panel& p) {
             p.field("txtPassword")->setText("one");
             p.field("txtPassword2")->setText("two");
         },
         {"OK"},
         "The passwords do not match.",
         "txtPassword"},
        {"SMB needs a share",
         false,
         [](Panel& p) { p.field("txtShare")->clear(); },
         {"OK"},
         "",
         "txtShare"},
    };
    for (const Case& c : cases) {
        auto record = server(kMRVServerTypeSMB, 139);
        auto panel = panelFor(Server::classKind());
        comKorvalenNdLoomfieldScannerMRVDeviceInformation info;
        // The flags must be set before beginEditing, which applies them to the fields. The panel
        // keeps copies, so info may end with the round.
        info.setServerAddrSmbAnsiOnly(c.smbAnsiOnly);
        panel->setDeviceInformation(&info);
        ScriptedUser user;
        for (const auto& answer : c.answers) user.answerNextAlertWithButton(answer);
        panel->beginEditing(record, nullptr, &document);
        c.type(*panel);
        EXPECT_FALSE(panel->confirmEntries()) << c.what;
        ASSERT_EQ(user.shownAlerts().size(), 1u) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(user.shownAlerts()[0].message, c.message) << c.what;
        }
        settle();
        ASSERT_NE(panel->window()->focusWidget(), nullptr) << c.what;
        EXPECT_EQ(panel->window()->focusWidget()->objectName().toStdString(), c.focused) << c.what;
        panel->endEditing(0);
        EXPECT_EQ(record->user(), "me");
        document.controller.recordPoolOfClass(Server::classKind()).remove(record.get());
    }

    // Without the ANSI-only flag the same login passes.
    auto record = server(kMRVServerTypeSMB, 139);
    // setDeviceInformation is not called on this panel, so both flags keep their default false and
    // the two characters are accepted.
    auto panel = panelFor(Server::classKind());
    ScriptedUser user;
    panel->beginEditing(record, nullptr, &document);
    panel->field("txtUser")->setText(QString::fromUtf8("日本"));
    EXPECT_TRUE(panel->confirmEntries());
    EXPECT_TRUE(user.shownAlerts().empty());
    panel->endEditing(0);

    // A renamed group without members is asked about; Cancel keeps the panel.
    auto group = FaxGroup::create();
    group->setNumber(1);
    group->setName(std::string("Team"));
    document.adopt(group);
    auto groupPanel = panelFor(FaxGroup::classKind());
    ScriptedUser asked;
    groupPanel->beginEditing(group, nullptr, &document);
    EXPECT_TRUE(groupPanel->confirmEntries()) << "unchanged and empty before: no question";
    // The new name makes the group count as changed, which brings up the question that the check
    // before it did not ask.
    groupPanel->field("txtName")->setText("Crew");
    asked.answerNextAlertWithButton("Cancel");
    EXPECT_FALSE(groupPanel->confirmEntries());
    asked.answerNextAlertWithButton("OK");
    EXPECT_TRUE(groupPanel->confirmEntries());
    // Three checks but two alerts, since the unchanged group raised none.
    ASSERT_EQ(asked.shownAlerts().size(), 2u);
    EXPECT_EQ(asked.shownAlerts()[0].message, "The group has no members.");
    groupPanel->endEditing(0);
    EXPECT_EQ(group->name(), "Team");
}

// After Yes and OK, Bob holds number 2 and Ann's entry is gone: the pool shrinks from two records
// to one.
TEST_F(RecordPanel, TakingANumberInUseReplacesItsHolder) {
    auto holder = fax(2, "Ann", "111");
    auto record = fax(7, "Bob", "222");
    auto panel = panelFor(FaxAddress::classKind());
    ScriptedUser user;
    user.answerNextAlertWithButton("Yes");
    panel->beginEditing(record, nullptr, &document);
    panel->outlet<QCheckBox>("chkSpecifyNumber")->click();
    panel->field("txtNumber")->setText("2");
    ASSERT_TRUE(panel->confirmEntries());
    // Editing began without a membership list, so the record counts as existing and endEditing(1)
    // writes it without calling addRecord.
    panel->endEditing(1);
    EXPECT_EQ(record->number(), 2);
    EXPECT_EQ(document.controller.recordOfClass_number(FaxAddress::classKind(), 2), record);
    EXPECT_EQ(document.controller.recordPoolOfClass(FaxAddress::classKind()).size(), 1u);

    // Turning "Specify an Address Number" off puts the record's own number back.
    panel->beginEditing(record, nullptr, &document);
    panel->outlet<QCheckBox>("chkSpecifyNumber")->click();
    panel->field("txtNumber")->setText("9");
    // The second click turns the box off: the typed 9 gives way to the record's 2 and the field is
    // locked again.
    panel->outlet<QCheckBox>("chkSpecifyNumber")->click();
    EXPECT_EQ(panel->field("txtNumber")->text(), "2");
    EXPECT_FALSE(panel->field("txtNumber")->isEnabled());
    panel->endEditing(0);
}

TEST_F(RecordPanel, ServerFieldLimitsInBytes) {
    auto record = server(kMRVServerTypeSMB, 139);
    auto panel = panelFor(Server::classKind());
    panel->beginEditing(record, nullptr, &document);
    struct Case {
        const char* field;
        int bytes;
    };
    // These numbers repeat kLimits in the panel, so a change there has to be made here too.
    for (const Case c : {Case{"txtUser", 97}, Case{"txtPath", 96}, Case{"txtShare", 32},
                         Case{"txtServer", 64}, Case{"txtPassword", 32}, Case{"txtName", 32}}) {
        auto* control = panel->field(c.field);
        control->clear();
        // Offers five letters too many in one go: txtUser gets 102 and keeps 97. An 'x' is one
        // byte, so the text's size equals its bytes.
        control->insert(QString(c.bytes + 5, QChar('x')));
        EXPECT_EQ(control->text().size(), c.bytes) << c.field;
    }
    panel->endEditing(0);
}

// The PC-fax company and note are kept in bytes: a field full of accented letters stops at
// half the count, with a beep and a note that says why.
TEST_F(RecordPanel, FullCompanyAndNoteFieldsSayTheyCountBytes) {
    using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
    auto record = MyFax::create();
    record->setNumber(1);
    record->setName(std::string("Ann"));
    record->setFaxNumber(std::string("0311"));
    document.adopt(record);
    auto panel = panelFor(MyFax::classKind());
    panel->beginEditing(record, nullptr, &document);
    auto* note = panel->window()->findChild<QLabel*>("lblLimitNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    ScriptedUser user;
    for (const auto& [name, label, bytes] :
         {std::tuple{"txtCompany", "Company", 64}, std::tuple{"txtMemo", "Note", 254}}) {
        auto* control = panel->field(name);
        control->clear();
        // é is two bytes in UTF-8. Inserted one at a time, 32 fit into the company's 64 bytes and
        // 127 into the note's 254; the three extra ones are refused, which brings the beep and the
        // note.
        for (int i = 0; i < bytes / 2 + 3; ++i) control->insert(QString::fromUtf8("\xC3\xA9"));
        EXPECT_EQ(control->text().toUtf8().size(), bytes) << name;
        EXPECT_TRUE(note->isVisible()) << name;
        EXPECT_EQ(note->text().toStdString(), std::string(label) + " holds at most " +
                                                  std::to_string(bytes) +
                                                  " bytes: an accented letter takes two.");
    }
    // A lower bound of one beep for each of the two fields, as each holds more than one refused
    // letter.
    EXPECT_GE(user.beeps(), 2u);
    panel->endEditing(0);
    panel->beginEditing(record, nullptr, &document);
    EXPECT_FALSE(note->isVisible()) << "a panel opened again starts without the note";
    panel->endEditing(0);
}

// Takes the four combinations of the flags from SMB to FTP and back. Where the flags differ, the
// first switch clears the five listed fields; where they agree, the texts stay.
TEST_F(RecordPanel, ServerTypeSwitchingByTheModelsAnsiFlags) {
    struct Case {
        bool smbAnsi, ftpAnsi;
    };
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        auto record = server(kMRVServerTypeSMB, 139);
        // A stored password fills both password fields, so the check after the switch can tell
        // cleared fields from ones that were empty all along.
        record->setPassword(Utilities::encryptedData(std::string("pw")));
        auto panel = panelFor(Server::classKind());
        comKorvalenNdLoomfieldScannerMRVDeviceInformation info;
        info.setServerAddrSmbAnsiOnly(c.smbAnsi);
        info.setServerAddrFtpAnsiOnly(c.ftpAnsi);
        panel->setDeviceInformation(&info);
        panel->beginEditing(record, nullptr, &document);
        const bool differ = c.smbAnsi != c.ftpAnsi;
        const char* cleared[] = {"txtShare", "txtPath", "txtUser", "txtPassword", "txtPassword2"};
        for (const char* name : cleared) {
            EXPECT_EQ(panel->field(name)->acceptsOnlyRomanInput(), c.smbAnsi) << name;
        }
        EXPECT_TRUE(panel->field("txtShare")->isEnabled());
        EXPECT_TRUE(panel->outlet<QCheckBox>("chkDefaultPort")->isChecked());
        EXPECT_FALSE(panel->field("txtPort")->isEnabled());

        panel->outlet<platform::ui::Matrix>("mtxServerType")->selectCellWithTag(kMRVServerTypeFTP);
        panel->btnChangeServerType();
        for (const char* name : cleared) {
            EXPECT_EQ(panel->field(name)->text().isEmpty(), differ)
                << name << c.smbAnsi << c.ftpAnsi;
            EXPECT_EQ(panel->field(name)->acceptsOnlyRomanInput(), c.ftpAnsi) << name;
        }
        EXPECT_FALSE(panel->field("txtShare")->isEnabled());
        // The default box is still ticked, so the port went from 139 to 21 with the type.
        EXPECT_EQ(panel->field("txtPort")->text(), "21");

        panel->outlet<QCheckBox>("chkDefaultPort")->click();  // off: the port stays as typed
        EXPECT_TRUE(panel->field("txtPort")->isEnabled());
        panel->field("txtPort")->setText("2121");
        panel->outlet<platform::ui::Matrix>("mtxServerType")->selectCellWithTag(kMRVServerTypeSMB);
        panel->btnChangeServerType();
        // With the box off, the switch back to SMB leaves 2121 in place; ticking the box below
        // then replaces it by 139.
        EXPECT_EQ(panel->field("txtPort")->text(), "2121");
        panel->outlet<QCheckBox>("chkDefaultPort")->click();
        EXPECT_EQ(panel->field("txtPort")->text(), "139");
        panel->endEditing(0);
        document.controller.recordPoolOfClass(Server::classKind()).remove(record.get());
    }
}

TEST_F(RecordPanel, PasswordsAreShownWithoutPaddingAndStoredEncrypted) {
    auto record = server(kMRVServerTypeFTP, 21);
    // Stored data deciphers to the text and its block padding.
    record->setPassword(Utilities::encryptedData(std::string("abc")));
    // "abc" is padded with five NULs to one 8-byte block. The explicit length is needed because a
    // string built from the literal alone would stop at the first NUL.
    ASSERT_EQ(opensslDecipher(*record->password()), std::string("abc\0\0\0\0\0", 8));
    auto panel = panelFor(Server::classKind());
    panel->beginEditing(record, nullptr, &document);
    EXPECT_EQ(panel->field("txtPassword")->text().toStdString(), "abc");
    EXPECT_EQ(panel->field("txtPassword2")->text().toStdString(), "abc");
    EXPECT_EQ(panel->field("txtPassword")->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(panel->confirmEntries());
    panel->endEditing(1);
    // Opening and saving without a change keeps the password, still in one block.
    EXPECT_EQ(opensslDecipher(*record->password()), std::string("abc\0\0\0\0\0", 8));

    panel->beginEditing(record, nullptr, &document);
    panel->field("txtPassword")->setText("s3cret-pass");
    panel->field("txtPassword2")->setText("s3cret-pass");
    ASSERT_TRUE(panel->confirmEntries());
    panel->endEditing(1);
    // Eleven characters take two blocks, so five NULs follow and the length is 16.
    EXPECT_EQ(opensslDecipher(*record->password()), std::string("s3cret-pass\0\0\0\0\0", 16));
    // clearRun empties both password fields, so the text is gone after endEditing although the
    // window still exists.
    EXPECT_TRUE(panel->field("txtPassword")->text().isEmpty())
        << "the typed text leaves the window";
}

TEST_F(RecordPanel, ANewRecordIsAddedOnlyOnOK) {
    // Empty, but passed by address: a non-null list is what marks the record as new.
    const std::vector<Pointer> membership;
    for (const bool confirm : {false, true}) {
        auto record = FaxAddress::create();
        record->setNumber(5);
        const auto nameBefore = record->name();
        auto panel = Panel::recordPanelForClass(&FaxAddress::classKind());
        // The modal call below blocks, so the typing is queued first. It runs inside the modal
        // loop, after beginEditing has filled the controls, and its btnOk or btnCancel ends that
        // loop. Capturing panel by reference works because the call returns within the same round.
        QTimer::singleShot(0, [&panel, confirm] {
            panel->field("txtName")->setText("Cy");
            panel->field("txtFaxNumber")->setText("333");
            if (confirm) {
                panel->btnOk();
            } else {
                panel->btnCancel();
            }
        });
        const int code =
            panel->runModalWithRecord_allowMemberShip_withDelegate(record, &membership, &document);
        EXPECT_EQ(code, confirm ? 1 : 0);
        EXPECT_EQ(document.added.size(), confirm ? 1u : 0u);
        EXPECT_EQ(document.controller.recordOfClass_number(FaxAddress::classKind(), 5) != nullptr,
                  confirm);
        EXPECT_EQ(record->name(), confirm ? std::optional<std::string>("Cy") : nameBefore);
        // A fax address is of a type for which applyMembership has the groups checked, once for
        // this run; Cancel does not get that far.
        EXPECT_EQ(document.groupValidations, confirm ? 1 : 0);
    }
    // The base class has no row in kKinds, and null skips the search; both give no panel.
    EXPECT_FALSE(
        Panel::recordPanelForClass(&comKorvalenNdLoomfieldScannerMRVAddressRecord::classKind()));
    EXPECT_FALSE(Panel::recordPanelForClass(nullptr));
}

}  // namespace
