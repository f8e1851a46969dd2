// The panel "OpenMyFax": the PC-fax files of the editor's folder, opened, deleted, renamed or
// copied; the current file can be copied but neither deleted nor renamed. In chooser mode it
// lists files of other folders by "/folder/file" and only lets one be picked.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "Contavel/AddBookClass/MyFax/comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

class MRVOpenMyFaxPanelController final : public platform::ui::WindowController,
                                          public platform::ui::TableViewDataSource,
                                          public platform::ui::TableViewDelegate,
                                          public platform::ui::TextFieldDelegate {
public:
    using Info = comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo;

    // Runs the panel application-modally; true when it ended with Open (false for none).
    static bool runModalWith(Info* model);
    // The path the user picks among `paths` (none for none, the only one without a panel; the
    // first one handed in when the panel is closed).
    static std::optional<std::string> runModalToSelectMyFaxFileFromOldDevice(
        const std::vector<std::string>& paths);

    MRVOpenMyFaxPanelController();
    ~MRVOpenMyFaxPanelController() override;

    // Stores the model and lists the editor's folder.
    void attachParamModel(Info* model);
    // Chooser mode over the display names; a missing model or no names leave the panel as it
    // was.
    void attachParamModel_withOldFileNames(Info* model, const std::vector<std::string>& names);

    void openButton();
    void closeButton();
    void deleteButton();
    // Rename or Copy, told apart by the sender.
    void renameCopyButton(const QPushButton* sender);
    void help();
    void setEnableButton();

    int numberOfRowsInTableView(platform::ui::TableView& table) override;
    std::string tableView_objectValueForTableColumn_row(platform::ui::TableView& table,
                                                        const platform::ui::TableColumn& column,
                                                        int row) override;
    void tableViewSelectionDidChange(platform::ui::TableView& table) override;
    void controlTextDidChange(platform::ui::TextField& field) override;
    void control_didFailToValidatePartialString_errorDescription(platform::ui::TextField& field,
                                                                 const std::string& partial,
                                                                 const std::string& error) override;

    const std::vector<Info>& myFaxArray() const { return myFaxArray_; }
    platform::ui::TableView* myFaxView() const { return myFaxView_; }
    QLabel* fileNameLabel() const { return fileNameLabel_; }
    platform::ui::TextField* fileNameField() const { return fileNameField_; }
    QPushButton* deleteButtonControl() const { return deleteButton_; }
    QPushButton* renameButtonControl() const { return renameButton_; }
    QPushButton* copyButtonControl() const { return copyButton_; }
    QPushButton* openButtonControl() const { return openButton_; }
    QPushButton* closeButtonControl() const { return closeButton_; }

protected:
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    void setupControlTitles();
    void modifyMyFaxTableSelection(const std::string& name);
    Info* myFaxInfoInTableAtRow(int row);
    bool isValidRow(int row) const;
    void removeMyFaxInfoAtRow(int row);
    void dropRowsAndStop(platform::ui::ModalResponse code);
    bool isCurrentFileSelected() const;
    bool renameOrCopy(bool rename, const std::string& from, const std::string& to) const;

    platform::ui::TableView* myFaxView_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    platform::ui::TextField* fileNameField_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* renameButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* help_ = nullptr;
    std::vector<Info> myFaxArray_;
    Info* paramModel_ = nullptr;
    bool bOnlyAllowToSelectFileList_ = false;
    std::string fileNameFieldOldString_;
};
