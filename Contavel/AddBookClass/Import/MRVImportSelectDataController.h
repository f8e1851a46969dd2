// The select step of the LDAP import ("ImportSelectData"): the keyword search of the directory
// fills the left table with candidates; Add and Delete move records between it and the right
// table of picked records. Next answers 1, Back -1, Cancel or closing 0.
#pragma once

#include <QLabel>
#include <memory>

#include "Contavel/AddBookClass/Import/MRVImportStepController.h"
#include "platform/ui/controls/TextField.h"

class comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter;

class MRVImportSelectDataController final : public MRVImportStepController,
                                            public platform::ui::TextFieldDelegate {
public:
    // The search that fills the candidates; the directory client's by default. For tests.
    using Search = bool (*)(Info& param);

    static int runModalWith(Info* param);
    static void setSearchForTesting(Search search);

    MRVImportSelectDataController();
    ~MRVImportSelectDataController() override;

    void attachParamModel(Info* param) override;
    void search();
    void add();
    void delete_();
    void next();
    void back();
    void cancel();
    void setEnableButtons();

    platform::ui::TableView* leftTable() const { return leftTable_; }
    platform::ui::TableView* rightTable() const { return rightTable_; }
    platform::ui::TextField* keywordField() const { return keywordField_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* deleteButton() const { return deleteButton_; }

    void tableViewSelectionDidChange(platform::ui::TableView& table) override;
    void control_didFailToValidatePartialString_errorDescription(platform::ui::TextField& field,
                                                                 const std::string& partial,
                                                                 const std::string& error) override;

protected:
    void windowDidLoad() override;
    void reloadTables() override;
    Info::Records* recordsOfTable(platform::ui::TableView& table) override;

private:
    void setupControlTitles();

    QLabel* keywordLabel_ = nullptr;
    platform::ui::TextField* keywordField_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QLabel* leftLabel_ = nullptr;
    QLabel* rightLabel_ = nullptr;
    platform::ui::TableView* leftTable_ = nullptr;
    platform::ui::TableView* rightTable_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter> keywordFormatter_;
};
