/*
 * Keeps the text field, stepper and slider of one number showing the same value. Each control
 * finds its partners by position in its current update list: a field expects stepper then slider,
 * a stepper expects field then slider, and a slider expects field then stepper. A committed text
 * goes through the field's formatter, which pushes an accepted number to the group and then stores
 * the text, or an empty one if refused, as the field's UI data. The validation methods later judge
 * that data, so a refused commit shows up there as an empty field. Creation has to come before
 * initialisation, because the formatter and the slider's range are built from the IniData handed
 * over at creation.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkNumberControls.h"

#include <QAbstractSlider>
#include <QSpinBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/TextLists.h"
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Application.h"

namespace trav::watermark {
namespace {

// A commit hands on at most this many bytes of the text.
constexpr std::size_t kCommitBytes = 4;

// Both bounds belong to the range. The value is a long so that a result of atol is compared before
// it is narrowed to 32 bits.
bool InRange(long value, const WMEditValueRange& range) {
    return value >= range.minimum && value <= range.maximum;
}

// The control at a position of a list; none past its end.
BaseControlTRAVWatermark* ListControl(BaseControlTRAVWatermark& owner, ControlIdList list,
                                      int position) {
    if (list == nullptr || owner.GetParentPanel() == nullptr) return nullptr;
    // The list has no length, only a null entry at its end, so every entry before the position is
    // tested first. With two entries, position 3 returns at i = 2 and list[3] is never read.
    for (int i = 0; i < position; ++i) {
        if (list[i] == nullptr) return nullptr;
    }
    return list[position] != nullptr ? owner.GetParentPanel()->GetPanelControl(list[position])
                                     : nullptr;
}

// A negative array number means that no update list is current. Callers get null for that, for a
// missing table and for a short list alike, and treat all of them as a partner that is not there.
BaseControlTRAVWatermark* CurrentUpdateControl(BaseControlTRAVWatermark& owner, int position) {
    const ConstrainArray* tables = owner.constrainArray();
    const std::int32_t index = owner.GetCurrentControlArrayNumber();
    if (tables == nullptr || index < 0) return nullptr;
    return ListControl(owner, ConstrainListAt(tables->updateTable, index), position);
}

// "%d" of the value cut to the field's maximum width.
void WriteIntoField(BaseControlTRAVWatermark* target, const std::string& text) {
    auto* field = dynamic_cast<WMTextEditCtrlTRAV*>(target);
    // A maximum width of 0 also stands for a field without IniData; nothing is written then, so
    // the field keeps its text.
    if (field == nullptr || field->GetEditMaxLength() == 0) return;
    const std::string cut = text.substr(0, field->GetEditMaxLength());
    // The size counts the terminating zero as well as the characters.
    field->SetExternalValueToUI_size(cut.c_str(), cut.size() + 1);
}

}  // namespace

// ---- formatter ----

WMTextEditFormatterTRAV::WMTextEditFormatterTRAV(const TextEditFilterData* filter,
                                                 const WMEditValueRange* range,
                                                 std::uint32_t maxlength,
                                                 WMTextEditCtrlTRAV* brother)
    : TextEditFormatterTRAVWatermark(filter, maxlength),
      editValueRangeDataPtr(range),
      BrotherContrl(brother) {}

// Only the leading number is judged here, not the characters: "12x" reads as 12, and an empty text
// reads as 0, which passes when the range includes 0. The control's own IsNumberValid adds the
// character filter.
bool WMTextEditFormatterTRAV::IsNumberValid(const std::string& text) const {
    return editValueRangeDataPtr != nullptr &&
           InRange(std::atol(text.c_str()), *editValueRangeDataPtr);
}

// Returns true even for a refused text, so the refusal is not reported here; it is left behind as
// empty UI data. With a range of 0 to 100, "500" leaves the buffer empty, the data size becomes 0,
// and the field's InvalidateData later refuses it.
bool WMTextEditFormatterTRAV::getObjectValue_forString_errorDescription(std::string* value,
                                                                        const std::string& text,
                                                                        std::string*) const {
    if (value != nullptr) *value = text;
    // Without this test, leaving a field that was not changed would push its number through the
    // group again. The caller's value is already filled in at this point.
    if (SkipsUnchanged() && lastString && *lastString == text) return true;
    char buffer[kCommitBytes + 1] = {};
    if (IsNumberValid(text)) {
        // Only an accepted text is remembered, so a refused one is judged afresh on the next
        // commit.
        lastString = text;
        // The buffer is one byte longer than the copy limit and starts zeroed, so it stays
        // terminated: "12345" is handed on as "1234".
        std::memcpy(buffer, text.data(), std::min(text.size(), kCommitBytes));
        // The group is told before the UI data is replaced, so the data size that OnRawKeyUp tests
        // is still the one from before this commit.
        if (BrotherContrl != nullptr) BrotherContrl->OnRawKeyUp(buffer);
    }
    if (BrotherContrl != nullptr) BrotherContrl->SetCommittedUIData(buffer);
    return true;
}

// ---- numeric field ----

void WMTextEditCtrlTRAV::
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_ValueRange(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const WMEditValueRange* range) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(field, ini, constrain, info,
                                                                     std::move(user), filter);
    // The range is copied, so the caller's structure need not outlive the call. Without one the
    // member keeps its values, initially 0 to 0, which accepts nothing but 0.
    if (range != nullptr) wmEditValueRangeData = *range;
}

bool WMTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                ppd_file_s* ppd) {
    const bool done = TextEditCtrlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    // Runs whatever the base class returned, and again on reinitialisation. The call is virtual,
    // so a derived field can install a different formatter.
    InitializeCtrlFormat();
    return done;
}

bool WMTextEditCtrlTRAV::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                  ppd_file_s* ppd) {
    const bool done = TextEditCtrlTRAVWatermark::ReInitializeCtrl_withPPD(bundle, ppd);
    InitializeCtrlFormat();
    return done;
}

// Leaves the present formatter in place if the filter, the IniData or the text field is missing.
// The new formatter points at this control and at its range member, so it sees later changes of
// the range and must not outlive the control.
void WMTextEditCtrlTRAV::InitializeCtrlFormat() {
    auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr());
    if (textEditFilterDataPtr == nullptr || textEditIniDataPtr == nullptr || field == nullptr) {
        return;
    }
    auto made = std::make_unique<WMTextEditFormatterTRAV>(
        textEditFilterDataPtr, &wmEditValueRangeData, textEditIniDataPtr->maximumWidth, this);
    // The field is switched to the new formatter before the assignment below destroys the old one;
    // in the other order it would briefly point at a freed object. The new formatter has no last
    // text, so its first commit is not skipped as unchanged.
    field->setFormatter(made.get());
    wmFormatter_ = std::move(made);
}

std::uint32_t WMTextEditCtrlTRAV::GetEditMaxLength() const {
    return textEditIniDataPtr != nullptr ? textEditIniDataPtr->maximumWidth : 0;
}

bool WMTextEditCtrlTRAV::SetExternalValueToUI_size(const void* value, std::size_t size) {
    const bool shown = TextEditCtrlTRAVWatermark::SetExternalValueToUI_size(value, size);
    if (shown) NoteShownText();
    return shown;
}

bool WMTextEditCtrlTRAV::SetControlValueToUI() {
    const bool shown = TextEditCtrlTRAVWatermark::SetControlValueToUI();
    if (shown) NoteShownText();
    return shown;
}

// Reads the text back from the field instead of taking the value that was passed in, so the
// formatter remembers what is really shown. Suppose 40 is committed and the stepper then shows 41:
// if "40" were still the last text, typing 40 again would be skipped and the stepper would stay at
// 41.
void WMTextEditCtrlTRAV::NoteShownText() {
    const auto* ui = reinterpret_cast<const char*>(GetValueFromUI());
    if (ui != nullptr && wmFormatter_) wmFormatter_->SetShownText(ui);
}

void WMTextEditCtrlTRAV::SetCommittedUIData(std::string_view buffer) {
    std::uint8_t* ui = GetValueFromUIDataBlk();
    if (ui == nullptr) return;
    // Clears the whole block so that no old digits survive a shorter text: "5" written over "100"
    // would otherwise read as "500".
    std::memset(ui, 0, kTextBlockSize);
    const std::size_t length = std::min(buffer.size(), kTextBlockSize - 1);
    std::memcpy(ui, buffer.data(), length);
    // The data size leaves out the terminating zero, so an empty buffer gives 0, which the
    // validation methods treat as no entry.
    setDataBlkSize(static_cast<std::uint32_t>(::strnlen(buffer.data(), length)));
}

BaseControlTRAVWatermark* WMTextEditCtrlTRAV::UpdateListControl(int position) {
    return CurrentUpdateControl(*this, position);
}

BaseControlTRAVWatermark* WMTextEditCtrlTRAV::GetLittleArrayForNumberEdit() {
    return UpdateListControl(0);
}

BaseControlTRAVWatermark* WMTextEditCtrlTRAV::GetSliderBarForNumberEdit() {
    return UpdateListControl(1);
}

// Returns 0 without touching the group for a null text or a refused number.
int WMTextEditCtrlTRAV::OnRawKeyUp(void* text) {
    const char* typed = static_cast<const char*>(text);
    if (typed == nullptr) return 0;
    const std::int32_t value = std::atoi(typed);
    // The range is tested only while the field has data; with a data size of 0 the number goes on
    // to the stepper and slider untested.
    if (GetDataBlkSize() != 0 && !InRange(value, wmEditValueRangeData)) return 0;
    if (BaseControlTRAVWatermark* stepper = GetLittleArrayForNumberEdit()) {
        // This also sets the stepper's last value, so its next step is compared with the typed
        // number.
        stepper->SetExternalValueToUI_size(NumberBlock(value), kNumberBlockSize);
    }
    if (BaseControlTRAVWatermark* slider = GetSliderBarForNumberEdit()) {
        slider->SetExternalValueToUI_size(NumberBlock(value), kNumberBlockSize);
    }
    // The qualified name runs the base control's update itself and bypasses any override.
    return BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

void WMTextEditCtrlTRAV::OnLostFocus() {
    Update();
    BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

void WMTextEditCtrlTRAV::RequestControlAction(QWidget*) {
    // Editing has ended: the text is committed as the system commits a field's text.
    if (auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr())) field->objectValue();
    OnLostFocus();
}

// The text stays in pDisplay, which GetCorrectedData hands out, so it has to be a member and not a
// local. At most 23 characters are copied, which leaves the last of the 24 bytes as terminator.
void WMTextEditCtrlTRAV::ShowText(const std::string& text) {
    std::memset(pDisplay, 0, sizeof pDisplay);
    std::memcpy(pDisplay, text.data(), std::min(text.size(), sizeof pDisplay - 1));
    WMTextEditCtrlTRAV::SetExternalValueToUI_size(pDisplay, std::strlen(pDisplay) + 1);
}

// The stepper's number wins over the typed text: the field is rewritten from it. Without a stepper
// or its value the field is merely read again.
bool WMTextEditCtrlTRAV::CorrectCtrlUI() {
    BaseControlTRAVWatermark* stepper = GetLittleArrayForNumberEdit();
    const std::uint8_t* value = stepper != nullptr ? stepper->GetValueFromUI() : nullptr;
    if (value != nullptr) {
        ShowText(std::to_string(BlockNumber(value)));
    } else {
        GetValueFromUI();
    }
    return true;
}

// Both the characters and the number must pass. A missing filter refuses every text.
bool WMTextEditCtrlTRAV::IsNumberValid(const char* text) {
    if (text == nullptr || textEditFilterDataPtr == nullptr) return false;
    return validateDensityInput(text, textEditFilterDataPtr->byteFilter) &&
           InRange(std::atol(text), wmEditValueRangeData);
}

// A hidden or constrained field is not judged, so its contents cannot block the window.
bool WMTextEditCtrlTRAV::ToValidate() {
    return hideCount() == 0 && constrainCount() == 0 && GetValueFromUIDataBlk() != nullptr;
}

// The width is the data size in bytes, both bounds included. Without IniData there is no limit and
// every width passes.
bool WMTextEditCtrlTRAV::WidthWithinBounds() const {
    const std::uint32_t width = GetDataBlkSize();
    return textEditIniDataPtr == nullptr ||
           (width >= textEditIniDataPtr->minimumWidth && width <= textEditIniDataPtr->maximumWidth);
}

// Despite the name, true means that the data is accepted. An empty text, a wrong width, a filtered
// character or a number out of range is refused with one message.
bool WMTextEditCtrlTRAV::InvalidateData() {
    // The framework's check, reported with this field's own message.
    if (!TextEditCtrlTRAVWatermark::InvalidateDataAndReturnError()) {
        ShowErrMsg();
        return false;
    }
    if (!ToValidate()) return true;
    const auto* ui = reinterpret_cast<const char*>(GetValueFromUIDataBlk());
    if (GetDataBlkSize() != 0 && WidthWithinBounds() && IsNumberValid(ui)) return true;
    ShowErrMsg();
    return false;
}

// The silent form: it shows no message of its own and leaves out the width check. The stepper uses
// it while updating its partners.
bool WMTextEditCtrlTRAV::InvalidateDataAndReturnError() {
    if (!TextEditCtrlTRAVWatermark::InvalidateDataAndReturnError()) return false;
    if (!ToValidate()) return true;
    return GetDataBlkSize() != 0 &&
           IsNumberValid(reinterpret_cast<const char*>(GetValueFromUIDataBlk()));
}

void WMTextEditCtrlTRAV::ShowErrMsg() { TextEditCtrlTRAVWatermark::ShowErrMsg(); }

// ---- font-size field ----

// Every key stroke in the field reaches OnRawKeyUp with the field's text.
class WMFontSizeTextEditCtrlTRAV::KeyWatch final : public platform::ui::TextFieldDelegate {
public:
    // Holds a plain reference to the field that owns it, so it must be detached from the text
    // field before that owner goes away.
    explicit KeyWatch(WMFontSizeTextEditCtrlTRAV& field) : field_(field) {}
    void controlTextDidChange(platform::ui::TextField& sender) override {
        // OnRawKeyUp takes a non-const pointer, so it is given a local copy, which lasts for the
        // whole call.
        std::string text = sender.stringValue();
        field_.OnRawKeyUp(text.data());
    }

private:
    WMFontSizeTextEditCtrlTRAV& field_;
};

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// KeyWatch type, which the header only declares.
WMFontSizeTextEditCtrlTRAV::WMFontSizeTextEditCtrlTRAV() = default;
WMFontSizeTextEditCtrlTRAV::~WMFontSizeTextEditCtrlTRAV() {
    if (auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr())) {
        // keys_ is destroyed after this body, so a text field that lives longer must stop pointing
        // at it. A delegate set by someone else is left alone.
        if (field->delegate() == keys_.get()) field->setDelegate(nullptr);
    }
}

bool WMFontSizeTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                        ppd_file_s* ppd) {
    const bool done = WMTextEditCtrlTRAV::InitializeCtrl_withPPD(bundle, ppd);
    if (auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr())) {
        // A repeated initialisation reuses the same watcher, so the delegate pointer the text
        // field already holds stays valid.
        if (!keys_) keys_ = std::make_unique<KeyWatch>(*this);
        field->setDelegate(keys_.get());
    }
    return done;
}

// Unlike the general field, this one makes no range test and moves no slider, because it also runs
// on half-typed text: on the way to 12 the stepper first gets 1, and an emptied field gives 0.
int WMFontSizeTextEditCtrlTRAV::OnRawKeyUp(void* text) {
    const char* typed = static_cast<const char*>(text);
    if (typed == nullptr) return 0;
    const std::int32_t value = std::atoi(typed);
    if (BaseControlTRAVWatermark* stepper = GetLittleArrayForNumberEdit()) {
        stepper->SetExternalValueToUI_size(NumberBlock(value), kNumberBlockSize);
    }
    return BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

bool WMFontSizeTextEditCtrlTRAV::InvalidateData() { return InvalidateDataBlk(); }

bool WMFontSizeTextEditCtrlTRAV::InvalidateDataBlk() {
    const auto* ui = reinterpret_cast<const char*>(GetValueFromUIDataBlk());
    // The range is checked first, and a failure returns at once so that a single message appears.
    // An empty text counts as 0 here.
    if (ui != nullptr && ToValidate() && !InRange(std::atol(ui), wmEditValueRangeData)) {
        ShowErrMsg();
        return false;
    }
    // The qualified name is essential: an unqualified InvalidateData would come back to this
    // method without end.
    return WMTextEditCtrlTRAV::InvalidateData();
}

// ---- stepper ----

void WMLittleArrayControlTRAV::
    CreateControl_IniData_Constrain_AccessInfo_usernamein_titleStr_validateArray(
        QWidget* stepper, const LittleArrayIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, std::optional<std::string> title,
        ControlIdList validate) {
    LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titleStr(
        stepper, ini, constrain, info, std::move(user), std::move(title));
    // Only the pointer is kept, so the list must outlive the control.
    ControlValidateArray = validate;
}

std::int32_t WMLittleArrayControlTRAV::CurrentValue() const {
    const auto* stepper = qobject_cast<const QSpinBox*>(GetControlPtr());
    return stepper != nullptr ? stepper->value() : 0;
}

BaseControlTRAVWatermark* WMLittleArrayControlTRAV::UpdateListControl(int position) {
    return CurrentUpdateControl(*this, position);
}

// Refuses at the first related control that fails, whose InvalidateData shows the message. Ids
// without a control are passed over, and a missing list refuses nothing.
bool WMLittleArrayControlTRAV::InvalidateRelateControlData() {
    for (int i = 0; ControlValidateArray != nullptr && ControlValidateArray[i] != nullptr; ++i) {
        BaseControlTRAVWatermark* control = ListControl(*this, ControlValidateArray, i);
        if (control != nullptr && !control->InvalidateData()) return false;
    }
    return true;
}

bool WMLittleArrayControlTRAV::InvalidateRelateControlDataAndReturnError() {
    for (int i = 0; ControlValidateArray != nullptr && ControlValidateArray[i] != nullptr; ++i) {
        BaseControlTRAVWatermark* control = ListControl(*this, ControlValidateArray, i);
        if (control != nullptr && !control->InvalidateDataAndReturnError()) return false;
    }
    return true;
}

// A step counts only once the related controls validate. If they refuse, their message is the only
// feedback, and neither the stored value nor the last value changes.
void WMLittleArrayControlTRAV::RequestControlAction(QWidget*) {
    const std::int32_t value = CurrentValue();
    if (!InvalidateRelateControlData()) return;
    const LittleArrayIniData* range = Range();
    // An unchanged value ends in a beep too. That is how the end of the range is heard: with a
    // maximum of 100, stepping up from 100 reads 100 again, equal to lastValue.
    if (range != nullptr && value >= range->minimum && value <= range->maximum &&
        value != lastValue) {
        SetExternalValueToUI_size(NumberBlock(value), kNumberBlockSize);
        // The order matters: the number is read into the UI block, copied from there to the
        // control's data, and only then is the event handler run, so that it finds the new value.
        GetValueFromUI();
        SetValueFromUIToControl();
        UIEventHandler();
        lastValue = value;
    } else {
        platform::ui::beep();
    }
}

std::string WMLittleArrayControlTRAV::FieldText(std::int32_t value) const {
    return std::to_string(value);
}

// The field is checked silently first. If it holds a refused text, 0 is returned and that text is
// not overwritten by the stepper's number.
int WMLittleArrayControlTRAV::DoControlUpdateConstrain() {
    const std::int32_t value = CurrentValue();
    if (!InvalidateRelateControlDataAndReturnError()) return 0;
    WriteIntoField(UpdateListControl(0), FieldText(value));
    // The slider follows the stepper as the stepper follows the slider.
    if (auto* slider = dynamic_cast<WMSliderBarControlTRAV*>(UpdateListControl(1))) {
        slider->SetExternalValueToUI_size(NumberBlock(value), kNumberBlockSize);
    }
    return DoBaseControlUpdateConstrain();
}

int WMLittleArrayControlTRAV::DoBaseControlUpdateConstrain() {
    return BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

bool WMLittleArrayControlTRAV::SetExternalValueToUI_size(const void* value, std::size_t size) {
    const bool shown = LittleArrayTRAVWatermark::SetExternalValueToUI_size(value, size);
    // Remembers numbers that come from the field or slider as well. After the field sets 40, an
    // action that still reads 40 beeps, while 41 goes through.
    if (shown) lastValue = BlockNumber(static_cast<const std::uint8_t*>(value));
    return shown;
}

bool WMLittleArrayControlTRAV::SetControlValueToUI() {
    const bool shown = LittleArrayTRAVWatermark::SetControlValueToUI();
    if (shown) lastValue = CurrentValue();
    // Runs whether or not the base class could show the value.
    SimulationUIEventHandler();
    return shown;
}

bool WMLittleArrayControlTRAV::SetDefaultValueToUI() {
    LittleArrayTRAVWatermark::SetDefaultValueToUI();
    return BaseControlTRAVWatermark::SetDefaultValueToUI();
}

// ---- slider ----

void WMSliderBarControlTRAV::CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
    QWidget* slider, const SliderBarIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user) {
    CreateControl(slider);
    sliderBarIniDataPtr = ini;
    setConstrainArray(constrain);
    setAccessInfo(info);
    if (user) setPreferenceUser(std::move(*user));
    setDataBlkSize(kNumberBlockSize);
}

// The range has to be set before any value is shown, because a QAbstractSlider clamps to its
// present range, 0 to 99 by default; a value of 150 shown earlier would end up as 99.
bool WMSliderBarControlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo*, ppd_file_s*) {
    auto* slider = qobject_cast<QAbstractSlider*>(GetControlPtr());
    if (slider != nullptr && sliderBarIniDataPtr != nullptr) {
        slider->setRange(sliderBarIniDataPtr->minimum, sliderBarIniDataPtr->maximum);
    }
    AllocateValueBlocks(kNumberBlockSize);
    return true;
}

// The size is ignored: the value must point to a whole number block. Qt clamps the number to the
// slider's range.
bool WMSliderBarControlTRAV::SetExternalValueToUI_size(const void* value, std::size_t) {
    auto* slider = qobject_cast<QAbstractSlider*>(GetControlPtr());
    if (slider == nullptr || value == nullptr) return false;
    slider->setValue(BlockNumber(static_cast<const std::uint8_t*>(value)));
    return true;
}

std::uint8_t* WMSliderBarControlTRAV::GetValueFromUI() {
    auto* slider = qobject_cast<QAbstractSlider*>(GetControlPtr());
    return ReadIntoUIBlock(*this, slider ? std::optional<int>(slider->value()) : std::nullopt);
}

void WMSliderBarControlTRAV::SetValueFromUIToControl() {
    std::uint8_t* data = GetControlBlkPtr();
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    if (data != nullptr && ui != nullptr) std::memcpy(data, ui, kNumberBlockSize);
}

bool WMSliderBarControlTRAV::ConvertToPreferenceString(TextBuffer text) {
    if (GetControlBlkPtr() == nullptr) return false;
    std::snprintf(text.data(), text.size(), "%d", BlockNumber(GetControlBlkPtr()));
    return true;
}

// Changes the control's data block but not the slider itself. Text without a leading number
// becomes 0, and the range is not checked here.
bool WMSliderBarControlTRAV::ConvertFromPreferenceString(const char* text) {
    if (text == nullptr || GetControlBlkPtr() == nullptr) return false;
    SetBlockNumber(GetControlBlkPtr(), std::atoi(text));
    return true;
}

const void* WMSliderBarControlTRAV::GetDefaultDataBlk() const {
    return sliderBarIniDataPtr ? &sliderBarIniDataPtr->head.defaultValue : nullptr;
}

const void* WMSliderBarControlTRAV::GetIniDataBlk() const {
    return sliderBarIniDataPtr ? &sliderBarIniDataPtr->head.initialValue : nullptr;
}

// Unlike the stepper, the slider validates nothing first, so moving it replaces even a refused
// text in the field.
int WMSliderBarControlTRAV::DoControlUpdateConstrain() {
    const std::int32_t value = BlockNumber(GetValueFromUI());
    WriteIntoField(CurrentUpdateControl(*this, 0), std::to_string(value));
    if (BaseControlTRAVWatermark* stepper = CurrentUpdateControl(*this, 1)) {
        stepper->SetExternalValueToUI_size(NumberBlock(value), kNumberBlockSize);
    }
    return BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

void WMSliderBarControlTRAV::RequestControlAction(QWidget*) {
    // This read also fills the UI block, which the next call copies into the control's data, so it
    // has to come first.
    const std::int32_t value = BlockNumber(GetValueFromUI());
    SetValueFromUIToControl();
    UIEventHandler();
    lastValue = value;
}

}  // namespace trav::watermark
