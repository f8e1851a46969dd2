// The root of every dialog control of the framework-based plug-ins. A control stands for one
// control of the window layer and keeps its value in two fixed-size blocks (4 bytes: one signed
// 32-bit number; 256 bytes: a zero-terminated UTF-8 text): the control data block holds the
// committed value, the UI data block the value last read from the window's control, which is
// also the previous value that constraint changes are computed against. It writes the value
// into the print settings and the per-printer store, and drives the disable, hide and update
// lists of its ConstrainArray through its panel.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/ControlRecords.h"
#include "VRT-CocoaPDE/TRAVFramework/PDEChoiceTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuild.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/plist/PlistValue.h"
#include "platform/print/PrintCore.h"

struct ppd_file_s;
struct ppd_option_s;

namespace trav::TRAV_BUILD {

class BasePrintPanelTRAVWatermark;

using trav::kNumberBlockSize;
using trav::kTextBlockSize;
using trav::TextBuffer;

class BaseControlTRAVWatermark {
public:
    BaseControlTRAVWatermark() = default;
    virtual ~BaseControlTRAVWatermark();
    BaseControlTRAVWatermark(const BaseControlTRAVWatermark&) = delete;
    BaseControlTRAVWatermark& operator=(const BaseControlTRAVWatermark&) = delete;

    // Binds the control and clears everything else; the kinds' initialisers end here.
    void CreateControl(QWidget* control);
    void SetControlPtr(QWidget* control) { ControlPtr = control; }
    QWidget* GetControlPtr() const { return ControlPtr; }
    virtual int Open() { return 0; }
    virtual int Close() { return 0; }
    void SetParenetPanel(BasePrintPanelTRAVWatermark* panel) { ctrlParentPanelPtr = panel; }
    BasePrintPanelTRAVWatermark* GetParentPanel() const { return ctrlParentPanelPtr; }
    // Every user action of the control goes to RequestControlAction.
    virtual void setTargetandAction();

    virtual bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd);
    virtual bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd);
    virtual int ConstrainPanelControlFromPPD(ppd_file_s*) { return 0; }
    virtual int UpdateConflictsPanelControlFromPPD(ppd_file_s*) { return 0; }

    // The kinds copy the control's state into the UI block and answer it; none here.
    virtual std::uint8_t* GetValueFromUI() { return nullptr; }
    virtual bool GetValueToPreset() { return false; }
    virtual std::uint8_t* GetValueFromControl() { return nullptr; }
    virtual bool InvalidateData() { return true; }
    virtual bool InvalidateDataAndReturnError() { return true; }
    virtual bool InvalidateDataOnCancel() { return true; }
    virtual bool PreInvalidateData() { return true; }
    virtual bool PreInvalidateDataOnCancel() { return true; }
    bool InvalidateDataOnPrintCommand();

    virtual void SetValueFromUIToControl();
    virtual bool SetControlValueToUI() { return true; }
    virtual bool SetUIValueToIniData();
    virtual bool SetControlValueToDefault();
    virtual bool ConvertToPreferenceString(TextBuffer) { return true; }
    virtual bool ConvertFromPreferenceString(const char*) { return true; }
    virtual bool ConvertToTickectData(TextBuffer) { return true; }

    virtual bool SetValueToPreference();
    virtual bool GetValueFromPreference();
    virtual bool SetValueToPreferenceWithPrinterSettings();
    virtual bool GetValueFromPreferenceWithPrinterSettings();
    // Scrambled when the array holds a control with this control's tag.
    virtual bool SetValueToTicket_withParam_encryptArray(platform::print::PMPrintSettings settings,
                                                         bool lock,
                                                         const std::vector<QWidget*>& encrypt);
    virtual bool SetValueToTicketWithQTREnc_withParam(platform::print::PMPrintSettings settings,
                                                      bool lock);
    virtual bool SetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock);
    virtual int GetSummaryText_orderArray(platform::PlistValue::Dictionary&,
                                          platform::PlistValue::Array&) {
        return 0;
    }

    // The constraint steps of a user action, and their replay without one.
    virtual bool UIEventHandler();
    virtual bool SimulationUIEventHandler();
    virtual int DoControlConstrain() { return 0; }
    virtual int DoControlHideConstrain() { return 0; }
    virtual int DoSelfUpdate() { return 0; }
    void HideControlConstrains(ControlIdList list);
    void EnableControlConstrains(ControlIdList list);
    void ShowControlConstrains(ControlIdList list);
    void DisableControlConstrains(ControlIdList list);
    // The same with the list of the current value index.
    void HideControlConstrains();
    void ShowControlConstrains();
    void DisableControlConstrains();
    void EnableControlConstrains();
    virtual int DoControlUpdateConstrain();
    virtual void ResetStatus();

    virtual bool SetControlData(void*) { return true; }
    virtual bool SetExternalValueToUI_size(const void*, std::size_t) { return true; }
    // Type 2: a 32-bit number into the control block; type 0: text bytes into a 256-byte one.
    virtual bool setExternalValueToData_size_valueType(const void* value, std::size_t size,
                                                       int type);
    virtual bool SetDefaultValueToUI();
    virtual const void* GetDefaultDataBlk() const { return nullptr; }
    virtual std::size_t GetDefaultDataSize() const { return 0; }
    virtual const void* GetIniDataBlk() const { return nullptr; }
    virtual std::size_t GetIniDataSize() const { return 0; }
    // None until the kind has allocated its blocks.
    std::uint8_t* GetControlBlkPtr() {
        return ctrlDataBlkPtr.empty() ? nullptr : ctrlDataBlkPtr.data();
    }
    const std::uint8_t* GetControlBlkPtr() const {
        return ctrlDataBlkPtr.empty() ? nullptr : ctrlDataBlkPtr.data();
    }
    std::uint8_t* GetValueFromUIDataBlk() {
        return ctrlUIDataBlkPtr.empty() ? nullptr : ctrlUIDataBlkPtr.data();
    }
    void setDataBlkSize(std::uint32_t size) { ctrlDataSize = size; }
    std::uint32_t GetDataBlkSize() const { return ctrlDataSize; }

    // Counted: enabled while the disable count is 0 or less, hidden while the hide count is 1
    // or more.
    virtual void Enable();
    virtual void Disable();
    virtual void Show();
    virtual void Hide();
    // Uncounted.
    virtual void PPDCtrlShow();
    virtual void PPDCtrlHide();
    virtual int Update() { return 0; }
    virtual int GetCurrentControlArrayNumber() { return 0; }
    virtual bool IsOutputNullToTicket() { return false; }
    virtual void RequestControlAction(QWidget* sender);

    const std::vector<PDEChoiceTRAVWatermark>& getPPDChoices() const { return m_paPPDChoices; }
    void setPPDChoices(std::vector<PDEChoiceTRAVWatermark> choices) {
        m_paPPDChoices = std::move(choices);
    }
    ppd_option_s* getPPDOptions() const { return m_ptPPDOptions; }
    void setPPDOptions(ppd_option_s* option) { m_ptPPDOptions = option; }

    std::int32_t constrainCount() const { return ctrlConstrainCount; }
    std::int32_t hideCount() const { return ctrlHideCount; }
    const AccessInfo* accessInfo() const { return ctrlDataAccessInfoPtr; }
    void setAccessInfo(const AccessInfo* info) { ctrlDataAccessInfoPtr = info; }
    const ConstrainArray* constrainArray() const { return ctrlConstrainControlArray; }
    void setConstrainArray(const ConstrainArray* array) { ctrlConstrainControlArray = array; }
    // The current-user or any-user constant of the preferences.
    const std::string& preferenceUser() const { return userNameinPreference; }
    void setPreferenceUser(std::string user) { userNameinPreference = std::move(user); }
    bool didValueChange() const { return valueDidChange; }
    void setValueDidChange(bool changed) { valueDidChange = changed; }

protected:
    // Both blocks, zero-filled, of 4 or 256 bytes, once; the kinds call it from InitializeCtrl.
    void AllocateValueBlocks(std::size_t size);

    QPointer<QWidget> ControlPtr;
    BasePrintPanelTRAVWatermark* ctrlParentPanelPtr = nullptr;
    std::uint32_t ctrlDataSize = 0;
    std::vector<std::uint8_t> ctrlDataBlkPtr;
    std::vector<std::uint8_t> ctrlUIDataBlkPtr;
    std::int32_t ctrlConstrainCount = 0;
    std::int32_t ctrlHideCount = 0;
    const ConstrainArray* ctrlConstrainControlArray = nullptr;
    const AccessInfo* ctrlDataAccessInfoPtr = nullptr;
    std::string userNameinPreference{platform::kCFPreferencesCurrentUser};
    std::vector<PDEChoiceTRAVWatermark> m_paPPDChoices;
    ppd_option_s* m_ptPPDOptions = nullptr;
    std::optional<std::string> LocalizeTableName;
    bool valueDidChange = false;

private:
    // Applies `send` to each control of the list that the panel resolves.
    template <class Send>
    void ForEachListedControl(ControlIdList list, Send send);
    // The list of the current value index in one of the tables; none without the table.
    ControlIdList CurrentList(std::span<const ControlIdList> ConstrainArray::*table);
    void ApplyEnabled();
    void ApplyHidden();
    // The per-printer key; none without a preference key, or when it cannot be built.
    std::optional<std::string> PerPrinterKey() const;
    // Steps 1 to 5 of a preference write: false with `*result` when the write ends there.
    bool PreparePreferenceText(TextBuffer text, std::string* key, bool* result);
    // The text for the ticket; false without a ticket key or when the kind gives none.
    bool TicketText(TextBuffer text);
    bool WriteTicketText(platform::print::PMPrintSettings settings, bool lock,
                         const std::string& text, bool whole);

    bool actionSet_ = false;
};

}  // namespace trav::TRAV_BUILD
