/*
 * Checks, stores and summarizes the text fields of the print-type panel's set-up windows. The
 * product type selects a width record and a character filter, which a formatter applies while the
 * user types and the validation methods apply again to the finished text. Reading a field first
 * ends the edit in progress. User and document names also pass through blocks owned by the panel:
 * a field loads the shared block before it is shown and writes it back on commit, so the windows
 * agree. Passcodes take a separate storage path and appear in the summary as dots.
 */
#include "VRT-CocoaPDE/AccountPDE/PTTextFields.h"

#include <QLineEdit>
#include <cstring>

#include "VRT-CocoaPDE/AccountPDE/JBATextFields.h"
#include "VRT-CocoaPDE/AccountPDE/KeptPassword.h"
#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/TRAVFramework/InputFilters.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"
#include "platform/ui/window/Layout.h"

namespace trav::TRAV_BUILD {
namespace {

constexpr std::int32_t kMailBoxDocumentNameTag = 1045;
constexpr char kMiddleDot[] = "\xEF\xBD\xA5";  // U+FF65

// Filters of the character ranges (UTF-16 units) and of the single bytes.
constexpr InputFilterData kAsciiBytes = {1, {{0x20, 0x7E}}};
// The leading number counts the ranges that follow, so it must change with the list. Bytes 0xA1 to
// 0xDF are the half-width kana of Shift-JIS, 63 codes that match U+FF61 to U+FF9F in the UTF-16
// lists paired with this filter.
constexpr InputFilterData kKanaBytes = {2, {{0x20, 0x7E}, {0xA1, 0xDF}}};
constexpr InputFilterData kDigitBytes = {1, {{0x30, 0x39}}};

// A filter record holds the byte ranges, then the UTF-16 ranges, then the key of the message shown
// when the text is refused.
const TextEditFilterData printTypeUserNameFilterData = {{2, {{0x20, 0x7E}, {0xA0, 0xFF}}},
                                                        {7,
                                                         {{0x20, 0x7E},
                                                          {0xA0, 0xA0},
                                                          {0xA9, 0xA9},
                                                          {0x2122, 0x2122},
                                                          {0x2026, 0x2026},
                                                          {0xF87F, 0xF87F},
                                                          {0xFF61, 0xFF9F}}},
                                                        "Message43"};
const TextEditFilterData printTypeUserNameFilterDataDefault02 = {
    kKanaBytes, {2, {{0x20, 0x7E}, {0xFF61, 0xFF9F}}}, "Message43b"};
const TextEditFilterData printTypeUserNameFilterDataDefault04 = {kAsciiBytes, kAsciiBytes,
                                                                 "Message43c"};
// The two numbers are the minimum and maximum width. A minimum of 1 makes an empty name an error.
const TextEditIniData printTypeUserNameIniData = {"", "", 1, 8};

// A minimum of 0 lets a document name stay empty; the variants below differ in the maximum alone.
const TextEditIniData documentNameIniData = {"", "", 0, 32};
const TextEditIniData documentNameIniDataDefault02 = {"", "", 0, 12};
const TextEditIniData documentNameIniDataDefault03 = {"", "", 0, 64};
const TextEditFilterData documentNameFilterData = {kAsciiBytes, kAsciiBytes, "Message41"};
const TextEditFilterData documentNameFilterDataDefault02 = {
    kKanaBytes, {2, {{0x20, 0x7E}, {0xFF61, 0xFF9F}}}, "Message41b"};
constexpr InputFilterData kDocumentNameDefault03Characters = {6,
                                                              {{0x20, 0x7E},
                                                               {0xA5, 0xA5},
                                                               {0x3040, 0x309F},
                                                               {0x30A0, 0x30FF},
                                                               {0x4E00, 0x9FFF},
                                                               {0xFF01, 0xFF9D}}};
const TextEditFilterData documentNameFilterDataDefault03 = {
    kKanaBytes, kDocumentNameDefault03Characters, "Message41c"};
const TextEditFilterData documentNameFilterDataDefault04 = {kAsciiBytes, kAsciiBytes,
                                                            "Message41b_o"};
const TextEditFilterData mailBoxDocumentNameFilterData = {kAsciiBytes, kAsciiBytes, "Message41_m"};
const TextEditFilterData mailBoxDocumentNameFilterDataDefault02 = {
    kKanaBytes, {2, {{0x20, 0x7E}, {0xFF61, 0xFF9F}}}, "Message41b_m"};
const TextEditFilterData mailBoxDocumentNameFilterDataDefault03 = {
    kKanaBytes, kDocumentNameDefault03Characters, "Message41c_m"};

// Ends the edit in progress in the control's window.
void endEditing(QWidget* control) {
    // An edit still in progress has to be closed before the field is read, or the last typing
    // could be missed.
    if (control != nullptr) platform::ui::makeFirstResponderNone(*control->window());
}

// The length stops at kTextBlockSize - 1, so a block without a terminator is not overrun. The view
// points into the block itself: copy it before the block is rewritten.
std::string_view textOf(const std::uint8_t* block) {
    const char* chars = reinterpret_cast<const char*>(block);
    return {chars, ::strnlen(chars, kTextBlockSize - 1)};
}

}  // namespace

const TextEditIniData printTypeLoginEtxtIniData = {"", "", 1, 32};
const TextEditFilterData printTypeLoginEtxtFilterDataUTF8 = {
    {1, {{0x20, 0xFF}}}, {1, {{0x20, 0xFFFF}}}, "Message64"};
// Three digits at most; the real upper limit comes from the PPD and is checked in InRange.
const TextEditIniData printTypeMBNIniData = {"", "", 1, 3};
const TextEditFilterData printTypeMBNFilterData = {kDigitBytes, kDigitBytes, "Warning22"};
const TextEditIniData printTypeMBNPasswordIniData = {"", "", 0, 20};
const TextEditFilterData printTypeMBNPasswordFilterData = {kDigitBytes, kDigitBytes, "Message40"};

// Replaces the first "[n]" and ends the text at a second one. With the value "99 ", "1 to
// [n]digits[n]" has markers at 5 and 14, so the middle part is 14 - 5 - 3 = 6 characters and the
// result is "1 to 99 digits". Text without a marker comes back unchanged.
std::string FillCountMarker(const std::string& text, const std::string& value) {
    const auto at = text.find("[n]");
    if (at == std::string::npos) return text;
    const auto next = text.find("[n]", at + 3);
    return text.substr(0, at) + value +
           text.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3);
}

// The PDF-driver flag matters for type 4 alone, which then falls through to the general record.
// All three results share the width of 1 to 8; they differ in the filter and in the message for an
// empty name.
PTFieldRecords PTUserIDRecords(std::int32_t productType, bool vrt) {
    if (productType == 2)
        return {&printTypeUserNameIniData, &printTypeUserNameFilterDataDefault02, "Message42b"};
    if (productType == 4 && !vrt)
        return {&printTypeUserNameIniData, &printTypeUserNameFilterDataDefault04, "Message43c"};
    return {&printTypeUserNameIniData, &printTypeUserNameFilterData, "Message42"};
}

// The mail-box flag swaps the filter record, and with it the error message, but not the width. No
// empty-name message is given, because each of these width records has a minimum of 0.
PTFieldRecords PTDocumentNameRecords(std::int32_t productType, bool vrt, bool mailBox) {
    switch (productType) {
        case 2:
            return {&documentNameIniDataDefault02,
                    mailBox ? &mailBoxDocumentNameFilterDataDefault02
                            : &documentNameFilterDataDefault02,
                    nullptr};
        case 3:
            return {&documentNameIniDataDefault03,
                    mailBox ? &mailBoxDocumentNameFilterDataDefault03
                            : &documentNameFilterDataDefault03,
                    nullptr};
        // Types 4 and 5 ignore the mail-box flag unless the PDF driver is in use; with that driver
        // they take the general records below.
        case 4:
        case 5:
            if (!vrt) return {&documentNameIniData, &documentNameFilterDataDefault04, nullptr};
            break;
        default:
            break;
    }
    return {&documentNameIniData,
            mailBox ? &mailBoxDocumentNameFilterData : &documentNameFilterData, nullptr};
}

// Runs on the text as it would be after the edit; false refuses that edit with a beep. The length
// is measured on the whole string, so a paste that goes over the limit is refused rather than cut.
bool PTTextEditFormatterTRAVAccount::isPartialStringValid_newEditingString_errorDescription(
    const std::string& partial, std::optional<std::string>*, std::string* error) const {
    const bool fits =
        static_cast<std::uint64_t>(GetUTF8StringLength(partial)) <= std::uint64_t{maxlength};
    // Without a filter record no edit gets through, unlike LatinWidthAccepted, which then skips
    // the character check.
    if (FilterDataPtr != nullptr && validateInput(partial, *FilterDataPtr) && fits) return true;
    if (error != nullptr) *error = "String too long.";
    platform::ui::beep();
    return false;
}

void PTTextEditCtrlTRAV::
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* summaryKey) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(field, ini, constrain, info,
                                                                     std::move(user), filter);
    summarytextRef = summaryKey;
    // Cleared on each creation; the variant that takes the flag must therefore set it after this
    // call.
    IsVRTPDFDriver = false;
}

// Returns a copy, so the result stays valid when the blocks are rewritten later. A field that
// yields no value reads as empty, which callers treat like an empty entry.
std::string PTTextEditCtrlTRAV::ReadField() {
    endEditing(GetControlPtr());
    const std::uint8_t* ui = GetValueFromUI();
    return ui != nullptr ? std::string(textOf(ui)) : std::string();
}

// First stage of validation: refuses an empty field when its record demands at least one unit of
// width. A control that is not to be validated passes.
bool PTTextEditCtrlTRAV::PreInvalidateData() {
    if (!ToValidate()) return true;
    if (!ReadField().empty() || textEditIniDataPtr == nullptr ||
        textEditIniDataPtr->minimumWidth == 0)
        return true;
    ShowErrMsg();
    return false;
}

// Second stage: refuses text made of spaces alone, which the first stage lets through because it
// is not empty. An empty text goes on to the inherited check.
bool PTTextEditCtrlTRAV::InvalidateData() {
    if (!ToValidate()) return true;
    const std::string text = ReadField();
    if (!text.empty() && IsAllSpace(text)) {
        ShowErrMsg();
        return false;
    }
    return SuperInvalidateData();
}

// Falls back to the key itself when there is no bundle, so an alert still shows something; a null
// key gives an empty string.
std::string PTTextEditCtrlTRAV::LocalizedKey(const char* key) const {
    const platform::BundleInfo* bundle = ::account::pluginBundlePtr();
    if (bundle == nullptr || key == nullptr) return key != nullptr ? key : "";
    return LocalizedControlText(*bundle, key, LocalizeTableName.value_or(""));
}

// Blocks until the alert is dismissed, then returns the focus to the field so that the user can
// correct the entry.
void PTTextEditCtrlTRAV::ShowErrMsg(const std::string& text) {
    const platform::BundleInfo* bundle = ::account::pluginBundlePtr();
    platform::ui::Alert alert;
    alert.setMessageText("");
    alert.setInformativeText(text);
    alert.addButtonWithTitle(LocalizedKey("Alert OK Btn"));
    if (bundle != nullptr) alert.setIconPath(bundle->path + "/Contents/Resources/AlertIcon.png");
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.runModal();
    if (ControlPtr) platform::ui::makeFirstResponder(*ControlPtr);
}

// Tests width first, then characters. With a record of 1 to 8, an empty text and one of width 9
// are both refused; with 0 to 32 the empty text passes before the filter is consulted.
bool PTTextEditCtrlTRAV::LatinWidthAccepted(std::string_view text) const {
    if (textEditIniDataPtr == nullptr) return true;
    const auto width = static_cast<std::uint32_t>(GetUTF8StringLength(text));
    if (text.empty()) return textEditIniDataPtr->minimumWidth == 0;
    if (width < textEditIniDataPtr->minimumWidth || width > textEditIniDataPtr->maximumWidth)
        return false;
    return textEditFilterDataPtr == nullptr || validateInput(text, *textEditFilterDataPtr);
}

// Uses the committed block, not what is being typed. The title goes into the order array only
// together with its dictionary entry, which keeps the two in step. The result is 0 on each path,
// so it doesn't tell whether an entry was added.
int PTTextEditCtrlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                  platform::PlistValue::Array& order) {
    if (!ToGetSummaryText() || summarytextRef == nullptr || GetControlBlkPtr() == nullptr ||
        accessInfo() == nullptr)
        return 0;
    const std::string_view value = textOf(GetControlBlkPtr());
    std::string shown;
    if (accessInfo()->kind == kAccessKindText) {
        shown = value;
    } else if (accessInfo()->kind == kAccessKindPassword) {
        // One middle dot per unit of width: nothing of the passcode is shown.
        for (int unit = 0; unit < trav::GetStringLength(value); ++unit) shown += kMiddleDot;
    } else {
        return 0;
    }
    const std::string title = LocalizedKey(summarytextRef);
    SetSummaryEntry(summary, title, platform::PlistValue::string(shown));
    order.push_back(platform::PlistValue::string(title));
    return 0;
}

// Passcodes must not reach the inherited preference code, so this method and the three after it
// send password fields to the password helpers. The flag passed there separates the
// printer-settings variants (true) from the plain ones (false).
bool PTTextEditCtrlTRAV::SetValueToPreference() {
    if (!IsPasswordField(*this)) return TextEditCtrlTRAVWatermark::SetValueToPreference();
    return StoreFieldPassword(*this, false, "PrintTypePDE");
}

bool PTTextEditCtrlTRAV::SetValueToPreferenceWithPrinterSettings() {
    if (!IsPasswordField(*this))
        return TextEditCtrlTRAVWatermark::SetValueToPreferenceWithPrinterSettings();
    return StoreFieldPassword(*this, true, "PrintTypePDE");
}

bool PTTextEditCtrlTRAV::GetValueFromPreference() {
    if (!IsPasswordField(*this)) return TextEditCtrlTRAVWatermark::GetValueFromPreference();
    return ReadFieldPassword(*this, false, "PrintTypePDE");
}

bool PTTextEditCtrlTRAV::GetValueFromPreferenceWithPrinterSettings() {
    if (!IsPasswordField(*this))
        return TextEditCtrlTRAVWatermark::GetValueFromPreferenceWithPrinterSettings();
    return ReadFieldPassword(*this, true, "PrintTypePDE");
}

// Takes the panel's value into both of the field's own blocks before the inherited method shows
// it. Without this a window would show its older text after the name was changed in another
// window. With no shared block the field keeps its own value.
bool PTSharedTextEditCtrlTRAV::SetControlValueToUI() {
    std::uint8_t* shared = SharedBlock();
    std::uint8_t* committed = GetControlBlkPtr();
    if (shared != nullptr && committed != nullptr) {
        // Whole blocks are copied, so the shared block must hold at least kTextBlockSize bytes.
        std::memcpy(committed, shared, kTextBlockSize);
        if (std::uint8_t* ui = GetValueFromUIDataBlk()) std::memcpy(ui, shared, kTextBlockSize);
    }
    return TextEditCtrlTRAVWatermark::SetControlValueToUI();
}

void PTSharedTextEditCtrlTRAV::SetValueFromUIToControl() {
    // Called for its effect, not its result: the edit is ended and the field read before the
    // blocks are copied.
    ReadField();
    std::uint8_t* committed = GetControlBlkPtr();
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    if (committed == nullptr || ui == nullptr) return;
    std::memcpy(committed, ui, kTextBlockSize);
    // Terminates the text before it is shared, so the panel's block receives a terminated string
    // too.
    committed[kTextBlockSize - 1] = 0;
    if (std::uint8_t* shared = SharedBlock()) std::memcpy(shared, committed, kTextBlockSize);
}

void PTSharedTextEditCtrlTRAV::
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* summaryKey, bool vrt) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        field, ini, constrain, info, std::move(user), filter, summaryKey);
    // Must follow the call above, which resets the flag to false.
    IsVRTPDFDriver = vrt;
}

bool PTSharedTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                      ppd_file_s* ppd) {
    TextEditCtrlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    return InitializeCtrlFormat();
}

// The product type decides the format, so choosing the records again is enough here; neither
// argument is used.
bool PTSharedTextEditCtrlTRAV::ReInitializeCtrl_withPPD(const platform::BundleInfo*, ppd_file_s*) {
    return InitializeCtrlFormat();
}

// The records are kept by pointer and must outlive the control. They are set before the early
// return, so the later checks still work for a PDF driver, which gets no formatter while typing.
void PTSharedTextEditCtrlTRAV::InstallFormat(const TextEditIniData* ini,
                                             const TextEditFilterData* filter) {
    textEditIniDataPtr = ini;
    textEditFilterDataPtr = filter;
    auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr());
    if (IsVRTPDFDriver || field == nullptr || ini == nullptr || filter == nullptr) return;
    auto made = std::make_unique<PTTextEditFormatterTRAVAccount>(filter, ini->maximumWidth);
    // The field receives the new formatter before the assignment to formatter_ releases the old
    // one; the other order would leave the field pointing at a destroyed object for a moment.
    field->setFormatter(made.get());
    formatter_ = std::move(made);
}

// Null when the control has no print-type panel; both users of the block test for that.
std::uint8_t* PTUITextEditCtrlTRAV::SharedBlock() const {
    PTPanelState* panel = PTPanelOf(*this);
    return panel != nullptr ? panel->getPrintTypeUserNameDataBlk() : nullptr;
}

// A control without a panel is treated as product type 0 and gets the general records. The
// empty-name message chosen here is the one PreInvalidateData shows.
bool PTUITextEditCtrlTRAV::InitializeCtrlFormat() {
    const PTPanelState* panel = PTPanelOf(*this);
    const auto records =
        PTUserIDRecords(panel != nullptr ? panel->getPDEType() : 0, IsVRTPDFDriver);
    NULLStringMsg = records.emptyMessage;
    InstallFormat(records.ini, records.filter);
    return true;
}

bool PTUITextEditCtrlTRAV::PreInvalidateData() {
    if (!ToValidate()) return true;
    if (!ReadField().empty() || textEditIniDataPtr == nullptr ||
        textEditIniDataPtr->minimumWidth == 0)
        return true;
    ShowErrMsg(LocalizedKey(NULLStringMsg));
    return false;
}

// Spaces need their own test because the filters accept 0x20. Unlike the base version, this one
// settles the answer itself and does not go on to the inherited check.
bool PTUITextEditCtrlTRAV::InvalidateData() {
    if (!ToValidate()) return true;
    const std::string text = ReadField();
    if ((!text.empty() && IsAllSpace(text)) || !LatinWidthAccepted(text)) {
        ShowErrMsg();
        return false;
    }
    return true;
}

// On cancel the typed text is dropped, so the committed name is what counts. An empty one is
// refused without a message if a name is required; a missing block passes.
bool PTUITextEditCtrlTRAV::PreInvalidateDataOnCancel() {
    const std::uint8_t* committed = GetControlBlkPtr();
    return !(committed != nullptr && textOf(committed).empty() && textEditIniDataPtr != nullptr &&
             textEditIniDataPtr->minimumWidth > 0);
}

void KPTWNDLOGINTECTRL::
    PTWndLoginTECtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* summaryKey, bool vrt) {
    // The caller's record is constant and may be shared, so the login texts are worked out on a
    // member copy. The copy is filled before its address is handed on.
    if (ini != nullptr) loginIni_ = *ini;
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
        field, &loginIni_, constrain, info, std::move(user), filter, summaryKey, vrt);
    SetLoginName(CurrentLoginName());
}

void KPTWNDLOGINTECTRL::SetLoginName(const std::optional<std::string>& loginName) {
    SetLoginNameTexts(loginIni_, loginName, printTypeLoginEtxtFilterDataUTF8);
}

std::uint8_t* PTDUTextEditCtrlTRAV::SharedBlock() const {
    PTPanelState* panel = PTPanelOf(*this);
    return panel != nullptr ? panel->getPrintTypeDocumentNameDataBlk() : nullptr;
}

bool PTDUTextEditCtrlTRAV::InitializeCtrlFormat() {
    const PTPanelState* panel = PTPanelOf(*this);
    // The tag is how the field learns that it sits in the mail-box window, whose messages differ
    // from those of the other set-up windows.
    const bool mailBox = ControlPtr && platform::ui::tagOf(*ControlPtr) == kMailBoxDocumentNameTag;
    const auto records =
        PTDocumentNameRecords(panel != nullptr ? panel->getPDEType() : 0, IsVRTPDFDriver, mailBox);
    InstallFormat(records.ini, records.filter);
    return true;
}

// Since the document records have a minimum of 0, an empty name passes. Spaces alone get no
// special treatment, in contrast to the user name.
bool PTDUTextEditCtrlTRAV::InvalidateData() {
    if (!ToValidate()) return true;
    if (LatinWidthAccepted(ReadField())) return true;
    ShowErrMsg();
    return false;
}

void PTMBNTextEditCtrlTRAV::
    CreateControl_MaxMBNKey_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const char* maxKey, const TextEditIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const TextEditFilterData* filter, const char* summaryKey) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        field, ini, constrain, info, std::move(user), filter, summaryKey);
    kPPDMainKey = maxKey;
    // With a maximum of 0 InRange refuses all numbers, so the field accepts nothing until
    // InitializeCtrl_withPPD has read the limit.
    iMaxMailBoxNumber = 0;
}

bool PTMBNTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                   ppd_file_s* ppd) {
    const bool made = TextEditCtrlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    const int maximum =
        ppd != nullptr && kPPDMainKey != nullptr ? GetMBMaxNumberFromPPD(ppd, kPPDMainKey) : 0;
    // A missing or negative limit becomes 0 rather than wrapping to a huge unsigned maximum.
    iMaxMailBoxNumber = maximum > 0 ? static_cast<std::uint32_t>(maximum) : 0;
    return made;
}

// Accepts 1 up to the PPD's maximum. With a maximum of 50, "007" counts as 7 and passes, while
// "0", "51" and an empty text, which converts to 0, fail. The width test comes first and counts
// leading zeros.
bool PTMBNTextEditCtrlTRAV::InRange(std::string_view text) const {
    if (textEditIniDataPtr != nullptr && text.size() > textEditIniDataPtr->maximumWidth)
        return false;
    // strtol needs a terminated string, which a view does not promise.
    const std::string digits(text);
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    return value >= 1 && static_cast<unsigned long>(value) <= iMaxMailBoxNumber;
}

bool PTMBNTextEditCtrlTRAV::PreInvalidateData() {
    if (!ToValidate()) return true;
    if (InRange(ReadField())) return true;
    ShowInivalidCharErrMsg();
    return false;
}

// Judges the committed number, as the typed one is being dropped. Here a missing block is refused,
// unlike in the user-name field.
bool PTMBNTextEditCtrlTRAV::PreInvalidateDataOnCancel() {
    const std::uint8_t* committed = GetControlBlkPtr();
    return committed != nullptr && InRange(textOf(committed));
}

void PTMBNTextEditCtrlTRAV::ShowInivalidCharErrMsg() {
    const char* key =
        textEditFilterDataPtr != nullptr ? textEditFilterDataPtr->errorMessageKey : nullptr;
    // The space after the number belongs to the replacement, so the words behind the marker don't
    // run into it.
    ShowErrMsg(FillCountMarker(LocalizedKey(key), std::to_string(iMaxMailBoxNumber) + " "));
}

// Strips leading zeros after the inherited commit, so "007" is kept as "7" and the same box has
// one spelling. The recorded size is updated to match the shorter text.
void PTMBNTextEditCtrlTRAV::SetValueFromUIToControl() {
    TextEditCtrlTRAVWatermark::SetValueFromUIToControl();
    std::uint8_t* committed = GetControlBlkPtr();
    if (committed == nullptr) return;
    const std::string_view text = textOf(committed);
    // For "000" the search finds nothing and returns npos; min brings that down to 3, so substr
    // gives an empty string instead of throwing.
    const std::size_t zeros = std::min(text.find_first_not_of('0'), text.size());
    // A real copy is needed here, because the view points into the block that the next statement
    // clears.
    const std::string kept(text.substr(zeros));
    std::memset(committed, 0, kTextBlockSize);
    std::memcpy(committed, kept.data(), kept.size());
    setDataBlkSize(static_cast<std::uint32_t>(kept.size()));
}

// The limit of 20 equals the maximum in printTypeMBNPasswordIniData and is counted in bytes. An
// empty passcode is accepted.
bool PTMBNTextEditCtrlExtTRAV::PreInvalidateData() {
    if (!ToValidate()) return true;
    if (ReadField().size() <= 20) return true;
    ShowErrMsg();
    return false;
}

}  // namespace trav::TRAV_BUILD
