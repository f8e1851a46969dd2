/*
 * Keeps the density fields and steppers in step and shows one toner colour's controls at a time.
 * Text committed in a field passes through the formatter, which calls the field's OnRawKeyUp to
 * set the paired stepper; a stepper change travels back through DoControlUpdateConstrain. Each
 * side finds its partner as the first entry of its own update list, so the order within those
 * lists matters. The colour list detects a change by comparing the index last read into its data
 * block with the current one. Steppers and check box also report to the PPD checker while they
 * initialise.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceControls.h"

#include <QSpinBox>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceFields.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"

namespace trav::TRAV_BUILD {
namespace {

// A commit hands on at most this many bytes of the text.
constexpr std::size_t kCommitBytes = 4;

// The image-options panel of a control of the colour balance window.
ImageOptionsRSLWTRAVPDEmrdak15* PanelOf(const BaseControlTRAVWatermark& control) {
    // Two steps up: the control's panel is the colour balance window, and that window's parent is
    // the image-options panel. The result is null when either is missing or the parent is of
    // another type, so callers test it.
    BasePrintPanelTRAVWatermark* window = control.GetParentPanel();
    return window ? dynamic_cast<ImageOptionsRSLWTRAVPDEmrdak15*>(window->GetParentWnd()) : nullptr;
}

// The first control of the control's current update list.
BaseControlTRAVWatermark* FirstUpdateControl(BaseControlTRAVWatermark& control) {
    // For a field this yields its stepper and for a stepper its field, because both kinds of list
    // name the partner before the gradation view.
    const ConstrainArray* tables = control.constrainArray();
    BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    const std::int32_t index = control.GetCurrentControlArrayNumber();
    if (tables == nullptr || tables->updateTable.empty() || index < 0 || panel == nullptr) {
        return nullptr;
    }
    // Lists end with a null pointer, so a null first entry means an empty list.
    ControlIdList list = ConstrainListAt(tables->updateTable, index);
    return list != nullptr && list[0] != nullptr ? panel->GetPanelControl(list[0]) : nullptr;
}

void RegisterWithChecker(const char* keyword, bool present) {
    if (keyword != nullptr) ::imageoptions::CPPDChecker::Instance().AddCheck(keyword, present);
}

}  // namespace

// ---- density formatter ----

GTextEditFormatterTRAV::GTextEditFormatterTRAV(const TextEditFilterData* filter,
                                               std::uint32_t maxlength, GTextEditCtrlTRAV* brother)
    : TextEditFormatterTRAVWatermark(filter, maxlength), BrotherContrl(brother) {}

// Compares whole strings, so "+1", "01", "-0" and "4" are refused although some of them are
// numbers in range. "" and "-" pass because they occur while typing; Update() later turns them
// into "0".
bool GTextEditFormatterTRAV::IsNumberValid(const std::string& text) {
    static constexpr const char* kAccepted[] = {"", "-", "0", "1", "2", "3", "-1", "-2", "-3"};
    for (const char* accepted : kAccepted) {
        if (text == accepted) return true;
    }
    return false;
}

bool GTextEditFormatterTRAV::getObjectValue_forString_errorDescription(std::string* value,
                                                                       const std::string& text,
                                                                       std::string*) const {
    // Without a field there is no stepper to consult, so the commit fails and the output value is
    // left untouched.
    if (BrotherContrl == nullptr) return false;
    std::string committed = text;
    if (!IsNumberValid(text)) {
        // The stepper's value replaces the refused text, and is what the stepper is handed
        // back: the stepper keeps its value within its range.
        BrotherContrl->CorrectCtrlUI();
        // Valid only after CorrectCtrlUI(), which refreshes the buffer returned here. With the
        // stepper at 2, a typed "7" puts "2" in the field and "2" is committed.
        committed = BrotherContrl->GetCorrectedData();
    }
    if (value != nullptr) *value = committed;
    // One byte longer than the most that is copied and zeroed first, so the text handed to
    // OnRawKeyUp is terminated even when it is cut at four bytes.
    char buffer[kCommitBytes + 1] = {};
    std::memcpy(buffer, committed.data(), std::min(committed.size(), kCommitBytes));
    BrotherContrl->OnRawKeyUp(buffer);
    return true;
}

// ---- density field ----

bool GTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                               ppd_file_s* ppd) {
    const bool done = TextEditCtrlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    // Runs whatever the base call returned; InitializeCtrlFormat() does nothing by itself when the
    // records or the text field are missing.
    InitializeCtrlFormat();
    return done;
}

bool GTextEditCtrlTRAV::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                 ppd_file_s* ppd) {
    const bool done = TextEditCtrlTRAVWatermark::ReInitializeCtrl_withPPD(bundle, ppd);
    InitializeCtrlFormat();
    return done;
}

// Gives the text field a formatter that knows this control. The control owns the formatter and the
// field receives a plain pointer, so the formatter has to live as long as the field may use it.
void GTextEditCtrlTRAV::InitializeCtrlFormat() {
    auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr());
    if (textEditFilterDataPtr == nullptr || textEditIniDataPtr == nullptr || field == nullptr) {
        return;
    }
    auto made = std::make_unique<GTextEditFormatterTRAV>(textEditFilterDataPtr,
                                                         textEditIniDataPtr->maximumWidth, this);
    // The field is switched to the new formatter before the assignment below destroys the old one,
    // so on a second initialisation it is not left pointing at a deleted object.
    field->setFormatter(made.get());
    densityFormatter_ = std::move(made);
}

// Zero stands for a field without its record; the stepper's DoControlUpdateConstrain() then leaves
// the field alone.
std::uint32_t GTextEditCtrlTRAV::GetEditMaxLength() const {
    return textEditIniDataPtr != nullptr ? textEditIniDataPtr->maximumWidth : 0;
}

BaseControlTRAVWatermark* GTextEditCtrlTRAV::GetLittleArrayForNumberEdit() {
    return FirstUpdateControl(*this);
}

void GTextEditCtrlTRAV::ShowText(const char* text) {
    // At most one byte short of the field, so the text always ends inside it.
    const std::size_t length = strnlen(text, sizeof pDisplay - 1);
    // Clears what a longer earlier text left behind. Since this happens before the copy, the
    // argument must not point into pDisplay itself.
    std::memset(pDisplay, 0, sizeof pDisplay);
    std::memcpy(pDisplay, text, length);
    // The size passed on counts the terminating zero: "-2" is sent as 3 bytes.
    TextEditCtrlTRAVWatermark::SetExternalValueToUI_size(pDisplay, length + 1);
    GetValueFromUI();
}

bool GTextEditCtrlTRAV::CorrectCtrlUI() {
    BaseControlTRAVWatermark* stepper = GetLittleArrayForNumberEdit();
    const std::uint8_t* value = stepper != nullptr ? stepper->GetValueFromUI() : nullptr;
    // With no stepper value to copy, the field is only read again and pDisplay keeps its former
    // text. The result is true in both cases, so it does not tell them apart.
    if (value == nullptr) {
        GetValueFromUI();
        return true;
    }
    char text[sizeof pDisplay] = {};
    std::snprintf(text, sizeof text, "%d", BlockNumber(value));
    ShowText(text);
    return true;
}

int GTextEditCtrlTRAV::Update() {
    const std::uint8_t* ui = GetValueFromUI();
    if (ui == nullptr) return 0;
    const std::string_view text = BlockText(ui);
    if (text.empty() || text == "-") ShowText("0");
    return 0;
}

// Moves the stepper to the typed number. atoi gives 0 for "" and "-", so the stepper goes to 0
// even before Update() has rewritten the field. A null text changes nothing.
int GTextEditCtrlTRAV::OnRawKeyUp(void* text) {
    const char* typed = static_cast<const char*>(text);
    if (typed == nullptr) return 0;
    if (BaseControlTRAVWatermark* stepper = GetLittleArrayForNumberEdit()) {
        const std::int32_t value = std::atoi(typed);
        stepper->SetExternalValueToUI_size(&value, kNumberBlockSize);
    }
    return BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

void GTextEditCtrlTRAV::OnLostFocus() {
    // The text is completed first, so the controls updated next do not meet an empty field or a
    // lone "-".
    Update();
    BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

void GTextEditCtrlTRAV::RequestControlAction(QWidget*) {
    // Editing has ended: the text is committed as the system commits a field's text.
    if (auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr())) field->objectValue();
    // Comes after the commit because the formatter lets "" and "-" through; OnLostFocus() then
    // replaces them with "0".
    OnLostFocus();
}

// ---- density steppers ----

bool GLittleArrayControlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                     ppd_file_s* ppd) {
    if (!GBasePPDLittleArrowTRAV::InitializeCtrl_withPPD(bundle, ppd)) return false;
    // Reached only when the base initialisation succeeded. Otherwise the keyword stays unreported,
    // which the checker treats differently from an option reported absent.
    RegisterWithChecker(kPPDMainKey(), ppd != nullptr && !ctrlPPDInfoArrayRef().empty());
    return true;
}

// Both conditions must hold, and a missing panel counts as no. The black steppers override this to
// drop the colour mode condition, since black toner is also used in black and white.
bool GLittleArrayControlTRAV::ToGetSummaryText() {
    ImageOptionsRSLWTRAVPDEmrdak15* panel = PanelOf(*this);
    return panel != nullptr && panel->IsColorBalanceAdjustmentAvailable() &&
           panel->IsColorModeAvailable();
}

bool GBlackLittleArrayControlTRAV::ToGetSummaryText() {
    ImageOptionsRSLWTRAVPDEmrdak15* panel = PanelOf(*this);
    return panel != nullptr && panel->IsColorBalanceAdjustmentAvailable();
}

int GLittleArrayControlTRAV::DoControlUpdateConstrain() {
    auto* field = dynamic_cast<GTextEditCtrlTRAV*>(FirstUpdateControl(*this));
    const auto* stepper = qobject_cast<const QSpinBox*>(GetControlPtr());
    if (field != nullptr && stepper != nullptr && field->GetEditMaxLength() > 0) {
        char text[24] = {};
        std::snprintf(text, sizeof text, "%d", stepper->value());
        // Writes the spin box's number straight into the field. Going through the field's
        // OnRawKeyUp() instead would set this stepper again.
        field->SetExternalValueToUI_size(text, std::strlen(text) + 1);
        field->GetValueFromUI();
    }
    return BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

bool GLittleArrayControlTRAV::SetExternalValueToUI_size(const void* value, std::size_t size) {
    const bool shown = GBasePPDLittleArrowTRAV::SetExternalValueToUI_size(value, size);
    // Recorded only when the base call accepted the value, so a failed write keeps the previous
    // number.
    if (shown) lastValue = BlockNumber(static_cast<const std::uint8_t*>(value));
    return shown;
}

// ---- adjustment check box ----

bool GCheckBoxTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    if (!GBasePPDCheckBoxTRAV::InitializeCtrl_withPPD(bundle, ppd)) return false;
    RegisterWithChecker(kPPDMainKey(), ppd != nullptr && !ctrlPPDInfoArrayRef().empty());
    return true;
}

// ---- target colour list ----

namespace {
platform::ui::PopUpButton* PopUp(const BaseControlTRAVWatermark& list) {
    return dynamic_cast<platform::ui::PopUpButton*>(list.GetControlPtr());
}
}  // namespace

// The index as last read into the data block, which can lag behind the popup; that lag is how the
// constraint methods below notice a new choice. It is -1 without a block.
std::int32_t ColorTargetListCtrlTRAV::UIValue() {
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    return ui != nullptr ? BlockNumber(ui) : -1;
}

std::uint8_t* ColorTargetListCtrlTRAV::GetValueFromUI() {
    platform::ui::PopUpButton* popup = PopUp(*this);
    return ReadIntoUIBlock(*this, popup ? std::optional<int>(popup->currentIndex()) : std::nullopt);
}

bool ColorTargetListCtrlTRAV::SetControlValueToUI() {
    platform::ui::PopUpButton* popup = PopUp(*this);
    if (popup == nullptr || GetControlBlkPtr() == nullptr || GetValueFromUIDataBlk() == nullptr) {
        return false;
    }
    popup->setCurrentIndex(BlockNumber(GetControlBlkPtr()));
    return true;
}

bool ColorTargetListCtrlTRAV::SetExternalValueToUI_size(const void* value, std::size_t) {
    platform::ui::PopUpButton* popup = PopUp(*this);
    if (popup == nullptr || value == nullptr) return false;
    // Only the popup changes here. The data block keeps the earlier index until GetValueFromUI()
    // runs.
    popup->setCurrentIndex(BlockNumber(static_cast<const std::uint8_t*>(value)));
    return true;
}

// Only hides, as no earlier colour needs showing again. A default of 0 hides the 18 fields and
// steppers of cyan, magenta and yellow. A negative default is ignored.
void ColorTargetListCtrlTRAV::InitializeConstrains() {
    const NumberIniDataHead* head = NumberIniHead();
    if (head == nullptr || head->defaultValue < 0 || constrainArray() == nullptr) return;
    HideControlConstrains(ConstrainListAt(constrainArray()->hideTable, head->defaultValue));
}

bool ColorTargetListCtrlTRAV::UIEventHandler() {
    const int chosen = GetCurrentControlArrayNumber();
    BasePrintPanelTRAVWatermark* window = GetParentPanel();
    if (window != nullptr && chosen >= 0 && chosen < ::imageoptions::kBalanceColours) {
        BaseControlTRAVWatermark* next =
            window->GetPanelControl(::imageoptions::kTargetNextFields[chosen]);
        // Tab should lead to the low-density field of the chosen colour, as the other colours'
        // fields are hidden: choosing index 1 makes field 3501 the next stop.
        if (next != nullptr && next->GetControlPtr() != nullptr && GetControlPtr() != nullptr) {
            QWidget::setTabOrder(GetControlPtr(), next->GetControlPtr());
        }
    }
    return PopupControlTRAVWatermark::UIEventHandler();
}

bool ColorTargetListCtrlTRAV::SimulationUIEventHandler() {
    PopupControlTRAVWatermark::SimulationUIEventHandler();
    // Has to follow the base handler. Read earlier, the block would already equal the current
    // choice, and the hide and update methods would return early.
    GetValueFromUI();
    return true;
}

int ColorTargetListCtrlTRAV::DoSelfUpdate() {
    platform::ui::PopUpButton* popup = PopUp(*this);
    ImageOptionsRSLWTRAVPDEmrdak15* panel = PanelOf(*this);
    GPPDListCtrlTRAV* mode = panel ? panel->getcolormodePopupList() : nullptr;
    if (popup == nullptr || mode == nullptr) return 0;
    const bool blackAndWhite = mode->GetCurrentControlArrayNumber() == 1;
    // Starts at 1 so that item 0, black, stays selectable. In the other colour modes the same loop
    // enables the items again and the selection is kept.
    for (int i = 1; i < popup->count(); ++i) popup->setItemEnabled_atIndex(!blackAndWhite, i);
    if (blackAndWhite) popup->setCurrentIndex(0);
    return 0;
}

int ColorTargetListCtrlTRAV::DoControlHideConstrain() {
    if (constrainArray() == nullptr || GetValueFromUIDataBlk() == nullptr) return 0;
    const std::int32_t before = UIValue(), now = GetCurrentControlArrayNumber();
    // Choosing the same colour again changes no visibility.
    if (before == now) return 0;
    HideControlConstrains(ConstrainListAt(constrainArray()->hideTable, now));
    if (before >= 0) ShowControlConstrains(ConstrainListAt(constrainArray()->hideTable, before));
    return 0;
}

int ColorTargetListCtrlTRAV::DoControlUpdateConstrain() {
    if (constrainArray() == nullptr || GetValueFromUIDataBlk() == nullptr) return 0;
    // The gradation view is redrawn only for a new colour. This comparison also depends on the
    // block still holding the earlier index.
    if (UIValue() == GetCurrentControlArrayNumber()) return 0;
    return BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

}  // namespace trav::TRAV_BUILD
