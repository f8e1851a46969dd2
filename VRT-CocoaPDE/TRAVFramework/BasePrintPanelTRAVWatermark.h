// The base of every framework-based print-dialog panel and of the child windows those panels
// open. It owns the panel's controls, its installable controls and its child windows, holds
// what the dialog hands the panel (callback object, print settings, PPD, session, printer id,
// constraint table), finds controls by their tag and passes every step of the panel's life to
// its controls and then to its child windows in turn: a child answering non-zero (or NO) stops
// the walk over the children after it, while controls are always all visited.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/ConstraintMultimap.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuild.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/ui/window/NibLoading.h"

namespace trav::TRAV_BUILD {

class BasePrintPanelTRAVWatermark {
public:
    using Control = BaseControlTRAVWatermark;
    using Dictionary = platform::PlistValue::Dictionary;

    // initWithCallback: keeps the dialog's callback object (not owned).
    explicit BasePrintPanelTRAVWatermark(platform::print::PDEPluginCallback* callback = nullptr);
    virtual ~BasePrintPanelTRAVWatermark();
    BasePrintPanelTRAVWatermark(const BasePrintPanelTRAVWatermark&) = delete;
    BasePrintPanelTRAVWatermark& operator=(const BasePrintPanelTRAVWatermark&) = delete;

    virtual void terminate();
    virtual void willShow() {}
    virtual bool shouldHide() { return true; }
    // Makes the arrays (empty) and binds the window; until then the walks do nothing.
    virtual void CreatePanel(QWidget* window);
    virtual int Open();
    virtual int Close();
    virtual int GetSummaryText_orderArray(Dictionary& summary, platform::PlistValue::Array& order);
    void SetPanelControlPtr(QWidget* window) { windowRef = window; }
    QWidget* GetPanelControlPtr() const { return windowRef; }

    virtual int InitializeUserPane_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd);
    virtual int InitializeUserPaneControl_withPPD(const platform::BundleInfo* bundle,
                                                  ppd_file_s* ppd);
    virtual int InitilaizeChildWindow_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd);
    virtual int SetControlEventHandler();
    virtual int ConstrainPanelControlFromPPD(ppd_file_s* ppd);
    virtual int UpdateConflictsPanelControlFromPPD(ppd_file_s* ppd);

    void SetCurrentPrintSession(platform::print::PMPrintSession session) {
        currentPrintSession = session;
    }
    platform::print::PMPrintSession GetCurrentPrintSession() const { return currentPrintSession; }
    // The prefix of every per-printer key; none before it was first set.
    virtual const std::string* GetCurrentPrinterString() const;
    virtual bool SetCurrentPrinterString(platform::print::PMPrintSession session);
    virtual bool SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
        platform::print::PMPrintSettings settings, ppd_file_s* ppd,
        platform::print::PDEPluginCallback* callback, platform::print::PMPrintSession session);

    // The control whose window control has the tag: the panel's controls (first added wins),
    // its installable controls, then its child windows; a child never searches its parent.
    Control* GetPanelControl(const std::int32_t* id);
    // The index of the added control; a control without a window control is dropped and the
    // count returned unchanged; 0 before CreatePanel.
    int RunTimeAddNewControl(std::unique_ptr<Control> control);
    int RunTimeAddNewInstallableControl(std::unique_ptr<Control> control);
    int RunTimeAddNewWindow(std::unique_ptr<BasePrintPanelTRAVWatermark> window);

    virtual int SetUIDataToIniData();
    virtual int SetDefaultValueToUI();
    virtual int GetValueFromPreference();
    virtual int GetValueFromPreferenceWithPrinterSettings();
    // The first non-zero answer of the child windows; without children 1 when the last control's
    // store failed.
    virtual int SetValueToPreference();
    virtual int SetValueToPreferenceWithPrinterSettings();
    // Every control; with `encrypt`, the controls whose tags it holds are scrambled.
    virtual int SetValueToTicket_withParam_encryptArray(platform::print::PMPrintSettings settings,
                                                        bool lock,
                                                        const std::vector<QWidget*>* encrypt);
    virtual int SetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock);
    virtual int ReInitializeUserPaneControl_withPPD(const platform::BundleInfo* bundle,
                                                    ppd_file_s* ppd);
    // Shows every value before replaying any constraint.
    virtual int SetCurrentValueToUI();
    virtual int SetValueFromUIToControl();
    void SetParenetPane(BasePrintPanelTRAVWatermark* parent) { pParentPane = parent; }
    BasePrintPanelTRAVWatermark* GetParentWnd() const { return pParentPane; }
    virtual std::optional<std::vector<std::string>> GetPrinterSupporttedListRef() {
        return std::nullopt;
    }
    ppd_file_s* GetPPDRefFromCurrentPrintSession() const;
    virtual bool GetValueFromPreset();
    virtual int ResetControlStatus();
    virtual int ResetCurrentControlStatus();
    virtual QWidget* GetErrMsgPanel() { return nullptr; }
    ConstraintMultimap* Getxppd() const { return xppd; }
    void SetxppdPtr(ConstraintMultimap* table);
    void setPreferDictionary_anyUserDictionary(std::shared_ptr<const Dictionary> currentUser,
                                               std::shared_ptr<const Dictionary> anyUser);

    const std::optional<platform::BundleInfo>& GetPDEBundleRef() const { return pdeBundleRef; }
    std::vector<std::string>& getGroupNameStrArrayRef() { return AllGroupNameStrArray; }
    const std::vector<std::unique_ptr<Control>>& getCtrlGroupArrayRef() const {
        return fCtrlGroupArray;
    }
    const std::vector<std::unique_ptr<BasePrintPanelTRAVWatermark>>& childWindows() const {
        return fWindowGroupArray;
    }
    void SetCurrentPMPrintSettings(platform::print::PMPrintSettings settings) {
        m_pSettings = settings;
    }
    platform::print::PMPrintSettings GetCurrentPMPrintSettings() const { return m_pSettings; }
    void SetCurrentPPD(ppd_file_s* ppd) { m_ptCurrentPPD = ppd; }
    ppd_file_s* GetCurrentPPD() const { return m_ptCurrentPPD; }
    void SetCurrentPDECallbackObj(platform::print::PDEPluginCallback* callback) {
        m_pPDECallbackObj = callback;
    }
    platform::print::PDEPluginCallback* GetCurrentPDECallbackObj() const {
        return m_pPDECallbackObj;
    }
    const std::shared_ptr<const Dictionary>& getPreferenceDictionaryRef() const {
        return preferenceDictionaryRef;
    }
    const std::shared_ptr<const Dictionary>& getPreferenceDictionaryAnyUserRef() const {
        return preferenceDictionaryAnyUserRef;
    }

    // Loads the named layout once per panel, connecting its outlets to `owner`; later calls
    // load nothing. False when the first load found no such layout.
    bool loadNibNamed_owner(const std::string& name, platform::ui::NibOwner* owner);
    // The loaded layout's objects; none before the first load.
    const std::optional<platform::ui::TopLevelObjects>& topLevelObjects() const {
        return topLevelObjs;
    }

protected:
    // The child windows one after the other until one answers non-zero; that answer, or 0.
    template <class Step>
    int InTurn(Step step);

    std::optional<std::string> thePDEName;
    std::optional<std::string> currentPrintString;
    std::vector<std::unique_ptr<Control>> fCtrlGroupArray;
    std::vector<std::unique_ptr<Control>> fCtrlInstallableGroupArray;
    std::vector<std::unique_ptr<BasePrintPanelTRAVWatermark>> fWindowGroupArray;
    std::vector<std::string> AllGroupNameStrArray;
    std::shared_ptr<const Dictionary> preferenceDictionaryRef;
    std::shared_ptr<const Dictionary> preferenceDictionaryAnyUserRef;
    BasePrintPanelTRAVWatermark* pParentPane = nullptr;
    QPointer<QWidget> windowRef;
    std::optional<platform::BundleInfo> pdeBundleRef;
    platform::print::PMPrintSession currentPrintSession = nullptr;
    ConstraintMultimap* xppd = nullptr;
    platform::print::PMPrintSettings m_pSettings = nullptr;
    ppd_file_s* m_ptCurrentPPD = nullptr;
    platform::print::PDEPluginCallback* m_pPDECallbackObj = nullptr;
    std::optional<std::string> LocalizeTableName;
    std::optional<platform::ui::TopLevelObjects> topLevelObjs;

private:
    bool RenewPrinterString(platform::print::PMPrintSession session);
    int StorePreferences(bool (Control::*store)(), int (BasePrintPanelTRAVWatermark::*walk)());
    int ResetStatusAndConstrain(bool withChildren);

    bool created_ = false;
};

}  // namespace trav::TRAV_BUILD
