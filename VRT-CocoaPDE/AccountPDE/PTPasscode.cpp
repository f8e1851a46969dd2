/*
 * Handles the secure-print passcode from typing to printing: its field and title, the note window
 * for a passcode that is too short, and the message window. The minimum length comes from the PPD,
 * so the controls must be created and then initialised with the PPD before the checks reflect the
 * printer. The title shows that minimum, and the field tests length and digits when it is
 * validated, cancelled or printed. At print time a short passcode can run the note window modally,
 * and its buttons leave their answer as the job status in the shared panel state.
 */
#include "VRT-CocoaPDE/AccountPDE/PTPasscode.h"

#include <QLabel>
#include <QPixmap>
#include <cstring>

#include "VRT-CocoaPDE/AccountPDE/AccountPanelSteps.h"
#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"
#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/ModalRun.h"

namespace trav::TRAV_BUILD {
namespace {

namespace tags = ::account::print_type_tags;

// Field and title both take the option of this name as their minimum; the field also receives it
// as the name of the attribute that overrides the option.
constexpr char kPasscodeLimitKey[] = "ZRPTPasswdLimit";
// Upper limit used by the length checks and by the range in the summary. The field's own table
// above the filter repeats it as 12, so the two must change together.
constexpr std::size_t kMaximumPasscode = 12;

const TextEditIniData printTypePasswordIniData = {"", "", 1, 12};
// 0x30 to 0x39 are the ASCII digits 0 to 9, the same set that digitsOnly accepts. The message key
// is the one ShowInivalidCharErrMsg localises.
const TextEditFilterData printTypePasswordFilterData = {
    {1, {{0x30, 0x39}}}, {1, {{0x30, 0x39}}}, "Message60"};
const AccessInfo printTypePasswordAccessInfo = {
    kAccessKindPassword, kAccessKindPassword,
    "com.korvalen.nd.kqm.printsettings.PrintTypePasswordTicketKey",
    "com.korvalen.nd.kqm.printsettings.PrintTypePasswordReference"};

// Control lists hold addresses of tags, so the tag needs an object of its own that lives as long
// as the list. The null pointer ends the walk in ShowPanelDefaults.
constexpr std::int32_t kJobTypeListTag = tags::kList;
constexpr const std::int32_t* aboutWndOkButtonDefaultArray[] = {&kJobTypeListTag, nullptr};

// Empty text passes, so whether a passcode may be empty is left to the length checks.
bool digitsOnly(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The search for the terminator stops one byte short of the block size, so a block without one is
// not read past its end. The view points into the block and must not outlive it; the block must
// not be null.
std::string_view textOf(const std::uint8_t* block) {
    const char* chars = reinterpret_cast<const char*>(block);
    return {chars, ::strnlen(chars, kTextBlockSize - 1)};
}

// The option's default choice as digits; none when the option is missing or has no number.
std::optional<int> optionMinimum(ppd_file_s* ppd) {
    if (ppd == nullptr || !CheckPPDKeyIsExist(ppd, kPasscodeLimitKey)) return std::nullopt;
    const int value = GetPWMiniIntValueFromPPD(ppd, kPasscodeLimitKey);
    // -1 is the helper's answer for a choice without a number and must not be taken for a length.
    return value == -1 ? std::nullopt : std::optional<int>(value);
}

// Ends the window's modal run and closes it.
void closeModal(BasePrintPanelTRAVWatermark* window) {
    // The modal run is ended even when there is no window to hide, so the code waiting on it can
    // go on.
    platform::ui::stopModalOfHost(platform::ui::ModalResponseStop);
    if (window != nullptr && window->GetPanelControlPtr() != nullptr)
        window->GetPanelControlPtr()->hide();
}

}  // namespace

void PTPWStaticTextEditControlTRAV::
    CreateControl_MiniPassKey_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const char* miniPassKey, const TextEditIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const TextEditFilterData* filter, const char* titleKey) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        field, ini, constrain, info, std::move(user), filter,
        titleKey != nullptr ? std::optional<std::string>(titleKey) : std::nullopt);
    kPPDMainKey = miniPassKey;
    // Until a PPD supplies a minimum the title is filled with 0.
    iMiniValue = 0;
}

// The framework's part runs without the title because the title text needs the minimum, which is
// read in between. When the option is missing iMiniValue keeps its present value.
bool PTPWStaticTextEditControlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                           ppd_file_s* ppd) {
    SuperInitializeCtrl_withPPD(bundle, ppd);
    if (const auto minimum = ppd != nullptr ? optionMinimum(ppd) : std::nullopt)
        iMiniValue = *minimum;
    return InitializeTitle(bundle);
}

bool PTPWStaticTextEditControlTRAV::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                             ppd_file_s* ppd) {
    return InitializeCtrl_withPPD(bundle, ppd);
}

// Puts the minimum into the marker of the localised title, so a minimum of 4 shows as "4"; a
// negative value leaves the text unfilled. Without a bundle the title is left alone and the call
// still succeeds.
bool PTPWStaticTextEditControlTRAV::InitializeTitle(const platform::BundleInfo* bundle) {
    if (bundle == nullptr) return true;
    if (!summarytextRef) return false;
    const std::string title =
        LocalizedControlText(*bundle, summarytextRef->c_str(), LocalizeTableName.value_or(""));
    ShowText(iMiniValue >= 0 ? FillCountMarker(title, std::to_string(iMiniValue)) : title);
    return true;
}

void PTPWTextEditCtrlTRAV::
    CreateControl_MiniPassKey_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const char* miniPassKey, const TextEditIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const TextEditFilterData* filter, const char* summaryKey) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        field, ini, constrain, info, std::move(user), filter, summaryKey);
    kPPDMainKey = miniPassKey;
    // Without a minimum from the PPD at least one digit is required, so an empty passcode is
    // refused.
    iMinPasscode = 1;
}

// The minimum is settled in rising priority: 1 from creation, then the option, then the attribute.
// An option of 4 with an attribute of 6 gives 6. An attribute of 0 also wins, and an empty
// passcode is then long enough.
bool PTPWTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                  ppd_file_s* ppd) {
    const bool made = TextEditCtrlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    if (textEditIniDataPtr == nullptr || ppd == nullptr) return made;
    if (const auto minimum = optionMinimum(ppd))
        iMinPasscode = static_cast<std::uint32_t>(*minimum);
    // The attribute of the same name wins over the option.
    if (const int minimum = GetSelvanePWMiniIntValueFromPPD(ppd, kPPDMainKey); minimum >= 0)
        iMinPasscode = static_cast<std::uint32_t>(minimum);
    return made;
}

// Both ends are included: with a minimum of 4, lengths 4 and 12 pass while 3 and 13 fail.
bool PTPWTextEditCtrlTRAV::LengthAccepted(std::size_t length) const {
    return length <= kMaximumPasscode && length >= iMinPasscode;
}

// Checks only the length of the text now in the field; InvalidateData adds the digit check.
// Despite the names, true means that the input is acceptable.
bool PTPWTextEditCtrlTRAV::PreInvalidateData() {
    if (!ToValidate()) return true;
    if (LengthAccepted(ReadField().size())) return true;
    ShowInivalidCharErrMsg();
    return false;
}

bool PTPWTextEditCtrlTRAV::InvalidateData() {
    if (!ToValidate()) return true;
    // This call has already shown its message when it fails, so returning at once keeps the user
    // from seeing two.
    if (!PreInvalidateData()) return false;
    const std::string text = ReadField();
    if (text.empty() || digitsOnly(text)) return true;
    ShowInivalidCharErrMsg();
    return false;
}

// Judges the committed passcode and not the text in the field, and shows no message. Without a
// committed block there is nothing valid to go back to, so the answer is false.
bool PTPWTextEditCtrlTRAV::PreInvalidateDataOnCancel() {
    const std::uint8_t* committed = GetControlBlkPtr();
    return committed != nullptr && LengthAccepted(textOf(committed).size());
}

// Separates two kinds of error at print time. With a minimum of 4, "12a" or 13 digits bring the
// ordinary message, while "123" goes to ShowErrMsg, which may run the note window. The result is
// false even if the user presses OK there, so the flag tells the caller that a choice was offered,
// and the job status holds that choice.
bool PTPWTextEditCtrlTRAV::InvalidateDataOnPrintCommand(bool* noteWindowRan) {
    // Cleared before the first return, so the caller never reads a stale value on a path that runs
    // no window.
    if (noteWindowRan != nullptr) *noteWindowRan = false;
    if (!ToValidate()) return true;
    const std::string text = ReadField();
    if ((!text.empty() && !digitsOnly(text)) || text.size() > kMaximumPasscode) {
        ShowInivalidCharErrMsg();
        return false;
    }
    if (text.size() >= iMinPasscode) return true;
    const bool ran = ShowErrMsg();
    if (noteWindowRan != nullptr) *noteWindowRan = ran;
    return false;
}

void PTPWTextEditCtrlTRAV::ShowInivalidCharErrMsg() {
    const char* key =
        textEditFilterDataPtr != nullptr ? textEditFilterDataPtr->errorMessageKey : nullptr;
    ShowErrMsg(FillCountMarker(LocalizedKey(key), std::to_string(iMinPasscode)));
}

// Prefers the note window, which needs the panel, the printer's passcode key and the window
// itself; otherwise the framework's message is shown. The result tells
// InvalidateDataOnPrintCommand which of the two it was.
bool PTPWTextEditCtrlTRAV::ShowErrMsg() {
    PTPanelState* panel = PTPanelOf(*this);
    if (panel != nullptr && panel->IsPPDkeyPassCodeExist() &&
        panel->getPassCodeAboutWndPtr() != nullptr) {
        panel->getPassCodeAboutWndPtr()->RunModel();
        return true;
    }
    TextEditCtrlTRAVWatermark::ShowErrMsg();
    return false;
}

// Adds the passcode to the summary with its length range in the title and a mask as the value. A
// missing window, value, summary key or title control leaves the summary unchanged; the result is
// 0 in each case.
int PTPWTextEditCtrlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                    platform::PlistValue::Array& order) {
    BasePrintPanelTRAVWatermark* window = GetParentPanel();
    if (!ToGetSummaryText() || window == nullptr || GetControlBlkPtr() == nullptr ||
        summarytextRef == nullptr)
        return 0;
    static constexpr std::int32_t kTitleTag = tags::kSecure.passcodeTitle;
    // The minimum is taken from the title control beside the field, looked up by the secure
    // window's tag. A title minimum of 4 gives the range "4 to 12".
    const auto* title =
        dynamic_cast<const PTPWStaticTextEditControlTRAV*>(window->GetPanelControl(&kTitleTag));
    if (title == nullptr || title->getMiniPasscode() < 0) return 0;
    const std::string range =
        std::to_string(title->getMiniPasscode()) + " to " + std::to_string(kMaximumPasscode);
    const std::string shownTitle = FillCountMarker(LocalizedKey(summarytextRef), range);
    std::string mask;
    // One halfwidth middle dot per digit; nothing of the passcode is shown.
    for (std::size_t digit = 0; digit < textOf(GetControlBlkPtr()).size(); ++digit)
        mask += "\xEF\xBD\xA5";
    SetSummaryEntry(summary, shownTitle, platform::PlistValue::string(mask));
    order.push_back(platform::PlistValue::string(shownTitle));
    return 0;
}

bool PTPWTextEditCtrlTRAV::CheckDeviceModelFromPPD_ppdkey(ppd_file_s* ppd, const char* key) {
    return ::account::CheckDeviceModelFromPPD(ppd, key);
}

// The tables passed here are static because the control goes on using them after creation. The
// caller owns the field object.
std::unique_ptr<PTPWTextEditCtrlTRAV> MakeSecurePasscodeField(QWidget* field) {
    auto made = std::make_unique<PTPWTextEditCtrlTRAV>();
    made->CreateControl_MiniPassKey_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        field, kPasscodeLimitKey, &printTypePasswordIniData, nullptr, &printTypePasswordAccessInfo,
        std::string(platform::kCFPreferencesCurrentUser), &printTypePasswordFilterData, "Password");
    return made;
}

// The title passes no value table, access record or user: it only displays text and has nothing to
// store. It gets the same limit key as the field.
std::unique_ptr<PTPWStaticTextEditControlTRAV> MakeSecurePasscodeTitle(QWidget* field) {
    auto made = std::make_unique<PTPWStaticTextEditControlTRAV>();
    made->CreateControl_MiniPassKey_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        field, kPasscodeLimitKey, nullptr, nullptr, nullptr, std::nullopt, nullptr,
        "Password Text");
    return made;
}

void AboutWndOKButtonTRAV::CreateControl_withTitle_withDefaultArray(
    QWidget* button, const char* titleKey, ControlIdList defaults,
    BasePrintPanelTRAVWatermark* window) {
    CreateControl_withTitle(button, titleKey);
    // Inside this class the name means the member, not the list of the same name at the top;
    // CreatePanel passes that list in.
    aboutWndOkButtonDefaultArray = defaults;
    window_ = window;
}

bool AboutWndOKButtonTRAV::AboutWndSetDefaultValueToUI() {
    return window_ != nullptr &&
           ShowPanelDefaults(PTPanelOfWindow(*window_), aboutWndOkButtonDefaultArray);
}

bool AboutWndOKButtonTRAV::UIEventHandler() {
    // The job goes out as a normal one.
    AboutWndSetDefaultValueToUI();
    closeModal(window_);
    if (PTPanelState* panel = window_ != nullptr ? PTPanelOfWindow(*window_) : nullptr)
        panel->setJobStatus(kJobStatusProceed);
    return true;
}

bool AboutWndCancelButtonTRAV::UIEventHandler() {
    PTPanelState* panel = window_ != nullptr ? PTPanelOfWindow(*window_) : nullptr;
    if (panel != nullptr) {
        // GetPanelControl takes the address of a tag, so the constant needs storage.
        static constexpr std::int32_t kSetupTag = tags::kSetup;
        if (BaseControlTRAVWatermark* setup = panel->printTypePanel().GetPanelControl(&kSetupTag);
            setup != nullptr && setup->GetControlPtr() != nullptr)
            platform::ui::makeFirstResponder(*setup->GetControlPtr());
        panel->setJobStatus(kJobStatusCancelled);
    }
    closeModal(window_);
    return true;
}

// Moves the existing controls over to another window by finding the widget with the same tag
// there. The tag is read from the old widget, so the old window must still exist during this call.
// Controls without a widget are skipped.
void PTModalWindowTRAV::SetPanelControlPtr(QWidget* window) {
    BasePrintPanelTRAVWatermark::SetPanelControlPtr(window);
    for (const auto& control : getCtrlGroupArrayRef()) {
        if (QWidget* bound = control->GetControlPtr())
            control->SetControlPtr(FindTagged(window, platform::ui::tagOf(*bound)));
    }
}

// Blocks until a button ends the modal run through closeModal. The result is 0 with or without a
// window, so it says nothing about the user's choice.
int PTModalWindowTRAV::RunModel() {
    if (GetPanelControlPtr() == nullptr) return 0;
    platform::ui::runModalForWindowOfHost(*GetPanelControlPtr());
    return 0;
}

// Binds the note window's widgets by tag and hands each new control to the panel. The buttons keep
// a plain pointer back to this window, which must therefore outlive them.
void AboutWindow::CreatePanel(QWidget* window) {
    BasePrintPanelTRAVWatermark::CreatePanel(window);
    if (auto* icon = qobject_cast<QLabel*>(FindTagged(window, tags::kAboutIcon))) {
        // Without the plug-in bundle there is no path to the picture, and the icon label stays
        // empty.
        if (const platform::BundleInfo* bundle = ::account::pluginBundlePtr())
            icon->setPixmap(QPixmap(
                QString::fromStdString(bundle->path + "/Contents/Resources/AlertIcon.png")));
    }
    auto message = std::make_unique<PTStaticTextEditControlTRAV>();
    message->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        FindTagged(window, tags::kAboutMessage), nullptr, nullptr, nullptr, std::nullopt, nullptr,
        "Message61");
    RunTimeAddNewControl(std::move(message));
    auto ok = std::make_unique<AboutWndOKButtonTRAV>();
    ok->CreateControl_withTitle_withDefaultArray(FindTagged(window, tags::kAboutOK),
                                                 "PT Message OK Btn", aboutWndOkButtonDefaultArray,
                                                 this);
    RunTimeAddNewControl(std::move(ok));
    auto cancel = std::make_unique<AboutWndCancelButtonTRAV>(this);
    cancel->CreateControl_withTitle(FindTagged(window, tags::kAboutCancel),
                                    "PT Message CANCEL Btn");
    RunTimeAddNewControl(std::move(cancel));
}

// Only closes the message window; unlike the note window's buttons it leaves the job status alone.
bool ErrWndOKButtonTRAV::UIEventHandler() {
    closeModal(GetParentPanel());
    return true;
}

void ErrMsgWindow::CreatePanel(QWidget* window) {
    BasePrintPanelTRAVWatermark::CreatePanel(window);
    auto ok = std::make_unique<ErrWndOKButtonTRAV>();
    ok->CreateControl_withTitle(FindTagged(window, tags::kErrOK), "PT Message OK Btn");
    RunTimeAddNewControl(std::move(ok));
}

// The text is set before the run starts because RunModel does not return until the window is
// closed. Without a bundle or key the label shows the marker for a missing translation, and
// without the label the window still runs.
int ErrMsgWindow::Present_withErrMsg(const platform::BundleInfo* bundle, const char* messageKey) {
    if (auto* message =
            qobject_cast<QLabel*>(FindTagged(GetPanelControlPtr(), tags::kErrMessage))) {
        const std::string text =
            bundle != nullptr && messageKey != nullptr
                ? LocalizedControlText(*bundle, messageKey, LocalizeTableName.value_or(""))
                : std::string(kNoTranslation);
        message->setText(QString::fromStdString(text));
    }
    return RunModel();
}

}  // namespace trav::TRAV_BUILD
