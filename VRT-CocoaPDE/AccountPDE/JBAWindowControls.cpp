// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/AccountPDE/JBAWindowControls.h"

#include <cups/ppd.h>

#include <QLineEdit>

#include "VRT-CocoaPDE/AccountPDE/JBATextFields.h"
#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/ui/controls/ButtonState.h"

namespace trav::TRAV_BUILD {
namespace {

// The lowest SystemVersion() at which a refused click restores the partner radio button as well as
// the clicked one.
constexpr std::int32_t kBothButtonsRestoredVersion = 0x1080;
constexpr char kAccountingSettingsKeyword[] = "ZRXAccountingSettings";
constexpr char kHelpViewerTitleKey[] = "Help Viewer Title for Job Accounting";

struct HelpPrefix {
    const char* helpfilename;
    const char* prefix;
};
// Maps a window's help file to the start of its page name. A file name not listed here gets no
// prefix.
constexpr HelpPrefix JBAHelpString[] = {
    {"JBA.htm", "JBA_"}, {"DetailedUS.htm", "DetailedUS_"}, {"EnterUD.htm", "EnterUD_"}};

// Null when the control has no parent panel or the panel has no bundle; callers must allow for
// both.
const platform::BundleInfo* bundleOf(const BaseControlTRAVWatermark& control) {
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    return panel != nullptr && panel->GetPDEBundleRef() ? &*panel->GetPDEBundleRef() : nullptr;
}

template <class Send>
void forEachListed(BaseControlTRAVWatermark& owner, ControlIdList list, Send send) {
    BasePrintPanelTRAVWatermark* window = owner.GetParentPanel();
    if (list == nullptr || window == nullptr) return;
    // The list ends with a null entry, which a new list must keep. Identifiers without a control
    // in this window are passed over, and send cannot end the walk early.
    for (ControlIdList id = list; *id != nullptr; ++id) {
        if (BaseControlTRAVWatermark* control = window->GetPanelControl(*id)) send(*control);
    }
}

}  // namespace

std::string JBALocalized(const BaseControlTRAVWatermark& control, const char* key) {
    const platform::BundleInfo* bundle = bundleOf(control);
    // A missing bundle or key gives an empty text instead of an error.
    if (bundle == nullptr || key == nullptr) return {};
    return LocalizedControlText(*bundle, key, "");
}

bool JBAWndOKButtonTRAV::UIEventHandler() {
    const JBAPanelState* panel = PanelStateOf(*this);
    const int mode = panel != nullptr ? panel->getAccountMode() : -1;
    // Takes the values from the screen before the checks below read them. Without a panel the mode
    // counts as -1 and this step is left out.
    if (mode == 0 || mode == 1) window_->SycValueFromUI();
    for (const auto& control : window_->getCtrlGroupArrayRef()) {
        // The failing field has shown its message; the window stays open.
        if (!control->InvalidateData()) return false;
    }
    // Reached after the whole group has passed, so a refusal at a late field leaves no earlier
    // field committed.
    window_->SetValueFromUIToControl();
    window_->DeactivateWindow();
    return true;
}

// Closes without SetValueFromUIToControl, so what was typed is not committed.
bool JBAWndCancelButtonTRAV::UIEventHandler() { return window_->DeactivateWindow(), true; }

// Puts the defaults on the screen and leaves the window open; they are committed when OK is
// pressed.
bool JBAWndRestoreButtonTRAV::UIEventHandler() { return window_->SetDefaultValueToUI(), true; }

bool JBAInputWndOKButtonTRAV::UIEventHandler() {
    window_->SycValueFromUI();
    for (const auto& control : window_->getCtrlGroupArrayRef()) {
        // PreInvalidateData goes first, and its failure skips InvalidateData, so a field does not
        // report two errors for one click.
        if (!control->PreInvalidateData() || !control->InvalidateData()) return false;
    }
    // Set after the checks and before the window closes: a refused click leaves the status as it
    // was, and the answer is in place once the window is gone.
    if (JBAPanelState* panel = PanelStateOf(*this)) panel->setJobStatus(kJobStatusProceed);
    window_->SetValueFromUIToControl();
    window_->DeactivateWindow();
    return true;
}

bool JBAInputWndCancelButtonTRAV::UIEventHandler() {
    if (JBAPanelState* panel = PanelStateOf(*this)) panel->setJobStatus(kJobStatusCancelled);
    window_->DeactivateWindow();
    return true;
}

JBAWndHelpButtonTRAV::JBAWndHelpButtonTRAV(QWidget* button, std::string helpFileName)
    : helpfilename(std::move(helpFileName)) {
    CreateControl_withTitle(button, std::nullopt);
}

bool JBAWndHelpButtonTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                  ppd_file_s* ppd) {
    BaseButtonTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    char keyword[100] = {};
    FixPPDKeywordAccordingToType(ppd, kAccountingSettingsKeyword, keyword, sizeof keyword);
    // The null specification accepts the keyword whatever option it carries. Without the
    // attribute, realHelpfilename is not set here.
    const ppd_attr_s* attribute = ppdFindAttr_ALT(ppd, keyword, nullptr);
    if (attribute == nullptr) return true;
    std::string page;
    for (const HelpPrefix& row : JBAHelpString) {
        if (helpfilename == row.helpfilename) page = row.prefix;
    }
    // The page is the prefix, the resource name and ".htm": for "JBA.htm" and a resource name X it
    // becomes "JBA_X.htm". An attribute without a value is looked up as an empty text.
    page += GetAppResourceName(attribute->value != nullptr ? attribute->value : "", 1) + ".htm";
    realHelpfilename = std::move(page);
    return true;
}

bool JBAWndHelpButtonTRAV::UIEventHandler() {
    // Without a page name the click does nothing and still counts as handled.
    if (realHelpfilename)
        GotoHelpPage(bundleOf(*this), *realHelpfilename, std::nullopt, kHelpViewerTitleKey);
    return true;
}

void JBAWndRadioButtonTRAV::JBAWndRadioButton_IniData_Constrain_AccessInfo_usernamein_Validate(
    QWidget* button, const RadioButtonIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user, ControlIdList validate) {
    RadioButton_IniData_Constrain_AccessInfo_usernamein(button, ini, constrain, info,
                                                        std::move(user));
    // The record and the list are kept as pointers for later clicks and summaries, so they must
    // outlive the control.
    ini_ = ini;
    validateControlArray = validate;
}

bool JBAWndRadioButtonTRAV::Validates() {
    bool valid = true;
    forEachListed(*this, validateControlArray, [&](BaseControlTRAVWatermark& control) {
        // The test of valid comes first, so after one failure the remaining fields are not checked
        // and show no further messages.
        valid = valid && control.InvalidateData();
    });
    return valid;
}

bool JBAWndRadioButtonTRAV::UIEventHandler() {
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    if (!ControlPtr || ui == nullptr) return RadioButtonTRAVWatermark::UIEventHandler();
    const std::int32_t stored = BlockNumber(ui);
    // The button already shows the stored state, so the choice has not changed and the listed
    // fields need no check.
    if (platform::ui::buttonState(*ControlPtr) == stored) return true;
    // The fields must be valid before the choice may move; the base handler then carries out the
    // change.
    if (Validates()) return RadioButtonTRAVWatermark::UIEventHandler();
    // Refused: the buttons show their old states again.
    const bool both = SystemVersion() >= kBothButtonsRestoredVersion;
    RadioButtonTRAVWatermark* other = GetAnotherRadioCtrlFromGroup();
    // Works back from the stored value: with 0 stored and the button just switched to 1, this one
    // returns to 0 and its partner to 1.
    platform::ui::setButtonState(*ControlPtr, stored == 1 ? 1 : 0);
    if (both && other != nullptr && other->GetControlPtr() != nullptr)
        platform::ui::setButtonState(*other->GetControlPtr(), stored == 1 ? 0 : 1);
    return false;
}

int JBAWndRadioButtonTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                     platform::PlistValue::Array& order) {
    const std::uint8_t* committed = GetControlBlkPtr();
    // Just the chosen button of a pair reports: a stored 0 adds nothing.
    if (committed == nullptr || BlockNumber(committed) == 0 || ini_ == nullptr ||
        ini_->titleKey == nullptr || ini_->secondText == nullptr)
        return 0;
    const std::string title = JBALocalized(*this, ini_->secondText);
    // The record's roles are crossed over here: secondText names the entry and titleKey supplies
    // its value.
    SetSummaryEntry(summary, title,
                    platform::PlistValue::string(JBALocalized(*this, ini_->titleKey)));
    order.push_back(platform::PlistValue::string(title));
    return 0;
}

void JBAWndListCtrlTRAV::
    JBAWndListCtrl_IniData_ConstrainArray_AccessInfo_ValidateArray_ClearArray_usernamein(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, ControlIdList, ControlIdList clear,
        std::optional<std::string> user) {
    // The validate list is accepted but not used; the clear list is the one kept for
    // UIEventHandler.
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(popup, ini, constrain, info,
                                                               std::move(user));
    ini_ = ini;
    clearControlArray = clear;
}

bool JBAWndListCtrlTRAV::UIEventHandler() {
    // Picking the current item again must not touch the listed text fields.
    if (GetValueFromUIDataBlk() == nullptr || NewItem() == OldItem()) return true;
    forEachListed(*this, clearControlArray, [](BaseControlTRAVWatermark& control) {
        // Listed controls that are not text fields are skipped. The correction comes before the
        // base handler acts on the new item.
        if (auto* text = dynamic_cast<TextEditCtrlTRAVWatermark*>(&control)) text->CorrectCtrlUI();
    });
    return PopupControlTRAVWatermark::UIEventHandler();
}

bool JBAWndListCtrlTRAV::SimulationUIEventHandler() {
    PopupControlTRAVWatermark::SimulationUIEventHandler();
    // Reads the simulated choice back from the pop-up, as the base call's result is not used.
    GetValueFromUI();
    return true;
}

int JBAWndListCtrlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                  platform::PlistValue::Array& order) {
    const std::uint8_t* committed = GetControlBlkPtr();
    const JBAWindowState* window = WindowStateOf(*this);
    const JBAPanelState* panel = PanelStateOf(*this);
    // Details entered at print time are not known from this window, so the pop-up then adds no
    // entry.
    if (hideCount() > 0 || committed == nullptr || ini_ == nullptr || ini_->itemKeys == nullptr ||
        window == nullptr || panel == nullptr || window->getbEnterUserDetails())
        return 0;
    const int mode = panel->getAccountMode();
    if (mode != 0 && mode != 1) return 0;
    const std::int32_t item = BlockNumber(committed);
    const char* itemKey = nullptr;
    // Items count from 1 and keys from 0. With two keys, item 2 finds the key at 1, item 3 stops
    // at the closing null and item 0 does not start the loop. Walking instead of indexing keeps a
    // stale number from reading past the list.
    for (std::int32_t at = 0; item >= 1 && ini_->itemKeys[at] != nullptr; ++at) {
        if (at == item - 1) itemKey = ini_->itemKeys[at];
    }
    if (itemKey == nullptr) return 0;
    const std::string title = JBALocalized(*this, "JBA Specify Name");
    SetSummaryEntry(summary, title, platform::PlistValue::string(JBALocalized(*this, itemKey)));
    order.push_back(platform::PlistValue::string(title));
    return 0;
}

}  // namespace trav::TRAV_BUILD
