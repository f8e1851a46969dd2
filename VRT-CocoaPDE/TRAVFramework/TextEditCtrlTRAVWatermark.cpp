/*
 * Runs a text field that keeps its value as zero-padded bytes in two blocks, one for the committed
 * value and one for what was last read from the field. GetValueFromUI fills the second block and
 * records the text's width, Accepts tests that width and the block against the limits and the
 * filter, and SetValueFromUIToControl copies the block over the committed one, so they have to run
 * in that order. The recorded width is shared state that the loading and converting methods
 * overwrite too. While the user types, the formatter applies the maximum width and the filter to
 * each edit.
 */
#include "VRT-CocoaPDE/TRAVFramework/TextEditCtrlTRAVWatermark.h"

#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/InputFilters.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"

namespace trav::TRAV_BUILD {
namespace {

// One byte of the block is left out of the text, as room for the closing zero.
constexpr std::size_t kTextLimit = kTextBlockSize - 1;
constexpr char kAlertIconFile[] = "AlertIcon.png";
constexpr char kAlertOkKey[] = "Alert OK Btn";

// Zero-fills the first 255 bytes and copies at most 255 bytes of the text.
void putText(std::uint8_t* block, std::string_view text) {
    std::memset(block, 0, kTextLimit);
    std::memcpy(block, text.data(), std::min(text.size(), kTextLimit));
}

}  // namespace

bool TextEditFormatterTRAVWatermark::getObjectValue_forString_errorDescription(
    std::string* value, const std::string& text, std::string*) const {
    if (value != nullptr) *value = text;
    return true;
}

// Decides on the whole text as it would be after the edit, not on the typed character alone.
// Without filter data nothing is accepted, which is why InitializeCtrlFormat makes no formatter in
// that case.
bool TextEditFormatterTRAVWatermark::isPartialStringValid_newEditingString_errorDescription(
    const std::string& partial, std::optional<std::string>*, std::string* error) const {
    const bool fits =
        static_cast<std::uint64_t>(trav::GetStringLength(partial)) <= std::uint64_t{maxlength};
    if (FilterDataPtr != nullptr && validateInput(partial, *FilterDataPtr) && fits) return true;
    if (error != nullptr) *error = "String too long.";
    platform::ui::beep();
    return false;
}

// Only the pointers to the limits and the filter are stored, and the formatter is later handed the
// same filter pointer, so both have to outlive the control. Without a user the preference user set
// before stays.
void TextEditCtrlTRAVWatermark::CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(
    QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter) {
    CreateControl(field);
    textEditIniDataPtr = ini;
    setConstrainArray(constrain);
    setAccessInfo(info);
    if (user) setPreferenceUser(std::move(*user));
    textEditFilterDataPtr = filter;
}

bool TextEditCtrlTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                       ppd_file_s* ppd) {
    BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    AllocateValueBlocks(kTextBlockSize);
    setDataBlkSize(kTextBlockSize);
    return InitializeCtrlFormat();
}

// Renews only the formatter; the value blocks and what they hold stay as they are.
bool TextEditCtrlTRAVWatermark::ReInitializeCtrl_withPPD(const platform::BundleInfo*, ppd_file_s*) {
    return InitializeCtrlFormat();
}

// A control without filter, limits or a TextField of the platform works without a formatter, so
// that case counts as success too.
bool TextEditCtrlTRAVWatermark::InitializeCtrlFormat() {
    auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr());
    if (textEditFilterDataPtr == nullptr || textEditIniDataPtr == nullptr || field == nullptr) {
        return true;
    }
    auto made = std::make_unique<TextEditFormatterTRAVWatermark>(textEditFilterDataPtr,
                                                                 textEditIniDataPtr->maximumWidth);
    // The field gets the new formatter before the assignment below destroys the old one; the other
    // way round it would for a moment point to a deleted object. The control owns the formatter
    // and the field only borrows it.
    field->setFormatter(made.get());
    formatter_ = std::move(made);
    return true;
}

std::string_view TextEditCtrlTRAVWatermark::BlockText(const std::uint8_t* block) {
    const auto* chars = reinterpret_cast<const char*>(block);
    // The length is bounded, so a block filled to the limit without a zero is not read past its
    // text.
    return {chars, ::strnlen(chars, kTextLimit)};
}

int TextEditCtrlTRAVWatermark::GetStringLength(const std::optional<std::string>& text) const {
    // The trav:: is needed: inside the class the plain name finds this method, and the string
    // would convert to an optional and call it again without end.
    return text ? trav::GetStringLength(*text) : 0;
}

bool TextEditCtrlTRAVWatermark::SetControlValueToUI() {
    const std::uint8_t* block = GetControlBlkPtr();
    if (block == nullptr) {
        setDataBlkSize(0);
        return false;
    }
    const std::string text(BlockText(block));
    // The width is recorded before the field is checked, so it matches the committed block even
    // when there is no field to show it in and the answer is false.
    setDataBlkSize(static_cast<std::uint32_t>(trav::GetStringLength(text)));
    auto* field = qobject_cast<QLineEdit*>(GetControlPtr());
    if (field == nullptr || accessInfo() == nullptr) return false;
    field->setText(QString::fromStdString(text));
    return true;
}

// The size is ignored: reading ends at the first zero or after 255 bytes, so a shorter value has
// to be zero-terminated. Only the field changes, not the blocks or the recorded width.
bool TextEditCtrlTRAVWatermark::SetExternalValueToUI_size(const void* value, std::size_t) {
    auto* field = qobject_cast<QLineEdit*>(GetControlPtr());
    if (value == nullptr || field == nullptr || accessInfo() == nullptr) return false;
    const auto* chars = static_cast<const char*>(value);
    field->setText(QString::fromUtf8(chars, static_cast<qsizetype>(::strnlen(chars, kTextLimit))));
    return true;
}

bool TextEditCtrlTRAVWatermark::SetControlValueToDefault() {
    std::uint8_t* block = GetControlBlkPtr();
    if (block == nullptr) return true;
    // The whole block is cleared first, so no end of a longer old value remains after a short
    // default, and without limits data the value becomes empty.
    std::memset(block, 0, kTextBlockSize);
    const std::string_view fallback =
        textEditIniDataPtr
            ? std::string_view(textEditIniDataPtr->defaultText,
                               ::strnlen(textEditIniDataPtr->defaultText, kTextLimit))
            : std::string_view();
    std::memcpy(block, fallback.data(), fallback.size());
    setDataBlkSize(static_cast<std::uint32_t>(fallback.size()));
    return true;
}

std::uint8_t* TextEditCtrlTRAVWatermark::GetValueFromUI() {
    std::uint8_t* ui = GetValueFromUIDataBlk();
    auto* field = qobject_cast<QLineEdit*>(GetControlPtr());
    if (field == nullptr || GetControlBlkPtr() == nullptr || accessInfo() == nullptr ||
        ui == nullptr) {
        // With the field, the committed block or the access info missing, the block comes back
        // with its earlier content and the recorded width is not touched; the result can also be
        // null.
        return ui;
    }
    const std::string text = field->text().toStdString();
    const int width = trav::GetStringLength(text);
    std::memset(ui, 0, kTextBlockSize);
    // With 254 one-byte letters and a two-byte character after them, a plain cut at 255 bytes
    // would keep half of that character.
    if (width > 0) {
        // A cut inside a character would make the whole block unreadable later.
        const auto whole = comKorvalenNdLoomfieldScannerMRVStringUtility::
            stringByLimitString_numberOfUtf8ByteMaxLength(text, kTextLimit);
        if (whole) std::memcpy(ui, whole->data(), whole->size());
    }
    // This is the width of the whole field text and not of the part copied, so Accepts judges what
    // was typed even when the block could not hold all of it.
    setDataBlkSize(static_cast<std::uint32_t>(width));
    return ui;
}

bool TextEditCtrlTRAVWatermark::ConvertToTickectData(TextBuffer text) {
    const std::uint8_t* block = GetControlBlkPtr();
    if (block == nullptr) return false;
    // The buffer is cleared first because the copy below ends one byte short of a full block and
    // writes no closing zero of its own.
    std::fill(text.begin(), text.end(), '\0');
    std::memcpy(text.data(), block, kTextLimit);
    return true;
}

const void* TextEditCtrlTRAVWatermark::GetDefaultDataBlk() const {
    return textEditIniDataPtr ? textEditIniDataPtr->defaultText : nullptr;
}

std::size_t TextEditCtrlTRAVWatermark::GetDefaultDataSize() const {
    return textEditIniDataPtr ? ::strnlen(textEditIniDataPtr->defaultText, kTextLimit) : 0;
}

bool TextEditCtrlTRAVWatermark::ConvertFromPreferenceString(const char* text) {
    std::uint8_t* block = GetControlBlkPtr();
    if (text == nullptr || block == nullptr) return false;
    const std::string_view value(text, ::strnlen(text, kTextLimit));
    setDataBlkSize(static_cast<std::uint32_t>(trav::GetStringLength(value)));
    putText(block, value);
    return true;
}

bool TextEditCtrlTRAVWatermark::ConvertToPreferenceString(TextBuffer text) {
    const std::uint8_t* block = GetControlBlkPtr();
    if (block == nullptr) return false;
    const std::string_view value = BlockText(block);
    setDataBlkSize(static_cast<std::uint32_t>(trav::GetStringLength(value)));
    putText(reinterpret_cast<std::uint8_t*>(text.data()), value);
    return true;
}

// An empty field passes even when a minimum is set: with limits of 4 and 8, widths 0, 4 and 8 pass
// and 3 and 9 do not. The width is the one recorded last, so GetValueFromUI has to run first.
bool TextEditCtrlTRAVWatermark::Accepts() {
    const std::uint32_t width = GetDataBlkSize();
    if (textEditIniDataPtr == nullptr || width == 0) return true;
    if (width < textEditIniDataPtr->minimumWidth || width > textEditIniDataPtr->maximumWidth) {
        return false;
    }
    if (textEditFilterDataPtr == nullptr) return true;
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    return ui != nullptr && validateInput(BlockText(ui), *textEditFilterDataPtr);
}

// True means that the value is acceptable, and nothing is invalidated; a refused value also brings
// up the alert. InvalidateDataAndReturnError gives the same answer without it.
bool TextEditCtrlTRAVWatermark::InvalidateData() {
    if (Accepts()) return true;
    ShowErrMsg();
    return false;
}

bool TextEditCtrlTRAVWatermark::InvalidateDataAndReturnError() { return Accepts(); }

void TextEditCtrlTRAVWatermark::SetValueFromUIToControl() {
    std::uint8_t* committed = GetControlBlkPtr();
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    if (committed == nullptr || ui == nullptr) return;
    std::memset(committed, 0, kTextBlockSize);
    // A recorded width of 0 leaves the committed value empty, whatever the other block still
    // holds.
    if (GetDataBlkSize() != 0) std::memcpy(committed, ui, kTextLimit);
}

// Empties the field and its block but not the committed value, which changes only when
// SetValueFromUIToControl runs next. With the width at 0, Accepts then passes.
bool TextEditCtrlTRAVWatermark::CorrectCtrlUI() {
    if (auto* field = qobject_cast<QLineEdit*>(GetControlPtr())) field->clear();
    if (std::uint8_t* ui = GetValueFromUIDataBlk()) std::memset(ui, 0, kTextBlockSize);
    setDataBlkSize(0);
    return true;
}

// The text and its translation come from the filter data and the panel's bundle, so without a
// message key, a panel or a bundle the value is refused with no alert.
void TextEditCtrlTRAVWatermark::ShowErrMsg() {
    const BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (textEditFilterDataPtr == nullptr || textEditFilterDataPtr->errorMessageKey == nullptr ||
        panel == nullptr || !panel->GetPDEBundleRef()) {
        return;
    }
    const platform::BundleInfo& bundle = *panel->GetPDEBundleRef();
    const std::string table = LocalizeTableName.value_or("");
    platform::ui::Alert alert;
    alert.setMessageText("");
    alert.setInformativeText(
        LocalizedControlText(bundle, textEditFilterDataPtr->errorMessageKey, table));
    alert.addButtonWithTitle(LocalizedControlText(bundle, kAlertOkKey, table));
    alert.setIconPath(bundle.path + "/Contents/Resources/" + kAlertIconFile);
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.runModal();
    // Once the alert is closed the field gets the keyboard focus back, so the user can correct the
    // text at once.
    if (ControlPtr) platform::ui::makeFirstResponder(*ControlPtr);
}

}  // namespace trav::TRAV_BUILD
