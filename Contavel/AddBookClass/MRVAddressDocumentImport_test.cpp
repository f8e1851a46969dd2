// The document's import and export commands over the emulator's address book: CSV files within
// the room left and their messages, an export read back by python3's csv module, and the LDAP
// import wizard run by a scripted user over a stand-in directory search.
#include <QPushButton>
#include <fstream>

#include "Contavel/AddBookClass/Import/MRVImportSelectDataController.h"
#include "Contavel/AddBookClass/testing/MRVEmulatedDocumentTest.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "platform/testing/ShellCommand.h"
#include "platform/text/StringFormat.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/testing/DocumentAnswer.h"

namespace {

using Fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
using ImportInfo = comKorvalenNdLoomfieldScannerMRVImportInfo;
using Records = std::vector<MRVAddressRecordPointer>;

// Expected texts come from the same message table as the document's, so the tests do not depend on
// the wording.
std::string text(const char* key) { return mrvMessageText(key); }

// Builds a record with the three fields these tests look at. Number 0 is passed where numbering is
// left to the code under test.
template <class Kind>
MRVAddressRecordPointer record(int number, const std::string& name, const std::string& fax) {
    auto r = Kind::create();
    r->setNumber(number);
    r->setName(name);
    r->setFaxNumber(fax);
    return r;
}

// The directory search the wizard runs: its candidates by keyword.
std::map<std::string, Records> candidates;
// Passed as a plain function pointer, which cannot capture anything, so its data lives in the
// global `candidates`. A keyword without an entry finds nothing. The records handed out are those
// the test holds, so a test can look at them again after the import.
bool standInSearch(ImportInfo& param) {
    for (const auto& r : candidates[param.inSearchFilter()]) param.fromArray().push_back(r);
    return true;
}

// Tests queue the user's answers in `user_` first and then call the command, which uses them up as
// its panels, windows and alerts appear.
class ImportCommands : public MRVEmulatedDocumentTest {
protected:
    void SetUp() override {
        MRVEmulatedDocumentTest::SetUp();
        MRVImportSelectDataController::setSearchForTesting(&standInSearch);
        // The map is global and would otherwise carry one test's candidates into the next.
        candidates.clear();
        // Stored settings, so that the destination panel goes on.
        defaults().setObject_forKey(platform::PlistValue::string("ldap.example.com"), "serverName");
    }
    void TearDown() override {
        // The search hook is static and outlives the fixture, so it is taken out again for
        // whatever runs afterwards.
        MRVImportSelectDataController::setSearchForTesting(nullptr);
        MRVEmulatedDocumentTest::TearDown();
    }
    // Sets up the controls first, as the commands themselves do, so that the accessory has its
    // matrix before a cell is chosen. The command run afterwards must find this choice still in
    // place.
    void chooseCell(const char* matrix, int tag) {
        document_->setupControlTitles();
        QWidget* view = std::string(matrix) == "importToMatrix" ? document_->importAccessory()
                                                                : document_->exportAccessory();
        view->findChild<platform::ui::Matrix*>(matrix)->selectCellWithTag(tag);
    }
    std::string writeFile(const std::string& name, const std::string& content) {
        const std::string path = (folder_ / name).string();
        // Binary mode keeps the \r\n row ends as written. The unnamed stream closes at the end of
        // this statement, so the content is on disk before the path is used.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The addresses (no groups) of a kind mask: 2 device fax, 16 PC fax.
    Records kindRecords(int mask) {
        return document_->recordsOfClass(mask == 16 ? MyFax::classKind() : Fax::classKind());
    }
    // Adds records until the kind holds `until` of them, counting from those already there; a
    // lower target adds none. PC faxes are numbered upwards from the current count plus one,
    // device faxes downwards from 300: fill(2, 195) ends at number 300 - 194 = 106, well above the
    // low numbers in the CSV rows.
    void fill(int mask, int until) {
        Records more;
        for (int n = static_cast<int>(kindRecords(mask).size()); n < until; ++n) {
            const std::string name = "Filler " + std::to_string(n);
            more.push_back(mask == 16 ? record<MyFax>(n + 1, name, "0451")
                                      : record<Fax>(300 - n, name, "0451"));
        }
        document_->addRecordsFromArray(more);
    }
    // The destination panel confirmed with the cell of `tag` chosen.
    void answerDestination(int tag) {
        // The lambda runs later, when the wizard opens the window, so it takes its own copy of
        // `tag`. It clicks the real button to let the panel store the choice; the 1 is the result
        // the modal run returns.
        user_.answerNextModalRunOfWindowHolding("importToMatrix", 1, [tag](QWidget& window) {
            window.findChild<platform::ui::Matrix*>("importToMatrix")->selectCellWithTag(tag);
            window.findChild<QPushButton*>("nextButton")->click();
        });
    }
};

// 195 of 200 places are taken, so five of the ten rows fit. The closing message must name those 5
// and not the rows in the file.
TEST_F(ImportCommands, ACsvImportStopsAtTheRoomLeftAndSaysHowManyCame) {
    fill(2, 195);
    ASSERT_EQ(kindRecords(2).size(), 195u);
    std::string rows;
    for (int i = 1; i <= 10; ++i)
        rows +=
            std::to_string(i) + ",Row " + std::to_string(i) + ",0311-" + std::to_string(i) + "\r\n";
    chooseCell("importToMatrix", 0);
    user_.answerNextPanel(platform::ui::ModalResponseOK, {writeFile("ten.csv", rows)});
    user_.answerNextAlertWithCode(1000);  // the facade's own cut warning
    // The second answer is for the document's own closing message, which comes after the cut
    // warning.
    user_.answerNextAlertWithCode(1000);
    document_->import_();
    // Lets waiting events run, so that the work set off by the panel's answer is finished before
    // the checks.
    QApplication::processEvents();
    EXPECT_EQ(kindRecords(2).size(), 200u);
    EXPECT_EQ(lastAlert(), platform::text::formatString(text("IDS_MSG_IMPORT_NUM"), {5}));
    ASSERT_FALSE(user_.shownPanels().empty());
    EXPECT_EQ(user_.shownPanels().back().fileTypes, std::vector<std::string>{"csv"});
}

// A CSV file carries no e-mail texts: saving after an import keeps the device's.
TEST_F(ImportCommands, SavingACsvImportKeepsTheDevicesSubjectAndBody) {
    // Both tables are copied before the import, to be compared with what the device holds after
    // the save.
    const auto subject = device_->addressBook().records(5);
    const auto body = device_->addressBook().records(6);
    chooseCell("importToMatrix", 0);
    user_.answerNextPanel(platform::ui::ModalResponseOK,
                          {writeFile("one.csv", "7,Imported,0311-7\r\n")});
    user_.answerNextAlertWithCode(1000);
    document_->import_();
    QApplication::processEvents();
    // The document still has the device's subject at this point; with an empty one the comparison
    // after saving would prove little.
    ASSERT_EQ(document_->emailSubject(), "Scan");
    platform::ui::testing::DocumentAnswer saved;
    user_.answerNextAlertWithCode(1000);
    document_->saveDocumentWithDelegate_didSaveSelector_contextInfo(&saved, saved.selector(),
                                                                    nullptr);
    // Stops here if the save failed: an untouched device would pass the two comparisons below for
    // the wrong reason.
    ASSERT_EQ(saved.answer, true);
    EXPECT_EQ(device_->addressBook().records(5), subject);
    EXPECT_EQ(device_->addressBook().records(6), body);
    EXPECT_EQ(device_->addressBook().records(3).size(), 3u) << "the imported fax was written";
}

// With the device's data shown and no cell chosen, both panels work on the device's fax book:
// the import adds its rows there, the export writes them to the file.
TEST_F(ImportCommands, WithoutAChoiceImportAndExportTakeTheFirstKind) {
    const std::size_t before = kindRecords(2).size();
    // The export further down should write records the device already had as well as the imported
    // one.
    ASSERT_GT(before, 0u);
    user_.answerNextPanel(platform::ui::ModalResponseOK,
                          {writeFile("one.csv", "7,Imported,0311-7\r\n")});
    user_.answerNextAlertWithCode(1000);
    document_->import_();
    QApplication::processEvents();
    EXPECT_EQ(lastAlert(), platform::text::formatString(text("IDS_MSG_IMPORT_NUM"), {1}));
    EXPECT_FALSE(user_.shownAlerts().back().warningStyle) << "news, with the information icon";
    EXPECT_EQ(kindRecords(2).size(), before + 1);

    const std::string path = (folder_ / "faxes.csv").string();
    user_.answerNextPanel(platform::ui::ModalResponseOK, {path});
    user_.answerNextAlertWithCode(1000);
    document_->export_();
    QApplication::processEvents();
    EXPECT_EQ(lastAlert(), text("IDS_MSG_EXPORT_END"));
    EXPECT_FALSE(user_.shownAlerts().back().warningStyle);
    std::ifstream written(path);
    std::string rows, line;
    std::size_t count = 0;
    while (std::getline(written, line)) rows += line, ++count;
    // One line for each record and no heading line: the earlier faxes plus the imported one.
    EXPECT_EQ(count, before + 1) << rows;
    EXPECT_NE(rows.find("Imported"), std::string::npos) << rows;
}

// Each panel shows its own chooser only.
TEST_F(ImportCommands, EachPanelShowsOnlyItsOwnChooser) {
    user_.answerNextPanel(platform::ui::ModalResponseCancel);
    document_->import_();
    user_.answerNextPanel(platform::ui::ModalResponseCancel);
    document_->export_();
    QWidget* import = document_->importAccessory();
    QWidget* exportView = document_->exportAccessory();
    ASSERT_TRUE(import != nullptr && exportView != nullptr);
    EXPECT_NE(import, exportView);
    EXPECT_NE(import->findChild<platform::ui::Matrix*>("importToMatrix"), nullptr);
    EXPECT_EQ(import->findChild<platform::ui::Matrix*>("exportFromMatrix"), nullptr);
    EXPECT_NE(exportView->findChild<platform::ui::Matrix*>("exportFromMatrix"), nullptr);
    EXPECT_EQ(exportView->findChild<platform::ui::Matrix*>("importToMatrix"), nullptr);
}

// 198 of 200 places are taken, leaving 2. Two records are the largest number that fits, and a
// third is the first that does not.
TEST_F(ImportCommands, TheRoomCheckWarnsOnlyWhenTheRecordsDoNotFit) {
    fill(2, 198);
    chooseCell("importToMatrix", 0);
    const Records two = {record<Fax>(0, "A", "1"), record<Fax>(0, "B", "2")};
    // Counted beforehand to show that the check that passes raises no alert.
    const std::size_t alerts = user_.shownAlerts().size();
    EXPECT_FALSE(document_->checkMaxRecord(two));
    EXPECT_EQ(user_.shownAlerts().size(), alerts);
    Records three = two;
    three.push_back(record<Fax>(0, "C", "3"));
    user_.answerNextAlertWithCode(1000);
    EXPECT_TRUE(document_->checkMaxRecord(three));
    // The message names the room left, 2, and neither the three records offered nor the one too
    // many.
    EXPECT_EQ(lastAlert(), platform::text::formatString(text("IDS_IMPFILE_WRN_LIMITOVERCUT"), {2}));
}

TEST_F(ImportCommands, FilesWithNothingToImportAddNothing) {
    // The first two files end in the nothing-to-import status, one because its rows lack a fax
    // number or a name, the other because it has no rows. The missing file takes the path of the
    // general read error.
    const struct {
        const char* name;
        std::string path;
        const char* message;
    } cases[] = {
        {"all rows invalid", writeFile("bad.csv", "1,Name,no number\r\n2,,0311\r\n"),
         "IDS_IMPFILE_WRN_CANNOTIMPORT"},
        {"empty", writeFile("empty.csv", ""), "IDS_IMPFILE_WRN_CANNOTIMPORT"},
        {"missing", (folder_ / "missing.csv").string(), "IDS_ERRMSG_FILE_READERROR"},
    };
    const std::size_t before = kindRecords(2).size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chooseCell("importToMatrix", 0);
        user_.answerNextPanel(platform::ui::ModalResponseOK, {c.path});
        user_.answerNextAlertWithCode(1000);
        document_->import_();
        QApplication::processEvents();
        EXPECT_EQ(lastAlert(), text(c.message));
        // A failed import uses the warning style, unlike the closing message of a successful one.
        EXPECT_TRUE(user_.shownAlerts().back().warningStyle);
        EXPECT_EQ(kindRecords(2).size(), before);
    }
    // A cancelled panel does nothing.
    const std::size_t alerts = user_.shownAlerts().size();
    // No alert answer is queued here, since a cancelled panel must return before any message.
    user_.answerNextPanel(platform::ui::ModalResponseCancel);
    document_->import_();
    EXPECT_EQ(user_.shownAlerts().size(), alerts);
}

// The comma and the quotes in the names need CSV quoting, and a separate CSV reader shows whether
// the file carries them intact.
TEST_F(ImportCommands, AnExportOfPCFaxRecordsIsReadBackByPython) {
    document_->addRecordsFromArray(
        {record<MyFax>(1, "Doe, Jane", "0301-1"), record<MyFax>(2, "Say \"Hi\"", "0301-2")});
    const std::string path = (folder_ / "out.csv").string();
    chooseCell("exportFromMatrix", 2);
    user_.answerNextPanel(platform::ui::ModalResponseOK, {path});
    user_.answerNextAlertWithCode(1000);
    document_->export_();
    QApplication::processEvents();
    EXPECT_EQ(lastAlert(), text("IDS_MSG_EXPORT_END"));
    // The script starts its loop on a new line because Python allows no `for` after a semicolon,
    // and uses double quotes because the shell wraps it in single ones. PC fax rows begin with
    // name and fax number, hence the first two columns. Sorting makes the check independent of the
    // order in the file.
    const std::string read = shell_test::commandOutput(
        "/usr/bin/python3 -c 'import csv,sys\n"
        "for row in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")): "
        "print(\"|\".join(row[:2]))' '" +
        path + "' | sort");
    EXPECT_EQ(read, "Doe, Jane|0301-1\nSay \"Hi\"|0301-2\n");
}

// Goes through destination, select, confirm, Back, select and confirm again. The destination is
// answered once, because Back from the confirm step must not show it again.
TEST_F(ImportCommands, TheWizardKeepsPicksAcrossSearchesAndBackAndAddsThemInPickOrder) {
    candidates[""] = {record<Fax>(0, "Ann", "1"), record<Fax>(0, "Bob", "2"),
                      record<Fax>(0, "Cid", "3")};
    candidates["second"] = {record<Fax>(0, "Dan", "4")};
    answerDestination(0);
    user_.answerNextModalRunOfWindowHolding("leftTable", 1, [](QWidget& window) {
        window.findChild<QPushButton*>("searchButton")->click();
        auto* left = window.findChild<platform::ui::TableView*>("leftTable");
        // Rows 0 and 2 are Ann and Cid. Adding works from the last selected row upwards, so Cid
        // becomes the first pick and Ann the second.
        left->selectRowIndexes_byExtendingSelection({0, 2}, false);
        window.findChild<QPushButton*>("addButton")->click();
        auto* right = window.findChild<platform::ui::TableView*>("rightTable");
        ASSERT_EQ(right->model()->rowCount(), 2);
        EXPECT_EQ(right->model()->index(0, 0).data().toString().toStdString(), "Cid")
            << "moved from the last selected row to the first";
        window.findChild<platform::ui::TextField*>("keywordField")->setStringValue("second");
        window.findChild<QPushButton*>("searchButton")->click();
        EXPECT_EQ(left->model()->rowCount(), 1) << "the new search's candidates";
        // The second search replaces the candidates on the left but must leave the two picks
        // alone.
        EXPECT_EQ(window.findChild<platform::ui::TableView*>("rightTable")->model()->rowCount(), 2);
    });
    // 1000 is neither Finish (1) nor cancel (0), so the wizard takes it as Back.
    user_.answerNextModalRunOfWindowHolding("confirmTable", 1000, [](QWidget& window) {
        EXPECT_EQ(window.findChild<QLabel*>("countLabel")->text().toStdString(),
                  platform::text::formatString(mrvUIString("ConfirmDataToImport.Message2.Label",
                                                           "%d items will be imported."),
                                               {2}));
    });
    user_.answerNextModalRunOfWindowHolding("leftTable", 1, [](QWidget& window) {
        EXPECT_EQ(window.findChild<platform::ui::TextField*>("keywordField")->stringValue(),
                  "second")
            << "Back keeps the keyword";
        EXPECT_EQ(window.findChild<platform::ui::TableView*>("rightTable")->model()->rowCount(), 2);
    });
    user_.answerNextModalRunOfWindowHolding("confirmTable", 1);
    user_.answerNextAlertWithCode(1000);
    // Cid before Ann, the order in which they were picked. These are the records the search handed
    // out, so the numbers given during the import can be read from them.
    const Records picked = {candidates[""][2], candidates[""][0]};
    document_->importDataLDAP();
    EXPECT_EQ(lastAlert(), text("IDS_MSG_IMPORT_END"));
    const Records faxes = kindRecords(2);
    for (const auto& r : picked) {
        EXPECT_NE(std::find(faxes.begin(), faxes.end(), r), faxes.end()) << *r->name();
        EXPECT_GT(r->number(), 0) << "numbered on the way in";
    }
    EXPECT_GT(picked[1]->number(), picked[0]->number()) << "Cid, picked first, came in first";
    // No window or alert came up beyond those scripted above.
    EXPECT_EQ(user_.unexpected(), 0u);
}

// 497 of 500 places are taken, so three of the seven picks fit.
TEST_F(ImportCommands, PicksBeyondTheRoomAreCutAfterOneWarning) {
    fill(16, 497);
    for (int i = 1; i <= 7; ++i) {
        candidates[""].push_back(record<MyFax>(0, "Pick " + std::to_string(i), "0311"));
    }
    answerDestination(2);
    user_.answerNextModalRunOfWindowHolding("leftTable", 1, [](QWidget& window) {
        window.findChild<QPushButton*>("searchButton")->click();
        window.findChild<platform::ui::TableView*>("leftTable")
            ->selectRowIndexes_byExtendingSelection({0, 1, 2, 3, 4, 5, 6}, false);
        window.findChild<QPushButton*>("addButton")->click();
    });
    user_.answerNextModalRunOfWindowHolding("confirmTable", 1);
    user_.answerNextAlertWithCode(1000);  // the cut
    user_.answerNextAlertWithCode(1000);  // done
    const std::size_t alerts = user_.shownAlerts().size();
    document_->importDataLDAP();
    // Must hold before the next line may index the list: one alert for the cut and one for the
    // end.
    ASSERT_EQ(user_.shownAlerts().size(), alerts + 2);
    EXPECT_EQ(user_.shownAlerts()[alerts].message,
              platform::text::formatString(text("IDS_IMPFILE_WRN_LIMITOVERCUT"), {3}));
    // The book is filled exactly to its maximum.
    EXPECT_EQ(kindRecords(16).size(), 500u);
    // Moved from the last row to the first: the first three picks are the last three rows.
    std::vector<std::string> added;
    // Picks out the imported records by the start of their name, leaving the fillers aside. The
    // list is then sorted, as the check is about which picks survived and not about their order.
    for (const auto& r : kindRecords(16)) {
        if (r->name()->rfind("Pick", 0) == 0) added.push_back(*r->name());
    }
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"Pick 5", "Pick 6", "Pick 7"}));
    EXPECT_EQ(user_.unexpected(), 0u);
}

// A candidate exists, but the script neither searches nor adds, so the wizard finishes with an
// empty list. The import then returns before adding or showing a message, and no alert answer is
// queued.
TEST_F(ImportCommands, FinishWithNothingPickedAddsNothingAndSaysNothing) {
    candidates[""] = {record<Fax>(0, "Ann", "1")};
    answerDestination(0);
    user_.answerNextModalRunOfWindowHolding("leftTable", 1);
    user_.answerNextModalRunOfWindowHolding("confirmTable", 1);
    const std::size_t alerts = user_.shownAlerts().size();
    const std::size_t faxes = kindRecords(2).size();
    document_->importDataLDAP();
    EXPECT_EQ(user_.shownAlerts().size(), alerts);
    EXPECT_EQ(kindRecords(2).size(), faxes);
    EXPECT_EQ(user_.unexpected(), 0u);
}

}  // namespace
