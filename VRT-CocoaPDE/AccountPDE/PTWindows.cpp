/*
 * Builds the set-up windows from tagged controls and runs their OK, Cancel and Default buttons.
 * Each builder hands its window to the base, then adds titles, fields, the document-name list and
 * the buttons, looking each control up by tag. Opening a window shows the current values, lays the
 * list's constraint and runs it modally. OK checks the controls and then commits them; Cancel
 * commits nothing and may put the job type back to its default. The document-name list copies its
 * number to and from a block owned by the panel, so the windows agree on it.
 */
#include "VRT-CocoaPDE/AccountPDE/PTWindows.h"

#include <cstring>

#include "VRT-CocoaPDE/AccountPDE/AccountPanelSteps.h"
#include "VRT-CocoaPDE/AccountPDE/ClockControlTRAV.h"
#include "VRT-CocoaPDE/AccountPDE/PTPasscode.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/ModalRun.h"

namespace trav::TRAV_BUILD {
namespace {

namespace tags = ::account::print_type_tags;

// Adjacent string literals join at compile time, so the argument must be a literal, not a
// variable. The macro is undefined again after the access records.
#define PT_KEY(name) "com.korvalen.nd.kqm.printsettings." name
const AccessInfo printTypeUserNameAccessInfo = {kAccessKindText, kAccessKindText,
                                                PT_KEY("PrintTypeUserNameTicketKey"),
                                                PT_KEY("PrintTypeUserNameReference")};
// Has the same ticket key as the user ID record, so login name and user ID share one ticket entry.
// The secure window adds one field or the other, not both. The null means this record has no
// reference key.
const AccessInfo printTypeLoginEtxtAccessInfo = {kAccessKindText, kAccessKindText,
                                                 PT_KEY("PrintTypeUserNameTicketKey"), nullptr};
const AccessInfo documentNameAccessInfo = {kAccessKindText, kAccessKindText,
                                           PT_KEY("DocumentNameTicketKey"),
                                           PT_KEY("DocumentNameReference")};
// The document-name type is a number, 1 for the first list item and 2 for the second, hence the
// number kind where the name itself uses text.
const AccessInfo documentNameListAccessInfo = {kAccessKindNumber, kAccessKindNumber,
                                               PT_KEY("DocumentNameTypeTicketKey"),
                                               PT_KEY("DocumentNameTypeReference")};
const AccessInfo printTypeMBNAccessInfo = {kAccessKindText, kAccessKindText,
                                           PT_KEY("PrintTypeMBNTicketKey"),
                                           PT_KEY("PrintTypeMBNReference")};
// The password kind sets this record apart from the text records above.
const AccessInfo printTypeMBNPasswordAccessInfo = {kAccessKindPassword, kAccessKindPassword,
                                                   PT_KEY("PrintTypeMBNPasswordTicketKey"),
                                                   PT_KEY("PrintTypeMBNPasswordReference")};
#undef PT_KEY

// The order counts: the first item is the automatic name and the second the entered one, matching
// the entries of DocumentNameLists::disables and the numbers 1 and 2 in the value blocks. The null
// ends the list.
const char* const documentNameListItems[] = {"Document Name Type Auto",
                                             "Document Name Type Enter Name", nullptr};
const char* const mailBoxDocumentNameListItems[] = {
    "MailBox Document Name Type Auto", "MailBox Document Name Type Enter Name", nullptr};
// Starting values only. PTListCtrlExtTRAV copies the record and sets the head's reserved and
// defaultValue in its copy by product type.
constexpr ListCtrlIniData documentNameListIniData = {{0, 1, -1}, documentNameListItems};
constexpr ListCtrlIniData mailBoxDocumentNameListIniData = {{0, 1, -1},
                                                            mailBoxDocumentNameListItems};

// The constraint and validation lists of one window's document-name list: the automatic name
// disables the field and its title.
template <const tags::SetupWindowTags& Tags>
struct DocumentNameLists {
    // The tags are copied into static members because the lists below hold pointers to them, which
    // must stay valid for the whole run.
    static constexpr std::int32_t field = Tags.document, title = Tags.documentTitle;
    static constexpr const std::int32_t* disabled[] = {&field, &title, nullptr};
    static constexpr const std::int32_t* nothing[] = {nullptr};
    // The control checked before the list changes its item: the name field alone, since the title
    // holds no input.
    static constexpr const std::int32_t* validated[] = {&field, nullptr};
    // One entry for each list item, in item order: the automatic name disables field and title,
    // the entered name disables nothing. A new item needs an entry here too.
    static constexpr ControlIdList disables[] = {disabled, nothing};
    static constexpr ConstrainArray constrain{disables, {}, {}, {}};
};
using sampledocumentNameListConstrainInfoPtr = DocumentNameLists<tags::kSample>;
using securedocumentNameListConstrainInfoPtr = DocumentNameLists<tags::kSecure>;
using delayeddocumentNameListConstrainInfoPtr = DocumentNameLists<tags::kDelayed>;
using mailboxdocumentNameListConstrainInfoPtr = DocumentNameLists<tags::kMailBox>;

constexpr std::int32_t kJobTypeListTag = tags::kList;
// What Cancel resets: just the job-type list. The null ends the list, and a further control would
// go before it.
constexpr const std::int32_t* setupWndCancelBtnDefaultArrays[] = {&kJobTypeListTag, nullptr};

// The preferences constant for the current-user domain, not a person's name. The string is built
// on the first call and lives to the end of the program, so the reference stays valid.
const std::string& currentUser() {
    static const std::string user(platform::kCFPreferencesCurrentUser);
    return user;
}

}  // namespace

// Works in two passes: every control must pass its checks before any value is committed, so a
// refused field leaves the committed values as they were. Despite their names, PreInvalidateData
// and InvalidateData return true when the input is accepted.
bool SetupWndOKButtonTRAV::UIEventHandler() {
    window_->SycValueFromUI();
    for (const auto& control : window_->getCtrlGroupArrayRef()) {
        // The failing field has shown its message; the window stays open.
        if (!control->PreInvalidateData() || !control->InvalidateData()) return false;
    }
    // Commits the values; document-name type and shared text fields also reach the panel here, for
    // the other windows to show.
    window_->SetValueFromUIToControl();
    PTPanelState* panel = PTPanelOfWindow(*window_);
    // Index 3 is the delayed job. The flag tells a later Cancel that this window has been
    // confirmed once, so that Cancel may leave the job type selected.
    if (panel != nullptr && panel->SelectedJobTypeIndex() == 3) {
        if (auto* delayed =
                dynamic_cast<DelayedPrintWindowTRAV*>(panel->getSetupWndPtr(kJobTypeDelayed)))
            delayed->setOKButtonStatus(true);
    }
    window_->DeactivateWindow();
    return true;
}

SetupWndCancelButtonTRAV::SetupWndCancelButtonTRAV(QWidget* button, const char* titleKey,
                                                   PopupWinInPanelTRAVWatermark* window,
                                                   ControlIdList defaults)
    : AccountWindowButtonTRAV(button, titleKey, window), defaultList_(defaults) {}

bool SetupWndCancelButtonTRAV::SetupCancelSetDefaultValueToUI() {
    return ShowPanelDefaults(PTPanelOfWindow(*window_), defaultList_);
}

// Closes the window whatever the checks say and commits none of the typed input. The checks only
// decide whether the chosen job type may stay: if a control refuses, the type goes back to its
// default.
bool SetupWndCancelButtonTRAV::UIEventHandler() {
    bool kept = true;
    for (const auto& control : window_->getCtrlGroupArrayRef()) {
        if (!control->PreInvalidateDataOnCancel() || !control->InvalidateDataOnCancel()) {
            // One refusal settles the result, so the remaining controls are not asked.
            kept = false;
            break;
        }
    }
    PTPanelState* panel = PTPanelOfWindow(*window_);
    if (panel != nullptr && panel->SelectedJobTypeIndex() == 3) {
        auto* delayed =
            dynamic_cast<DelayedPrintWindowTRAV*>(panel->getSetupWndPtr(kJobTypeDelayed));
        // A delayed job needs a confirmed window even when its controls pass. Opened for the first
        // time and cancelled, the flag is still false, kept turns false and the job type is reset;
        // after an earlier OK the type stays.
        if (delayed != nullptr && !delayed->getOKButtonStatus()) kept = false;
    }
    if (!kept) SetupCancelSetDefaultValueToUI();
    window_->DeactivateWindow();
    return true;
}

// Changes only what is shown: the window stays open and the defaults are not committed until OK is
// pressed.
bool SetupWndDefaultButtonTRAV::UIEventHandler() {
    window_->SetDefaultValueToUI();
    return true;
}

void PTListCtrlExtTRAV::
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein_validation_SummaryInfo_TitleInfo(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, ControlIdList validation,
        const char* summaryKey, const char* titleKey) {
    // The base receives the address of the member copy, not of the caller's record, which several
    // windows share. A null record is passed on as null.
    if (ini != nullptr) ini_ = *ini;
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
        popup, ini != nullptr ? &ini_ : nullptr, constrain, info, std::move(user));
    validateControlArray = validation;
    summarytextRef = summaryKey;
    titleTextRef = titleKey;
}

// Chooses the default before the base initialises the popup. Product type 4 gives reserved 1 and
// defaultValue 2, the entered name; type 1 gives 0 and 1, the automatic name. Without a panel the
// type counts as 0, which is also automatic.
bool PTListCtrlExtTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                               ppd_file_s* ppd) {
    const PTPanelState* panel = PTPanelOf(*this);
    const std::int32_t product = panel != nullptr ? panel->getPDEType() : 0;
    const bool entered = product == 2 || product == 4;
    ini_.head.reserved = entered ? 1 : 0;
    ini_.head.defaultValue = entered ? 2 : 1;
    return PopupControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
}

// Null when the list has no panel; callers must test it and then work with the list's own block
// alone.
std::uint8_t* PTListCtrlExtTRAV::SharedBlock() const {
    PTPanelState* panel = PTPanelOf(*this);
    return panel != nullptr ? panel->getPrintTypeDocumentListDataBlk() : nullptr;
}

// True when every listed control accepts its input. No parent window, no list, or a tag without a
// control counts as accepted, so a layout lacking the field does not block the popup.
bool PTListCtrlExtTRAV::ValidateConstrains() {
    BasePrintPanelTRAVWatermark* window = GetParentPanel();
    if (window == nullptr || validateControlArray == nullptr) return true;
    for (ControlIdList id = validateControlArray; *id != nullptr; ++id) {
        BaseControlTRAVWatermark* control = window->GetPanelControl(*id);
        if (control != nullptr && !control->InvalidateData()) return false;
    }
    return true;
}

bool PTListCtrlExtTRAV::UIEventHandler() {
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    // The popup index starts at 0 and the block number at 1, hence the + 1. Going from entered
    // (block 2) to automatic (index 0) compares 1 with 2 and so validates the name field; picking
    // the same item again skips the check.
    if (ui != nullptr && GetCurrentControlArrayNumber() + 1 != BlockNumber(ui) &&
        !ValidateConstrains()) {
        // The popup already shows the new item, so a refused change must be undone by hand: block
        // number 2 selects index 1 again. The base handler is not called.
        SelectIndex(BlockNumber(ui) - 1);
        return false;
    }
    return PopupControlTRAVWatermark::UIEventHandler();
}

bool PTListCtrlExtTRAV::SetControlValueToUI() {
    std::uint8_t* shared = SharedBlock();
    std::uint8_t* committed = GetControlBlkPtr();
    if (committed == nullptr) return false;
    // A disabled popup cannot offer a choice, so the value is forced to 1, the automatic name. The
    // shared block must be set as well, or the copy below would bring the old number back.
    if (ControlPtr && !ControlPtr->isEnabled()) {
        SetBlockNumber(committed, 1);
        if (shared != nullptr) SetBlockNumber(shared, 1);
    }
    // The panel's number replaces the list's own before it is shown, which brings in a choice made
    // in another window.
    if (shared != nullptr) std::memcpy(committed, shared, kNumberBlockSize);
    return PopupControlTRAVWatermark::SetControlValueToUI();
}

// The order matters: the popup is read first, the base then commits the number, and only the
// committed block is copied to the panel. Copying earlier would share the previous choice.
void PTListCtrlExtTRAV::SetValueFromUIToControl() {
    GetValueFromUI();
    PopupControlTRAVWatermark::SetValueFromUIToControl();
    std::uint8_t* shared = SharedBlock();
    if (shared != nullptr && GetControlBlkPtr() != nullptr)
        std::memcpy(shared, GetControlBlkPtr(), kNumberBlockSize);
}

int PTListCtrlExtTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                 platform::PlistValue::Array& order) {
    if (ToGetSummaryText()) AddPopupSummary(GetControlPtr(), summarytextRef, summary, order);
    return 0;
}

// Tag 0 stands for a control the window does not have and gives null.
QWidget* PTSetupWindowTRAV::Tagged(int tag) const {
    return tag != 0 ? FindTagged(GetPanelControlPtr(), tag) : nullptr;
}

// Without a window nothing is shown and the result is 0, the same as after a normal run.
int PTSetupWindowTRAV::ActivateWindow() {
    if (GetPanelControlPtr() == nullptr) return 0;
    // Must come before the constraints, which are replayed from the value the popup shows.
    SetCurrentValueToUI();
    if (!IsActived()) {
        InitializePaneConstrains();
        ChangeActivedStatus();
    }
    platform::ui::runModalForWindowOfHost(*GetPanelControlPtr());
    return 0;
}

// Does nothing in a window without a document-name list, as in the PDF-driver windows.
void PTSetupWindowTRAV::InitializePaneConstrains() {
    // Replayed from the value shown: a constraint laid already is not laid twice.
    if (documentList_ != nullptr) documentList_->SimulationUIEventHandler();
}

int PTSetupWindowTRAV::GetSummaryText_orderArray(Dictionary& summary,
                                                 platform::PlistValue::Array& order) {
    const PTPanelState* panel = PTPanelOfWindow(*this);
    // Returns before the base adds anything, so with a secure job shown the sample window
    // contributes no entries.
    if (panel == nullptr || panel->getPrintTypeListCtrlPtr() == nullptr ||
        panel->ShownJobType() != JobType())
        return 0;
    return PopupWinInPanelTRAVWatermark::GetSummaryText_orderArray(summary, order);
}

// The title's key travels in the last argument; a static text has no limits, constraint, access
// record or filter.
void PTSetupWindowTRAV::AddTitle(int tag, const char* key) {
    auto title = std::make_unique<PTStaticTextEditControlTRAV>();
    title->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        Tagged(tag), nullptr, nullptr, nullptr, std::nullopt, nullptr, key);
    Add(std::move(title));
}

void PTSetupWindowTRAV::AddDocumentName(const tags::SetupWindowTags& tags, bool vrt, bool mailBox) {
    AddTitle(tags.documentListTitle,
             mailBox ? "MailBox Document Name List" : "Retrieve Document Name List");
    AddTitle(tags.documentTitle, mailBox ? "MailBox Document Name Text" : "Document Name Text");
    // The PDF-driver windows get the two titles but no list and no name field, so documentList_
    // stays null.
    if (vrt) return;
    // The window is recognised by its list tag, and any tag other than the first three gets the
    // mailbox lists. A further window needs its own branch, or its list would disable and check
    // the mailbox controls.
    const ConstrainArray* constrain = nullptr;
    ControlIdList validated = nullptr;
    if (tags.documentList == tags::kSample.documentList) {
        constrain = &sampledocumentNameListConstrainInfoPtr::constrain;
        validated = sampledocumentNameListConstrainInfoPtr::validated;
    } else if (tags.documentList == tags::kSecure.documentList) {
        constrain = &securedocumentNameListConstrainInfoPtr::constrain;
        validated = securedocumentNameListConstrainInfoPtr::validated;
    } else if (tags.documentList == tags::kDelayed.documentList) {
        constrain = &delayeddocumentNameListConstrainInfoPtr::constrain;
        validated = delayeddocumentNameListConstrainInfoPtr::validated;
    } else {
        constrain = &mailboxdocumentNameListConstrainInfoPtr::constrain;
        validated = mailboxdocumentNameListConstrainInfoPtr::validated;
    }
    auto list = std::make_unique<PTListCtrlExtTRAV>();
    list->CreateControl_IniData_ConstrainArray_AccessInfo_usernamein_validation_SummaryInfo_TitleInfo(
        Tagged(tags.documentList),
        mailBox ? &mailBoxDocumentNameListIniData : &documentNameListIniData, constrain,
        &documentNameListAccessInfo, currentUser(), validated,
        mailBox ? "MailBox Retrieve Document Name" : "Retrieve Document Name",
        mailBox ? "MailBox Document Name List" : "Retrieve Document Name List");
    // The list is kept for replaying its constraint; the pointer is null when the layout has no
    // such popup.
    documentList_ = Add(std::move(list));
    auto name = std::make_unique<PTDUTextEditCtrlTRAV>();
    // Limits and filter are null here because the field takes them from the product type in
    // InitializeCtrlFormat.
    name->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
        Tagged(tags.document), nullptr, nullptr, &documentNameAccessInfo, currentUser(), nullptr,
        mailBox ? "MailBox Document Name" : "Document Name", false);
    Add(std::move(name));
}

void PTSetupWindowTRAV::AddButtons(const tags::SetupWindowTags& tags) {
    auto help = std::make_unique<PrintTypeHelpBtnTRAV>();
    help->CreateControl(Tagged(tags.help));
    Add(std::move(help));
    Add(std::make_unique<SetupWndDefaultButtonTRAV>(Tagged(tags.restore),
                                                    "PT Setup Window Rstr Buttons", this));
    Add(std::make_unique<SetupWndOKButtonTRAV>(Tagged(tags.ok), "PT Setup Window OK Buttons",
                                               this));
    Add(std::make_unique<SetupWndCancelButtonTRAV>(Tagged(tags.cancel),
                                                   "PT Setup Window Cancel Buttons", this,
                                                   setupWndCancelBtnDefaultArrays));
}

void SamplePrintWindowTRAV::SamplePrintWindow_theWinTitleStr_VRTPDFDriver(QWidget* window,
                                                                          const char* titleKey,
                                                                          bool vrt) {
    // The base gets the window first, because Tagged searches the panel control for each tag that
    // follows.
    PopupWinInPanel_theWinTitleStr(window, titleKey);
    bIsVRTPDFDriver = vrt;
    AddTitle(tags::kSample.userTitle, "Print Type User Name Text");
    if (!vrt) {
        auto user = std::make_unique<PTUITextEditCtrlTRAV>();
        user->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
            Tagged(tags::kSample.user), nullptr, nullptr, &printTypeUserNameAccessInfo,
            currentUser(), nullptr, "User ID", false);
        Add(std::move(user));
    }
    AddDocumentName(tags::kSample, vrt, false);
    AddButtons(tags::kSample);
}

void SecurePrintWindowTRAV::SecurePrintWindow_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver(
    QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls, bool vrt) {
    PopupWinInPanel_theWinTitleStr(window, titleKey);
    bIsVRTPDFDriver = vrt;
    AddTitle(tags::kSecure.userTitle, "Print Type User Name Text");
    // With keyword support the user field is the login name, with its own limits and UTF-8 filter;
    // otherwise it is the shared user ID, whose limits follow the product type.
    if (!vrt && bKeywordSupported()) {
        auto login = std::make_unique<KPTWNDLOGINTECTRL>();
        login
            ->PTWndLoginTECtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
                Tagged(tags::kSecure.user), &printTypeLoginEtxtIniData, nullptr,
                &printTypeLoginEtxtAccessInfo, currentUser(), &printTypeLoginEtxtFilterDataUTF8,
                "User ID", false);
        login_ = Add(std::move(login));
    } else if (!vrt) {
        auto user = std::make_unique<PTUITextEditCtrlTRAV>();
        user->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
            Tagged(tags::kSecure.user), nullptr, nullptr, &printTypeUserNameAccessInfo,
            currentUser(), nullptr, "User ID", false);
        Add(std::move(user));
    }
    if (!vrt) passcode_ = Add(MakeSecurePasscodeField(Tagged(tags::kSecure.passcode)));
    Add(MakeSecurePasscodeTitle(Tagged(tags::kSecure.passcodeTitle)));
    AddDocumentName(tags::kSecure, vrt, false);
    AddButtons(tags::kSecure);
    // Hands the passcode's widget to the caller's list. The entry is skipped for the PDF driver or
    // when the layout lacks the field, so the list receives no null from here.
    if (qtrControls != nullptr && passcode_ != nullptr)
        qtrControls->push_back(passcode_->GetControlPtr());
}

// Empty when the window was built without a login-name field or its layout has no such control.
std::optional<std::string> SecurePrintWindowTRAV::getLoginName() const {
    if (login_ == nullptr) return std::nullopt;
    return std::string(login_->getLoginName());
}

void DelayedPrintWindowTRAV::DelayedPrintWindow_theWinTitleStr(QWidget* window,
                                                               const char* titleKey) {
    PopupWinInPanel_theWinTitleStr(window, titleKey);
    // Building the window clears any earlier confirmation, so the first Cancel resets the job
    // type.
    bOKButtonIsClicked = false;
    Add(MakeStartTimeControl(Tagged(tags::kDelayed.clock)));
    AddTitle(tags::kDelayed.clockTitle, "Start Print Time Text");
    AddDocumentName(tags::kDelayed, false, false);
    AddButtons(tags::kDelayed);
}

void MailBoxPrintWindowTRAV::MailBoxPrintWindow_theWinTitleStr_theqtrControlIDArray(
    QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls) {
    PopupWinInPanel_theWinTitleStr(window, titleKey);
    AddTitle(tags::kMailBox.mailBoxTitle, "MailBox Number Text");
    AddTitle(tags::kMailBox.mailBoxPasscodeTitle, "MBN Password Text");
    auto number = std::make_unique<PTMBNTextEditCtrlTRAV>();
    // The key names the printer description entry that goes with the field's largest mailbox
    // number.
    number->CreateControl_MaxMBNKey_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        Tagged(tags::kMailBox.mailBox), "ZRXMailBoxSettings", &printTypeMBNIniData, nullptr,
        &printTypeMBNAccessInfo, currentUser(), &printTypeMBNFilterData, "MailBox Number ID");
    Add(std::move(number));
    auto passcode = std::make_unique<PTMBNTextEditCtrlExtTRAV>();
    passcode->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        Tagged(tags::kMailBox.mailBoxPasscode), &printTypeMBNPasswordIniData, nullptr,
        &printTypeMBNPasswordAccessInfo, currentUser(), &printTypeMBNPasswordFilterData,
        "MNB Password");
    PTMBNTextEditCtrlExtTRAV* kept = Add(std::move(passcode));
    AddDocumentName(tags::kMailBox, false, true);
    AddButtons(tags::kMailBox);
    // Only the passcode widget is handed out; the mailbox number is not.
    if (qtrControls != nullptr && kept != nullptr) qtrControls->push_back(kept->GetControlPtr());
}

}  // namespace trav::TRAV_BUILD
