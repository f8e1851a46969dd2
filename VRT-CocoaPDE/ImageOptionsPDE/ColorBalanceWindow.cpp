/*
 * Builds the colour balance window's controls over views found by tag, then runs the window
 * modally. Creation goes through the base class first and then adds the controls kind by kind.
 * Each control is handed over to the window, so targetList_ and adjustCheckBox_ are plain pointers
 * that own nothing, while view_ is owned here and lent to the gradation control. Each activation
 * puts the current values into the controls before the modal run, but the enabling rules are laid
 * only at the first one.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceWindow.h"

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsButtons.h"
#include "platform/bundle/BundleResources.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/ModalRun.h"

namespace trav::TRAV_BUILD {
namespace {

using namespace ::imageoptions;

const std::string kUser{platform::kCFPreferencesCurrentUser};

// Hands the control over to the window and returns a plain pointer of its concrete type. The
// pointer has to be taken before the move, which leaves the unique_ptr empty.
template <class Control>
Control* Keep(BasePrintPanelTRAVWatermark& window, std::unique_ptr<Control> control) {
    Control* kept = control.get();
    window.RunTimeAddNewControl(std::move(control));
    return kept;
}

}  // namespace

ColorBalanceWndTRAV::ColorBalanceWndTRAV() = default;
ColorBalanceWndTRAV::~ColorBalanceWndTRAV() = default;

// Null before the window exists as well as when no view carries the tag; callers that test the
// result leave that control out.
QWidget* ColorBalanceWndTRAV::Tagged(std::int32_t tag) const {
    return windowRef ? platform::ui::findViewWithTag(*windowRef, tag) : nullptr;
}

void ColorBalanceWndTRAV::ColorBalanceWnd_theWinTitleStr(QWidget* window, std::string titleKey) {
    // The panel made itself the parent before creating the window; creation clears it.
    BasePrintPanelTRAVWatermark* panel = GetParentWnd();
    PopupWinInPanel_theWinTitleStr(window, std::move(titleKey));
    SetParenetPane(panel);
    // Creation order matters to readers of the control list: the gradation control, which takes
    // its values from the steppers, is made after them.
    AddStaticTexts();
    AddButtons();
    AddTargetListAndCheckBox();
    AddDensityFields();
    AddDensitySteppers();
    AddGradationView();
}

void ColorBalanceWndTRAV::AddStaticText(std::int32_t tag, const char* key) {
    QWidget* widget = Tagged(tag);
    if (widget == nullptr) return;
    auto text = std::make_unique<StaticTextEditControlTRAVWatermark>();
    text->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        widget, nullptr, nullptr, nullptr, std::nullopt, nullptr, std::string(key));
    Keep(*this, std::move(text));
}

// A range has two texts: a title of its own and a scope text, for which all three ranges share one
// key.
void ColorBalanceWndTRAV::AddStaticTexts() {
    static constexpr const char* kRangeTitles[kBalanceRanges] = {"Low Density Scope Statics Text",
                                                                 "Mid Density Scope Statics Text",
                                                                 "High Density Scope Statics Text"};
    AddStaticText(gTrgtClrTitleID, "Target Color Statics Text");
    for (int r = 0; r < kBalanceRanges; ++r) {
        AddStaticText(kDensityTitleTags[r], kRangeTitles[r]);
        AddStaticText(kDensityScopeTags[r], "Density Scope Statics Text");
    }
}

void ColorBalanceWndTRAV::AddButtons() {
    auto cancel = std::make_unique<GCancelButtonTRAV>();
    cancel->CreateControl_withTitle(Tagged(gClrBlncCancelBtnID), "Cancel Button Text");
    Keep(*this, std::move(cancel));
    auto ok = std::make_unique<GOKButtonTRAV>();
    ok->CreateControl_withTitle(Tagged(gClrBlncOKBtnID), "OK Button Text");
    Keep(*this, std::move(ok));
    auto restore = std::make_unique<GRestoreDefaultButtonTRAV>();
    restore->CreateControl_withTitle(Tagged(gClrBlncRestoreBtnID), "Restore Default Button Text");
    Keep(*this, std::move(restore));
    auto help = std::make_unique<GHelpButtonTRAV>();
    help->CreateControl_withHelpName(Tagged(gClrBlncHelpBtnID), "ColorBalance.htm");
    Keep(*this, std::move(help));
}

void ColorBalanceWndTRAV::AddTargetListAndCheckBox() {
    if (QWidget* widget = Tagged(gTrgtClrLboxID)) {
        auto list = std::make_unique<ColorTargetListCtrlTRAV>();
        list->CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
            widget, &kTargetColorListIni, &kTargetColorListConstraints, &kTargetColorListAccess,
            kUser);
        // Remembered for InitializePaneConstrains; it stays null when the view is absent, and the
        // constraints are then skipped.
        targetList_ = Keep(*this, std::move(list));
    }
    if (QWidget* widget = Tagged(gAdjustClrBlncCboxID)) {
        auto box = std::make_unique<GCheckBoxTRAV>();
        // The box is bound to a PPD keyword, whereas the target colour list above is made without
        // one.
        box->PPDCheckBox_ppdKey_IniData_Constrain_AccessInfo_usernamein(
            widget, kColorBalanceAdjustment, &kAdjustBalanceCheckBoxIni, &kAdjustBalanceConstraints,
            nullptr, kUser);
        adjustCheckBox_ = Keep(*this, std::move(box));
    }
}

void ColorBalanceWndTRAV::AddDensityFields() {
    for (int r = 0; r < kBalanceRanges; ++r) {
        for (int c = 0; c < kBalanceColours; ++c) {
            // The tag tables have the range as row and the colour as column, so [2][1] is the high
            // range of cyan.
            QWidget* widget = Tagged(kDensityFieldTags[r][c]);
            if (widget == nullptr) continue;
            auto field = std::make_unique<GTextEditCtrlTRAV>();
            field->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(
                widget, &kDensityFieldIni, DensityFieldConstraints(r, c), &kDensityFieldAccess,
                kUser, &kDensityFieldFilter);
            Keep(*this, std::move(field));
        }
    }
}

void ColorBalanceWndTRAV::AddDensitySteppers() {
    // Black first, then cyan, magenta and yellow, each low, mid, high.
    for (int c = 0; c < kBalanceColours; ++c) {
        for (int r = 0; r < kBalanceRanges; ++r) {
            QWidget* widget = Tagged(kDensityStepperTags[r][c]);
            if (widget == nullptr) continue;
            // Column 0 is black, whose three steppers need a class of their own; the other nine
            // share the common one.
            std::unique_ptr<GLittleArrayControlTRAV> stepper =
                c == 0 ? std::make_unique<GBlackLittleArrayControlTRAV>()
                       : std::make_unique<GLittleArrayControlTRAV>();
            // The PPD keyword goes to the stepper and not to the field beside it, so the stepper
            // is the control tied to the printer option.
            stepper->PPDLittleArrayControl_IniData_ppdKey_Constrain_AccessInfo_usernamein(
                widget, &kDensityStepperIni, kDensityKeywords[r][c],
                DensityStepperConstraints(r, c), nullptr, kUser);
            Keep(*this, std::move(stepper));
        }
    }
}

void ColorBalanceWndTRAV::AddGradationView() {
    // The cast gives null for an absent view and for one that is no image view; view_ then stays
    // empty and gradationView() returns null.
    auto* widget = dynamic_cast<platform::ui::ImageView*>(Tagged(gClrBlncImgHviewID));
    if (widget == nullptr) return;
    // Made before the control, which is given the bare pointer and does not own the view.
    view_ = std::make_unique<QVGradsView>(widget);
    auto control = std::make_unique<GHIViewControlTRAV>();
    control->GHIViewControl_ControlMap_viewTag(view_.get(), kGradationMap, gClrBlncImgHviewID);
    Keep(*this, std::move(control));
}

int ColorBalanceWndTRAV::ActivateWindow() {
    if (!windowRef) return 0;
    SetCurrentValueToUI();
    // Done at the first opening only, after the values are in place; later openings keep the
    // enabled and disabled states that have built up since.
    if (!opened_) {
        InitializePaneConstrains();
        opened_ = true;
    }
    platform::ui::runModalForWindowOfHost(*windowRef);
    return 0;
}

void ColorBalanceWndTRAV::InitializePaneConstrains() {
    if (targetList_ != nullptr) targetList_->InitializeConstrains();
    // The box's UI state starts unchecked: its list is laid as the target colour's is, and the
    // changes since are counted against it.
    if (adjustCheckBox_ != nullptr && adjustCheckBox_->constrainArray() != nullptr) {
        adjustCheckBox_->DisableControlConstrains(
            ConstrainListAt(adjustCheckBox_->constrainArray()->disableTable, 0));
    }
}

// Has each control that has a widget take over what the user sees; controls without one are passed
// over. The result is 0 in every case.
int ColorBalanceWndTRAV::SycValueFromUI() {
    for (const auto& control : getCtrlGroupArrayRef()) {
        if (control->GetControlPtr() != nullptr) control->GetValueFromUI();
    }
    return 0;
}

}  // namespace trav::TRAV_BUILD
