// The fax settings sheet and the recipient picker, opened by the panel's print gate on a fake
// print dialog and worked through their windows by the scripted user; PC-fax files written and
// parsed by an independent python script, read and added to by the real interface library.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "VRT-CocoaPDE/DirectFaxPDE/AddressBookRecords.h"
#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeInterface.h"
#include "VRT-CocoaPDE/DirectFaxPDE/testing/FakeFaxHost.h"
#include "VRT-CocoaPDE/DirectFaxPDE/testing/FaxTestSupport.h"
#include "platform/bundle/BundleResources.h"
#include "platform/spawn/ChildProcess.h"
#include "platform/syslog/SystemLog.h"
#include "platform/ui/controls/SearchField.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TimePicker.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/views/TableView.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {
namespace {

namespace fs = std::filesystem;
using platform::ui::ModalResponseStop;
using testing::FakeFaxHost;

// Has to be four characters long, because the Python decoder in the Send test picks the key byte
// with `i % 4`. `SetUp` puts it into the environment as MFP_QTR_KEY.
constexpr char kQtrKey[] = "Fx9#";

// MFP_SOURCE_DIR must be set when the tests run, since a std::string cannot be built from the null
// that `getenv` gives for a missing variable.
std::string source(const std::string& path) {
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/" + path;
}

std::string python(const std::vector<std::string>& args) {
    const auto ran = platform::spawn::runCapturingOutput(std::getenv("MFP_PYTHON3"), args,
                                                         std::chrono::seconds(30), 1 << 20);
    // EXPECT is used because ASSERT needs a function returning void. A failing script therefore
    // marks the test as failed, and whatever it printed is still returned.
    EXPECT_EQ(ran.exitStatus, 0) << args.front();
    return ran.output;
}

// Puts the script's path before the arguments, so callers pass just the subcommand, `write` or
// `parse`, and its options.
std::string book(const std::vector<std::string>& args) {
    std::vector<std::string> all = {source("testdata/fax/pcfax_book.py")};
    all.insert(all.end(), args.begin(), args.end());
    return python(all);
}

// Searches the window's whole widget tree by object name and type. A wrong name throws with that
// name in the text instead of going on with a null pointer.
template <class Widget>
Widget& child(QWidget& window, const char* name) {
    auto* found = window.findChild<Widget*>(name);
    if (found == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return *found;
}

// QPushButton's `click` does nothing while the button is disabled, so a step on a disabled button
// passes silently and shows only in the checks that follow it.
void click(QWidget& window, const char* name) { child<QPushButton>(window, name).click(); }

void type(QWidget& window, const char* field, const std::string& text) {
    child<platform::ui::TextField>(window, field).setStringValue(text);
}

// Goes through the sheet's own fields and Add button, so the duplicate question and the limit of
// thirty apply. A test that triggers either must queue the answer beforehand.
void addRecipient(QWidget& sheet, const std::string& name, const std::string& number) {
    type(sheet, "addressNameTextField", name);
    type(sheet, "addressPhoneNumberTextField", number);
    click(sheet, "addAddressButton");
}

// Replaces the table's selection with these rows. Rows count in the order shown, Z to A, not in
// the order in which the recipients were added.
void selectRows(QWidget& window, const char* table, const std::vector<int>& rows) {
    child<platform::ui::TableView>(window, table)
        .selectRowIndexes_byExtendingSelection(rows, false);
}

// The names the table shows, top to bottom.
std::vector<std::string> shownNames(QWidget& window, const char* table) {
    auto& view = child<platform::ui::TableView>(window, table);
    std::vector<std::string> names;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        names.push_back(view.model()->index(row, 0).data().toString().toStdString());
    return names;
}

// Gives each test its own data folder, fake print host, recorded log and scripted user. `panel_`
// is declared last because it is built on the host and the bundle, and `TearDown` destroys it
// first.
class FaxSheet : public ::testing::Test {
protected:
    // The environment and the folder are prepared before the panel is built, so the panel never
    // runs with the real user's data folder or without the key.
    void SetUp() override {
        // `mkdtemp` writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mfp-fax-sheet-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", (folder_ + "/user").c_str(), 1);
        ::setenv("MFP_QTR_KEY", kQtrKey, 1);
        models_ = folder_ + "/user/Application Support/KORVALEN/Tessaline RK730 tq";
        fs::create_directories(models_);
        bundle_ = {"com.korvalen.nd.o.pde.tsrk730cdirectfax", std::getenv("MFP_DIRECTFAX_BUNDLE")};
        platform::resetStringTablesForTesting();
        platform::setSystemLogForTesting(&log_);
        panel_ = std::make_unique<DirectFaxPdeInterface>(&host_, bundle_);
        panel_->panelView();
    }
    void TearDown() override {
        // The panel goes first, while the recording log and its data folder still exist. The check
        // on the user comes last, so it also covers whatever closing the panel brings up.
        panel_.reset();
        platform::setSystemLogForTesting(nullptr);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("MFP_QTR_KEY");
        fs::remove_all(folder_);
        EXPECT_EQ(user_.unexpected(), 0u);
    }

    // One print to the printer with the sheet worked by `act`.
    bool print(std::function<void(QWidget&)> act) {
        // The action has to be queued before `shouldPrint`, because that call opens the sheet and
        // returns only after the sheet is closed. The result is true for a job that was sent and
        // false after Cancel or a failed write.
        user_.answerNextModalRun(ModalResponseStop, std::move(act));
        return panel_->shouldPrint();
    }
    std::string job(const std::string& name) const {
        const std::string* value = host_.settings.find(faxPrintSettingsKey(name));
        return value != nullptr ? *value : "<none>";
    }
    // Lists the messages of the whole test in the order shown. Nothing clears them between prints,
    // so a test with several prints expects the alerts of all of them.
    std::vector<std::string> alerts() const {
        std::vector<std::string> texts;
        for (const auto& shown : user_.shownAlerts()) texts.push_back(shown.message);
        return texts;
    }
    std::string bookPath(const std::string& name = "Book.pxd") const {
        return models_ + "/" + name;
    }
    bool logged(const std::string& line) const { return testing::hasLogLine(log_, line); }

    std::string folder_;
    std::string models_;
    platform::BundleInfo bundle_;
    platform::RecordingSystemLog log_;
    platform::ui::testing::ScriptedUser user_;
    FakeFaxHost host_{source("testdata/fax/fax.ppd")};
    std::unique_ptr<DirectFaxPdeInterface> panel_;
};

// The names show that the order ignores case: Zoe, Bob, ann. Comparing plain character codes from
// high to low would put "ann" first, as lower-case letters come after the capitals. The fixed time
// zone makes the local time the same on each machine.
TEST_F(FaxSheet, SendWritesTheJobNumberedZToAWithTheScrambledPasscodeAndTheTime) {
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    EXPECT_TRUE(print([](QWidget& sheet) {
        addRecipient(sheet, "Zoe", "1");
        addRecipient(sheet, "ann", "3");
        addRecipient(sheet, "Bob", "2");
        type(sheet, "passwordTextField", "1234");
        child<platform::ui::TimePicker>(sheet, "delayedTimePicker").setTime(QTime(7, 45));
        click(sheet, "startButton");
    }));
    EXPECT_EQ(job("DFaxDestinationNumber"), "3");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Zoe", "1"}, {"Bob", "2"}, {"ann", "3"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(job("DFaxDestinationName" + n), expected[i].first);
        EXPECT_EQ(job("DFaxDestinationPhoneNumber" + n), expected[i].second);
    }
    // The check box is never ticked, so the delay is written as 0, but the time set in the picker
    // is written all the same.
    EXPECT_EQ(job("DFaxDelayedPrint"), "0");
    EXPECT_EQ(job("DFaxDelayedTime"), "07:45");
    // Undoes the scrambling outside the C++ code: base64 first, then XOR with the key repeated
    // every four bytes. The first byte of "1234" is 0x31, and with "F", 0x46, it is stored as
    // 0x77. With `validate=True` a character outside base64 makes the script fail.
    const char* decode =
        "import base64,sys\nkey=sys.argv[1].encode()\n"
        "data=base64.b64decode(sys.argv[2],validate=True)\n"
        "sys.stdout.write(bytes(b^key[i%4] for i,b in enumerate(data)).decode())\n";
    EXPECT_EQ(python({"-c", decode, kQtrKey, job("DFaxPassword")}), "1234");
    ::unsetenv("TZ");
    ::tzset();
}

// Declining the typed number leaves the list empty, so Send goes on to the second alert and the
// sheet stays open until Cancel closes it. In the second print OK takes the number as a recipient
// with an empty name.
TEST_F(FaxSheet, ATypedNumberIsOfferedWhenTheListIsEmptyAndCancelCancelsThePrint) {
    user_.answerNextAlertWithButton("Cancel");  // Characters added to Fax Number
    user_.answerNextAlertWithButton("OK");      // No Sender Specified
    EXPECT_FALSE(print([](QWidget& sheet) {
        type(sheet, "addressPhoneNumberTextField", "555");
        click(sheet, "startButton");
        click(sheet, "stopButton");
    }));
    EXPECT_EQ(alerts(),
              (std::vector<std::string>{"Characters added to Fax Number", "No Sender Specified"}));
    EXPECT_EQ(job("DFaxDestinationNumber"), "<none>");

    user_.answerNextAlertWithButton("OK");
    EXPECT_TRUE(print([](QWidget& sheet) {
        type(sheet, "addressPhoneNumberTextField", "555");
        click(sheet, "startButton");
    }));
    EXPECT_EQ(job("DFaxDestinationNumber"), "1");
    EXPECT_EQ(job("DFaxDestinationName1"), "");
    EXPECT_EQ(job("DFaxDestinationPhoneNumber1"), "555");
    EXPECT_EQ(job("DFaxPassword"), "");

    // The next opening still shows the last job's recipient; Cancel empties the list.
    EXPECT_FALSE(print([](QWidget& sheet) {
        EXPECT_EQ(shownNames(sheet, "recipientTableView").size(), 1u);
        click(sheet, "stopButton");
    }));
    EXPECT_TRUE(print([](QWidget& sheet) {
        EXPECT_TRUE(shownNames(sheet, "recipientTableView").empty());
        addRecipient(sheet, "Ann", "111");
        click(sheet, "startButton");
    }));
}

TEST_F(FaxSheet, ARefusedPrintSettingsWriteStopsThePrintWithAnAlert) {
    // This one entry, set beforehand with `true` as its last argument, refuses the job's own write
    // of the time. A single refused key must fail the print, and the recipient count must then be
    // absent too, although the recipient was valid.
    host_.settings.set(faxPrintSettingsKey("DFaxDelayedTime"), "00:00", true);
    user_.answerNextAlertWithButton("OK");
    EXPECT_FALSE(print([](QWidget& sheet) {
        addRecipient(sheet, "Ann", "111");
        click(sheet, "startButton");
    }));
    EXPECT_EQ(alerts(),
              (std::vector<std::string>{"The fax job could not be written; the fax is not sent."}));
    EXPECT_EQ(job("DFaxDestinationNumber"), "<none>");
}

TEST_F(FaxSheet, AddingKeepsThirtyAsksOnDuplicatesAndEditMovesTheRecipientBack) {
    // The answers are used in the order of the alerts: the first duplicate is declined, the second
    // accepted, the third accepted after the edit, and the last one closes the alert about the
    // limit.
    for (const char* answer : {"Cancel", "OK", "OK", "OK"}) user_.answerNextAlertWithButton(answer);
    print([](QWidget& sheet) {
        addRecipient(sheet, "Ann", "111");
        addRecipient(sheet, "Ann", "111");  // Cancel
        EXPECT_EQ(shownNames(sheet, "recipientTableView").size(), 1u);
        addRecipient(sheet, "Ann", "111");  // OK
        EXPECT_EQ(shownNames(sheet, "recipientTableView").size(), 2u);
        // Edit puts the selected recipient back into the entry fields and takes it off the list,
        // so two rows become one. Adding it again unchanged meets the other "Ann" and brings up
        // the duplicate question once more.
        selectRows(sheet, "recipientTableView", {0});
        click(sheet, "editAddressButton");
        EXPECT_EQ(
            child<platform::ui::TextField>(sheet, "addressPhoneNumberTextField").stringValue(),
            "111");
        EXPECT_EQ(shownNames(sheet, "recipientTableView").size(), 1u);
        click(sheet, "addAddressButton");  // asks again: OK
        // The list holds two recipients here and the loop adds 28, N2 to N29, which makes exactly
        // thirty. "Over" is the 31st and is refused.
        for (int i = 2; i < 30; ++i) addRecipient(sheet, "N" + std::to_string(i), "1");
        addRecipient(sheet, "Over", "1");
        EXPECT_EQ(shownNames(sheet, "recipientTableView").size(), 30u);
        click(sheet, "stopButton");
    });
    EXPECT_EQ(alerts(),
              (std::vector<std::string>{"Duplicated Address Found", "Duplicated Address Found",
                                        "Duplicated Address Found", "No More Destination"}));
}

std::string fileBytes(const std::string& path) { return testing::readFile(path); }

TEST_F(FaxSheet, AddToFileStoresTheSelectedRecipientsThroughTheLibrary) {
    book({"write", bookPath(), "--entry", "1", "Ann", "111", "--entry", "2", "Bob", "222"});
    for (int i = 0; i < 4; ++i) user_.answerNextAlertWithButton("OK");
    std::string afterAdd;
    print([&](QWidget& sheet) {
        addRecipient(sheet, "Cy", "333");
        selectRows(sheet, "recipientTableView", {0});
        click(sheet, "addToAddressBookButton");
        // Taken after the one add that should succeed. Comparing the file with it at the end shows
        // that the refused duplicate and the nameless recipient did not change a single byte.
        afterAdd = fileBytes(bookPath());
        click(sheet, "addToAddressBookButton");  // the same again
        addRecipient(sheet, "", "444");
        selectRows(sheet, "recipientTableView", {1});  // Z to A: "Cy", then ""
        click(sheet, "addToAddressBookButton");
        click(sheet, "stopButton");
    });
    EXPECT_EQ(alerts(),
              (std::vector<std::string>{"Added to Address Book.", "Address already exists.",
                                        "No name specified."}));
    // The file is checked twice, by the Python parser and by the program's own reader. Both must
    // find the new entry under id 3, the next after 1 and 2.
    EXPECT_EQ(book({"parse", bookPath()}), "entry 1 Ann 111\nentry 2 Bob 222\nentry 3 Cy 333\n");
    EXPECT_EQ(fileBytes(bookPath()), afterAdd);

    AddressRows rows;
    readPCAddressFile(bookPath(), rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]->name, "Cy");
    EXPECT_EQ(rows[2]->id, std::optional<std::uint16_t>(3));
}

TEST_F(FaxSheet, AddToAFullFileIsRefused) {
    // With 500 entries the file is already at its limit, so not even one recipient fits and the
    // alert gives no count.
    book({"write", bookPath(), "--fill", "500"});
    user_.answerNextAlertWithButton("OK");
    print([](QWidget& sheet) {
        addRecipient(sheet, "Cy", "333");
        selectRows(sheet, "recipientTableView", {0});
        click(sheet, "addToAddressBookButton");
        click(sheet, "stopButton");
    });
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Cannot add to the file."}));
}

// The library writes what fits and reports the limit: the user learns how many were stored.
TEST_F(FaxSheet, AddStoppedByTheLimitSaysHowManyWereAdded) {
    // 498 entries leave room for two, so of the three selected recipients two are stored and the
    // file ends at 500.
    book({"write", bookPath(), "--fill", "498"});
    user_.answerNextAlertWithButton("OK");
    print([](QWidget& sheet) {
        for (const char* name : {"Ann", "Bob", "Cy"}) addRecipient(sheet, name, "333");
        selectRows(sheet, "recipientTableView", {0, 1, 2});
        click(sheet, "addToAddressBookButton");
        click(sheet, "stopButton");
    });
    // ASSERT stops the test here if there is no alert, because the next lines index the first one.
    ASSERT_EQ(user_.shownAlerts().size(), 1u);
    EXPECT_EQ(user_.shownAlerts()[0].message, "2 of 3 recipients were added to the file.");
    EXPECT_EQ(user_.shownAlerts()[0].informativeText,
              "The file holds no more entries; the others were not added.");
    AddressRows rows;
    readPCAddressFile(bookPath(), rows);
    EXPECT_EQ(rows.size(), 500u);
}

// The picker over a PC-fax file: Ann 1, Bob 2, Dan 4, Zed 5; "Team" (Ann, Bob), "Hans" (Ann,
// Bob), "Big" with 40 member ids of which four exist.
class Picker : public FaxSheet {
protected:
    // The base class runs first because `bookPath` needs its folder. Id 3 is left out of the
    // entries, so of the ids 1 to 40 in "Big" just 1, 2, 4 and 5 can be found.
    void SetUp() override {
        FaxSheet::SetUp();
        std::string big;
        for (int id = 1; id <= 40; ++id) big += std::to_string(id) + ",";
        book({"write", bookPath(), "--entry", "1", "Ann",  "111", "--entry", "2",
              "Bob",   "222",      "--entry", "4", "Dan",  "444", "--entry", "5",
              "Zed",   "555",      "--group", "1", "Team", "1,2", "--group", "2",
              "Hans",  "1,2",      "--group", "3", "Big",  big});
    }
    // A print whose sheet opens the picker on the PC-fax tab, works it with `act`, then Cancel.
    void pick(std::function<void(QWidget&)> act, std::function<void(QWidget&)> before = {}) {
        // Two modal runs are nested, so they are queued in the order in which they open: the
        // sheet, then the picker. The click on the lookup button returns when the picker closes,
        // and only then is the sheet cancelled.
        user_.answerNextModalRun(ModalResponseStop, [before](QWidget& sheet) {
            if (before) before(sheet);
            click(sheet, "lookUpAddressBookButton");
            click(sheet, "stopButton");
        });
        user_.answerNextModalRun(ModalResponseStop, std::move(act));
        panel_->shouldPrint();
    }
};

TEST_F(Picker, ListsZToAFiltersByNameAndExpandsOnlyVisibleMembers) {
    pick([&](QWidget& picker) {
        EXPECT_EQ(shownNames(picker, "pcAddressTableView"),
                  (std::vector<std::string>{"Zed", "Team", "Hans", "Dan", "Bob", "Big", "Ann"}));
        // The search ignores case and matches inside the name: "an" finds Hans, Dan and Ann. Bob
        // is now hidden, so the group Hans, made of Ann and Bob, adds Ann alone and the member
        // that was not found is logged.
        child<platform::ui::SearchField>(picker, "pcSearchField").setText("an");
        EXPECT_EQ(shownNames(picker, "pcAddressTableView"),
                  (std::vector<std::string>{"Hans", "Dan", "Ann"}));
        selectRows(picker, "pcAddressTableView", {0});
        click(picker, "pcAddButton");
        EXPECT_EQ(shownNames(picker, "destinationTableView"), (std::vector<std::string>{"Ann"}));
        click(picker, "okButton");
    });
    EXPECT_TRUE(logged("Error. Some addresses not found in the address book."));
}

TEST_F(Picker, AGroupAndOneOfItsMembersAskOnce) {
    // OK keeps both copies of Ann, while Cancel drops just the repeated one and still adds Bob and
    // the first Ann. Each pass leaves through Cancel, so the second starts from an empty list
    // again.
    for (const char* answer : {"OK", "Cancel"}) {
        user_.answerNextAlertWithButton(answer);
        pick([&](QWidget& picker) {
            // Team and Ann: Ann comes twice, the question once.
            selectRows(picker, "pcAddressTableView", {1, 6});
            click(picker, "pcAddButton");
            EXPECT_EQ(shownNames(picker, "destinationTableView"),
                      std::string(answer) == "OK" ? (std::vector<std::string>{"Bob", "Ann", "Ann"})
                                                  : (std::vector<std::string>{"Bob", "Ann"}));
            click(picker, "cancelButton");
        });
    }
    EXPECT_EQ(alerts(),
              (std::vector<std::string>{"Duplicated Address Found", "Duplicated Address Found"}));
}

TEST_F(Picker, ThirtyIsKeptAndCancelRestoresTheListExactly) {
    user_.answerNextAlertWithButton("OK");
    pick(
        [&](QWidget& picker) {
            const auto before = shownNames(picker, "destinationTableView");
            ASSERT_EQ(before.size(), 29u);
            // Dan and Bob would make 29 + 2 = 31, so neither is added, although one would have
            // fitted. Zed alone then makes 30, and removing three rows leaves 27. Cancel must
            // bring back the 29 names in their old order.
            selectRows(picker, "pcAddressTableView", {3, 4});
            click(picker, "pcAddButton");
            EXPECT_EQ(shownNames(picker, "destinationTableView"), before);
            selectRows(picker, "pcAddressTableView", {0});
            click(picker, "pcAddButton");
            selectRows(picker, "destinationTableView", {0, 1, 2});
            click(picker, "removeButton");
            EXPECT_EQ(shownNames(picker, "destinationTableView").size(), 27u);
            click(picker, "cancelButton");
            EXPECT_EQ(shownNames(picker, "destinationTableView"), before);
        },
        [](QWidget& sheet) {
            // The names differ, so filling the list to 29 does not bring up the duplicate
            // question, for which no answer is queued.
            for (int i = 0; i < 29; ++i) addRecipient(sheet, "N" + std::to_string(i), "1");
        });
    EXPECT_EQ(alerts(), (std::vector<std::string>{"No More Destination"}));
}

TEST_F(Picker, AGroupOfFortyIdsIsReadAsThirtyAndItsMissingMembersLogged) {
    // Of the 40 ids the first thirty are read. They include 1, 2, 4 and 5, so all four entries are
    // added and the ids without an entry lead to one logged error.
    pick([&](QWidget& picker) {
        selectRows(picker, "pcAddressTableView", {5});  // Big
        click(picker, "pcAddButton");
        EXPECT_EQ(shownNames(picker, "destinationTableView"),
                  (std::vector<std::string>{"Zed", "Dan", "Bob", "Ann"}));
        click(picker, "okButton");
    });
    EXPECT_TRUE(logged("Error. Some addresses not found in the address book."));

    // A device or file record whose count passes its array is read within the array.
    LSTK_MYFAX_GROUP group{};
    // The count claims 40 members while the array holds 30. The array's size is passed along as
    // the upper bound; trusting the count alone would read ten ids past the end.
    group.memberCount = 40;
    for (std::uint16_t i = 0; i < 30; ++i) group.memberIds[i] = static_cast<std::uint16_t>(i + 1);
    EXPECT_EQ(groupMemberIds(group.memberCount, group.memberIds, std::size(group.memberIds)).size(),
              30u);
    EXPECT_TRUE(logged("Group member count 40 exceeds 30; only 30 are read."));
}

TEST_F(Picker, OpeningOnTheSelectedTabLoadsItOnce) {
    // Without the file, each load of the PC-fax tab brings up the alert. One alert therefore means
    // one load; a second load would show a second alert, for which no answer is queued.
    fs::remove(bookPath());
    user_.answerNextAlertWithButton("OK");
    pick([&](QWidget& picker) { click(picker, "cancelButton"); });
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Address Book file is none"}));
}

}  // namespace
}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
