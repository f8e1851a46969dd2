// libcups keeps its PPD interface only as deprecated; the print path still reads PPDs.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPanel.h"

#include <cups/ppd.h>

#include <cstdio>
#include <fstream>

#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/WatermarkPDE/WMAboutWindow.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditPanel.h"
#include "platform/help/HelpViewer.h"
#include "platform/print/PDEPlugIn.h"

namespace trav::watermark {
namespace {

using platform::print::PMPrintSettings;

// Tags of the Edit and Delete buttons. They are named objects rather than plain numbers because
// the constraint list below stores their addresses, so they must live as long as that list.
constexpr std::int32_t kEditTag = 1004, kDeleteTag = 1005;

// Ends with a null pointer in place of a count, so a further control to disable goes before the
// nullptr.
const std::int32_t* const kEditAndDelete[] = {&kEditTag, &kDeleteTag, nullptr};
// None (value 1) disables Edit and Delete.
const ControlIdList kNoneDisables[] = {kEditAndDelete};
// Only the first slot is filled, with one entry for list value 1. The other three stay empty, so a
// choice in this list constrains nothing else through them.
const ConstrainArray kListTables = {kNoneDisables, {}, {}, {}};

// The sole fixed item of the list. The stored names come after it, so record k has item index k +
// 1 and list value k + 2: the third watermark (k = 2) is item 3 with value 4. The array ends with
// nullptr, like the other item array.
const char* const kNoneItems[] = {"Watermark option None", nullptr};
constexpr ListCtrlIniData kListIni = {{0, 1, 1}, kNoneItems};
const char* const kOptionItems[] = {"Watermark Print in Foreground",
                                    "Watermark Print in Background", nullptr};
constexpr ListCtrlIniData kOptionIni = {{0, 1, 1}, kOptionItems};
constexpr CheckBoxIniData kFirstPageIni = {{0, 0, 0}, "WM Print on Page 1 only String"};

// The last member is null for the two lists, while the first-page check box below names a
// reference of its own there.
constexpr AccessInfo kListInfo = {kAccessKindNumber, kAccessKindNumber,
                                  "com.korvalen.nd.kqm.printsettings.WMARKNameTicket", nullptr};
constexpr AccessInfo kOptionInfo = {kAccessKindNumber, kAccessKindNumber,
                                    "com.korvalen.nd.kqm.printsettings.WMARKOptionsTicket",
                                    nullptr};
// The only one of the three entries that carries a second key, the check box reference, beside its
// ticket key.
constexpr AccessInfo kFirstPageInfo = {
    kAccessKindNumber, kAccessKindNumber, "com.korvalen.nd.kqm.printsettings.WMARKOnlyFirstTicket",
    "com.korvalen.nd.kqm.printsettings.WMARKOnlyFirstCboxReference"};

// The version text reads the constraint cache; a cache the PPD names but that cannot be read
// is told to it.
bool cdfSupported(ppd_file_s* ppd) {
    // A PPD without the attribute, or with one that has no value, counts as supported. False is
    // left for one case: the attribute names a file and that file cannot be opened.
    const ppd_attr_s* attr = ppdFindAttr_ALT(ppd, "ZRXCDFSetting", nullptr);
    if (attr == nullptr || attr->value == nullptr) return true;
    return std::ifstream(attr->value).good();
}

// Paper size from the page format, used at panel creation and whenever the PPD gives no size. It
// yields a default PaperSize when there is no host or the rectangle cannot be read, which the call
// reports by a result other than 0.
PaperSize paperOfPageFormat(platform::print::PDEPluginCallback* host) {
    platform::print::PMRect rect;
    if (host == nullptr || platform::print::PMGetUnadjustedPaperRect(host->pageFormat(), &rect)) {
        return {};
    }
    // Height goes first, then width. Large paper is cut to a limit on each side: 1000 wide by 1400
    // high comes out as height 1383 and width 935.
    return clampPaper({rect.bottom - rect.top, rect.right - rect.left});
}

}  // namespace

// One object for the whole plug-in, created empty at the first call. It is returned by reference,
// so a value assigned through one call is seen by every later one; users have to allow for it
// still being empty.
std::optional<platform::BundleInfo>& pluginBundle() {
    static std::optional<platform::BundleInfo> bundle;
    return bundle;
}

// Stores the host and the nib name and loads nothing. The interface is built later, by panelView
// or SimulationOpenPDE, so creating a panel stays cheap and cannot fail on a bad nib.
WatermarkRSLWTRAVPDEmrdak15::WatermarkRSLWTRAVPDEmrdak15(platform::print::PDEPluginCallback* host,
                                                         std::string nibName)
    : BasePrintPanelTRAVWatermark(host), currentPDENibFileName(std::move(nibName)) {}

// Loads the nib once; later calls find the top-level objects and return at once without logging.
// The log line is used as a printf format and must hold exactly one %d, which receives 1. On
// failure the view pointer is left as it was.
bool WatermarkRSLWTRAVPDEmrdak15::LoadPanelNib(const char* logLine) {
    if (topLevelObjects()) return true;
    if (!loadNibNamed_owner(currentPDENibFileName, this) || !topLevelObjects()) return false;
    // A borrowed pointer: the window stays owned by the top-level objects and must not be deleted
    // through this field.
    waterMarkView = topLevelObjects()->window.get();
    std::fprintf(stderr, logLine, 1);
    return true;
}

QWidget* WatermarkRSLWTRAVPDEmrdak15::panelView() {
    // The result is not checked because a failed load shows in the return value: the view is then
    // still null.
    LoadPanelNib("WaterMarkPDE : panelView - %d\n");
    return waterMarkView;
}

std::string WatermarkRSLWTRAVPDEmrdak15::panelName() {
    // The first answer is kept for the life of the panel, including the kNoTranslation text given
    // while no bundle is set. The bundle therefore has to be set before the first call.
    if (!panelName_) {
        panelName_ = pluginBundle() ? LocalizedControlText(*pluginBundle(), "PDE Title", "")
                                    : std::string(kNoTranslation);
    }
    return *panelName_;
}

void WatermarkRSLWTRAVPDEmrdak15::willShow() {
    // A control pointer already set, for instance by an earlier showing, is kept; the nib's view
    // is only the fallback. It must be in place before Open.
    if (GetPanelControlPtr() == nullptr) SetPanelControlPtr(waterMarkView);
    Open();
}

bool WatermarkRSLWTRAVPDEmrdak15::shouldHide() {
    // Record changes live only in arrays_ until this point, so this is where a deleted or edited
    // watermark reaches the preferences. The result is dropped: a failed write does not keep the
    // panel from hiding.
    SetWMArrayValue();
    return true;
}

bool WatermarkRSLWTRAVPDEmrdak15::shouldPrint() {
    // Printing may start without the panel ever having been opened. The opening is then made up
    // for here, so that the controls exist and hold the preset's values before they are written to
    // the ticket.
    if (bFirstInitialzePDE) SimulationOpenPDE();
    return saveValuesAndReturnError();
}

// Takes what the widgets show into the controls, then writes the controls to the print settings,
// in that order, or the ticket would get the previous values. False means only that there is no
// host or no settings; the result of the ticket write is not passed on.
bool WatermarkRSLWTRAVPDEmrdak15::saveValuesAndReturnError() {
    if (topLevelObjects()) SetValueFromUIToControl();
    platform::print::PDEPluginCallback* host = GetCurrentPDECallbackObj();
    PMPrintSettings settings = host != nullptr ? host->printSettings() : nullptr;
    if (settings == nullptr) return false;
    SetValueToTicket_withParam(settings, false);
    return true;
}

// Opens the panel, or refreshes it when it is already open. The first pass builds the controls,
// registers the help book, reads the stored watermarks and fills the panes; each pass takes the
// host's current settings and moves the preset's values into the widgets. Without a host or PPD it
// does nothing and reports success, and the next call counts as the first again.
bool WatermarkRSLWTRAVPDEmrdak15::SimulationOpenPDE() {
    platform::print::PDEPluginCallback* host = GetCurrentPDECallbackObj();
    if (host == nullptr || host->ppdFile() == nullptr) return true;
    if (!LoadPanelNib("WaterMarkPDE : SimulationOpenPDE - %d\n")) return false;
    const bool first = bFirstInitialzePDE;
    bool registered = true;
    const platform::BundleInfo* bundle = pluginBundle() ? &*pluginBundle() : nullptr;
    if (first) {
        CreatePanel(waterMarkView);
        // A missing bundle or a failed registration does not stop the opening. It only turns the
        // return value of this first pass to false; later passes start from true and do not try
        // again.
        registered =
            bundle != nullptr && platform::help::AHRegisterHelpBookWithURL(bundle->path) == 0;
        SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
            host->printSettings(), host->ppdFile(), host, host->printSession());
        // Has to follow CreatePanel, which ends by emptying arrays_; read earlier, the stored
        // watermarks would be lost.
        GetWMArrayValue();
        InitializeUserPane_withPPD(bundle, host->ppdFile());
    }
    SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
        host->printSettings(), host->ppdFile(), host, host->printSession());
    if (first) SetUIDataToIniData();
    GetValueFromPreset();
    SetCurrentValueToUI();
    // The list's constraint follows changes of its value; None shown at the start holds too.
    if (first && watermarkListPtr != nullptr && committedNumber(*watermarkListPtr) == 1) {
        // Runs after the preset's value has been committed, since the test above reads that value.
        // With None chosen it disables Edit and Delete from the start.
        watermarkListPtr->DisableControlConstrains();
    }
    // Left out on the first pass, which has just built and filled the panel.
    if (!first) UpdateConflictsPanelControlFromPPD(host->ppdFile());
    // Cleared only here, so an early return above, such as a nib that fails to load, leaves the
    // next call to do the full first opening.
    bFirstInitialzePDE = false;
    return registered;
}

platform::PlistValue::Dictionary WatermarkRSLWTRAVPDEmrdak15::summaryInfo() {
    platform::PlistValue::Dictionary summary;
    platform::PlistValue::Array order;
    GetSummaryText_orderArray(summary, order);
    // The order entry is added even when it is empty. With None chosen it is the only entry of the
    // summary.
    summary[std::string(platform::print::kSummaryDisplayOrder)] =
        platform::PlistValue::array(std::move(order));
    return summary;
}

bool WatermarkRSLWTRAVPDEmrdak15::shouldShowHelp() {
    // True asks the dialog to show its own help, false says the panel has dealt with the click.
    // Before CreatePanel there is no help button, so the answer is then true.
    return !(helpButCtrl != nullptr && helpButCtrl->UIEventHandler());
}

void WatermarkRSLWTRAVPDEmrdak15::connectOutlet(const std::string& name, QObject& object) {
    // Objects of the nib that are not widgets are passed over. The widget is not owned here, and
    // names are not checked for duplicates.
    if (auto* widget = qobject_cast<QWidget*>(&object)) outlets_.emplace_back(name, widget);
}

// Searches in the order of connection, so the first widget of a name wins. An unknown name gives
// null, which the callers hand straight to the control's create method.
QWidget* WatermarkRSLWTRAVPDEmrdak15::outlet(const std::string& name) const {
    for (const auto& [named, widget] : outlets_) {
        if (named == name) return widget;
    }
    return nullptr;
}

// Needs the nib loaded, because the control builders look their widgets up among the connected
// outlets. The base class goes first, and getOrientation is called for its effect on the
// orientation field, not for its result.
void WatermarkRSLWTRAVPDEmrdak15::CreatePanel(QWidget* window) {
    BasePrintPanelTRAVWatermark::CreatePanel(window);
    curPaperSize = paperOfPageFormat(GetCurrentPDECallbackObj());
    getOrientation();
    CreateCommentControls();
    CreateWatermarkControls();
    arrays_ = {};
}

void WatermarkRSLWTRAVPDEmrdak15::CreateCommentControls() {
    auto defaults = std::make_unique<WMDefaultButtonTRAV>();
    defaults->CreateControl_withTitle(outlet("defaultsBut"), "WM RESTORE Btn");
    RunTimeAddNewControl(std::move(defaults));
    auto help = std::make_unique<WMHelpButtonTRAV>();
    help->CreateControl_withHelpName(outlet("helpBut"), "WatermarkMain.htm");
    // Taken before the move below, which empties the unique_ptr. The base class then owns the
    // control and this pointer only borrows it.
    helpButCtrl = help.get();
    RunTimeAddNewControl(std::move(help));
    auto version = std::make_unique<VersionStringSTextTRAVWatermark>();
    platform::print::PDEPluginCallback* host = GetCurrentPDECallbackObj();
    version->CreateControl_withTitle_CDFSupport(outlet("versionString"), std::nullopt,
                                                cdfSupported(host ? host->ppdFile() : nullptr));
    RunTimeAddNewControl(std::move(version));
}

void WatermarkRSLWTRAVPDEmrdak15::CreateWatermarkControls() {
    // Binds a new control to the widget of the given outlet and then hands its ownership to the
    // base class. The create step has to come first, since the control is gone from here after the
    // move.
    auto add = [this](auto control, const char* name, auto&& create) {
        create(*control, outlet(name));
        RunTimeAddNewControl(std::move(control));
    };
    add(std::make_unique<WMNewButtonTRAV>(), "newBut",
        [](auto& c, QWidget* w) { c.CreateControl_withTitle(w, "WM New Watermark Btn"); });
    add(std::make_unique<WMEditButtonTRAV>(), "editBut",
        [](auto& c, QWidget* w) { c.CreateControl_withTitle(w, "WM Edit Watermark Btn"); });
    add(std::make_unique<WMDeleteButtonTRAV>(), "deleteBut",
        [](auto& c, QWidget* w) { c.CreateControl_withTitle(w, "WM Delete Watermark Btn"); });
    // Makes the create step for a static title. The key is captured by value because the returned
    // lambda outlives this call; the titles take no initial data, constraints or access entry.
    auto title = [](const char* key) {
        return [key](StaticTextEditControlTRAVWatermark& c, QWidget* w) {
            c.CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
                w, nullptr, nullptr, nullptr, std::nullopt, nullptr, key);
        };
    };
    add(std::make_unique<StaticTextEditControlTRAVWatermark>(), "watermarkListTitle",
        title("WM List Title Text"));
    auto list = std::make_unique<WMOptionListCtrlTRAV>();
    // Kept for the constraint check at opening and for other windows through getOptionListCtrlPtr.
    // It must be read before the move.
    watermarkListPtr = list.get();
    add(std::move(list), "watermarkList", [](WMOptionListCtrlTRAV& c, QWidget* w) {
        c.WMListCtrlTRAV_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
            w, &kListIni, &kListTables, &kListInfo, "WM List Summary String",
            std::string(platform::kCFPreferencesCurrentUser));
    });
    add(std::make_unique<StaticTextEditControlTRAVWatermark>(), "watermarkOptionListTitle",
        title("WM Option List Title Text"));
    add(std::make_unique<WMListCtrlTRAV>(), "watermarkOptionList", [](WMListCtrlTRAV& c, QWidget* w) {
        c.WMListCtrlTRAV_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
            w, &kOptionIni, nullptr, &kOptionInfo, "WM Option List Summary String", std::nullopt);
    });
    add(std::make_unique<WMCheckBoxTRAV>(), "printToFirstPageCBox",
        [](WMCheckBoxTRAV& c, QWidget* w) {
            c.CheckBox_IniData_Constrain_AccessInfo_usernamein(w, &kFirstPageIni, nullptr,
                                                               &kFirstPageInfo, std::nullopt);
        });
    auto edit = std::make_unique<WatermarkEditPanelTRAV>();
    edit->WatermarkEditPanelTRAV_theWinTitleStr("Watermark Edit Windows Title String");
    // An edit panel without a window is not added, so it is destroyed at the end of this method.
    // The pointer stays null in that case, as it would otherwise dangle.
    wmEditPanelPtr = edit->window() != nullptr ? edit.get() : nullptr;
    if (wmEditPanelPtr != nullptr) RunTimeAddNewWindow(std::move(edit));
    auto about = std::make_unique<WMAboutWindow>();
    about->CreatePanel_theWinTitleStr("Watermark About Windows Title String");
    wmAboutWindowPtr = about.get();
    RunTimeAddNewWindow(std::move(about));
}

void WatermarkRSLWTRAVPDEmrdak15::openEditWindow(int status) {
    // Without an edit window the request is dropped silently.
    if (wmEditPanelPtr == nullptr) return;
    // The status must be set before the window is activated, because the modal run starts there
    // and has to know whether it is for New or Edit.
    wmEditPanelPtr->setDlgStatus(status);
    wmEditPanelPtr->ActivateWindow();
}

std::uint16_t WatermarkRSLWTRAVPDEmrdak15::getOrientation() {
    platform::print::PDEPluginCallback* host = GetCurrentPDECallbackObj();
    platform::print::PMOrientation value = platform::print::kPMPortrait;
    // A failed read leaves the field alone, so the last known orientation, or the initial 1, is
    // returned.
    if (host != nullptr && platform::print::PMGetOrientation(host->pageFormat(), &value) == 0) {
        orientation = value;
    }
    return orientation;
}

// Asks three sources in turn: the page size marked in the PPD, the media name in the print
// settings when that choice is Custom, and the page format when the PPD gives no size. Only the
// page format path goes through clampPaper here.
PaperSize WatermarkRSLWTRAVPDEmrdak15::PMGetPhysicalPaperSize() {
    platform::print::PDEPluginCallback* host = GetCurrentPDECallbackObj();
    ppd_file_s* ppd = host != nullptr ? host->ppdFile() : nullptr;
    const ppd_choice_t* marked = ppd != nullptr ? ppdFindMarkedChoice(ppd, "PageSize") : nullptr;
    const ppd_size_t* size = marked != nullptr ? ppdPageSize(ppd, marked->choice) : nullptr;
    if (size == nullptr) return paperOfPageFormat(host);
    // The paper itself: top + bottom of the imageable area is its height only where the
    // margins are equal.
    PaperSize paper{size->length, size->width};
    std::string mapping;
    // libcups marks every custom size under the one choice "Custom", so the wanted measures may be
    // in the settings instead. "Custom.595x842" gives height 842 and width 595; a malformed name
    // such as "Custom.x5" leaves the PPD's own custom size in force.
    if (std::string_view(marked->choice) == "Custom" && GetCurrentPMPrintSettings() != nullptr &&
        platform::print::PMPrintSettingsGetValue(GetCurrentPMPrintSettings(),
                                                 "com.apple.print.PageToPaperMappingMediaName",
                                                 &mapping) == 0) {
        if (const auto custom = customPaperSize(mapping)) paper = *custom;
    }
    return paper;
}

// Replaces the panel's arrays, so changes not yet stored are lost. The namespace is spelled out
// here and below because the member of the same name hides the free function.
void WatermarkRSLWTRAVPDEmrdak15::GetWMArrayValue() {
    arrays_ = watermark::GetWMArrayValue(
        GetCurrentPrinterString() ? std::optional<std::string>(*GetCurrentPrinterString())
                                  : std::nullopt);
}

// Writes the whole set of arrays for the current printer, or for none when its name is not known.
bool WatermarkRSLWTRAVPDEmrdak15::SetWMArrayValue() {
    return watermark::SetWMArrayValue(
        arrays_, GetCurrentPrinterString() ? std::optional<std::string>(*GetCurrentPrinterString())
                                           : std::nullopt);
}

// This and the next two methods change the arrays in memory only; SetWMArrayValue has to follow
// for the change to last.
void WatermarkRSLWTRAVPDEmrdak15::setWMArrayFromData(const WatermarkRecord& record) {
    watermark::setWMArrayFromData(arrays_, record);
}

void WatermarkRSLWTRAVPDEmrdak15::updateWMArrayFromData_atIndex(const WatermarkRecord& record,
                                                                std::size_t index) {
    watermark::updateWMArrayFromData(arrays_, record, index);
}

void WatermarkRSLWTRAVPDEmrdak15::removeWMRecord(std::size_t index) {
    watermark::removeWMRecord(arrays_, index);
}

int WatermarkRSLWTRAVPDEmrdak15::SetValueToTicket_withParam(PMPrintSettings settings, bool lock) {
    // The watermark's own entries go in before those of the base class's controls. The returned
    // code is that of the base class alone.
    SetValueToTicketForWatermarkCtrl_withParam(settings, lock);
    return BasePrintPanelTRAVWatermark::SetValueToTicket_withParam(settings, lock);
}

}  // namespace trav::watermark
