// The set-up windows of the job types (sample, secure, delayed, mailbox print), their OK,
// Cancel and Default buttons and their document-name list. The user ID, document-name type and
// document name they show are the panel's shared values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/AccountPDE/AccountWindowButton.h"
#include "VRT-CocoaPDE/AccountPDE/PTPanelControls.h"
#include "VRT-CocoaPDE/AccountPDE/PTTags.h"
#include "VRT-CocoaPDE/AccountPDE/PTTextFields.h"

namespace trav::TRAV_BUILD {

// A forward declaration is enough for the pointer held below; code that calls through that pointer
// needs the full type.
class PTPWTextEditCtrlTRAV;

// Commits a window's input once all its controls accept it. A false result from the handler means
// that a field refused and the window is still open.
class SetupWndOKButtonTRAV final : public AccountWindowButtonTRAV {
public:
    using AccountWindowButtonTRAV::AccountWindowButtonTRAV;
    bool UIEventHandler() override;
};

// Closes its window without committing and decides whether the selected job type may stay.
class SetupWndCancelButtonTRAV final : public AccountWindowButtonTRAV {
public:
    // The list is kept as a pointer, not copied, so it must outlive the button and end with a null
    // entry.
    SetupWndCancelButtonTRAV(QWidget* button, const char* titleKey,
                             PopupWinInPanelTRAVWatermark* window, ControlIdList defaults);
    bool UIEventHandler() override;
    // The controls of the default list show their defaults: the job type returns to normal.
    bool SetupCancelSetDefaultValueToUI();

private:
    ControlIdList defaultList_;
};

// Shows the window's defaults and leaves committing them to OK.
class SetupWndDefaultButtonTRAV final : public AccountWindowButtonTRAV {
public:
    using AccountWindowButtonTRAV::AccountWindowButtonTRAV;
    bool UIEventHandler() override;
};

// The popup that chooses between an automatic and an entered document name. Its number is 1-based
// and mirrored in a block of the panel; choosing another item first checks the controls in its
// validation list.
class PTListCtrlExtTRAV final : public PopupControlTRAVWatermark {
public:
    void
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein_validation_SummaryInfo_TitleInfo(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, ControlIdList validation,
        const char* summaryKey, const char* titleKey);
    // Default 2 (entered name) for product types 2 and 4, else 1 (automatic).
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // False when the change was refused and the earlier item selected again.
    bool UIEventHandler() override;
    bool ValidateConstrains();
    // False only if the list has no block of its own or the base fails to show the value.
    bool SetControlValueToUI() override;
    void SetValueFromUIToControl() override;
    // Both counts must be zero or below: a single constraint or hide still in force keeps the list
    // out of the summary.
    bool ToGetSummaryText() const { return constrainCount() <= 0 && hideCount() <= 0; }
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    // The panel keeps and writes the value.
    bool SetValueToPreference() override { return true; }
    // This and the overrides after it report success without doing anything; a false would read as
    // a failure to store or load.
    bool SetValueToPreferenceWithPrinterSettings() override { return true; }
    bool GetValueFromPreference() override { return true; }
    bool GetValueFromPreferenceWithPrinterSettings() override { return true; }
    bool SetValueToTicket_withParam_encryptArray(platform::print::PMPrintSettings, bool,
                                                 const std::vector<QWidget*>&) override {
        return true;
    }
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) override {
        return true;
    }

private:
    std::uint8_t* SharedBlock() const;

    // A private copy, since initialisation changes the default by product type and the source
    // record is constant and shared.
    ListCtrlIniData ini_{};
    // Null-ended list of the tags to check; null means no checks.
    ControlIdList validateControlArray = nullptr;
    const char* summarytextRef = nullptr;
    const char* titleTextRef = nullptr;
};

// What the four windows share: opening, the document-name constraint, the summary of their own
// job type only.
class PTSetupWindowTRAV : public PopupWinInPanelTRAVWatermark {
public:
    // Shows current values on every opening, but lays the constraints only while the window is not
    // marked active.
    int ActivateWindow() override;
    virtual void InitializePaneConstrains();
    int GetSummaryText_orderArray(Dictionary& summary, platform::PlistValue::Array& order) override;
    // Compared with the job type shown in the panel to decide whether the window adds to the
    // summary.
    virtual std::int32_t JobType() const = 0;

protected:
    QWidget* Tagged(int tag) const;
    // Adds the control; its pointer only when the window's layout has its control.
    template <class Control>
    Control* Add(std::unique_ptr<Control> control) {
        // Read before the move, which leaves the argument empty. The control is added even without
        // a widget; only the returned pointer is then null. That pointer does not own the control.
        Control* kept = control->GetControlPtr() != nullptr ? control.get() : nullptr;
        RunTimeAddNewControl(std::move(control));
        return kept;
    }
    void AddTitle(int tag, const char* key);
    // With vrt set only the titles are added. mailBox picks the text keys and list items; the
    // constraint follows the list's tag.
    void AddDocumentName(const ::account::print_type_tags::SetupWindowTags& tags, bool vrt,
                         bool mailBox);
    void AddButtons(const ::account::print_type_tags::SetupWindowTags& tags);

    // Not owned; null until AddDocumentName has added a list whose popup exists in the layout.
    PTListCtrlExtTRAV* documentList_ = nullptr;
};

// The sample job's window: user ID, document name and buttons, with titles alone in place of the
// fields for the PDF driver.
class SamplePrintWindowTRAV final : public PTSetupWindowTRAV {
public:
    void SamplePrintWindow_theWinTitleStr_VRTPDFDriver(QWidget* window, const char* titleKey,
                                                       bool vrt);
    std::int32_t JobType() const override { return kJobTypeSample; }
    bool getVRTPDFDriver() const { return bIsVRTPDFDriver; }

private:
    bool bIsVRTPDFDriver = false;
};

class SecurePrintWindowTRAV final : public PTSetupWindowTRAV {
public:
    // Call once on a new window, as each call adds the whole set of controls. qtrControls may be
    // null.
    void SecurePrintWindow_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver(
        QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls, bool vrt);
    std::int32_t JobType() const override { return kJobTypeSecure; }
    bool getVRTPDFDriver() const { return bIsVRTPDFDriver; }
    // Null for the PDF driver, before the window is built, or when the layout has no passcode
    // field.
    PTPWTextEditCtrlTRAV* getSecurePasscodePtr() const { return passcode_; }
    // The login-name field's name when the window has that field.
    std::optional<std::string> getLoginName() const;

private:
    bool bIsVRTPDFDriver = false;
    // Set only with keyword support; otherwise the plain user ID field takes its place and is not
    // kept.
    KPTWNDLOGINTECTRL* login_ = nullptr;
    PTPWTextEditCtrlTRAV* passcode_ = nullptr;
};

// The delayed job's window, the one type here that remembers whether OK was pressed.
class DelayedPrintWindowTRAV final : public PTSetupWindowTRAV {
public:
    void DelayedPrintWindow_theWinTitleStr(QWidget* window, const char* titleKey);
    std::int32_t JobType() const override { return kJobTypeDelayed; }
    // Set by the OK button after a successful commit and read by Cancel.
    void setOKButtonStatus(bool clicked) { bOKButtonIsClicked = clicked; }
    bool getOKButtonStatus() const { return bOKButtonIsClicked; }

private:
    bool bOKButtonIsClicked = false;
};

// The mailbox job's window. It keeps no pointers to its number and passcode fields, which are
// reached through the control group or the caller's widget list.
class MailBoxPrintWindowTRAV final : public PTSetupWindowTRAV {
public:
    void MailBoxPrintWindow_theWinTitleStr_theqtrControlIDArray(QWidget* window,
                                                                const char* titleKey,
                                                                std::vector<QWidget*>* qtrControls);
    std::int32_t JobType() const override { return kJobTypeMailBox; }
};

}  // namespace trav::TRAV_BUILD
