/*
 * Finds candidate records by keyword and lets the user pick some of them for the import. Both
 * lists live in the caller's record, so the picks outlast this panel. attachParamModel() shows
 * what the record already holds, search() refills the candidates, and add() and delete_() run the
 * same move in opposite directions. The widget pointers are set in windowDidLoad() and mostly used
 * without a null test, so the window has to be loaded before the other methods run.
 */
#include "Contavel/AddBookClass/Import/MRVImportSelectDataController.h"

#include "Contavel/AddBookClass/Import/MRVImportColumns.h"
#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPInfo.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

using platform::ui::TableView;

namespace {

constexpr int kKeywordBytes = 64;
constexpr int kMinimumWidth = 903;
constexpr int kMinimumHeight = 300;

// Shared by the whole process: once set, it serves every later panel until it is replaced. Null
// selects the directory search.
MRVImportSelectDataController::Search searchOverride = nullptr;

}  // namespace

// The controller lives for one run only, as the base class never resets its ended state. What the
// user did is left in `param`; the return value only tells how the run ended.
int MRVImportSelectDataController::runModalWith(Info* param) {
    MRVImportSelectDataController step;
    return runModal(step, param);
}

void MRVImportSelectDataController::setSearchForTesting(Search search) { searchOverride = search; }

MRVImportSelectDataController::MRVImportSelectDataController()
    : MRVImportStepController("ImportSelectData") {}

MRVImportSelectDataController::~MRVImportSelectDataController() {
    // The delegate is this object, so the field must forget it before it goes. The pointer is
    // still null if the window was never loaded. The base destructor does the same for the tables.
    if (keywordField_ != nullptr) keywordField_->setDelegate(nullptr);
}

void MRVImportSelectDataController::windowDidLoad() {
    keywordLabel_ = outlet<QLabel>("keywordLabel");
    keywordField_ = outlet<platform::ui::TextField>("keywordField");
    searchButton_ = outlet<QPushButton>("searchButton");
    leftLabel_ = outlet<QLabel>("leftLabel");
    rightLabel_ = outlet<QLabel>("rightLabel");
    leftTable_ = outlet<TableView>("leftTable");
    rightTable_ = outlet<TableView>("rightTable");
    addButton_ = outlet<QPushButton>("addButton");
    deleteButton_ = outlet<QPushButton>("deleteButton");
    nextButton_ = outlet<QPushButton>("nextButton");
    backButton_ = outlet<QPushButton>("backButton");
    cancelButton_ = outlet<QPushButton>("cancelButton");
    keywordFormatter_ = std::make_unique<comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter>(
        kKeywordBytes, false);
    // The field gets a plain pointer; ownership of the formatter stays with this controller.
    keywordField_->setFormatter(keywordFormatter_.get());
    keywordField_->setDelegate(this);
    // A double click on a row moves it; below the last row it moves nothing.
    leftTable_->setDoubleAction([this](TableView& table) {
        if (table.clickedRow() >= 0) add();
    });
    rightTable_->setDoubleAction([this](TableView& table) {
        if (table.clickedRow() >= 0) delete_();
    });
    QObject::connect(searchButton_, &QPushButton::clicked, [this] { search(); });
    QObject::connect(addButton_, &QPushButton::clicked, [this] { add(); });
    QObject::connect(deleteButton_, &QPushButton::clicked, [this] { delete_(); });
    QObject::connect(nextButton_, &QPushButton::clicked, [this] { next(); });
    QObject::connect(backButton_, &QPushButton::clicked, [this] { back(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, [this] { cancel(); });
    connectHelp(outlet<QPushButton>("help"));
    window()->setMinimumSize(kMinimumWidth, kMinimumHeight);
}

void MRVImportSelectDataController::setupControlTitles() {
    window()->setWindowTitle(QString::fromStdString(
        mrvUIString("SelectDataToImport.PanelTitle", "Select Data to Import")));
    keywordLabel_->setText(QString::fromStdString(
        mrvUIString("SelectDataToImport.KeywordToSearch.Label", "Keyword to Search")));
    leftLabel_->setText(QString::fromStdString(
        mrvUIString("SelectDataToImport.LeftTable.Label", "Data to Import:")));
    rightLabel_->setText(QString::fromStdString(
        mrvUIString("SelectDataToImport.RightTable.Label", "Select the Data to Import:")));
    setTitle(searchButton_, "SelectDataToImport.Search.Button", "Search");
    setTitle(addButton_, "SelectDataToImport.Add.BuTton", "Add >>");
    setTitle(deleteButton_, "SelectDataToImport.Delete.BuTton", "Delete");
    setTitle(nextButton_, "LDAP.Next.Button", "Next");
    setTitle(backButton_, "LDAP.Back.Button", "Back");
    setTitle(cancelButton_, "Preferences.Cancel.Button", "Cancel");
}

void MRVImportSelectDataController::attachParamModel(Info* param) {
    if (window() == nullptr) return;
    // The record must be set before setupTable(), which reads the import target from it to choose
    // the columns.
    param_ = param;
    setupControlTitles();
    setupTable(*leftTable_, "left");
    setupTable(*rightTable_, "right");
    // search() stored this keyword in the record, so a later run with the same record starts with
    // the last one searched for.
    keywordField_->setStringValue(param_ != nullptr ? param_->inSearchFilter() : std::string());
    reloadTables();
    setEnableButtons();
}

// Tells the tables apart by address and hands out the record's own lists, not copies, so sorting a
// table reorders the record itself. A null result makes the base class show an empty table.
MRVImportStepController::Info::Records* MRVImportSelectDataController::recordsOfTable(
    TableView& table) {
    if (param_ == nullptr) return nullptr;
    if (&table == leftTable_) return &param_->fromArray();
    if (&table == rightTable_) return &param_->toArray();
    return nullptr;
}

// Also called by endWith() after the record is dropped; both tables then ask for their row count,
// get 0 and become empty.
void MRVImportSelectDataController::reloadTables() {
    leftTable_->reloadData();
    rightTable_->reloadData();
}

// Each button follows the selection of its own table. Code that reloads the tables calls this
// afterwards, so that the buttons match the selection left after the reload.
void MRVImportSelectDataController::setEnableButtons() {
    addButton_->setEnabled(!leftTable_->selectedRowIndexes().empty());
    deleteButton_->setEnabled(!rightTable_->selectedRowIndexes().empty());
}

void MRVImportSelectDataController::search() {
    if (param_ == nullptr) return;
    // The search receives nothing but the record, so the keyword has to be stored there first.
    param_->setInSearchFilter(keywordField_->stringValue());
    // Only the candidates are dropped; records already picked stay in the right list through any
    // number of searches.
    param_->fromArray().clear();
    const bool searched =
        searchOverride != nullptr
            ? searchOverride(*param_)
            : comKorvalenNdLoomfieldScannerMRVLDAPInfo::searchFromLDAPServerTo(*param_);
    if (!searched) return;
    mrvSortImportRecordsByName(param_->fromArray());
    // Applied after the sort by name, so the order chosen in the column headers has the last word.
    mrvSortImportRecords(param_->fromArray(), leftTable_->sortDescriptors());
    leftTable_->reloadData();
    setEnableButtons();
}

// Works on the whole selection, not only on a double-clicked row.
void MRVImportSelectDataController::add() {
    if (param_ == nullptr) return;
    mrvMoveImportRows(param_->fromArray(), param_->toArray(), leftTable_->selectedRowIndexes());
    // The selected indexes describe the list before the move. With rows 1 and 2 of five moved
    // away, index 1 would now mean the former row 3, and another Add would take the wrong record.
    leftTable_->selectRowIndexes_byExtendingSelection({}, false);
    reloadTables();
    setEnableButtons();
}

// The mirror of add(): a deleted pick goes back to the candidates instead of being discarded, even
// if the latest search did not find it.
void MRVImportSelectDataController::delete_() {
    if (param_ == nullptr) return;
    mrvMoveImportRows(param_->toArray(), param_->fromArray(), rightTable_->selectedRowIndexes());
    rightTable_->selectRowIndexes_byExtendingSelection({}, false);
    reloadTables();
    setEnableButtons();
}

void MRVImportSelectDataController::next() {
    // Takes the focus from the keyword field first; if that is refused, the panel stays open. Back
    // and Cancel end the run without this step.
    if (!platform::ui::makeFirstResponderNone(*window())) return;
    endWith(1);
}

void MRVImportSelectDataController::back() { endWith(-1); }

void MRVImportSelectDataController::cancel() { endWith(0); }

// Either table may have changed; both buttons are checked again, so the argument is not needed.
void MRVImportSelectDataController::tableViewSelectionDidChange(TableView&) { setEnableButtons(); }

// Called when the formatter refuses an edit, such as one that makes the keyword too long. The user
// only hears a beep; no alert interrupts the typing.
void MRVImportSelectDataController::control_didFailToValidatePartialString_errorDescription(
    platform::ui::TextField&, const std::string&, const std::string&) {
    platform::ui::beep();
}
