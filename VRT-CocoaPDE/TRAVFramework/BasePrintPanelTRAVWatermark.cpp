/*
 * Drives a print panel through its steps over three owned lists: ordinary controls, installable
 * controls and child windows. CreatePanel empties the lists and lets the RunTimeAdd methods fill
 * them, and later steps reach just what is listed at that moment. Values come from preferences or
 * a preset into the controls, go from there to the window, and leave again for preferences or the
 * print ticket. A child window is itself such a panel, so a step handed to it repeats over its own
 * lists unless it overrides the step. The PPD, callback object and constraint table are raw
 * pointers that are not freed here.
 */
#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"

#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "platform/ui/window/Layout.h"

namespace trav::TRAV_BUILD {

BasePrintPanelTRAVWatermark::BasePrintPanelTRAVWatermark(
    platform::print::PDEPluginCallback* callback)
    : m_pPDECallbackObj(callback) {}

BasePrintPanelTRAVWatermark::~BasePrintPanelTRAVWatermark() = default;

// Destroys the installable controls and child windows, so pointers to them obtained earlier dangle
// afterwards. The ordinary controls stay until the next CreatePanel or the destructor, and
// created_ stays set, so controls can still be added.
void BasePrintPanelTRAVWatermark::terminate() {
    fCtrlInstallableGroupArray.clear();
    fWindowGroupArray.clear();
    currentPrintString.reset();
}

// Also serves to start over on a used panel: old controls and child windows are destroyed and the
// printer state is forgotten. The callback object, the constraint table and an already loaded
// layout are kept, so loadNibNamed_owner does not load again after a second CreatePanel.
void BasePrintPanelTRAVWatermark::CreatePanel(QWidget* window) {
    fCtrlGroupArray.clear();
    fCtrlInstallableGroupArray.clear();
    fWindowGroupArray.clear();
    AllGroupNameStrArray.clear();
    windowRef = window;
    pParentPane = nullptr;
    pdeBundleRef.reset();
    currentPrintString.reset();
    currentPrintSession = nullptr;
    m_pSettings = nullptr;
    m_ptCurrentPPD = nullptr;
    preferenceDictionaryRef.reset();
    preferenceDictionaryAnyUserRef.reset();
    created_ = true;
}

// The step must answer 0 to go on. With children answering 0, 2 and 3, the second ends the walk
// with 2 and the third is not asked. An empty list gives 0.
template <class Step>
int BasePrintPanelTRAVWatermark::InTurn(Step step) {
    for (const auto& child : fWindowGroupArray) {
        if (const int result = step(*child); result != 0) return result;
    }
    return 0;
}

// The panel's own controls open before any child window. The walk's result is dropped, so a child
// that answers non-zero holds back its later siblings but the caller still gets 0; a nested panel
// using this version therefore never stops its parent's walk.
int BasePrintPanelTRAVWatermark::Open() {
    for (const auto& control : fCtrlGroupArray) control->Open();
    InTurn([](BasePrintPanelTRAVWatermark& child) { return child.Open(); });
    return 0;
}

int BasePrintPanelTRAVWatermark::Close() {
    for (const auto& control : fCtrlGroupArray) control->Close();
    InTurn([](BasePrintPanelTRAVWatermark& child) { return child.Close(); });
    return 0;
}

int BasePrintPanelTRAVWatermark::GetSummaryText_orderArray(Dictionary& summary,
                                                           platform::PlistValue::Array& order) {
    for (const auto& control : fCtrlGroupArray) control->GetSummaryText_orderArray(summary, order);
    InTurn([&](BasePrintPanelTRAVWatermark& child) {
        return child.GetSummaryText_orderArray(summary, order);
    });
    return 0;
}

// The order matters: controls are initialized before their handlers are connected, child windows
// then run this same sequence in full, and this panel's installable controls are constrained last.
// A null bundle leaves pdeBundleRef as it was. The result of the child walk is not passed on; the
// answer is that of the constraint step.
int BasePrintPanelTRAVWatermark::InitializeUserPane_withPPD(const platform::BundleInfo* bundle,
                                                            ppd_file_s* ppd) {
    if (bundle != nullptr) pdeBundleRef = *bundle;
    InitializeUserPaneControl_withPPD(bundle, ppd);
    SetControlEventHandler();
    InitilaizeChildWindow_withPPD(bundle, ppd);
    return ConstrainPanelControlFromPPD(ppd);
}

int BasePrintPanelTRAVWatermark::InitializeUserPaneControl_withPPD(
    const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    for (const auto& control : fCtrlGroupArray) control->InitializeCtrl_withPPD(bundle, ppd);
    return 0;
}

int BasePrintPanelTRAVWatermark::InitilaizeChildWindow_withPPD(const platform::BundleInfo* bundle,
                                                               ppd_file_s* ppd) {
    return InTurn([&](BasePrintPanelTRAVWatermark& child) {
        return child.InitializeUserPane_withPPD(bundle, ppd);
    });
}

int BasePrintPanelTRAVWatermark::SetControlEventHandler() {
    for (const auto& control : fCtrlGroupArray) control->setTargetandAction();
    return 0;
}

// Works on the installable list alone, whereas UpdateConflictsPanelControlFromPPD works on the
// ordinary one. Child windows are not visited here; during initialization they constrain
// themselves through their own InitializeUserPane_withPPD.
int BasePrintPanelTRAVWatermark::ConstrainPanelControlFromPPD(ppd_file_s* ppd) {
    for (const auto& control : fCtrlInstallableGroupArray)
        control->ConstrainPanelControlFromPPD(ppd);
    return 0;
}

int BasePrintPanelTRAVWatermark::UpdateConflictsPanelControlFromPPD(ppd_file_s* ppd) {
    for (const auto& control : fCtrlGroupArray) control->UpdateConflictsPanelControlFromPPD(ppd);
    return 0;
}

// The pointer leads into the optional member, so it must not be kept across CreatePanel, terminate
// or the next renewal of the id. After a failed read it is not null but points to the string left
// by RenewPrinterString.
const std::string* BasePrintPanelTRAVWatermark::GetCurrentPrinterString() const {
    return currentPrintString ? &*currentPrintString : nullptr;
}

// Replacing the old string before the read keeps a failed read from leaving the previous printer's
// id in use. SetPrinterString reports success as 0, which becomes true here.
bool BasePrintPanelTRAVWatermark::RenewPrinterString(platform::print::PMPrintSession session) {
    // An id that cannot be read stays empty: the per-printer keys are then the keys alone.
    currentPrintString.emplace();
    return SetPrinterString(session, &*currentPrintString) == 0;
}

// The session is stored before the id is read, so it stays changed even when false is returned.
// InTurn goes on at 0, hence the lambda turns a child's true into 0 and false into 1. After a
// failure the children further on keep their former session and id.
bool BasePrintPanelTRAVWatermark::SetCurrentPrinterString(platform::print::PMPrintSession session) {
    currentPrintSession = session;
    if (!RenewPrinterString(session)) return false;
    return InTurn([&](BasePrintPanelTRAVWatermark& child) {
               return child.SetCurrentPrinterString(session) ? 0 : 1;
           }) == 0;
}

// Settings, PPD and callback object are stored first and remain in place if reading the id fails;
// in that case no child window receives them. Success and failure are mapped for InTurn as in
// SetCurrentPrinterString.
bool BasePrintPanelTRAVWatermark::SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
    platform::print::PMPrintSettings settings, ppd_file_s* ppd,
    platform::print::PDEPluginCallback* callback, platform::print::PMPrintSession session) {
    m_pSettings = settings;
    m_ptCurrentPPD = ppd;
    m_pPDECallbackObj = callback;
    if (!RenewPrinterString(session)) return false;
    return InTurn([&](BasePrintPanelTRAVWatermark& child) {
               return child.SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
                          settings, ppd, callback, session)
                          ? 0
                          : 1;
           }) == 0;
}

// The control found stays owned by its panel. Child windows are searched depth first, so a match
// deep inside the first child comes before one in the second.
BaseControlTRAVWatermark* BasePrintPanelTRAVWatermark::GetPanelControl(const std::int32_t* id) {
    if (id == nullptr) return nullptr;
    for (const auto* group : {&fCtrlGroupArray, &fCtrlInstallableGroupArray}) {
        for (const auto& control : *group) {
            // The null test is needed because RunTimeAddNewInstallableControl accepts controls
            // that have no widget.
            QWidget* widget = control->GetControlPtr();
            if (widget != nullptr && platform::ui::tagOf(*widget) == *id) return control.get();
        }
    }
    for (const auto& child : fWindowGroupArray) {
        if (Control* found = child->GetPanelControl(id)) return found;
    }
    return nullptr;
}

// The number alone does not tell whether the control was taken. With one control listed, a dropped
// one returns the count 1, and an added one returns its index 2 - 1 = 1. Compare the list size
// before and after if it matters.
int BasePrintPanelTRAVWatermark::RunTimeAddNewControl(std::unique_ptr<Control> control) {
    if (!control || control->GetControlPtr() == nullptr) {
        return static_cast<int>(fCtrlGroupArray.size());
    }
    if (!created_) return 0;
    control->SetParenetPanel(this);
    fCtrlGroupArray.push_back(std::move(control));
    return static_cast<int>(fCtrlGroupArray.size() - 1);
}

int BasePrintPanelTRAVWatermark::RunTimeAddNewInstallableControl(std::unique_ptr<Control> control) {
    if (!created_ || !control) return 0;
    control->SetParenetPanel(this);
    fCtrlInstallableGroupArray.push_back(std::move(control));
    return static_cast<int>(fCtrlInstallableGroupArray.size() - 1);
}

// Just the parent link is set here. The constraint table, preference dictionaries, printer id and
// print settings reach child windows when their setters run, so a window added after those calls
// has not received them.
int BasePrintPanelTRAVWatermark::RunTimeAddNewWindow(
    std::unique_ptr<BasePrintPanelTRAVWatermark> window) {
    if (!created_ || !window) return 0;
    window->SetParenetPane(this);
    fWindowGroupArray.push_back(std::move(window));
    return static_cast<int>(fWindowGroupArray.size() - 1);
}

int BasePrintPanelTRAVWatermark::SetUIDataToIniData() {
    for (const auto& control : fCtrlGroupArray) control->SetUIValueToIniData();
    InTurn([](BasePrintPanelTRAVWatermark& child) { return child.SetUIDataToIniData(); });
    return 0;
}

// Each control's handler is replayed right after its own default is shown, so a replay can run
// while later controls still show their old values. SetCurrentValueToUI uses two passes instead.
// Child windows are not visited.
int BasePrintPanelTRAVWatermark::SetDefaultValueToUI() {
    for (const auto& control : fCtrlGroupArray) {
        control->SetDefaultValueToUI();
        control->SimulationUIEventHandler();
    }
    return 0;
}

// A control answering false has no stored value and falls back to its default, so it does not keep
// a value from earlier use.
int BasePrintPanelTRAVWatermark::GetValueFromPreference() {
    for (const auto& control : fCtrlGroupArray) {
        if (!control->GetValueFromPreference()) control->SetControlValueToDefault();
    }
    InTurn([](BasePrintPanelTRAVWatermark& child) { return child.GetValueFromPreference(); });
    return 0;
}

int BasePrintPanelTRAVWatermark::GetValueFromPreferenceWithPrinterSettings() {
    for (const auto& control : fCtrlGroupArray) {
        if (!control->GetValueFromPreferenceWithPrinterSettings()) {
            control->SetControlValueToDefault();
        }
    }
    InTurn([](BasePrintPanelTRAVWatermark& child) {
        return child.GetValueFromPreferenceWithPrinterSettings();
    });
    return 0;
}

// Shared by both store methods: `store` is the control's method and `walk` the matching panel
// method for the children. Every control stores even after one fails, and lastStored keeps just
// the latest answer. Controls answering true then false give 1, false then true give 0, and an
// empty panel gives 0. Once there is a child window, the controls' answers no longer count.
int BasePrintPanelTRAVWatermark::StorePreferences(bool (Control::*store)(),
                                                  int (BasePrintPanelTRAVWatermark::*walk)()) {
    bool lastStored = true;
    for (const auto& control : fCtrlGroupArray) lastStored = ((*control).*store)();
    if (!fWindowGroupArray.empty()) {
        // The panel methods passed as `walk` are virtual, and a call through a member pointer
        // still dispatches to the child's override.
        return InTurn([walk](BasePrintPanelTRAVWatermark& child) { return (child.*walk)(); });
    }
    return lastStored ? 0 : 1;
}

int BasePrintPanelTRAVWatermark::SetValueToPreference() {
    return StorePreferences(&Control::SetValueToPreference,
                            &BasePrintPanelTRAVWatermark::SetValueToPreference);
}

int BasePrintPanelTRAVWatermark::SetValueToPreferenceWithPrinterSettings() {
    return StorePreferences(&Control::SetValueToPreferenceWithPrinterSettings,
                            &BasePrintPanelTRAVWatermark::SetValueToPreferenceWithPrinterSettings);
}

int BasePrintPanelTRAVWatermark::SetValueToTicket_withParam_encryptArray(
    platform::print::PMPrintSettings settings, bool lock, const std::vector<QWidget*>* encrypt) {
    if (!created_) return 0;
    for (const auto& control : fCtrlGroupArray) {
        // It is the pointer that decides: an empty but non-null list still takes the encrypting
        // call. The same pointer goes on to the child windows, so the list may hold widgets of
        // theirs too.
        if (encrypt != nullptr) {
            control->SetValueToTicket_withParam_encryptArray(settings, lock, *encrypt);
        } else {
            control->SetValueToTicket_withParam(settings, lock);
        }
    }
    InTurn([&](BasePrintPanelTRAVWatermark& child) {
        return child.SetValueToTicket_withParam_encryptArray(settings, lock, encrypt);
    });
    return 0;
}

int BasePrintPanelTRAVWatermark::SetValueToTicket_withParam(
    platform::print::PMPrintSettings settings, bool lock) {
    for (const auto& control : fCtrlGroupArray) control->SetValueToTicket_withParam(settings, lock);
    InTurn([&](BasePrintPanelTRAVWatermark& child) {
        return child.SetValueToTicket_withParam(settings, lock);
    });
    return 0;
}

int BasePrintPanelTRAVWatermark::ReInitializeUserPaneControl_withPPD(
    const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    for (const auto& control : fCtrlGroupArray) {
        control->ReInitializeCtrl_withPPD(bundle, ppd);
        control->ResetStatus();
    }
    return 0;
}

// A child window runs its own two passes after this panel's replay has finished, and an answer
// other than 0 from it skips the children after it.
int BasePrintPanelTRAVWatermark::SetCurrentValueToUI() {
    for (const auto& control : fCtrlGroupArray) control->SetControlValueToUI();
    // A constraint that reads another control sees that control's new value.
    for (const auto& control : fCtrlGroupArray) control->SimulationUIEventHandler();
    InTurn([](BasePrintPanelTRAVWatermark& child) { return child.SetCurrentValueToUI(); });
    return 0;
}

// A control whose window side yields no value keeps the value it already has.
int BasePrintPanelTRAVWatermark::SetValueFromUIToControl() {
    for (const auto& control : fCtrlGroupArray) {
        if (control->GetValueFromUI() != nullptr) control->SetValueFromUIToControl();
    }
    return 0;
}

// The session is tested but not used for the lookup: the PPD comes from the callback object, not
// from m_ptCurrentPPD, and may differ from it.
ppd_file_s* BasePrintPanelTRAVWatermark::GetPPDRefFromCurrentPrintSession() const {
    if (currentPrintSession == nullptr || m_pPDECallbackObj == nullptr) return nullptr;
    return m_pPDECallbackObj->ppdFile();
}

// GetValueToPreset is the reading call here despite its name, and false means that the preset gave
// no value. The answer is true in any case, so a child using this version does not stop its
// siblings.
bool BasePrintPanelTRAVWatermark::GetValueFromPreset() {
    for (const auto& control : fCtrlGroupArray) {
        if (!control->GetValueToPreset()) control->SetControlValueToDefault();
    }
    InTurn([](BasePrintPanelTRAVWatermark& child) { return child.GetValueFromPreset() ? 0 : 1; });
    return true;
}

// Constraints run last so that they act on statuses that have already been reset. Without a
// session or callback object there is no PPD and that step is skipped.
int BasePrintPanelTRAVWatermark::ResetStatusAndConstrain(bool withChildren) {
    for (const auto& control : fCtrlGroupArray) {
        if (control->GetControlPtr() != nullptr) control->ResetStatus();
    }
    if (withChildren) {
        InTurn([](BasePrintPanelTRAVWatermark& child) { return child.ResetControlStatus(); });
    }
    if (ppd_file_s* ppd = GetPPDRefFromCurrentPrintSession()) ConstrainPanelControlFromPPD(ppd);
    return 0;
}

int BasePrintPanelTRAVWatermark::ResetControlStatus() { return ResetStatusAndConstrain(true); }

int BasePrintPanelTRAVWatermark::ResetCurrentControlStatus() {
    return ResetStatusAndConstrain(false);
}

void BasePrintPanelTRAVWatermark::SetxppdPtr(ConstraintMultimap* table) {
    xppd = table;
    for (const auto& child : fWindowGroupArray) child->SetxppdPtr(table);
}

void BasePrintPanelTRAVWatermark::setPreferDictionary_anyUserDictionary(
    std::shared_ptr<const Dictionary> currentUser, std::shared_ptr<const Dictionary> anyUser) {
    preferenceDictionaryRef = std::move(currentUser);
    preferenceDictionaryAnyUserRef = std::move(anyUser);
    for (const auto& child : fWindowGroupArray) {
        // The members are passed on because the parameters were moved from above and are now null.
        // Parent and children share the same dictionaries.
        child->setPreferDictionary_anyUserDictionary(preferenceDictionaryRef,
                                                     preferenceDictionaryAnyUserRef);
    }
}

// What counts is whether topLevelObjs is set, not the name: a later call with another name returns
// true and connects nothing to its owner.
bool BasePrintPanelTRAVWatermark::loadNibNamed_owner(const std::string& name,
                                                     platform::ui::NibOwner* owner) {
    if (topLevelObjs) return true;
    topLevelObjs.emplace();
    return platform::ui::loadNibNamed_owner_topLevelObjects(name, owner, &*topLevelObjs);
}

}  // namespace trav::TRAV_BUILD
