// The modal panel in which the user creates or edits one record of any of the eight kinds, in
// a layout of its kind. OK checks every field in a fixed order (required fields, the record
// model's validators, the password confirmation, duplicates, a number in use, an empty group)
// and changes the record only once all have passed; the server password is only ever stored
// encrypted. Group membership is edited in the member editor it opens.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <vector>

#include "Contavel/AddBookClass/PanelController/MRVRecordChangeDelegate.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVDeviceInformation.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/WindowController.h"

class MRVRecordPanelController final : public platform::ui::WindowController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TextFieldDelegate {
public:
    using Pointer = MRVAddressRecordPointer;
    using Records = std::vector<Pointer>;
    // Layout, title and help page of a record class.
    struct Kind;

    // A panel of the class's layout; none (logged) for a class without one.
    static std::unique_ptr<MRVRecordPanelController> recordPanelForClass(const MRVRecordKind* kind);
    ~MRVRecordPanelController() override;

    // The ANSI-only flags of the connected model, for the server kind; none is ignored.
    void setDeviceInformation(const comKorvalenNdLoomfieldScannerMRVDeviceInformation* information);

    // Runs the panel: 1 for OK (the record updated, and added when `newRecordMembership` is
    // given, which marks a new record), 0 for Cancel (the record untouched).
    int runModalWithRecord_allowMemberShip_withDelegate(const Pointer& record,
                                                        const Records* newRecordMembership,
                                                        MRVRecordChangeDelegate* document);

    // The steps of a run, for callers that drive the window themselves: fill the controls,
    // then end with the modal result (applying the fields on 1).
    void beginEditing(const Pointer& record, const Records* newRecordMembership,
                      MRVRecordChangeDelegate* document);
    void endEditing(int code);
    // The checks of OK; false keeps the panel open (an alert was shown, focus moved).
    bool confirmEntries();

    void btnOk();
    void btnCancel();
    void btnHelp();
    void btnEditMember();
    void btnToggleSpecifyNumber();
    void btnChangeServerType();
    void btnToggleDefaultPort();
    void btnToggleFavourite() {}

    const MRVRecordKind& recordClass() const { return *recordClass_; }
    const Records& members() const { return members_; }
    const Records& memberCandidates() const { return memberCandidates_; }
    bool bServerSmbAnsiOnly() const { return bServerSmbAnsiOnly_; }
    bool bServerFtpAnsiOnly() const { return bServerFtpAnsiOnly_; }
    // The named control of the layout (e.g. "txtName", "chkDefaultPort"), or nullptr.
    platform::ui::TextField* field(const char* name) {
        return outlet<platform::ui::TextField>(name);
    }

    int numberOfRowsInTableView(platform::ui::TableView& table) override;
    std::string tableView_objectValueForTableColumn_row(platform::ui::TableView& table,
                                                        const platform::ui::TableColumn& column,
                                                        int row) override;
    void tableView_sortDescriptorsDidChange(
        platform::ui::TableView& table, const std::vector<platform::ui::SortDescriptor>&) override;
    void control_didFailToValidatePartialString_errorDescription(platform::ui::TextField&,
                                                                 const std::string&,
                                                                 const std::string&) override;

protected:
    void windowDidLoad() override;

private:
    MRVRecordPanelController(const MRVRecordKind& kind, const Kind& description);

    void installFormatters();
    void connectActions();
    void fillControls();
    void fillPasswords();
    void setWindowTitle();
    void gatherCandidates();
    void commitFields();
    void applyMembership();
    void clearRun();

    // The checks of confirmEntries, in their order; each false stops there.
    bool checkRequiredFields();
    bool checkValidators();
    bool checkPasswordConfirmation();
    bool checkDuplicates();
    bool checkNumberInUse();
    bool checkEmptyGroup();
    void focusAfterAlert(QWidget* control);
    void showLimitNote(const platform::ui::TextField& field);

    int selectedServerType() const;
    bool selectedTypeIsAnsiOnly() const;
    void applyInputSourceRule();
    std::string text(platform::ui::TextField* control) const;
    Records selectedMembers() const;
    void sortMembersSelecting(const Records& selected);

    const MRVRecordKind* recordClass_;
    const Kind& kind_;
    Pointer record_;
    bool isNewRecord_ = false;
    MRVRecordChangeDelegate* delegateDocument_ = nullptr;
    Records memberCandidates_;
    Records members_;
    bool bServerSmbAnsiOnly_ = false;
    bool bServerFtpAnsiOnly_ = false;
    std::vector<std::unique_ptr<comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter>>
        formatters_;

    platform::ui::TextField* txtNumber_ = nullptr;
    QCheckBox* chkSpecifyNumber_ = nullptr;
    platform::ui::TextField* txtName_ = nullptr;
    platform::ui::TextField* txtFaxNumber_ = nullptr;
    platform::ui::TextField* txtMailAddress_ = nullptr;
    platform::ui::TextField* txtCompany_ = nullptr;
    platform::ui::TextField* txtMemo_ = nullptr;
    platform::ui::Matrix* mtxServerType_ = nullptr;
    platform::ui::TextField* txtServer_ = nullptr;
    platform::ui::TextField* txtShare_ = nullptr;
    platform::ui::TextField* txtPath_ = nullptr;
    platform::ui::TextField* txtUser_ = nullptr;
    platform::ui::TextField* txtPassword_ = nullptr;
    platform::ui::TextField* txtPassword2_ = nullptr;
    platform::ui::TextField* txtPort_ = nullptr;
    QCheckBox* chkDefaultPort_ = nullptr;
    QLabel* lblLimitNote_ = nullptr;
    platform::ui::TableView* tblMember_ = nullptr;
    QPushButton* btnEditMember_ = nullptr;
};
