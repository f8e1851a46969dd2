// The any-user and per-user settings windows and the print-time input window of the
// job-accounting panel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/AccountPDE/JBATextFields.h"
#include "VRT-CocoaPDE/AccountPDE/JBAWindowControls.h"

namespace trav::TRAV_BUILD {

// Defined in JBAWindows.cpp. Only references to it appear here, so the declaration is enough and
// the keys and tags stay out of the header.
struct JBASettingsRecords;

// The design both settings windows share; the records give their tags, keys and tables.
class JBASettingsWindowTRAV : public PopupWinInPanelTRAVWatermark, public JBAWindowState {
public:
    // These two answers come from the control blocks of the input radio and the source pop-up, and
    // are false when the control was not bound.
    bool getbEnterUserDetails() const override;
    bool getbUseLoginNameSelect() const override;
    // True when the layout has no widget of that name; Initialize does the lookup once.
    bool getbDisplayPrevious() const override { return jbaWndLastInputCboxCtrl == nullptr; }
    JBAPanelState* jbaPanel() const override;
    bool getVRTPDFDriver() const { return bIsVRTPDFDriver; }
    int ActivateWindow() override;
    int GetSummaryText_orderArray(Dictionary& summary, platform::PlistValue::Array& order) override;
    // Called by ActivateWindow between filling in the values and the modal run. The any-user
    // window overrides it; for the per-user window it does nothing.
    virtual void InitializePaneConstrains() {}
    // May be null, as the radio is kept only if it has a widget.
    JBAWndRadioButtonTRAV* getJobInputRadio() const { return jbaWndJobInputRdioCtrlPtr; }

protected:
    // To be called once by each derived class's own initializer, before the window is activated.
    void Initialize(QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls,
                    bool vrt, ppd_file_s* ppd, const JBASettingsRecords& records,
                    bool buttonsFirst);
    // The account mode in which this window supplies summary text. It must differ between the
    // derived classes, or both would report for the same mode.
    virtual int OwnMode() const = 0;

private:
    void AddButtons(const JBASettingsRecords& records);
    void AddInputs(const JBASettingsRecords& records);
    QWidget* Tagged(int tag) const;

    // Read while the inputs are being added, so it has to be set before them. When true, the
    // inputs get no widget.
    bool bIsVRTPDFDriver = false;
    RadioGroupTRAVWatermark jbaWndRgrpCtrl;
    // The control pointers are borrowed from the window, which owns the controls, and are null for
    // a control without a widget. The two QWidget pointers below belong to the layout.
    JBAWndRadioButtonTRAV* jbaWndJobInfoRdioCtrlPtr = nullptr;
    JBAWndRadioButtonTRAV* jbaWndJobInputRdioCtrlPtr = nullptr;
    JBAWndListCtrlTRAV* jbaWndUserIDLboxCtrlPtr = nullptr;
    QWidget* jbaWndUserIDPwEtxtCtrl = nullptr;
    QWidget* jbaWndLastInputCboxCtrl = nullptr;
};

// Reports its summary in mode 0 and keeps its values for any user.
class JBAInfoAdminWndTRAV final : public JBASettingsWindowTRAV {
public:
    void JBAInfoAdminWnd_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver_PPDFile(
        QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls, bool vrt,
        ppd_file_s* ppd);
    void InitializePaneConstrains() override;

protected:
    int OwnMode() const override { return 0; }
};

// Reports its summary in mode 1 and keeps its values for the current user.
class JBAInfoWndTRAV final : public JBASettingsWindowTRAV {
public:
    void JBAInfoWnd_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver_PPDFile(
        QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls, bool vrt,
        ppd_file_s* ppd);

protected:
    int OwnMode() const override { return 1; }
};

// Derives from the pop-up window directly, not from the settings design, so it answers the
// window-state questions with fixed values: there is no radio or pop-up to read them from.
class JBAInputWindowTRAV final : public PopupWinInPanelTRAVWatermark, public JBAWindowState {
public:
    void JBAInputWindow_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver_PPDFile(
        QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls, bool vrt,
        ppd_file_s* ppd);
    // Blocks until the modal run ends. The result is 0 even if there was no window to show.
    int Present() { return ActivateWindow(); }
    int ActivateWindow() override;
    // Adds nothing to the summary, whatever the panel's mode.
    int GetSummaryText_orderArray(Dictionary&, platform::PlistValue::Array&) override { return 0; }
    bool getbEnterUserDetails() const override { return false; }
    bool getbUseLoginNameSelect() const override { return false; }
    bool getbDisplayPrevious() const override { return true; }
    JBAPanelState* jbaPanel() const override;
    JBAInputWndTextEditCtrlExtTRAV* getUserIDPtr() const { return jbaInputWndUserIDEtxtCtrlPtr; }
    bool getVRTPDFDriver() const { return bIsVRTPDFDriver; }

private:
    bool bIsVRTPDFDriver = false;
    // Borrowed from the window; null until initialization, and afterwards too if the field has no
    // widget.
    JBAInputWndTextEditCtrlExtTRAV* jbaInputWndUserIDEtxtCtrlPtr = nullptr;
};

// Tags of the input window.
inline constexpr std::int32_t kJBAInputOKTag = 4001, kJBAInputCancelTag = 4002,
                              kJBAInputHelpTag = 4003, kJBAInputUserIDTitleTag = 4005,
                              kJBAInputUserIDTag = 4006, kJBAInputPasswordTitleTag = 4007,
                              kJBAInputPasswordTag = 4008;

}  // namespace trav::TRAV_BUILD
