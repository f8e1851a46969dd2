// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/AccountPDE/PrintTypeRSLWTRAVPDEmrdak15.h"

#include <cups/ppd.h>

#include <cstdlib>
#include <cstring>

#include "VRT-CocoaPDE/AccountPDE/AccountPanelSteps.h"
#include "VRT-CocoaPDE/AccountPDE/PTPasscode.h"
#include "VRT-CocoaPDE/AccountPDE/PTWindows.h"
#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"
#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/AccountPDE/ProductTables.h"
#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"
#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"
#include "VRT-CocoaPDE/TRAVFramework/TicketText.h"
#include "platform/defaults/CFPreferences.h"

namespace trav::TRAV_BUILD {
namespace {

namespace print = platform::print;

// The two kinds of data block: a number written out as decimal text, and a zero-terminated text of
// at most kTextBlockSize bytes.
constexpr int kNumberBlock = 0, kTextBlock = 1;

#define PT_KEY(name) "com.korvalen.nd.kqm.printsettings." name
constexpr char kProductTypeTicket[] = PT_KEY("PrintTypeProductTypeTicketKey");
constexpr char kDocumentNameTypeTicket[] = PT_KEY("DocumentNameTypeTicketKey");
constexpr char kDocumentNameTicket[] = PT_KEY("DocumentNameTicketKey");
constexpr char kUserNameTicket[] = PT_KEY("PrintTypeUserNameTicketKey");
// Reference keys name the values kept between jobs and get the printer's name in front; the ticket
// keys go into the job's settings without it.
constexpr char kDocumentNameTypeReference[] = PT_KEY("DocumentNameTypeReference");
constexpr char kDocumentNameReference[] = PT_KEY("DocumentNameReference");
constexpr char kUserNameReference[] = PT_KEY("PrintTypeUserNameReference");
constexpr char kPrintTypeTicket[] = PT_KEY("PrintTypeTicketKey");
constexpr char kPrintTypeReference[] = PT_KEY("PrintTypeReference");
#undef PT_KEY

const char* const printTypeListItems[] = {"Job Type None", "Job Type Secure", "Job Type Sample",
                                          nullptr};
constexpr ListCtrlIniData printTypeListIniData = {{0, 1, -1}, printTypeListItems};
// Same values and items as printTypeListIniData; bKeywordSupported() decides which of the two the
// list control receives.
constexpr ListCtrlIniData vrtpdfprintTypeListIniData = {{0, 1, -1}, printTypeListItems};
constexpr AccessInfo printTypeListAccessInfo = {kAccessKindNumber, kAccessKindNumber,
                                                kPrintTypeTicket, kPrintTypeReference};
// The id lists hold pointers, so the tag needs a constant with a fixed address.
constexpr std::int32_t kSetupTag = kPTSetupButtonTag;
constexpr const std::int32_t* printTypeNormalConstrainArray[] = {&kSetupTag, nullptr};
constexpr const std::int32_t* printTypeNothing[] = {nullptr};
// Only the first list names the setup button; the other four are empty. Each list ends in nullptr.
constexpr ControlIdList printTypeDisables[] = {printTypeNormalConstrainArray, printTypeNothing,
                                               printTypeNothing, printTypeNothing,
                                               printTypeNothing};
constexpr ConstrainArray printTypeConstrainInfoPtr{printTypeDisables, {}, {}, {}};
constexpr ControlIdList printTypeValidateArray = printTypeNormalConstrainArray;

// The length is capped at kTextBlockSize - 1, so a block without a terminator is not read past its
// end. The view borrows the block's bytes and must not outlive them.
std::string_view blockText(const std::uint8_t* block) {
    const char* text = reinterpret_cast<const char*>(block);
    return {text, ::strnlen(text, kTextBlockSize - 1)};
}

// A number block's decimal text or a text block's text; none for another control type.
std::optional<std::string> blockValue(const std::uint8_t* block, int controlType) {
    if (controlType == kNumberBlock) return std::to_string(BlockNumber(block));
    if (controlType == kTextBlock) return std::string(blockText(block));
    return std::nullopt;
}

}  // namespace

// One flag for the whole process, not one per panel. CreatePanel sets it, and AddPanelControls and
// LoginNameDefault read it afterwards.
bool& bKeywordSupported() {
    static bool supported = false;
    return supported;
}

// Types 2 and 4 start with 2; every other type, including the 0 of an unknown product, starts with
// 1.
std::int32_t DefaultDocumentNameType(std::int32_t productType) {
    return productType == 2 || productType == 4 ? 2 : 1;
}

// Outlets have to be connected before CreatePanel runs, because the setup and message windows are
// looked up by these names and an unknown name gives null.
void PrintTypeRSLWTRAVPDEmrdak15::connectOutlet(const std::string& name, QObject& object) {
    outlets_.connect(name, object);
}

QWidget* PrintTypeRSLWTRAVPDEmrdak15::Outlet(const std::string& name) const {
    return outlets_.find(name);
}

// The search starts at PrintTypeView, so the layout must be loaded first.
QWidget* PrintTypeRSLWTRAVPDEmrdak15::Tagged(int tag) const {
    return FindTagged(PrintTypeView, tag);
}

// The layout follows from pdeType, which therefore has to be set before LoadView first succeeds; a
// later change does not replace a view already loaded.
const char* PrintTypeRSLWTRAVPDEmrdak15::getPDENibFileNamePrintType() const {
    return ::account::NibNameOfType(::account::getPTProductInfoPtr(),
                                    ::account::getPTProductInfoCont(), pdeType);
}

ppd_file_s* PrintTypeRSLWTRAVPDEmrdak15::getPPDFile() { return HostPPD(*this); }

// Loads the layout once and reuses it. While the view is still null, each further call tries
// again.
bool PrintTypeRSLWTRAVPDEmrdak15::LoadView(const char* caller) {
    if (PrintTypeView == nullptr)
        PrintTypeView =
            LoadPanelLayout(*this, *this, getPDENibFileNamePrintType(), "PrintTypePDE", caller);
    return PrintTypeView != nullptr;
}

QWidget* PrintTypeRSLWTRAVPDEmrdak15::panelView() {
    LoadView("panelView");
    return PrintTypeView;
}

std::string PrintTypeRSLWTRAVPDEmrdak15::panelName() {
    // The table name is replaced only if the PPD yields one. The title below is looked up once and
    // kept, so a table found later does not change it.
    if (auto table = LocalizableTableOf(getPPDFile())) LocalizeTableName = std::move(table);
    if (!thePDEName) thePDEName = LocalizedPanelName("PDE Title", LocalizeTableName.value_or(""));
    return *thePDEName;
}

// The view becomes the panel control only if none is set yet, and before the base class runs its
// own willShow.
void PrintTypeRSLWTRAVPDEmrdak15::willShow() {
    if (GetPanelControlPtr() == nullptr && PrintTypeView != nullptr)
        SetPanelControlPtr(PrintTypeView);
    BasePrintPanelTRAVWatermark::willShow();
}

// Builds controls and windows in dependency order: the keyword flag first, since AddPanelControls
// and later the login default depend on it, then the panel's controls, the setup windows and the
// message windows. The shared data blocks are reset last.
void PrintTypeRSLWTRAVPDEmrdak15::CreatePanel(QWidget* window) {
    CreateFrameworkPanel(*this, window);
    bKeywordSupported() = false;
    ppd_file_s* ppd = getPPDFile();
    // Without a PPD there is no cache file to miss, so this counts as readable. The result is
    // passed to the version text below.
    const bool cacheReadable = ppd == nullptr || ::account::ConstraintCacheReadable(ppd);
    bKeywordSupported() = CheckIfPPDKeywordSupported(ppd, "ZRXPrintTypeSettings", "Default04");
    // Emptied before AddSetupWindows hands its address to the secure and mailbox windows, so no
    // widget from an earlier build stays listed.
    qtrControlIDArray.clear();
    AddPanelControls();
    AddSetupWindows();
    auto defaults = std::make_unique<PTDefaultButtonTRAV>();
    defaults->CreateControl_withTitle(Tagged(kPTDefaultButtonTag), "Restore Button Title");
    RunTimeAddNewControl(std::move(defaults));
    auto help = std::make_unique<PrintTypeHelpBtnTRAV>();
    help->CreateControl(Tagged(kPTHelpButtonTag));
    // The raw pointer is taken before the move, since help is null afterwards. Without a widget
    // the member is null.
    PrintTypeHelpBtnCtrl = help->GetControlPtr() != nullptr ? help.get() : nullptr;
    RunTimeAddNewControl(std::move(help));
    auto version = std::make_unique<VersionStringSTextTRAVWatermark>();
    version->CreateControl_withTitle_CDFSupport(Tagged(kPTVersionTag), std::nullopt, cacheReadable);
    RunTimeAddNewControl(std::move(version));
    AddMessageWindows();
    bPPDkeyPassCodeExist = false;
    // Starts as cancelled; OnClickPrintCommand sets it to proceed for each print.
    JobStatus = kJobStatusCancelled;
    ResetSharedValues();
}

void PrintTypeRSLWTRAVPDEmrdak15::AddPanelControls() {
    auto title = std::make_unique<PTStaticTextEditControlTRAV>();
    title->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        Tagged(kPTListTitleTag), nullptr, nullptr, nullptr, std::nullopt, nullptr,
        "Print Type List");
    RunTimeAddNewControl(std::move(title));
    // No list is made for the other driver family or for a layout without the list widget.
    // SelectedJobTypeIndex answers 0 when there is no list control.
    if (!bIsVRTPDFDriver && Tagged(kPTListTag) != nullptr) {
        const bool pdfFamilyItems = bKeywordSupported();
        auto list = std::make_unique<PTListCtrlTRAV>();
        list->CreateControl_mailboxKey_IniData_ConstrainArray_AccessInfo_usernamein_validation_SummaryInfo_TitleInfo(
            Tagged(kPTListTag), "ZRXMailBoxSettings",
            pdfFamilyItems ? &vrtpdfprintTypeListIniData : &printTypeListIniData,
            &printTypeConstrainInfoPtr, &printTypeListAccessInfo,
            std::string(platform::kCFPreferencesCurrentUser), printTypeValidateArray,
            "PDE Menu Summary", "Print Type List");
        // A borrowed pointer, taken before ownership moves to the panel with the next call.
        PrintTypeListCtrl = list.get();
        RunTimeAddNewControl(std::move(list));
    }
    auto setup = std::make_unique<PTSetupButtonTRAV>();
    setup->CreateControl_withTitle(Tagged(kPTSetupButtonTag), "Setup Button Title");
    PrintTypeSetupBtnCtrl = setup->GetControlPtr() != nullptr ? setup.get() : nullptr;
    RunTimeAddNewControl(std::move(setup));
}

void PrintTypeRSLWTRAVPDEmrdak15::AddSetupWindows() {
    constexpr char kTitle[] = "Job Type Setup Window Title";
    auto sample = std::make_unique<SamplePrintWindowTRAV>();
    sample->SamplePrintWindow_theWinTitleStr_VRTPDFDriver(Outlet("PrintTypeSamplePrintWindow"),
                                                          kTitle, bIsVRTPDFDriver);
    auto secure = std::make_unique<SecurePrintWindowTRAV>();
    secure->SecurePrintWindow_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver(
        Outlet("PrintTypeSecurePrintWindow"), kTitle, &qtrControlIDArray, bIsVRTPDFDriver);
    auto delayed = std::make_unique<DelayedPrintWindowTRAV>();
    delayed->DelayedPrintWindow_theWinTitleStr(Outlet("PrintTypeDelayedPrintWindow"), kTitle);
    auto mailBox = std::make_unique<MailBoxPrintWindowTRAV>();
    mailBox->MailBoxPrintWindow_theWinTitleStr_theqtrControlIDArray(
        Outlet("PrintTypeMailBoxPrintWindow"), kTitle, &qtrControlIDArray);
    ptSecurePrintWindow = secure.get();
    // The order is secure, sample, delayed, mailbox, because getSetupWndPtr indexes this array by
    // job type. It differs from the order in which the windows are added below. The pointers must
    // be read before those moves leave the unique_ptrs null.
    setupWindows = {secure.get(), sample.get(), delayed.get(), mailBox.get()};
    RunTimeAddNewWindow(std::move(sample));
    RunTimeAddNewWindow(std::move(secure));
    RunTimeAddNewWindow(std::move(delayed));
    RunTimeAddNewWindow(std::move(mailBox));
}

void PrintTypeRSLWTRAVPDEmrdak15::AddMessageWindows() {
    ErrWindow = Outlet("ErrWindow");
    auto message = std::make_unique<ErrMsgWindow>();
    message->CreatePanel(ErrWindow);
    ErrMsgWndCtrl = message.get();
    RunTimeAddNewWindow(std::move(message));
    auto note = std::make_unique<AboutWindow>();
    note->CreatePanel(Outlet("PrintTypePopUpWindow"));
    passCodeAboutWnd = note.get();
    RunTimeAddNewWindow(std::move(note));
}

// Without a value, GetValueFromPreference falls back to an empty user name.
std::optional<std::string> PrintTypeRSLWTRAVPDEmrdak15::LoginNameDefault() const {
    if (!bKeywordSupported() || ptSecurePrintWindow == nullptr) return std::nullopt;
    return ptSecurePrintWindow->getLoginName();
}

// Accepted passcode: JobStatus keeps the value OnClickPrintCommand gave it. Refused, and no note
// window ran: cancelled here. Refused, but the note window ran: this method leaves JobStatus as it
// stands.
void PrintTypeRSLWTRAVPDEmrdak15::CheckPasscodeOnPrint() {
    PTPWTextEditCtrlTRAV* passcode =
        ptSecurePrintWindow != nullptr ? ptSecurePrintWindow->getSecurePasscodePtr() : nullptr;
    if (passcode == nullptr) return;
    bool noteWindowRan = false;
    // A refused passcode cancels the print unless the note window took the user's answer: the
    // job must not go out held under a passcode the user was just told is wrong.
    if (!passcode->InvalidateDataOnPrintCommand(&noteWindowRan) && !noteWindowRan)
        JobStatus = kJobStatusCancelled;
}

// Both texts become empty, but the name type starts at 1, not 0. The preference reader later looks
// at this number when the stored one reads as 0.
void PrintTypeRSLWTRAVPDEmrdak15::ResetSharedValues() {
    printTypeusernameDataBlkPtr.fill(0);
    documentnameeditDataBlkPtr.fill(0);
    SetBlockNumber(documentlistDataBlkPtr.data(), 1);
}

// The job type is turned into an index counted from kJobTypeSecure, so that type gives entry 0.
// Types outside the range, such as that of a job without a setup window, give null.
PopupWinInPanelTRAVWatermark* PrintTypeRSLWTRAVPDEmrdak15::getSetupWndPtr(
    std::int32_t jobType) const {
    if (jobType < kJobTypeSecure || jobType > kJobTypeMailBox) return nullptr;
    return setupWindows[static_cast<std::size_t>(jobType - kJobTypeSecure)];
}

// A missing list and a negative position both count as the first item, "Job Type None".
int PrintTypeRSLWTRAVPDEmrdak15::SelectedJobTypeIndex() const {
    if (PrintTypeListCtrl == nullptr) return 0;
    const int index = PrintTypeListCtrl->GetCurrentControlArrayNumber();
    return index < 0 ? 0 : index;
}

// Job types count from 1 while list positions count from 0: position 1, "Job Type Secure", gives
// 2.
std::int32_t PrintTypeRSLWTRAVPDEmrdak15::ShownJobType() const {
    return SelectedJobTypeIndex() + 1;
}

// The passcode flag is set before the base class initializes the controls. It must also come after
// CreatePanel, which resets the flag to false.
int PrintTypeRSLWTRAVPDEmrdak15::InitializeUserPane_withPPD(const platform::BundleInfo* bundle,
                                                            ppd_file_s* ppd) {
    bPPDkeyPassCodeExist = CheckPPDKeyIsExist(ppd, "ZRPTPasswdLimit");
    return BasePrintPanelTRAVWatermark::InitializeUserPane_withPPD(bundle, ppd);
}

// With no current printer the name is empty, and preference keys are then used without a prefix.
std::string PrintTypeRSLWTRAVPDEmrdak15::PrinterString() const {
    const std::string* printer = GetCurrentPrinterString();
    return printer != nullptr ? *printer : std::string();
}

// Fills a block from the stored value, or from defaultValue if nothing is stored. False means a
// null block or key or an unknown control type, not a missing value. The block and defaultValue
// must both hold at least defaultLength bytes, and a text block kTextBlockSize bytes.
bool PrintTypeRSLWTRAVPDEmrdak15::
    SetPreferenceToPrintTypeDataBlk_DefaultValueLength_preferenceKey_DestinationPrinter_BackupData_ControlType(
        std::uint8_t* block, std::size_t defaultLength, const char* preferenceKey,
        const std::string& printer, const std::uint8_t* defaultValue, int controlType) {
    if (block == nullptr || preferenceKey == nullptr) return false;
    if (controlType != kNumberBlock && controlType != kTextBlock) return false;
    // There is no separator: printer "Lab" and the user-name reference give
    // "Labcom.korvalen.nd.kqm.printsettings.PrintTypeUserNameReference". The writing method must
    // build the key in the same way.
    const std::string key = printer + preferenceKey;
    std::optional<std::string> stored;
    if (SystemPreferencesInUse()) {
        const auto value = platform::CFPreferencesCopyValue(
            key, platform::kCFPreferencesAnyApplication, platform::kCFPreferencesCurrentUser,
            platform::kCFPreferencesCurrentHost);
        // A stored value that is not a string is ignored, which leads to the default below.
        if (value && value->asString() != nullptr) stored = *value->asString();
    } else if (const print::PMPrintSettings settings = GetCurrentPMPrintSettings()) {
        if (const std::string* value = settings->find(key)) stored = *value;
    }
    if (!stored) {
        std::memcpy(block, defaultValue, defaultLength);
        return true;
    }
    if (controlType == kTextBlock) {
        // Clearing the whole block first terminates the new text and leaves no tail of a longer
        // earlier one.
        std::memset(block, 0, kTextBlockSize);
        const std::string cut = TruncateToBytes(*stored, kTextBlockSize - 2);
        std::memcpy(block, cut.data(), cut.size());
        return true;
    }
    // A value that reads as 0 (none, or no number) keeps an entered-name 2, else gives 1.
    const std::int32_t number = std::atoi(stored->c_str());
    if (number != 0) {
        SetBlockNumber(block, number);
    } else {
        // The caller's default plays no part here. With product type 2, whose default is 2, a
        // stored "0" and a block still at 1 give 1.
        SetBlockNumber(block, BlockNumber(block) == 2 ? 2 : 1);
    }
    return true;
}

// The counterpart of the reader above: it picks the same store by the same test and uses the same
// key, so a value written here is found again there. Numbers are stored as decimal text, for
// example 2 as "2".
bool PrintTypeRSLWTRAVPDEmrdak15::
    SetPrintTypeDataBlkToPreference_DestinationPrinter_BackupData_ControlType(
        const char* preferenceKey, const std::string& printer, const std::uint8_t* block,
        int controlType) {
    if (block == nullptr || preferenceKey == nullptr) return false;
    const std::optional<std::string> value = blockValue(block, controlType);
    if (!value) return false;
    const std::string key = printer + preferenceKey;
    if (SystemPreferencesInUse()) {
        platform::CFPreferencesSetValue(
            key, platform::PlistValue::string(*value), platform::kCFPreferencesAnyApplication,
            platform::kCFPreferencesCurrentUser, platform::kCFPreferencesCurrentHost);
        // Writes the changed preferences out, so that they do not stay only in this process.
        platform::CFPreferencesSynchronize(platform::kCFPreferencesAnyApplication,
                                           platform::kCFPreferencesCurrentUser,
                                           platform::kCFPreferencesCurrentHost);
        return true;
    }
    // When system preferences are not in use, the value travels in the current print settings,
    // unlocked. Without settings the result is false.
    const print::PMPrintSettings settings = GetCurrentPMPrintSettings();
    return settings != nullptr &&
           print::PMPrintSettingsSetValue(settings, key, *value, false) == print::kPMNoError;
}

// Writes one block into the job's settings. A null key means there is nothing to write and counts
// as success, while a null block, null settings or an unknown control type gives false.
bool PrintTypeRSLWTRAVPDEmrdak15::
    SetPrintTypeDataBlkToTicket_TicketReference_withParam_BackupData_ControlType(
        print::PMPrintSettings settings, const char* ticketKey, bool lock,
        const std::uint8_t* block, int controlType) {
    if (ticketKey == nullptr) return true;
    if (block == nullptr || settings == nullptr) return false;
    const std::optional<std::string> value = blockValue(block, controlType);
    if (!value) return false;
    const std::string& text = *value;
    // Text that needs escaping goes in through the helper alone, so its raw form is never written
    // here. Other text is set directly and then once more through the helper, whose status decides
    // the result.
    if (NeedsTicketEscape(text)) {
        return SetValueToSettingsWithTicketKeyAndLock(EscapeTicketText(text).c_str(), settings,
                                                      ticketKey, lock) == print::kPMNoError;
    }
    print::PMPrintSettingsSetValue(settings, ticketKey, text, lock);
    return SetValueToSettingsWithTicketKeyAndLock(text.c_str(), settings, ticketKey, lock) ==
           print::kPMNoError;
}

// Loads the three shared blocks, then the framework's own values. A default applies only where
// nothing is stored: a stored empty user name stays empty and is not replaced by the login name.
// The returned status is that of the framework values.
int PrintTypeRSLWTRAVPDEmrdak15::GetValueFromPreference() {
    const std::string printer = PrinterString();
    // The default is passed as a block because the reader copies bytes, so the number needs the
    // same layout as the target.
    std::uint8_t typeDefault[kNumberBlockSize] = {};
    SetBlockNumber(typeDefault, DefaultDocumentNameType(pdeType));
    SetPreferenceToPrintTypeDataBlk_DefaultValueLength_preferenceKey_DestinationPrinter_BackupData_ControlType(
        documentlistDataBlkPtr.data(), kNumberBlockSize, kDocumentNameTypeReference, printer,
        typeDefault, kNumberBlock);
    const std::uint8_t emptyText[kTextBlockSize] = {};
    SetPreferenceToPrintTypeDataBlk_DefaultValueLength_preferenceKey_DestinationPrinter_BackupData_ControlType(
        documentnameeditDataBlkPtr.data(), kTextBlockSize, kDocumentNameReference, printer,
        emptyText, kTextBlock);
    std::uint8_t userDefault[kTextBlockSize] = {};
    if (const auto login = LoginNameDefault()) {
        // At most kTextBlockSize - 1 bytes are copied into the zeroed block, which leaves room for
        // the terminator.
        std::memcpy(userDefault, login->data(), std::min(login->size(), kTextBlockSize - 1));
    }
    SetPreferenceToPrintTypeDataBlk_DefaultValueLength_preferenceKey_DestinationPrinter_BackupData_ControlType(
        printTypeusernameDataBlkPtr.data(), kTextBlockSize, kUserNameReference, printer,
        userDefault, kTextBlock);
    return ReadFrameworkValues(*this);
}

// Stores the same three blocks under the keys GetValueFromPreference reads. The result comes from
// the framework values, and callers take anything but 0 as failure.
int PrintTypeRSLWTRAVPDEmrdak15::SetValueToPreference() {
    const std::string printer = PrinterString();
    SetPrintTypeDataBlkToPreference_DestinationPrinter_BackupData_ControlType(
        kDocumentNameTypeReference, printer, documentlistDataBlkPtr.data(), kNumberBlock);
    SetPrintTypeDataBlkToPreference_DestinationPrinter_BackupData_ControlType(
        kDocumentNameReference, printer, documentnameeditDataBlkPtr.data(), kTextBlock);
    SetPrintTypeDataBlkToPreference_DestinationPrinter_BackupData_ControlType(
        kUserNameReference, printer, printTypeusernameDataBlkPtr.data(), kTextBlock);
    return StoreFrameworkValues(*this);
}

int PrintTypeRSLWTRAVPDEmrdak15::SetValueToTicket_withParam_encryptArray(
    print::PMPrintSettings settings, bool lock, const std::vector<QWidget*>* encrypt) {
    // The product type is not kept in a block of its own, so a temporary one is filled for the
    // ticket writer.
    std::uint8_t product[kNumberBlockSize] = {};
    SetBlockNumber(product, pdeType);
    SetPrintTypeDataBlkToTicket_TicketReference_withParam_BackupData_ControlType(
        settings, kProductTypeTicket, lock, product, kNumberBlock);
    // For the other driver family the job carries the product type but not the document name, its
    // type or the user name.
    if (!bIsVRTPDFDriver) {
        SetPrintTypeDataBlkToTicket_TicketReference_withParam_BackupData_ControlType(
            settings, kDocumentNameTypeTicket, lock, documentlistDataBlkPtr.data(), kNumberBlock);
        SetPrintTypeDataBlkToTicket_TicketReference_withParam_BackupData_ControlType(
            settings, kDocumentNameTicket, lock, documentnameeditDataBlkPtr.data(), kTextBlock);
        SetPrintTypeDataBlkToTicket_TicketReference_withParam_BackupData_ControlType(
            settings, kUserNameTicket, lock, printTypeusernameDataBlkPtr.data(), kTextBlock);
    }
    return BasePrintPanelTRAVWatermark::SetValueToTicket_withParam_encryptArray(settings, lock,
                                                                                encrypt);
}

// Without current settings nothing is written and no failure is reported. The entries are left
// unlocked, and the widgets in qtrControlIDArray are passed on as the ones to encrypt.
void PrintTypeRSLWTRAVPDEmrdak15::WriteTicket() {
    if (const print::PMPrintSettings settings = GetCurrentPMPrintSettings())
        SetValueToTicket_withParam_encryptArray(settings, false, &qtrControlIDArray);
}

// Builds the panel on the first call and refreshes it on later ones. A missing PPD or layout
// returns true before anything is built and leaves bFirstInitialzePDE set, so the next call starts
// over.
bool PrintTypeRSLWTRAVPDEmrdak15::SimulationOpenPDE() {
    if (getPPDFile() == nullptr) return true;
    if (!LoadView("SimulationOpenPDE")) return true;
    // Kept in a local because the member is cleared before the return statement needs the old
    // value.
    const bool first = bFirstInitialzePDE;
    if (first) {
        CreatePanel(PrintTypeView);
        helpBookStatus = RegisterMyHelpBook();
        // Must follow CreatePanel, which makes the controls and resets the passcode flag that this
        // call sets.
        InitializeUserPane_withPPD(::account::pluginBundlePtr(), getPPDFile());
    }
    TakeHostsState(*this);
    SetUIDataToIniData();
    // Only a reused panel has control states from an earlier opening to reset.
    if (!first) ResetControlStatus();
    // The blocks have to be loaded before the next call brings the current values to the screen.
    GetValueFromPreference();
    SetCurrentValueToUI();
    bFirstInitialzePDE = false;
    // The first opening succeeds only if the help book registration gave 0; later openings return
    // true.
    return !first || helpBookStatus == 0;
}

// Each print starts as allowed, and the checks may cancel it. Position 1 is "Job Type Secure", the
// one case in which the passcode is checked here.
bool PrintTypeRSLWTRAVPDEmrdak15::OnClickPrintCommand() {
    JobStatus = kJobStatusProceed;
    if (SelectedJobTypeIndex() == 1) CheckPasscodeOnPrint();
    return JobStatus == kJobStatusProceed;
}

// Passcode check, screen values, preferences, ticket: a refusal or a failed store returns before
// the ticket is written, so the job's settings do not get this panel's values.
bool PrintTypeRSLWTRAVPDEmrdak15::shouldPrint() {
    // If the user never opened the panel, it is built now, so that stored values still reach the
    // job.
    if (bFirstInitialzePDE) SimulationOpenPDE();
    if (!OnClickPrintCommand()) return false;
    if (PrintTypeView != nullptr) SetValueFromUIToControl();
    if (SetValueToPreference() != 0) return false;
    WriteTicket();
    return true;
}

// Controls without a widget have nothing on screen to read and are skipped. The result is always
// 0.
int PrintTypeRSLWTRAVPDEmrdak15::SycValueFromUI() {
    for (const auto& control : fCtrlGroupArray) {
        if (control->GetControlPtr() != nullptr) control->GetValueFromUI();
    }
    return 0;
}

// Reads the screen first, so that the checks see what the user has just entered. Despite their
// names, both check methods return true for acceptable data; the first refusal ends the loop and
// later controls are not asked.
bool PrintTypeRSLWTRAVPDEmrdak15::ValidateUserPane() {
    SycValueFromUI();
    for (const auto& control : fCtrlGroupArray) {
        if (!control->PreInvalidateData() || !control->InvalidateData()) return false;
    }
    return true;
}

// Unlike shouldPrint, this runs the checks of all controls instead of the passcode check alone,
// and it does not build a panel that was never opened.
bool PrintTypeRSLWTRAVPDEmrdak15::saveValuesAndReturnError() {
    if (!ValidateUserPane()) return false;
    if (PrintTypeView != nullptr) SetValueFromUIToControl();
    if (SetValueToPreference() != 0) return false;
    WriteTicket();
    return true;
}

platform::PlistValue::Dictionary PrintTypeRSLWTRAVPDEmrdak15::summaryInfo() {
    return PanelSummary(*this);
}

bool PrintTypeRSLWTRAVPDEmrdak15::shouldShowHelp() { return ShowPanelHelp(PrintTypeHelpBtnCtrl); }

void PrintTypeRSLWTRAVPDEmrdak15::terminate() {
    // The array holds plain widget pointers, so it is emptied before the base class tears the
    // panel down.
    qtrControlIDArray.clear();
    BasePrintPanelTRAVWatermark::terminate();
}

}  // namespace trav::TRAV_BUILD
