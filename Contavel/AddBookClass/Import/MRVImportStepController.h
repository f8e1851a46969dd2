// What the two steps of the LDAP import wizard share: the import record they work on, the
// application-modal run that a button stops with its code, the titles of their tables and
// the help button.
#pragma once

#include <QPushButton>
#include <string>

#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVImportInfo.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

class MRVImportStepController : public platform::ui::WindowController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate {
public:
    using Info = comKorvalenNdLoomfieldScannerMRVImportInfo;

    explicit MRVImportStepController(std::string layoutName);
    ~MRVImportStepController() override;

    Info* paramModel() const { return param_; }

protected:
    // Attaches the record, runs the window until a button stops the run, hides it; 0 without
    // a record.
    static int runModal(MRVImportStepController& step, Info* param);
    virtual void attachParamModel(Info* param) = 0;
    // Drops the record, reloads the tables and ends the run with `code` (once).
    void endWith(int code);
    virtual void reloadTables() = 0;
    // The record list a table shows.
    virtual Info::Records* recordsOfTable(platform::ui::TableView& table) = 0;
    void setupTable(platform::ui::TableView& table, const std::string& prefix);
    void setTitle(QAbstractButton* button, const char* key, const char* fallback);
    void connectHelp(QPushButton* help);
    void windowWillClose() override;

    int numberOfRowsInTableView(platform::ui::TableView& table) override;
    std::string tableView_objectValueForTableColumn_row(platform::ui::TableView& table,
                                                        const platform::ui::TableColumn& column,
                                                        int row) override;
    void tableView_sortDescriptorsDidChange(
        platform::ui::TableView& table,
        const std::vector<platform::ui::SortDescriptor>& oldDescriptors) override;

    Info* param_ = nullptr;

private:
    std::vector<platform::ui::TableView*> tables_;
    bool ended_ = false;
};
