/*
 * Ties a slider and a stepper each to one PPD option whose choices are numbers. Creation stores
 * the keyword and the range record and empties the choice rows; InitializeCtrl_withPPD then builds
 * the rows, allocates the value blocks and sets the range, and has to run before values are moved.
 * After that, the block is the meeting point: one set of methods copies it to the widget, another
 * reads the widget back. The stepper also fills its block from the choice marked in the PPD when
 * its panel opens, and keeps the last number to notice a click that changed nothing.
 */
#include "VRT-CocoaPDE/TRAVFramework/PPDNumberControlsTRAVWatermark.h"

#include <QAbstractSlider>
#include <QSpinBox>

#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/TextLists.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/window/Application.h"

namespace trav::TRAV_BUILD {
namespace {

// The summary shows at most this many bytes of the title and of the choice's text.
constexpr std::size_t kSummaryTextLimit = 23;

// The cast gives null for a null widget as well as for one of another class, so callers need just
// one test.
QAbstractSlider* sliderOf(QWidget* control) { return qobject_cast<QAbstractSlider*>(control); }
QSpinBox* stepperOf(QWidget* control) { return qobject_cast<QSpinBox*>(control); }

}  // namespace

void PPDSliderBarControlTRAVWatermark::
    CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein(
        QWidget* slider, const char* ppdKey, const SliderBarIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user) {
    CreateNumberControl(slider, constrain, info, std::move(user));
    // The pointer is kept, not the record, so the record has to outlive the slider.
    sliderBarIniDataPtr = ini;
    setDataBlkSize(kNumberBlockSize);
    binding.SetKeyword(ppdKey);
    binding.ClearRows();
}

bool PPDSliderBarControlTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                              ppd_file_s* ppd) {
    BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    QAbstractSlider* slider = sliderOf(GetControlPtr());
    if (slider != nullptr && sliderBarIniDataPtr != nullptr) {
        // Qt clamps a slider's value to its range: with 0 to 10 set here, a later setValue(15)
        // shows 10.
        slider->setRange(sliderBarIniDataPtr->minimum, sliderBarIniDataPtr->maximum);
    }
    binding.BuildRows(*this, ppd);
    AllocateValueBlocks(kNumberBlockSize);
    binding.FillOption(*this, ppd);
    return true;
}

bool PPDSliderBarControlTRAVWatermark::SetControlValueToUI() {
    QAbstractSlider* slider = sliderOf(GetControlPtr());
    if (slider == nullptr || GetControlBlkPtr() == nullptr) return false;
    slider->setValue(BlockNumber(GetControlBlkPtr()));
    return true;
}

// The size is ignored. The bytes are read as a number block, so the caller has to pass a value in
// that layout.
bool PPDSliderBarControlTRAVWatermark::SetExternalValueToUI_size(const void* value, std::size_t) {
    QAbstractSlider* slider = sliderOf(GetControlPtr());
    if (slider == nullptr || value == nullptr || !platform::ui::isControlEnabled(*slider)) {
        return false;
    }
    slider->setValue(BlockNumber(static_cast<const std::uint8_t*>(value)));
    return true;
}

std::uint8_t* PPDSliderBarControlTRAVWatermark::GetValueFromUI() {
    QAbstractSlider* slider = sliderOf(GetControlPtr());
    return ReadIntoUIBlock(*this, slider ? std::optional<int>(slider->value()) : std::nullopt);
}

void PPDLittleArrayControlTRAVWatermark::
    PPDLittleArrayControl_IniData_ppdKey_Constrain_AccessInfo_usernamein(
        QWidget* stepper, const LittleArrayIniData* ini, const char* ppdKey,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user) {
    // The record is copied into a member because the PPD's default is written into it later. A
    // null record stays null, and InitializeCtrl_withPPD then leaves out both the default and the
    // range.
    const LittleArrayIniData* kept = nullptr;
    if (ini != nullptr) {
        iniWithPPDDefault = *ini;
        kept = &iniWithPPDDefault;
    }
    LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titleStr(
        stepper, kept, constrain, info, std::move(user), std::nullopt);
    binding.SetKeyword(ppdKey);
    binding.ClearRows();
    lastValue = 0;
}

bool PPDLittleArrayControlTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                                ppd_file_s* ppd) {
    if (!LittleArrayTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd)) return false;
    if (binding.BuildRows(*this, ppd) && !binding.Rows().empty()) {
        std::optional<std::string> defaultChoice;
        GetUIDefaultFromPPD(ppd, binding.Keyword(), &defaultChoice);
        if (defaultChoice && littleArrayIniDataPtr != nullptr) {
            iniWithPPDDefault.head.defaultValue = ChoiceKeywordNumber(*defaultChoice);
        }
        std::optional<std::string> title;
        GetUITitleFromPPD(ppd, binding.Keyword(), &title);
        titleTextRef = NSStringCreateWithCFString(title);
    }
    // Both blocks are emptied first, so the allocation does not build on what the base
    // initialization left in them.
    ctrlDataBlkPtr.clear();
    ctrlUIDataBlkPtr.clear();
    AllocateValueBlocks(kNumberBlockSize);
    if (littleArrayIniDataPtr != nullptr) {
        SetRange_Max(littleArrayIniDataPtr->minimum, littleArrayIniDataPtr->maximum);
    }
    binding.FillOption(*this, ppd);
    return true;
}

// Fails, leaving the block as it was, when no row is marked or no block exists. Otherwise the
// block is zeroed before the keyword is looked up, so a missing keyword leaves 0 there while
// lastValue keeps its earlier number.
bool PPDLittleArrayControlTRAVWatermark::GetValueToPreset() {
    if (!binding.MarkedPosition(*this) || GetControlBlkPtr() == nullptr) return false;
    SetBlockNumber(GetControlBlkPtr(), 0);
    if (const auto marked = binding.MarkedKeyword(*this)) {
        lastValue = ChoiceKeywordNumber(*marked);
        SetBlockNumber(GetControlBlkPtr(), lastValue);
    }
    return true;
}

// The block has to be filled before it is shown. Without a current PPD both steps are skipped and
// the stepper keeps its number.
int PPDLittleArrayControlTRAVWatermark::Open() {
    const BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (panel != nullptr && panel->GetCurrentPPD() != nullptr) {
        GetValueToPreset();
        SetControlValueToUI();
    }
    return 0;
}

int PPDLittleArrayControlTRAVWatermark::GetSummaryText_orderArray(
    platform::PlistValue::Dictionary& summary, platform::PlistValue::Array& order) {
    if (!ToGetSummaryText() || binding.Rows().empty() || !titleTextRef) return 0;
    const std::int32_t value = BlockNumber(GetControlBlkPtr());
    for (const PPDChoiceEntry& row : binding.Rows()) {
        // The block holds a number, not a position, so it is compared with the number of each
        // row's keyword: 3 finds the row whose keyword reads as 3, wherever it stands. The first
        // match ends the search.
        if (ChoiceKeywordNumber(row[1]) != value) continue;
        const std::string title = CutToUtf8Bytes(*titleTextRef, kSummaryTextLimit);
        SetSummaryEntry(summary, title,
                        platform::PlistValue::string(CutToUtf8Bytes(row[2], kSummaryTextLimit)));
        // The cut title is used here as well as for the dictionary key; the full title would not
        // find the entry once it exceeds the limit.
        order.push_back(platform::PlistValue::string(title));
        break;
    }
    return 0;
}

void PPDLittleArrayControlTRAVWatermark::RequestControlAction(QWidget*) {
    QSpinBox* stepper = stepperOf(GetControlPtr());
    if (stepper == nullptr) return;
    // A spin box at its maximum keeps its value when stepped up: with a maximum of 9 and lastValue
    // 9, the click still arrives with 9, and the handler is not run.
    if (stepper->value() == lastValue) {
        platform::ui::beep();
        return;
    }
    UIEventHandler();
    // Read again after the handler, so lastValue matches what the stepper shows even if the
    // handler moved it.
    lastValue = stepper->value();
}

}  // namespace trav::TRAV_BUILD
