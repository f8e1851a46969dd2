// The destination panel of the LDAP import ("LDAPImport"): device fax, device e-mail or PC-fax
// records, the fax and e-mail choices only while device data are shown, and the way into the
// server settings. Next stores the choice under "ImportLDAPTo" and empties the record's lists
// and keyword when the destination changed.
#pragma once

#include <QGroupBox>
#include <QPushButton>

#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVImportInfo.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/window/WindowController.h"

class MRVImportPanelController final : public platform::ui::WindowController {
public:
    using Info = comKorvalenNdLoomfieldScannerMRVImportInfo;

    // True when the panel ended with Next; false at once without a record.
    static bool runModalWith(Info* param);

    MRVImportPanelController();

    void attachParamModel(Info* param);
    void btnImportToRadio(int tag);
    void btnLDAPPreferences();
    void btnOk();
    void btnCancel();
    void btnHelp();
    // True when a server or a search base is stored; otherwise asks whether to set them up.
    bool noSettingCheck();

    platform::ui::Matrix* importToMatrix() const { return importToMatrix_; }

protected:
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    void setupControlTitles();
    void stop(int code);

    QGroupBox* destinationBox_ = nullptr;
    platform::ui::Matrix* importToMatrix_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    Info* myImportInfo_ = nullptr;
    bool stopped_ = false;
};
