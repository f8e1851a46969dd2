// The attribute names panel ("LDAPAttribute"): the LDAP attribute read for the name, fax
// number, e-mail address, company and note, each with two suggestions, none empty and no two
// equal (case counts). OK writes them into the mapping it was given.
#pragma once

#include <QPushButton>
#include <array>
#include <memory>

#include "Contavel/AddBookClass/Import/MRVImportPanelLayouts.h"
#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVAttributeInfo.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/window/WindowController.h"

class comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter;

class MRVLDAPAttributeController final : public platform::ui::WindowController {
public:
    using Model = comKorvalenNdLoomfieldScannerMRVAttributeInfo;

    // True when the panel ended with OK; false at once for no mapping.
    static bool runModalWith(Model* model);

    MRVLDAPAttributeController();
    ~MRVLDAPAttributeController() override;

    void attachParamModel(Model* model);
    void btnOk();
    void btnCancel();
    void btnHelp();
    bool checkValues();
    bool mandatoryCheck();
    bool duplicateCheck();

    platform::ui::ComboBox* box(int index) const { return boxes_[static_cast<std::size_t>(index)]; }

protected:
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    void setupControlTitles();
    void buildComboBoxItem();
    void loadParameters();
    void saveParameters();
    void selectBox(int index);
    void stop(int code);

    std::array<platform::ui::ComboBox*, kMRVAttributeBoxes> boxes_{};
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter> formatter_;
    Model* myLDAPAttributeModel_ = nullptr;
    bool stopped_ = false;
};
