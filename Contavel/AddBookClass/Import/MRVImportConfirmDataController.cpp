/*
 * Shows the records picked for import with their count, and ends the step with a code that tells
 * the caller how to go on. attachParamModel() connects the step to the import record, whose lists
 * are used in place, not copied. The table asks recordsOfTable() for its rows, and the buttons end
 * the step through endWith().
 */
#include "Contavel/AddBookClass/Import/MRVImportConfirmDataController.h"

#include "Contavel/AddBookClass/Import/MRVImportColumns.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "platform/text/StringFormat.h"
#include "platform/ui/controls/FirstResponder.h"

namespace {

constexpr int kMinimumWidth = 500;
constexpr int kMinimumHeight = 280;
constexpr int kBack = 1000;

}  // namespace

// The step object lives only for this call; what remains is the returned code and the changes made
// to the lists in param.
int MRVImportConfirmDataController::runModalWith(Info* param) {
    MRVImportConfirmDataController step;
    return runModal(step, param);
}

MRVImportConfirmDataController::MRVImportConfirmDataController()
    : MRVImportStepController("ImportConfirmData") {}

void MRVImportConfirmDataController::windowDidLoad() {
    // These names repeat the ones buildImportConfirmData() gives its outlets, so a rename has to
    // be made in both places.
    messageLabel_ = outlet<QLabel>("messageLabel");
    countLabel_ = outlet<QLabel>("countLabel");
    table_ = outlet<platform::ui::TableView>("confirmTable");
    finishButton_ = outlet<QPushButton>("finishButton");
    backButton_ = outlet<QPushButton>("backButton");
    cancelButton_ = outlet<QPushButton>("cancelButton");
    QObject::connect(finishButton_, &QPushButton::clicked, [this] { finish(); });
    QObject::connect(backButton_, &QPushButton::clicked, [this] { back(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, [this] { cancel(); });
    connectHelp(outlet<QPushButton>("help"));
    window()->setMinimumSize(kMinimumWidth, kMinimumHeight);
}

void MRVImportConfirmDataController::setupControlTitles() {
    window()->setWindowTitle(QString::fromStdString(
        mrvUIString("ConfirmDataToImport.PanelTitle", "Confirm Data to Import")));
    messageLabel_->setText(QString::fromStdString(
        mrvUIString("ConfirmDataToImport.Message1.Label",
                    "Confirm Data to Import.  Click Finish to start importing.")));
    // Three picked records give "3 items will be imported."; without an import record the count is
    // 0. A translated text has to keep a single %d for it.
    const int count = param_ != nullptr ? static_cast<int>(param_->toArray().size()) : 0;
    countLabel_->setText(QString::fromStdString(platform::text::formatString(
        mrvUIString("ConfirmDataToImport.Message2.Label", "%d items will be imported."), {count})));
    setTitle(finishButton_, "LDAP.Finish.Button", "Finish");
    setTitle(backButton_, "LDAP.Back.Button", "Back");
    setTitle(cancelButton_, "Preferences.Cancel.Button", "Cancel");
}

void MRVImportConfirmDataController::attachParamModel(Info* param) {
    if (window() == nullptr) return;
    // Stored before the calls below, since the count and the table's rows are read through param_.
    param_ = param;
    setupControlTitles();
    setupTable(*table_, "right");
    // This reorders the candidates in fromArray(), not the picked records shown in this step.
    if (param_ != nullptr) mrvSortImportRecordsByName(param_->fromArray());
    reloadTables();
}

MRVImportStepController::Info::Records* MRVImportConfirmDataController::recordsOfTable(
    platform::ui::TableView& table) {
    // Hands out the import record's own list, so changes made through the pointer reach it.
    // Another table, or a missing import record, gives null.
    return param_ != nullptr && &table == table_ ? &param_->toArray() : nullptr;
}

void MRVImportConfirmDataController::reloadTables() { table_->reloadData(); }

void MRVImportConfirmDataController::finish() {
    // When the control being edited will not give up the focus, the step stays open. Back and
    // Cancel end it without this check.
    if (!platform::ui::makeFirstResponderNone(*window())) return;
    endWith(1);
}

void MRVImportConfirmDataController::back() { endWith(kBack); }

void MRVImportConfirmDataController::cancel() { endWith(0); }
