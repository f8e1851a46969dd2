// The print-type panel: the job type (normal, secure or sample print), the set-up window of
// each type, the user name, document-name type and document name that every set-up window
// shares, and the print-type entries of a printed job.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VRT-CocoaPDE/AccountPDE/PTPanelControls.h"
#include "VRT-CocoaPDE/AccountPDE/PanelOutlets.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/ui/window/NibLoading.h"

namespace trav::TRAV_BUILD {

// Forward declarations are enough here because the class keeps and returns nothing but pointers to
// these two types; code that calls into them needs their headers.
class SecurePrintWindowTRAV;
class ErrMsgWindow;

// One object answers the dialog's calls and is also the PTPanelState through which shared controls
// reach the panel's values. That interface hands out raw pointers and a reference to the panel
// itself, so whoever keeps one must not outlive the panel.
class PrintTypeRSLWTRAVPDEmrdak15 final : public BasePrintPanelTRAVWatermark,
                                          public platform::ui::NibOwner,
                                          public PTPanelState {
public:
    using BasePrintPanelTRAVWatermark::BasePrintPanelTRAVWatermark;

    // The print dialog's calls.
    QWidget* panelView();
    std::string panelName();
    void willShow() override;
    bool shouldPrint();
    bool saveValuesAndReturnError();
    // Restoring is the same step as opening: both go through SimulationOpenPDE, so a change there
    // alters what the dialog's restore call does.
    bool restoreValuesAndReturnError() { return SimulationOpenPDE(); }
    platform::PlistValue::Dictionary summaryInfo();
    bool shouldShowHelp();
    void terminate() override;

    void CreatePanel(QWidget* window) override;
    int InitializeUserPane_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    int GetValueFromPreference() override;
    int SetValueToPreference() override;
    int SetValueToTicket_withParam_encryptArray(platform::print::PMPrintSettings settings,
                                                bool lock,
                                                const std::vector<QWidget*>* encrypt) override;
    bool SimulationOpenPDE();
    bool OnClickPrintCommand();
    bool ValidateUserPane();
    int SycValueFromUI();
    // ControlType 0: a 4-byte number block, 1: a 256-byte text block; another type fails.
    bool
    SetPreferenceToPrintTypeDataBlk_DefaultValueLength_preferenceKey_DestinationPrinter_BackupData_ControlType(
        std::uint8_t* block, std::size_t defaultLength, const char* preferenceKey,
        const std::string& printer, const std::uint8_t* defaultValue, int controlType);
    // The block pointer carries no size, so controlType has to fit the array behind it: 1 for the
    // user-name and document-name blocks, 0 for the document-name type block. Type 1 on the number
    // block would run past its end.
    bool SetPrintTypeDataBlkToPreference_DestinationPrinter_BackupData_ControlType(
        const char* preferenceKey, const std::string& printer, const std::uint8_t* block,
        int controlType);
    // The ticket counterpart of the preference writer above, with the same pairing of block and
    // controlType; the value goes into the settings of one job and not into what is kept for the
    // printer.
    bool SetPrintTypeDataBlkToTicket_TicketReference_withParam_BackupData_ControlType(
        platform::print::PMPrintSettings settings, const char* ticketKey, bool lock,
        const std::uint8_t* block, int controlType);

    // Used by the factory.
    void setPDEType(std::int32_t type) { pdeType = type >= 0 && type <= 5 ? type : 0; }
    void setIsVRTPDFDriver(bool vrt) { bIsVRTPDFDriver = vrt; }
    // Belongs before the view is loaded and the values are restored, since the flag starts false
    // and describes that first pass.
    void setFirstInitialize(bool first) { bFirstInitialzePDE = first; }
    const char* getPDENibFileNamePrintType() const;

    // PTPanelState
    std::int32_t getPDEType() const override { return pdeType; }
    bool getVRTPDFDriver() const override { return bIsVRTPDFDriver; }
    // This getter and the others that return a plain member give null until that member has been
    // set, so a caller that may run early has to check.
    PTListCtrlTRAV* getPrintTypeListCtrlPtr() const override { return PrintTypeListCtrl; }
    PopupWinInPanelTRAVWatermark* getSetupWndPtr(std::int32_t jobType) const override;
    AboutWindow* getPassCodeAboutWndPtr() const override { return passCodeAboutWnd; }
    bool IsPPDkeyPassCodeExist() const override { return bPPDkeyPassCodeExist; }
    void setJobStatus(std::int32_t status) override { JobStatus = status; }
    // Points into the panel's own array, not at a copy: a write through it changes the value for
    // everyone who reads the block, and it stays valid as long as the panel lives.
    std::uint8_t* getPrintTypeUserNameDataBlk() override {
        return printTypeusernameDataBlkPtr.data();
    }
    std::uint8_t* getPrintTypeDocumentListDataBlk() override {
        return documentlistDataBlkPtr.data();
    }
    std::uint8_t* getPrintTypeDocumentNameDataBlk() override {
        return documentnameeditDataBlkPtr.data();
    }
    BasePrintPanelTRAVWatermark& printTypePanel() override { return *this; }
    int SelectedJobTypeIndex() const override;
    std::int32_t ShownJobType() const override;

    std::int32_t getJobStatus() const { return JobStatus; }
    ppd_file_s* getPPDFile();
    QWidget* GetErrMsgPanel() override { return ErrWindow; }
    ErrMsgWindow* getErrMsgWindow() const { return ErrMsgWndCtrl; }
    // A reference to the live list, so controls added later show up in it. It has the type
    // SetValueToTicket_withParam_encryptArray takes by pointer.
    const std::vector<QWidget*>& getEncryptArray() const { return qtrControlIDArray; }
    void connectOutlet(const std::string& name, QObject& object) override;

private:
    bool LoadView(const char* caller);
    QWidget* Outlet(const std::string& name) const;
    QWidget* Tagged(int tag) const;
    void AddPanelControls();
    void AddSetupWindows();
    void AddMessageWindows();
    void ResetSharedValues();
    // The login name the secure window's login-name field prepared; none without that field.
    std::optional<std::string> LoginNameDefault() const;
    // The secure passcode's print-time check; the job status says how printing goes on.
    void CheckPasscodeOnPrint();
    void WriteTicket();
    // The printer id that prefixes every per-printer key; empty before it is known.
    std::string PrinterString() const;

    PTSetupButtonTRAV* PrintTypeSetupBtnCtrl = nullptr;
    // Four slots for four job types, so secure print (2) falls in slot 0 and type 5 in slot 3.
    // Normal print (1) has no set-up window and no slot.
    std::array<PopupWinInPanelTRAVWatermark*, 4> setupWindows{};  // job types 2 to 5
    QWidget* PrintTypeView = nullptr;
    PTListCtrlTRAV* PrintTypeListCtrl = nullptr;
    PrintTypeHelpBtnTRAV* PrintTypeHelpBtnCtrl = nullptr;
    SecurePrintWindowTRAV* ptSecurePrintWindow = nullptr;
    AboutWindow* passCodeAboutWnd = nullptr;
    ErrMsgWindow* ErrMsgWndCtrl = nullptr;
    bool bPPDkeyPassCodeExist = false;
    QWidget* ErrWindow = nullptr;
    std::vector<QWidget*> qtrControlIDArray;
    // Starts as cancelled, so a status read before setJobStatus or a print check has run does not
    // look like permission to print.
    std::int32_t JobStatus = kJobStatusCancelled;
    bool bFirstInitialzePDE = false;
    std::array<std::uint8_t, kTextBlockSize> printTypeusernameDataBlkPtr{};
    // All zero at first, which stands for no document-name type chosen yet; the types in use start
    // at 1.
    std::array<std::uint8_t, kNumberBlockSize> documentlistDataBlkPtr{};
    std::array<std::uint8_t, kTextBlockSize> documentnameeditDataBlkPtr{};
    // 0 is both the starting type and what setPDEType stores for a number outside 0 to 5: 5 is
    // kept, while 6 and -1 become 0.
    std::int32_t pdeType = 0;
    bool bIsVRTPDFDriver = false;
    std::int32_t helpBookStatus = 0;
    PanelOutlets outlets_;
};

}  // namespace trav::TRAV_BUILD
