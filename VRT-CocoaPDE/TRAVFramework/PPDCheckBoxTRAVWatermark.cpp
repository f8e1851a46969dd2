/*
 * Ties a check box to a True/False PPD option. Initialization reads the title, the choice rows and
 * the default from the PPD by the keyword stored at setup, so setup has to come first. From then
 * on the control block holds the stored state and the UI data block the one being edited. A click
 * runs the base handler and then asks, through the binding, for the matching choice to be marked;
 * a refusal undoes the click. Opening the panel works the other way, from the marked choice to the
 * control block and on to the box.
 */
#include "VRT-CocoaPDE/TRAVFramework/PPDCheckBoxTRAVWatermark.h"

#include <QAbstractButton>

#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/TextLists.h"
#include "platform/ui/controls/ButtonState.h"

namespace trav::TRAV_BUILD {
namespace {

// The summary shows at most this many bytes of the choice's text.
constexpr std::size_t kSummaryTextLimit = 23;

// Null both without a panel and for a panel without a PPD, so callers need test only one pointer.
ppd_file_s* panelPPD(const BaseControlTRAVWatermark& control) {
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    return panel ? panel->GetCurrentPPD() : nullptr;
}

}  // namespace

void PPDCheckBoxTRAVWatermark::PPDCheckBox_ppdKey_IniData_Constrain_AccessInfo_usernamein(
    QWidget* box, const char* ppdKey, const CheckBoxIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user) {
    CheckBox_IniData_Constrain_AccessInfo_usernamein(box, ini, constrain, info, std::move(user));
    if (ini != nullptr) {
        // The member copy is what the control reads from here on: InitializeCtrl_withPPD writes
        // the PPD's default into it, which the caller's const data could not take.
        iniWithPPDDefault = *ini;
        checkboxctrlIniDataPtr = &iniWithPPDDefault;
    }
    binding.SetKeyword(ppdKey);
    // Rows and title belong to the keyword set before; they stay empty until
    // InitializeCtrl_withPPD reads the PPD for the new one.
    binding.ClearRows();
    titleTextRef.reset();
}

bool PPDCheckBoxTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                      ppd_file_s* ppd) {
    BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    std::optional<std::string> title;
    GetUITitleFromPPD(ppd, binding.Keyword(), &title);
    titleTextRef = NSStringCreateWithCFString(title);
    const bool titled = InitializeTitle(titleTextRef);
    if (binding.BuildRows(*this, ppd)) {
        std::optional<std::string> defaultChoice;
        GetUIDefaultFromPPD(ppd, binding.Keyword(), &defaultChoice);
        if (defaultChoice && checkboxctrlIniDataPtr != nullptr) {
            // Only the exact text "True" gives 1; "False" and every other spelling give 0. When
            // the PPD names no default, the value from the caller's data stays.
            iniWithPPDDefault.head.defaultValue = *defaultChoice == "True" ? 1 : 0;
        }
    }
    // A box without a title from the PPD shows and stores nothing.
    if (titled) {
        AllocateValueBlocks(kNumberBlockSize);
        setDataBlkSize(kNumberBlockSize);
    }
    binding.FillOption(*this, ppd);
    // The result is true even when no title or rows were found, so it cannot be used to test for
    // them.
    return true;
}

// Fails without touching the text when there is no title or the control is not a button.
// ReInitializeCtrl_withPPD calls it again with the title kept from the first initialization,
// without reading the PPD.
bool PPDCheckBoxTRAVWatermark::InitializeTitle(const std::optional<std::string>& title) {
    auto* button = qobject_cast<QAbstractButton*>(GetControlPtr());
    if (!title || button == nullptr) return false;
    button->setText(QString::fromStdString(*title));
    return true;
}

bool PPDCheckBoxTRAVWatermark::SetControlValueToUI() {
    if (GetControlBlkPtr() == nullptr || !ControlPtr) return false;
    // The states before and after are compared because a successful set may leave the box as it
    // was, and only a real change may raise the changed flag.
    const std::optional<int> before = platform::ui::buttonState(*ControlPtr);
    const bool done = platform::ui::setButtonState(*ControlPtr, BlockNumber(GetControlBlkPtr()));
    if (platform::ui::buttonState(*ControlPtr) != before) setValueDidChange(true);
    return done;
}

bool PPDCheckBoxTRAVWatermark::RestorePPD(ppd_file_s* ppd) {
    if (ppd == nullptr || binding.Keyword() == nullptr || GetControlBlkPtr() == nullptr) {
        return false;
    }
    const std::int32_t state = BlockNumber(GetControlBlkPtr());
    // A negative state means there is nothing to mark and counts as success. A state such as 2 has
    // no choice position and fails.
    return state < 0 || PPDMarkOptionByIndex_withIndex(ppd, state);
}

// Column 1 of a row is the choice's keyword, and only the first row is looked at. With rows True,
// False, state 1 gives position 0 and state 0 gives position 1; with False first, state and
// position are equal.
int PPDCheckBoxTRAVWatermark::ChoicePositionOfState(std::int32_t state) const {
    if (binding.Rows().empty() || (state != 0 && state != 1)) return -1;
    const bool falseFirst = binding.Rows().front()[1] == "False";
    return falseFirst ? state : 1 - state;
}

bool PPDCheckBoxTRAVWatermark::PPDMarkOptionByIndex_withIndex(ppd_file_s* ppd, int state) {
    const int position = ChoicePositionOfState(state);
    return position >= 0 && binding.AskToMark(*this, ppd, position);
}

bool PPDCheckBoxTRAVWatermark::UIEventHandler() {
    // Read before the base handler runs, so that a refused click can be taken back to the state it
    // started from.
    const std::int32_t previous = BlockNumber(GetValueFromUIDataBlk());
    const bool answer = BaseControlTRAVWatermark::UIEventHandler();
    ppd_file_s* ppd = panelPPD(*this);
    if (ppd == nullptr) return answer;
    if (SetPPD(ppd)) {
        GetParentPanel()->UpdateConflictsPanelControlFromPPD(ppd);
        setValueDidChange(true);
    } else if (ControlPtr && GetValueFromUIDataBlk() != nullptr) {
        // The PPD keeps the old choice: so do the box, its constraints and its UI block.
        platform::ui::setButtonState(*ControlPtr, previous);
        // The base handler runs again only after the box is reset, so it works from the old state.
        // The block is written last, so the old number stands whatever that run stored.
        BaseControlTRAVWatermark::UIEventHandler();
        SetBlockNumber(GetValueFromUIDataBlk(), previous);
    }
    return answer;
}

// Unlike RestorePPD, which marks the state in the control block, this marks the one now read from
// the UI.
bool PPDCheckBoxTRAVWatermark::SetPPD(ppd_file_s* ppd) {
    if (ppd == nullptr || binding.Keyword() == nullptr) return false;
    const std::uint8_t* ui = GetValueFromUI();
    if (ui == nullptr) return false;
    const std::int32_t state = BlockNumber(ui);
    return state < 0 || PPDMarkOptionByIndex_withIndex(ppd, state);
}

// The override of SetValueToTicket_withParam writes nothing and reports success; this is the way
// to the base class's version.
bool PPDCheckBoxTRAVWatermark::BaseSetValueToTicket_withParam(
    platform::print::PMPrintSettings settings, bool lock) {
    return BaseControlTRAVWatermark::SetValueToTicket_withParam(settings, lock);
}

bool PPDCheckBoxTRAVWatermark::GetDefaultValueFromPPD_withValue(const char* choice,
                                                                std::int32_t* value) const {
    // The value is written even when the answer is false: a null choice stores 0, and a known
    // choice without rows is still translated.
    if (value == nullptr) return false;
    *value = choice != nullptr && std::string_view(choice) == "True" ? 1 : 0;
    return !binding.Rows().empty() && choice != nullptr;
}

bool PPDCheckBoxTRAVWatermark::GetValueToPreset() {
    if (!binding.MarkedPosition(*this) || GetControlBlkPtr() == nullptr) return false;
    // With a marked position but no marked keyword the block keeps its number and the answer is
    // still true.
    if (const auto marked = binding.MarkedKeyword(*this)) {
        SetBlockNumber(GetControlBlkPtr(), *marked == "True" ? 1 : 0);
    }
    return true;
}

int PPDCheckBoxTRAVWatermark::Open() {
    if (ppd_file_s* ppd = panelPPD(*this)) {
        // The order matters: GetValueToPreset fills the control block that SetControlValueToUI
        // shows, and the event is simulated only once the box shows the marked choice.
        UpdateConflictsPanelControlFromPPD(ppd);
        GetValueToPreset();
        SetControlValueToUI();
        SimulationUIEventHandler();
    }
    return 0;
}

bool PPDCheckBoxTRAVWatermark::SetDefaultValueToUI() {
    if (!CheckBoxTRAVWatermark::SetDefaultValueToUI() || GetParentPanel() == nullptr) {
        return false;
    }
    if (ppd_file_s* ppd = panelPPD(*this)) SetPPD(ppd);
    return true;
}

int PPDCheckBoxTRAVWatermark::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                        platform::PlistValue::Array& order) {
    if (!titleTextRef || GetControlBlkPtr() == nullptr) return 0;
    const int position = ChoicePositionOfState(BlockNumber(GetControlBlkPtr()));
    if (position < 0 || static_cast<std::size_t>(position) >= binding.Rows().size()) return 0;
    // Column 2 of the row is the choice's display text. The entry and the order list use the same
    // title, so the one can be found through the other.
    SetSummaryEntry(summary, *titleTextRef,
                    platform::PlistValue::string(
                        CutToUtf8Bytes(binding.Rows()[position][2], kSummaryTextLimit)));
    order.push_back(platform::PlistValue::string(*titleTextRef));
    return 0;
}

}  // namespace trav::TRAV_BUILD
