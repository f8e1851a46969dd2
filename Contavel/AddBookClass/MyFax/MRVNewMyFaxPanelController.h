// The panel "NewMyFax": asks for the name of a new PC-fax file. On OK the model holds the file
// name made from the typed one, once the name has passed the catalogue's checks.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <string>

#include "Contavel/AddBookClass/MyFax/comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/WindowController.h"

class MRVNewMyFaxPanelController final : public platform::ui::WindowController,
                                         public platform::ui::TextFieldDelegate {
public:
    using Info = comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo;

    // Runs the panel application-modally; true when it ended with OK (false for none).
    static bool runModalWith(Info* model);

    MRVNewMyFaxPanelController();
    ~MRVNewMyFaxPanelController() override;

    void attachParamModel(Info* model) { myParamModel_ = model; }
    void ok();
    void cancel();
    void help();

    void controlTextDidChange(platform::ui::TextField& field) override;
    void control_didFailToValidatePartialString_errorDescription(platform::ui::TextField& field,
                                                                 const std::string& partial,
                                                                 const std::string& error) override;

    platform::ui::TextField* fileNameField() const { return fileNameField_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    void setupControlTitles();
    void saveParameters();

    QPushButton* cancel_ = nullptr;
    platform::ui::TextField* fileNameField_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* help_ = nullptr;
    Info* myParamModel_ = nullptr;
    std::string fileNameFieldOldString_;
};
