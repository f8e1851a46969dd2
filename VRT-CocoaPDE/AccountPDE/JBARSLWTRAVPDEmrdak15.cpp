// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/AccountPDE/JBARSLWTRAVPDEmrdak15.h"

#include <cups/ppd.h>

#include "VRT-CocoaPDE/AccountPDE/AccountPanelSteps.h"
#include "VRT-CocoaPDE/AccountPDE/ClientInformation.h"
#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"
#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/AccountPDE/ProductTables.h"
#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"

namespace trav::TRAV_BUILD {
namespace {

namespace print = platform::print;

// These equal the tags the layout builder gives the widgets of the panel view.
constexpr std::int32_t kModeListTag = 1001, kDetailButtonTag = 1002, kHelpButtonTag = 1003,
                       kModeTitleTag = 1004, kVersionTag = 1005;

// Ids of the any-user window that a non-administrator may not change in the first mode.
constexpr std::int32_t kAdminRestore = 2003, kAdminCommon = 2005, kAdminSourceTitle = 2010,
                       kAdminSource = 2006, kAdminUserIDTitle = 2011, kAdminUserID = 2007,
                       kAdminLogin = 2008, kAdminPasswordTitle = 2012, kAdminPassword = 2009,
                       kAdminInput = 2017;
// The list holds addresses of ids and ends with null, which is why the ids are named constants
// with static storage and not plain numbers in the list.
const std::int32_t* const kPaneConstrains[] = {
    &kAdminRestore, &kAdminCommon, &kAdminSourceTitle,   &kAdminSource,   &kAdminUserIDTitle,
    &kAdminLogin,   &kAdminUserID, &kAdminPasswordTitle, &kAdminPassword, &kAdminInput,
    nullptr};

// The position of an item is its mode number: settingsWindowOfMode() gives the any-user window for
// 0 and the per-user window for 1.
const char* const kModeItems[] = {"Job Authentication Type User Mode",
                                  "Job Authentication Type Administration Mode", nullptr};
constexpr ListCtrlIniData kModeIni = {{0, 2, -1}, kModeItems};

// The access info points into the two strings beside it. They must be declared before it, so that
// they exist when it is built, and a copy of the struct would still point into the original.
struct ModeKeys {
    std::string ticket = "com.korvalen.nd.kqm.printsettings.JBAManageTypeListTicketKey";
    std::string reference = "com.korvalen.nd.kqm.printsettings.JBAManageTypeListReference";
    AccessInfo info{kAccessKindNumber, kAccessKindNumber, ticket.c_str(), reference.c_str()};
};

// A single instance, built on first use and handed out by reference, keeps those pointers valid
// for as long as controls use them.
const ModeKeys& modeKeys() {
    static const ModeKeys keys;
    return keys;
}

}  // namespace

void JBARSLWTRAVPDEmrdak15::connectOutlet(const std::string& name, QObject& object) {
    outlets_.connect(name, object);
}

QWidget* JBARSLWTRAVPDEmrdak15::Outlet(const std::string& name) const {
    return outlets_.find(name);
}

// Finds widgets of the panel view only; the three windows are reached through Outlet().
QWidget* JBARSLWTRAVPDEmrdak15::Tagged(int tag) const { return FindTagged(jbaView, tag); }

const char* JBARSLWTRAVPDEmrdak15::getPDENibFileNamePrintType() const {
    return ::account::NibNameOfType(::account::getJBAProductInfoPtr(),
                                    ::account::getJBAProductInfoCont(), pdeType);
}

ppd_file_s* JBARSLWTRAVPDEmrdak15::getPPDFile() { return HostPPD(*this); }

// A loaded view is kept, so repeated calls are cheap; after a failed load the next call tries
// again.
bool JBARSLWTRAVPDEmrdak15::LoadView(const char* caller) {
    if (jbaView == nullptr)
        jbaView = LoadPanelLayout(*this, *this, getPDENibFileNamePrintType(), "JBAPDE", caller);
    return jbaView != nullptr;
}

QWidget* JBARSLWTRAVPDEmrdak15::panelView() {
    LoadView("panelView");
    return jbaView;
}

std::string JBARSLWTRAVPDEmrdak15::panelName() {
    const std::string table = LocalizableTableOf(getPPDFile()).value_or("");
    // The name is localized once and then kept for the life of the panel.
    if (!thePDEName) thePDEName = LocalizedPanelName("Job Authentication Title", table);
    return *thePDEName;
}

// The framework panel comes first, then the controls and windows that are added to it. The id list
// is emptied beforehand so that entries from an earlier build do not remain.
void JBARSLWTRAVPDEmrdak15::CreatePanel(QWidget* window) {
    CreateFrameworkPanel(*this, window);
    qtrControlIDArray.clear();
    AddControls();
    AddWindows();
}

void JBARSLWTRAVPDEmrdak15::AddControls() {
    const bool cacheReadable = ::account::ConstraintCacheReadable(getPPDFile());
    auto title = std::make_unique<StaticTextEditControlTRAVWatermark>();
    title->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        Tagged(kModeTitleTag), nullptr, nullptr, nullptr, std::nullopt, nullptr,
        "JBA Account Mode Text");
    RunTimeAddNewControl(std::move(title));
    // Without this pop-up, for the PDF driver or a layout that lacks it, getAccountMode() gives
    // -1, and so there is no settings window and no question at printing.
    if (!bIsVRTPDFDriver && Tagged(kModeListTag) != nullptr) {
        auto modes = std::make_unique<JBAListCtrlTRAV>();
        modes
            ->CJBAListCtrl_theIniDataBlock_theConstrainArray_theAccessInfo_theConstriansArray_theSummaryRef_usernamein(
                Tagged(kModeListTag), &kModeIni, nullptr, &modeKeys().info, kPaneConstrains,
                "JBA Account Mode", std::string(platform::kCFPreferencesAnyUser));
        // The plain pointer is taken before ownership moves to the framework; it is valid only
        // while the framework keeps the control.
        jobAcctTypeListCtrl = modes.get();
        RunTimeAddNewControl(std::move(modes));
    }
    auto version = std::make_unique<VersionStringSTextTRAVWatermark>();
    version->CreateControl_withTitle_CDFSupport(Tagged(kVersionTag), std::nullopt, cacheReadable);
    RunTimeAddNewControl(std::move(version));
    if (QWidget* detail = Tagged(kDetailButtonTag)) {
        auto button = std::make_unique<JBADetailSettingButTRAV>(detail);
        jbaDetailSettingButCtrl = button.get();
        RunTimeAddNewControl(std::move(button));
    }
    if (QWidget* help = Tagged(kHelpButtonTag)) {
        auto button = std::make_unique<JBAWndHelpButtonTRAV>(help, "JBA.htm");
        jbaWndHelpButtonCtrlPtr = button.get();
        RunTimeAddNewControl(std::move(button));
    }
}

// Each window receives the address of the same id list, which WriteTicket() later passes on, so
// the list must stay a member that lives as long as the windows.
void JBARSLWTRAVPDEmrdak15::AddWindows() {
    ppd_file_s* ppd = getPPDFile();
    auto admin = std::make_unique<JBAInfoAdminWndTRAV>();
    admin->JBAInfoAdminWnd_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver_PPDFile(
        Outlet("jbaAdminInfoWnd"), "Admin Window Title String", &qtrControlIDArray, bIsVRTPDFDriver,
        ppd);
    jbaInfoAdminWnd = admin.get();
    RunTimeAddNewWindow(std::move(admin));
    auto user = std::make_unique<JBAInfoWndTRAV>();
    user->JBAInfoWnd_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver_PPDFile(
        Outlet("jbaUserInfoWnd"), "User Window Title String", &qtrControlIDArray, bIsVRTPDFDriver,
        ppd);
    jbaInfoWnd = user.get();
    RunTimeAddNewWindow(std::move(user));
    auto input = std::make_unique<JBAInputWindowTRAV>();
    input->JBAInputWindow_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver_PPDFile(
        Outlet("jbaInputWnd"), "Input Window Title String", &qtrControlIDArray, bIsVRTPDFDriver,
        ppd);
    jbaInputWndRes = input.get();
    RunTimeAddNewWindow(std::move(input));
}

int JBARSLWTRAVPDEmrdak15::InitializeUserPane_withPPD(const platform::BundleInfo* bundle,
                                                      ppd_file_s* ppd) {
    // Set before the base initialization, so that code run from there can already rely on it.
    // Without a PPD the option counts as absent.
    bIsCostomizeUserPromptExist = ppd != nullptr && ppdFindOption(ppd, "ZRSelectID") != nullptr;
    return BasePrintPanelTRAVWatermark::InitializeUserPane_withPPD(bundle, ppd);
}

// -1 means there is no mode pop-up, as distinct from mode 0.
int JBARSLWTRAVPDEmrdak15::getAccountMode() const {
    return jobAcctTypeListCtrl != nullptr
               ? static_cast<int>(jobAcctTypeListCtrl->getwhichPreferenceKey())
               : -1;
}

JBAWindowState* JBARSLWTRAVPDEmrdak15::settingsWindowOfMode() {
    switch (getAccountMode()) {
        case 0:
            return jbaInfoAdminWnd;
        case 1:
            return jbaInfoWnd;
        default:
            return nullptr;
    }
}

// True only if the current mode has a settings window and that window asks for the user's details
// at printing.
bool JBARSLWTRAVPDEmrdak15::getbInputWndVisible() {
    const JBAWindowState* window = settingsWindowOfMode();
    return window != nullptr && window->getbEnterUserDetails();
}

// The controls must exist before InitializeUserPane_withPPD() can set them up from the PPD. The
// help book's status is kept because both opening paths report it.
void JBARSLWTRAVPDEmrdak15::PrepareOnce() {
    CreatePanel(jbaView);
    helpBookStatus = RegisterMyHelpBook();
    InitializeUserPane_withPPD(::account::pluginBundlePtr(), getPPDFile());
}

// Values are read into the controls first and shown second; the other way round the window would
// show the old ones.
void JBARSLWTRAVPDEmrdak15::ReadStoredValues() {
    ReadFrameworkValues(*this);
    SetCurrentValueToUI();
}

// Prepares the panel when it is needed without having been shown. The flag lets this happen once;
// later calls return true at once, and the first reports whether the help book was registered.
bool JBARSLWTRAVPDEmrdak15::SimulationOpenPDE() {
    LoadView("SimulationOpenPDE");
    if (!bFirstInitialzePDE) return true;
    if (getPPDFile() != nullptr && jbaView != nullptr) {
        PrepareOnce();
        TakeHostsState(*this);
        // The initial data goes in before the stored values, so that a stored value replaces the
        // default and not the reverse.
        SetUIDataToIniData();
        ReadStoredValues();
    }
    bFirstInitialzePDE = false;
    return helpBookStatus == 0;
}

// The first call builds the panel; later ones reset the control status instead and read the values
// again. With no PPD or no view there is nothing to restore, and the result is true.
bool JBARSLWTRAVPDEmrdak15::restoreValuesAndReturnError() {
    if (getPPDFile() == nullptr) return true;
    if (!LoadView("restoreValuesAndReturnError")) return true;
    // Remembered because the flag is cleared before the result is worked out, and the help book's
    // status counts only on the first call.
    const bool first = bFirstInitialzePDE;
    if (first) PrepareOnce();
    TakeHostsState(*this);
    SetUIDataToIniData();
    if (!first) ResetControlStatus();
    ReadStoredValues();
    bFirstInitialzePDE = false;
    return !first || helpBookStatus == 0;
}

// Writes the controls' values and then the client information. Without print settings nothing is
// written, and a failure in the client entries does not hold up the caller.
void JBARSLWTRAVPDEmrdak15::WriteTicket() {
    print::PMPrintSettings settings = GetCurrentPMPrintSettings();
    if (settings == nullptr) return;
    SetValueToTicket_withParam_encryptArray(settings, false, &qtrControlIDArray);
    ::account::SetInformationToTicket(settings, false);
}

bool JBARSLWTRAVPDEmrdak15::OnClickPrintCommand() {
    if (jbaInputWndRes != nullptr) {
        if (getbInputWndVisible()) {
            // JobStatus is read right after this returns, so the user's answer must be recorded in
            // it by then.
            jbaInputWndRes->Present();
        } else {
            // Nothing to ask, so the job may go on whatever status an earlier question left
            // behind.
            JobStatus = kJobStatusProceed;
        }
    }
    return JobStatus == kJobStatusProceed;
}

// Runs the print-time steps in order: prepare, ask, commit, store, write. False holds the job
// back, either because the question was not answered with consent or because storing failed.
bool JBARSLWTRAVPDEmrdak15::shouldPrint() {
    print::PDEPluginCallback* host = GetCurrentPDECallbackObj();
    if (host == nullptr) return true;
    print::PMDestinationType destination = print::kPMDestinationPrinter;
    // A destination that cannot be read is treated like one that is not a printer: the job goes on
    // without a question and without accounting entries.
    if (print::PMSessionGetDestinationType(host->printSession(), host->printSettings(),
                                           &destination) != print::kPMNoError ||
        destination != print::kPMDestinationPrinter)
        return true;
    // The user can print without ever opening this panel; its controls and stored values are
    // needed all the same.
    if (bFirstInitialzePDE) SimulationOpenPDE();
    // The question comes before the values are committed and stored, so a job held back here
    // leaves both untouched.
    if (!OnClickPrintCommand()) return false;
    if (jbaView != nullptr) SetValueFromUIToControl();
    if (StoreFrameworkValues(*this) != 0) return false;
    WriteTicket();
    return true;
}

// The same commit, store and write as for printing, but without the question. The ticket is
// written only after storing has succeeded.
bool JBARSLWTRAVPDEmrdak15::saveValuesAndReturnError() {
    if (jbaView != nullptr) SetValueFromUIToControl();
    if (StoreFrameworkValues(*this) != 0) return false;
    WriteTicket();
    return true;
}

platform::PlistValue::Dictionary JBARSLWTRAVPDEmrdak15::summaryInfo() {
    return PanelSummary(*this);
}

bool JBARSLWTRAVPDEmrdak15::shouldShowHelp() { return ShowPanelHelp(jbaWndHelpButtonCtrlPtr); }

}  // namespace trav::TRAV_BUILD
