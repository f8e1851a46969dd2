// The confirm step of the LDAP import ("ImportConfirmData"): the picked records and their
// count. Finish answers 1, Back 1000, Cancel or closing 0.
#pragma once

#include <QLabel>

#include "Contavel/AddBookClass/Import/MRVImportStepController.h"

class MRVImportConfirmDataController final : public MRVImportStepController {
public:
    static int runModalWith(Info* param);

    MRVImportConfirmDataController();

    // Also sorts the candidates by name, for the select step shown again after Back.
    void attachParamModel(Info* param) override;
    void finish();
    void back();
    void cancel();

    platform::ui::TableView* confirmTable() const { return table_; }
    QLabel* countLabel() const { return countLabel_; }

protected:
    void windowDidLoad() override;
    void reloadTables() override;
    Info::Records* recordsOfTable(platform::ui::TableView& table) override;

private:
    void setupControlTitles();

    QLabel* messageLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    platform::ui::TableView* table_ = nullptr;
    QPushButton* finishButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
