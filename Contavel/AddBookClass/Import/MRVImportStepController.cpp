/*
 * Runs one wizard step as a modal window and feeds its tables from the import record. runModal()
 * attaches the record and blocks until endWith() stops the run with a code. The derived step
 * supplies the list behind each table through recordsOfTable(), and the data source methods here
 * turn it into rows and cell texts. A null record means empty tables, and the ended flag lets a
 * run be stopped only once.
 */
#include "Contavel/AddBookClass/Import/MRVImportStepController.h"

#include "Contavel/AddBookClass/Import/MRVImportColumns.h"
#include "Contavel/AddBookClass/Import/MRVImportPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/ui/window/Application.h"

MRVImportStepController::MRVImportStepController(std::string layoutName)
    : WindowController(std::move(layoutName)) {
    mrvRegisterImportPanelLayouts();
}

MRVImportStepController::~MRVImportStepController() {
    // By now the derived part is gone and recordsOfTable() is pure virtual here, so no table may
    // call back any more.
    for (platform::ui::TableView* table : tables_) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

int MRVImportStepController::runModal(MRVImportStepController& step, Info* param) {
    // Without a record or a window nothing is shown, and the caller gets the same 0 as for a
    // cancelled step.
    if (param == nullptr) return 0;
    QWidget* window = step.window();
    if (window == nullptr) return 0;
    step.attachParamModel(param);
    const int code = platform::ui::Application::sharedApplication().runModalForWindow(*window);
    step.ended_ = true;  // hiding closes nothing more
    window->hide();
    // An aborted run is reported as a cancelled one, so callers need no case for it.
    return code == platform::ui::ModalResponseAbort ? 0 : code;
}

void MRVImportStepController::endWith(int code) {
    if (ended_) return;
    // Set before anything else, so a window close that follows a button cannot stop a second modal
    // run.
    ended_ = true;
    // Dropped before the reload, so the tables find no rows and stop reading the caller's record.
    param_ = nullptr;
    reloadTables();
    platform::ui::Application::sharedApplication().stopModalWithCode(code);
}

void MRVImportStepController::windowWillClose() { endWith(0); }

void MRVImportStepController::setupTable(platform::ui::TableView& table,
                                         const std::string& prefix) {
    // Walks a copy, because each removal changes the table's own column list. Removing the old
    // columns keeps a repeated setup from doubling them.
    for (const auto& column : std::vector<platform::ui::TableColumn>(table.tableColumns())) {
        table.removeTableColumnWithIdentifier(column.identifier);
    }
    mrvSetupImportColumns(table, prefix, param_ != nullptr ? param_->importTo() : -1);
    table.setAllowsMultipleSelection(true);
    table.setDataSource(this);
    table.setDelegate(this);
    // A table that is set up again is listed only once.
    if (std::find(tables_.begin(), tables_.end(), &table) == tables_.end())
        tables_.push_back(&table);
}

void MRVImportStepController::setTitle(QAbstractButton* button, const char* key,
                                       const char* fallback) {
    button->setText(QString::fromStdString(mrvUIString(key, fallback)));
}

void MRVImportStepController::connectHelp(QPushButton* help) {
    QObject::connect(help, &QPushButton::clicked, [] {
        comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                                 std::nullopt);
    });
}

int MRVImportStepController::numberOfRowsInTableView(platform::ui::TableView& table) {
    const Info::Records* records = param_ != nullptr ? recordsOfTable(table) : nullptr;
    return records != nullptr ? static_cast<int>(records->size()) : 0;
}

std::string MRVImportStepController::tableView_objectValueForTableColumn_row(
    platform::ui::TableView& table, const platform::ui::TableColumn& column, int row) {
    const Info::Records* records = param_ != nullptr ? recordsOfTable(table) : nullptr;
    // The negative test has to come before the cast, which would turn -1 into a huge index. With
    // three records, rows 0 to 2 have values and row 3 gives an empty text.
    if (records == nullptr || row < 0 || static_cast<std::size_t>(row) >= records->size()) {
        return {};
    }
    return mrvImportColumnValue(*(*records)[static_cast<std::size_t>(row)], column.identifier);
}

void MRVImportStepController::tableView_sortDescriptorsDidChange(
    platform::ui::TableView& table, const std::vector<platform::ui::SortDescriptor>&) {
    // The table's own descriptors: the argument holds the ones before the click.
    Info::Records* records = param_ != nullptr ? recordsOfTable(table) : nullptr;
    if (records == nullptr) return;
    // Sorts the record's list itself, so that row numbers keep matching list positions when
    // records are moved later.
    mrvSortImportRecords(*records, table.sortDescriptors());
    table.reloadData();
}
