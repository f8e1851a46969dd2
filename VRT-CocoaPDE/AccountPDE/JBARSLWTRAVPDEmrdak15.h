// The job-accounting panel: the account mode, the settings windows of each mode, the
// print-time input window, and the job-accounting and client entries of a printed job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VRT-CocoaPDE/AccountPDE/JBAPanelControls.h"
#include "VRT-CocoaPDE/AccountPDE/JBAWindows.h"
#include "VRT-CocoaPDE/AccountPDE/PanelOutlets.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/ui/window/NibLoading.h"

namespace trav::TRAV_BUILD {

// Ties the job-accounting windows to the print dialog and to their own controls. The dialog drives
// it through the panel calls, while the windows' buttons and fields reach it as JBAPanelState,
// found through PanelStateOf, to read the account mode and panel type and to leave the job status.
// Field limits, summary entries and the storing of typed values depend on that shared state, so
// the type has to be set before the controls are initialised or reinitialised.
class JBARSLWTRAVPDEmrdak15 final : public BasePrintPanelTRAVWatermark,
                                    public platform::ui::NibOwner,
                                    public JBAPanelState {
public:
    using BasePrintPanelTRAVWatermark::BasePrintPanelTRAVWatermark;

    // The print dialog's calls.
    QWidget* panelView();
    std::string panelName();
    bool shouldPrint();
    bool saveValuesAndReturnError();
    bool restoreValuesAndReturnError();
    platform::PlistValue::Dictionary summaryInfo();
    bool shouldShowHelp();

    void CreatePanel(QWidget* window) override;
    int InitializeUserPane_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool SimulationOpenPDE();
    bool OnClickPrintCommand();
    bool getbInputWndVisible();

    // JBAPanelState
    int getAccountMode() const override;
    std::int32_t getPDEType() const override { return pdeType; }
    bool checkIsCostomizeUserPromptExist() const override { return bIsCostomizeUserPromptExist; }
    void setJobStatus(std::int32_t status) override { JobStatus = status; }
    JBAWindowState* settingsWindowOfMode() override;
    JBAListCtrlTRAV* getjobAcctTypeListCtrlPtr() const override { return jobAcctTypeListCtrl; }

    std::int32_t getJobStatus() const { return JobStatus; }
    // Types outside 0 to 5 are stored as 0: 5 stays 5, while 6 and -1 both become 0. Of the types
    // 5 to 7 that give password fields their long limits, this setter can therefore store just 5.
    void setPDEType(std::int32_t type) { pdeType = type >= 0 && type <= 5 ? type : 0; }
    bool getVRTPDFDriver() const { return bIsVRTPDFDriver; }
    void setIsVRTPDFDriver(bool vrt) { bIsVRTPDFDriver = vrt; }
    void setFirstInitialize(bool first) { bFirstInitialzePDE = first; }
    const char* getPDENibFileNamePrintType() const;
    ppd_file_s* getPPDFile();
    JBAInfoAdminWndTRAV* getjbaInfoAdminWnd() const { return jbaInfoAdminWnd; }
    JBAInfoWndTRAV* getjbaInfoWnd() const { return jbaInfoWnd; }
    JBAInputWindowTRAV* getjbaInputWnd() const { return jbaInputWndRes; }
    // Hands out the member itself, so the reference lives no longer than the panel and shows later
    // changes to the list.
    const std::vector<QWidget*>& getEncryptArray() const { return qtrControlIDArray; }

    void connectOutlet(const std::string& name, QObject& object) override;

private:
    bool LoadView(const char* caller);
    // Steps of the first open and of a restore: controls, windows, help book and PPD.
    void PrepareOnce();
    void ReadStoredValues();
    void WriteTicket();
    QWidget* Outlet(const std::string& name) const;
    QWidget* Tagged(int tag) const;
    void AddControls();
    void AddWindows();

    bool bIsCostomizeUserPromptExist = false;
    // Starts at 0, which is neither kJobStatusProceed nor kJobStatusCancelled, so a status not yet
    // set by the input window's buttons can be told from both answers.
    std::int32_t JobStatus = 0;
    bool bFirstInitialzePDE = false;
    QWidget* jbaView = nullptr;
    JBADetailSettingButTRAV* jbaDetailSettingButCtrl = nullptr;
    JBAWndHelpButtonTRAV* jbaWndHelpButtonCtrlPtr = nullptr;
    JBAListCtrlTRAV* jobAcctTypeListCtrl = nullptr;
    // The window pointers are null until assigned and their getters return them untested, so
    // callers must check.
    JBAInfoWndTRAV* jbaInfoWnd = nullptr;
    JBAInfoAdminWndTRAV* jbaInfoAdminWnd = nullptr;
    JBAInputWindowTRAV* jbaInputWndRes = nullptr;
    std::vector<QWidget*> qtrControlIDArray;
    std::int32_t pdeType = 0;
    bool bIsVRTPDFDriver = false;
    std::optional<std::string> thePDEName;
    std::int32_t helpBookStatus = 0;
    PanelOutlets outlets_;
};

}  // namespace trav::TRAV_BUILD
