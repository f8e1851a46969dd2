/*
 * Runs the image-options panel, from loading its view to writing the chosen values into the print
 * settings. SimulationOpenPDE is the centre: the first opening creates the controls from the
 * view's outlets, makes sure a constraint table exists and initializes the pane, and each opening
 * with a PPD then binds the host's current settings and shows their values. Printing and saving
 * both take the values back from the view, and share a flag so that one print followed by one save
 * writes them once. The control pointers kept as members may be null when the layout lacks a
 * widget, so the queries on them check first.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"

#include <cups/ppd.h>
#include <syslog.h>

#include <fstream>
#include <span>

#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageAdjustmentWindows.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"
#include "VRT-CocoaPDE/TRAVFramework/CQuickXPPD.h"
#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"
#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/bundle/BundleResources.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/syslog/SystemLog.h"

namespace trav::TRAV_BUILD {
namespace {

// A row's number must equal its position: SetPDETypeFromInterfacePart stores the number of the row
// whose key matches, and getPDENibFileNamePrintType uses that number as an index into this same
// table. A new product therefore goes at the end with the next number.
constexpr ProductInfo kProductInfo[] = {
    {"Default00", 0, "ZRImageOptions_Default00"}, {"Default01", 1, "ZRImageOptions_Default01"},
    {"Default02", 2, "ZRImageOptions_Default02"}, {"Default03", 3, "ZRImageOptions_Default03"},
    {"Selvane00", 4, "ZRImageOptions_Selvane00"}, {"Custom00", 5, "ZRImageOptions_Custom00"}};
constexpr int kProductInfoCount = sizeof kProductInfo / sizeof kProductInfo[0];

constexpr char kCDFSettingKeyword[] = "ZRXCDFSetting";
constexpr char kCDFSectionBase[] = "ImageOptionPDE";
constexpr char kLocalizableIndexKeyword[] = "ZRLocalizableFileIndex";
// The print type the account plug-in stores for a job going to a mailbox.
constexpr int kMailboxPrintType = 5;
// Values of the print type are read as texts of at most this many bytes.
constexpr std::size_t kPrintTypeTextLimit = 254;

std::vector<std::string> imageOptionKeywords() {
    return {::imageoptions::kImageOptionKeywords.begin(),
            ::imageoptions::kImageOptionKeywords.end()};
}

// The constraint cache file the PPD names cannot be read.
bool cacheFileUnreadable(ppd_file_s* ppd) {
    ppd_attr_t* attr = ppd ? ppdFindAttr_ALT(ppd, kCDFSettingKeyword, nullptr) : nullptr;
    // A PPD that names no cache file is not an error, so the answer is true only for a named file
    // that fails to open. CreatePanel turns this answer round to fill cdfSupported_.
    if (attr == nullptr || attr->value == nullptr || attr->value[0] == '\0') return false;
    return !std::ifstream(attr->value).is_open();
}

// A text of 254 bytes is still parsed; one of 255 is replaced by an empty text first.
std::int32_t decimalOf(const std::string& text) {
    return ChoiceKeywordNumber(text.size() > kPrintTypeTextLimit ? "" : text);
}

}  // namespace

int xSetxppd(ppd_file_s* ppd, ConstraintMultimap* table) {
    // With either pointer null the table is left as it was and 0 is returned, the same value the
    // other methods here use for success.
    if (ppd == nullptr || table == nullptr) return 0;
    const std::vector<std::string> keywords = imageOptionKeywords();
    return SetXppdForKeywords(ppd, table, keywords);
}

ImageOptionsRSLWTRAVPDEmrdak15::ImageOptionsRSLWTRAVPDEmrdak15(
    platform::print::PDEPluginCallback* host, std::optional<platform::BundleInfo> bundle)
    : BasePrintPanelTRAVWatermark(host), host_(host), bundle_(std::move(bundle)) {}

// The call is made in the destructor's body, while the members of this class, such as the
// constraint table and the outlets, still exist.
ImageOptionsRSLWTRAVPDEmrdak15::~ImageOptionsRSLWTRAVPDEmrdak15() { terminate(); }

QWidget* ImageOptionsRSLWTRAVPDEmrdak15::LoadView(const char* logName) {
    // The view is loaded once, whichever of panelView and SimulationOpenPDE asks first. The flag
    // takes the result of the load, so a failed load is tried again on the next call. The logged
    // number counts the kept top-level objects plus one for the window, for example 4 for three
    // objects and a window, and 0 when nothing was loaded.
    if (!viewLoaded_) {
        viewLoaded_ = loadNibNamed_owner(getPDENibFileNamePrintType(), this);
        const auto& objects = topLevelObjects();
        const int count =
            objects ? static_cast<int>(objects->kept.size()) + (objects->window ? 1 : 0) : 0;
        platform::systemLog().send(
            LOG_INFO, std::string("ImageOptionsPDE : ") + logName + " - " + std::to_string(count));
    }
    const auto& objects = topLevelObjects();
    return objects ? objects->window.get() : nullptr;
}

QWidget* ImageOptionsRSLWTRAVPDEmrdak15::panelView() {
    try {
        return LoadView("panelView");
    } catch (...) {
        return nullptr;
    }
}

std::string ImageOptionsRSLWTRAVPDEmrdak15::panelName() {
    try {
        ppd_file_s* ppd = host_ ? host_->ppdFile() : nullptr;
        if (ppd_attr_t* index =
                ppd ? ppdFindAttr_ALT(ppd, kLocalizableIndexKeyword, nullptr) : nullptr;
            index != nullptr && index->value != nullptr) {
            // An attribute value of "2" selects the string table "Localizable2"; without the
            // attribute the name stays as it was, and an unset name is passed on as an empty one.
            LocalizeTableName = std::string("Localizable") + index->value;
        }
        // The title is looked up once and then kept, so the table name has to be settled before
        // this point. Without a bundle nothing is kept, and a later call can still find the title.
        if (!title_ && bundle_) {
            title_ = platform::localizedStringForKey_value_table(
                *bundle_, "Graphics Title", kNoTranslation, LocalizeTableName.value_or(""));
        }
        return title_.value_or(kNoTranslation);
    } catch (...) {
        return kNoTranslation;
    }
}

std::optional<std::vector<std::string>> ImageOptionsRSLWTRAVPDEmrdak15::supportedPPDOptionKeys() {
    try {
        auto table = std::make_unique<ConstraintMultimap>(100);
        if (ppd_file_s* ppd = host_ ? host_->ppdFile() : nullptr) {
            // The presence of the cache keyword alone decides the source. When the cache file it
            // names is missing, the table stays empty and is not rebuilt from the PPD's own
            // constraints.
            if (CDFKeyExist(ppd, kCDFSettingKeyword)) {
                GetXPPD(ppd, table.get(), kCDFSectionBase, kCDFSettingKeyword);
            } else {
                xSetxppd(ppd, table.get());
            }
        }
        // The new table is complete before it replaces the old one, so an exception while reading
        // leaves the previous table in use. The replacement drops the old table, which is why the
        // shared pointer must be renewed straight afterwards.
        table_ = std::move(table);
        SetxppdPtr(table_.get());
        return imageOptionKeywords();
    } catch (...) {
        return std::nullopt;
    }
}

void ImageOptionsRSLWTRAVPDEmrdak15::willShow() {
    try {
        // The flag marks that the controls are being set by the program. It is cleared before the
        // base's willShow and also in the handler, because an exception from Open would otherwise
        // leave it set for the whole session.
        gPDESyncSetUI = true;
        Open();
        gPDESyncSetUI = false;
        BasePrintPanelTRAVWatermark::willShow();
    } catch (...) {
        gPDESyncSetUI = false;
    }
}

int ImageOptionsRSLWTRAVPDEmrdak15::WriteSettings() {
    return SetValueToTicket_withParam(host_ ? host_->printSettings() : nullptr, false);
}

bool ImageOptionsRSLWTRAVPDEmrdak15::shouldPrint() {
    try {
        // The user may print without ever having opened this panel. The controls are then created
        // and filled here, since there would be nothing to write from otherwise.
        if (bFirstInitialzePDE) SimulationOpenPDE();
        gbIsPrint = true;
        if (viewLoaded_) SetValueFromUIToControl();
        WriteSettings();
        // Set only after the write has returned, so when an exception interrupts the write the
        // following save still does it.
        isShouldPrintCalled = true;
    } catch (...) {
        // The job goes on with the choices the dialog has marked.
    }
    return true;
}

bool ImageOptionsRSLWTRAVPDEmrdak15::shouldShowHelp() {
    try {
        // The dialog shows its own help unless the panel's button opened the page.
        return helpButtonCtrl == nullptr || !helpButtonCtrl->UIEventHandler();
    } catch (...) {
        return true;
    }
}

bool ImageOptionsRSLWTRAVPDEmrdak15::restoreValuesAndReturnError(platform::print::PDEError*) {
    try {
        gPDESyncSetUI = true;
        const bool opened = SimulationOpenPDE();
        gPDESyncSetUI = false;
        // True also when the host has no PPD, since SimulationOpenPDE then has nothing to restore.
        return opened;
    } catch (...) {
        gPDESyncSetUI = false;
        return false;
    }
}

bool ImageOptionsRSLWTRAVPDEmrdak15::saveValuesAndReturnError(platform::print::PDEError*) {
    try {
        gbIsPrint = true;
        if (viewLoaded_) SetValueFromUIToControl();
        // A print has already written the values, so the save that follows it skips the write and
        // reports success. The flag is then cleared: after print, save, save, the first save
        // writes nothing and the second one writes. Without a print the result depends on
        // WriteSettings returning 0.
        const bool printed = isShouldPrintCalled;
        const int written = printed ? 0 : WriteSettings();
        isShouldPrintCalled = false;
        return printed || written == 0;
    } catch (...) {
        return false;
    }
}

std::optional<platform::PlistValue::Dictionary> ImageOptionsRSLWTRAVPDEmrdak15::summaryInfo() {
    try {
        platform::PlistValue::Dictionary summary;
        platform::PlistValue::Array order;
        // The base fills the entries and their order in the same pass; the order can be moved into
        // the summary only after that.
        GetSummaryText_orderArray(summary, order);
        SetSummaryEntry(summary, "Summary Display Order",
                        platform::PlistValue::array(std::move(order)));
        return summary;
    } catch (...) {
        return std::nullopt;
    }
}

void ImageOptionsRSLWTRAVPDEmrdak15::connectOutlet(const std::string& name, QObject& object) {
    // Objects that are not widgets are passed over. Names are not checked for duplicates: outlet()
    // searches from the front, so the first widget connected under a name is the one found, and an
    // unknown name gives null.
    if (auto* widget = qobject_cast<QWidget*>(&object)) outlets_.emplace_back(name, widget);
}

QWidget* ImageOptionsRSLWTRAVPDEmrdak15::outlet(const std::string& name) const {
    for (const auto& [named, widget] : outlets_) {
        if (named == name) return widget;
    }
    return nullptr;
}

void ImageOptionsRSLWTRAVPDEmrdak15::AddOptionTitle(const char* outletName, const char* keyword) {
    auto title = std::make_unique<PPDStaticTextCtrlTRAVWatermark>();
    // The outlet is not checked here, unlike in AddList, so the title control is added to the
    // panel even when the layout has no widget for it.
    title->CreateControl_ppdKey_IniData_Constrain_AccessInfo_usernamein_FilterData(
        outlet(outletName), keyword, nullptr, nullptr, nullptr, std::nullopt, nullptr);
    RunTimeAddNewControl(std::move(title));
}

// Creates a popup list on the named outlet and hands it to the panel, which owns it from then on.
// The returned pointer is only for later access, and is null when the layout has no such widget,
// in which case no control is added. The title is passed as a tag, which lets the list hide its
// title along with itself when the PPD lacks the option.
template <class List>
List* ImageOptionsRSLWTRAVPDEmrdak15::AddList(const char* outletName, const char* keyword,
                                              const ConstrainArray* constraints,
                                              const std::int32_t* titleTag) {
    QWidget* widget = outlet(outletName);
    if (widget == nullptr) return nullptr;
    auto list = std::make_unique<List>();
    list->CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
        widget, keyword, &::imageoptions::kFirstItemListIni, constraints, nullptr,
        std::string(platform::kCFPreferencesCurrentUser), titleTag);
    // Taken before the move, after which the local owner is empty.
    List* kept = list.get();
    RunTimeAddNewControl(std::move(list));
    return kept;
}

void ImageOptionsRSLWTRAVPDEmrdak15::AddBrightness() {
    using namespace ::imageoptions;
    // Only the slider depends on its outlet; the two texts for the ends of the range are added in
    // either case. Without the widget brightnessSliderCtrl is not assigned.
    if (QWidget* widget = outlet("BrightnessSlider")) {
        auto slider = std::make_unique<GPPDSliderBarControlTRAV>();
        slider->CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
            widget, kBrightness, &kBrightnessSliderIni, nullptr, nullptr,
            std::string(platform::kCFPreferencesCurrentUser), &kBrightnessTitleTag);
        brightnessSliderCtrl = slider.get();
        RunTimeAddNewControl(std::move(slider));
    }
    auto minimum = std::make_unique<BrightMiniSTextCtrlTRAV>();
    minimum->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        outlet("BrightnessMiniStaticText"), nullptr, nullptr, nullptr, std::nullopt, nullptr,
        "Brightness Mini Value Statics Text");
    RunTimeAddNewControl(std::move(minimum));
    auto maximum = std::make_unique<BrightMaxSTextCtrlTRAV>();
    maximum->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        outlet("BrightnessMaxStaticText"), nullptr, nullptr, nullptr, std::nullopt, nullptr,
        "Brightness Max Value Statics Text");
    RunTimeAddNewControl(std::move(maximum));
}

void ImageOptionsRSLWTRAVPDEmrdak15::AddRadioButtons() {
    using namespace ::imageoptions;
    // Each row ties an outlet to its data and to the member that will point to the button, so the
    // loop below can create both buttons in the same way. A button whose outlet is missing is
    // skipped and its member is not assigned.
    const struct {
        const char* outletName;
        const RadioButtonIniData* ini;
        const ConstrainArray* constraints;
        const AccessInfo* access;
        GRadioButtonTRAV** kept;
    } buttons[] = {{"graphicsbasicSetRdioBtn", &kBasicRadioIni, &kBasicRadioConstraints,
                    &kBasicRadioAccess, &graphicsbasicSetRdioBtnCtrl},
                   {"graphicsadvanceSetRdioBtn", &kAdvancedRadioIni, &kAdvancedRadioConstraints,
                    &kAdvancedRadioAccess, &graphicsadvanceSetRdioBtnCtrl}};
    for (const auto& b : buttons) {
        QWidget* widget = outlet(b.outletName);
        if (widget == nullptr) continue;
        auto button = std::make_unique<GRadioButtonTRAV>();
        button->RadioButton_IniData_Constrain_AccessInfo_usernamein(
            widget, b.ini, b.constraints, b.access,
            std::string(platform::kCFPreferencesCurrentUser));
        // The group receives a plain pointer while the panel takes ownership two lines later. The
        // group and the member must be served first, because the local owner is empty after the
        // move.
        graphicsWndRgrpCtrl.RunTimeAddNewControl(button.get());
        *b.kept = button.get();
        RunTimeAddNewControl(std::move(button));
    }
}

void ImageOptionsRSLWTRAVPDEmrdak15::AddButtons() {
    auto balance = std::make_unique<GColorBalanceButtonTRAV>();
    balance->CreateControl_withTitle(outlet("colorbalanceButtonCtrl"), "Color Balance Button Text");
    RunTimeAddNewControl(std::move(balance));
    auto settings = std::make_unique<GImageSettingsButtonTRAV>();
    settings->GImageSettingsButton_withTitle(outlet("imageAdjustmentButtonCtrl"),
                                             "Image Setting Button Text");
    // The control is added to the panel in any case, but the member points to it only when it
    // really has a widget. A null member therefore means that there is no button to use, which is
    // what shouldShowHelp tests for the help button.
    imageAdjustmentButtonCtrlPtr = settings->GetControlPtr() ? settings.get() : nullptr;
    RunTimeAddNewControl(std::move(settings));
    auto restore = std::make_unique<GRestoreDefaultButtonTRAV>();
    restore->CreateControl_withTitle(outlet("restoredefaButton"), "Restore Default Button Text");
    RunTimeAddNewControl(std::move(restore));
    auto help = std::make_unique<GHelpButtonTRAV>();
    help->CreateControl_withHelpName(outlet("helpButton"), "Graphics.htm");
    helpButtonCtrl = help->GetControlPtr() ? help.get() : nullptr;
    RunTimeAddNewControl(std::move(help));
}

void ImageOptionsRSLWTRAVPDEmrdak15::CreatePanel(QWidget* window) {
    using namespace ::imageoptions;
    BasePrintPanelTRAVWatermark::CreatePanel(window);
    // Still set when this method returns; SimulationOpenPDE clears it after the values have been
    // shown.
    gPDESyncSetUI = true;
    // Has to be known before the version text is created near the end, which takes it as a
    // parameter.
    cdfSupported_ = !cacheFileUnreadable(host_ ? host_->ppdFile() : nullptr);
    AddOptionTitle("ColorModeStaticText", kColorMode);
    AddOptionTitle("OutputModeStaticText", kOutputMode);
    AddOptionTitle("BrightnessStaticText", kBrightness);
    AddOptionTitle("ImageTypeStaticText", kRGBImageType);
    AddOptionTitle("RGBColorCorrectionStaticText", kRGBCorrection);
    AddOptionTitle("ScreenStaticText", kEngineScreen);
    colormodePopupListCtrl =
        AddList("ColorModeList", kColorMode, &kColorModeConstraints, &kColorModeTitleTag);
    AddBrightness();
    outputmodePopupListCtrl = AddList<GOutputModeListCtrlTRAV>(
        "OutputModeList", kOutputMode, &kOutputModeConstraints, &kOutputModeTitleTag);
    AddRadioButtons();
    imageTypePopupListCtrl =
        AddList("ImageTypeList", kRGBImageType, &kImageTypeConstraints, &kImageTypeTitleTag);
    RGBColorCorrectionListCtrl =
        AddList<RGBCorrectionListCtrlTRAV>("RGBColorCorrectionList", kRGBCorrection,
                                           &kRGBCorrectionConstraints, &kRGBCorrectionTitleTag);
    screenListConctrl =
        AddList<ScreenListCtrlTRAV>("ScreenList", kEngineScreen, nullptr, &kScreenTitleTag);
    if (QWidget* widget = outlet("plugintypeList")) {
        auto pluginType = std::make_unique<PluginTypeListCtrlTRAV>();
        pluginType->CreateControl_IniData_usernamein(
            widget, &pluginTypeIni_, std::string(platform::kCFPreferencesCurrentUser));
        pluginTypeListCtrl = pluginType.get();
        RunTimeAddNewControl(std::move(pluginType));
    }
    AddButtons();
    auto version = std::make_unique<VersionStringSTextTRAVWatermark>();
    version->CreateControl_withTitle_CDFSupport(outlet("imageOptionsVerStringSTextCtrl"),
                                                std::nullopt, cdfSupported_);
    versionTextCtrl = version.get();
    RunTimeAddNewControl(std::move(version));
    AddColorBalanceWindow();
    isPrintTypeSavetoMailbox = false;
}

void ImageOptionsRSLWTRAVPDEmrdak15::AddColorBalanceWindow() {
    QWidget* window = outlet("colorBalanceWnd");
    if (window == nullptr) return;
    auto balance = std::make_unique<ColorBalanceWndTRAV>();
    // The window is told its panel before it is created, so the panel is already known while its
    // controls are set up. The adjustment windows follow the same order.
    balance->SetParenetPane(this);
    balance->ColorBalanceWnd_theWinTitleStr(window, "Color Balance Window Title String");
    colorBalanceWndPtr = balance.get();
    RunTimeAddNewWindow(std::move(balance));
}

void ImageOptionsRSLWTRAVPDEmrdak15::AddAdjustmentWindow(ppd_file_s* ppd) {
    using namespace ::imageoptions;
    constexpr char kTitleKey[] = "Image Type Window Title String";
    // One of the two windows is added, never both. A PPD with either of these options gets the
    // window with the black overprint controls; a PPD with neither, or no PPD, gets the plain one.
    // The member for the window not chosen is left alone, so users of these pointers must test
    // them.
    if (ppd != nullptr && (CheckPPDKeyIsExist(ppd, kBlackOverprint) ||
                           CheckPPDKeyIsExist(ppd, kInvalidateColorProfile))) {
        QWidget* window = outlet("imageAdjustmentBlackOverWnd");
        if (window == nullptr) return;
        auto blackOver = std::make_unique<ImageAdjustmentBlackOverWndTRAV>();
        blackOver->SetParenetPane(this);
        blackOver->CreatePanel_theWinTitleStr(window, kTitleKey);
        imageAdjustmentBlackOverWndPtr = blackOver.get();
        RunTimeAddNewWindow(std::move(blackOver));
    } else {
        QWidget* window = outlet("imageAdjustmentWnd");
        if (window == nullptr) return;
        auto adjustment = std::make_unique<ImageAdjustmentWndTRAV>();
        adjustment->SetParenetPane(this);
        adjustment->CreatePanel_theWinTitleStr(window, kTitleKey);
        imageAdjustmentWndPtr = adjustment.get();
        RunTimeAddNewWindow(std::move(adjustment));
    }
}

int ImageOptionsRSLWTRAVPDEmrdak15::InitializeUserPane_withPPD(const platform::BundleInfo* bundle,
                                                               ppd_file_s* ppd) {
    // The adjustment window depends on the PPD and so cannot be added in CreatePanel. It is added
    // before the base initializes the pane, so that it is already part of the panel by then.
    AddAdjustmentWindow(ppd);
    ::imageoptions::CPPDChecker& checker = ::imageoptions::CPPDChecker::Instance();
    // The checker is one shared object, so reports left from an earlier panel must be cleared
    // before this one's options are reported. RunCheck has to wait until the base has finished, as
    // it judges the options reported since Init.
    checker.Init();
    if (const int failed = BasePrintPanelTRAVWatermark::InitializeUserPane_withPPD(bundle, ppd)) {
        return failed;
    }
    // Without a matching product type the plug-in type list keeps its value and 1 is returned.
    // SimulationOpenPDE ignores that result, so the panel still opens.
    if (!checker.RunCheck()) return 1;
    SetPrintTypeToPanel();
    return 0;
}

int ImageOptionsRSLWTRAVPDEmrdak15::Open() {
    // The print type is stored outside this panel and may have changed since the last call, so it
    // is read again before the base does its work. Taking values from the view and building the
    // summary do the same.
    isPrintTypeSavetoMailbox = IsJobTypeMailbox();
    return BasePrintPanelTRAVWatermark::Open();
}

int ImageOptionsRSLWTRAVPDEmrdak15::SetValueFromUIToControl() {
    isPrintTypeSavetoMailbox = IsJobTypeMailbox();
    return BasePrintPanelTRAVWatermark::SetValueFromUIToControl();
}

int ImageOptionsRSLWTRAVPDEmrdak15::GetSummaryText_orderArray(Dictionary& summary,
                                                              platform::PlistValue::Array& order) {
    isPrintTypeSavetoMailbox = IsJobTypeMailbox();
    return BasePrintPanelTRAVWatermark::GetSummaryText_orderArray(summary, order);
}

bool ImageOptionsRSLWTRAVPDEmrdak15::SimulationOpenPDE() {
    ppd_file_s* ppd = host_ ? host_->ppdFile() : nullptr;
    // Nothing is marked as done here, so a later call with a PPD still goes through the whole
    // first opening.
    if (ppd == nullptr) return true;
    QWidget* view = LoadView("SimulationOpenPDE");
    const bool first = bFirstInitialzePDE;
    OSStatus help = 0;
    if (first) {
        // The controls must exist before InitializeUserPane_withPPD works on them, and the
        // constraint table must be in place before it too.
        CreatePanel(view);
        help = RegisterMyHelpBook();
        // A dialog that never asked for the option keywords gets the table made here.
        if (!table_) supportedPPDOptionKeys();
        SetxppdPtr(Getxppd());
        InitializeUserPane_withPPD(bundle_ ? &*bundle_ : nullptr, ppd);
    }
    // host_ needs no check here, because a PPD can only have come from a host. The settings and
    // session are bound on every opening, not just the first, so that the values read below come
    // from the current ones.
    SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(host_->printSettings(), ppd,
                                                                   host_, host_->printSession());
    // The order matters: starting values come first, then those of the preset, and only then is
    // the result shown. The conflicts are refreshed separately on later openings, when the pane's
    // initialization is skipped.
    if (first) SetUIDataToIniData();
    GetValueFromPreset();
    SetCurrentValueToUI();
    if (!first) UpdateConflictsPanelControlFromPPD(ppd);
    bFirstInitialzePDE = false;
    gPDESyncSetUI = false;
    // Only the help book's registration can make this false. It is tried on the first opening
    // alone, so later openings give true.
    return help == 0;
}

bool ImageOptionsRSLWTRAVPDEmrdak15::IsAdvancedSettingAvailable() {
    if (graphicsadvanceSetRdioBtnCtrl == nullptr) return false;
    const std::uint8_t* value = graphicsadvanceSetRdioBtnCtrl->GetControlBlkPtr();
    // A button without a stored value counts as available; with one, only the value 1 does. A
    // missing button gives false.
    return value == nullptr || BlockNumber(value) == 1;
}

bool ImageOptionsRSLWTRAVPDEmrdak15::IsColorModeAvailable() {
    if (colormodePopupListCtrl == nullptr) return false;
    const auto& rows = colormodePopupListCtrl->ctrlPPDInfoArrayRef();
    const int selected = colormodePopupListCtrl->GetCurrentControlArrayNumber();
    // With no valid selection the colour mode counts as available. Otherwise the third column of
    // the selected row decides: after the user picks black this turns false, and picking colour
    // makes it true again.
    if (selected < 0 || static_cast<std::size_t>(selected) >= rows.size()) return true;
    // The choice's translated text, as the printers' English PPDs give it.
    return rows[selected][2] != "Black";
}

bool ImageOptionsRSLWTRAVPDEmrdak15::IsColorBalanceAdjustmentAvailable() {
    // Both the window and its check box may be missing, and either case gives false. A box that
    // has no stored value yet counts as switched on.
    GCheckBoxTRAV* box =
        colorBalanceWndPtr ? colorBalanceWndPtr->getgraphicWndAdjustCBCboxCtrl() : nullptr;
    if (box == nullptr) return false;
    const std::uint8_t* value = box->GetControlBlkPtr();
    return value == nullptr || BlockNumber(value) == 1;
}

bool ImageOptionsRSLWTRAVPDEmrdak15::IsJobTypeMailbox() {
    std::int32_t version = 0;
    Gestalt_ALT(gestaltSystemVersion, &version);
    std::optional<std::string> text;
    // Gestalt packs the version in hexadecimal digits, so 10.6.8 is 0x1068 and falls below 0x1070,
    // which is 10.7.0. Older systems keep the print type in the user's preferences under a key
    // made for the current printer; newer ones carry it in the print settings.
    if (version < 0x1070) {
        std::string key;
        const std::string* printer = GetCurrentPrinterString();
        if (!CreateKeyWithCurrentPrinter(
                kPrintTypeReferenceKey,
                printer ? std::optional<std::string_view>(*printer) : std::nullopt, &key)) {
            return false;
        }
        const auto value = platform::CFPreferencesCopyValue(
            key, platform::kCFPreferencesAnyApplication, platform::kCFPreferencesCurrentUser,
            platform::kCFPreferencesCurrentHost);
        if (value && value->asString()) text = *value->asString();
    } else {
        std::string value;
        if (PMPrintSettingsGetValue(GetCurrentPMPrintSettings(), kPrintTypeTicketKey, &value) ==
            0) {
            text = std::move(value);
        }
    }
    // A value that could not be read leaves the text unset, which means no mailbox job.
    return text && decimalOf(*text) == kMailboxPrintType;
}

void ImageOptionsRSLWTRAVPDEmrdak15::SetPrintTypeToPanel() {
    const int type = ::imageoptions::CPPDChecker::Instance().result();
    // A result below 1 leaves the list's value untouched. With all the product options present the
    // result is 5, and the list is set to that type.
    if (type >= 1 && pluginTypeListCtrl != nullptr) pluginTypeListCtrl->SetPluginType(type);
}

// The index is not checked here; setPDEType is what keeps it within the table.
const char* ImageOptionsRSLWTRAVPDEmrdak15::getPDENibFileNamePrintType() const {
    return kProductInfo[pdeType].interfaceFile;
}

// With six rows the types 0 to 5 are kept, while 6 and -7 both become 0, the first row.
void ImageOptionsRSLWTRAVPDEmrdak15::setPDEType(std::int32_t type) {
    // A negative type would read before the table.
    pdeType = type >= 0 && type < kProductInfoCount ? type : 0;
}

// The table has no closing row, so a caller walking it must stop at the count from
// getProductInfoCont.
const ProductInfo* ImageOptionsRSLWTRAVPDEmrdak15::getProductInfoPtr() { return kProductInfo; }

int ImageOptionsRSLWTRAVPDEmrdak15::getProductInfoCont() { return kProductInfoCount; }

// The key must match exactly: "Selvane00" sets type 4, while a part such as "Default07" matches no
// row and leaves the current type unchanged.
void ImageOptionsRSLWTRAVPDEmrdak15::SetPDETypeFromInterfacePart(const std::string& part) {
    for (const ProductInfo& row : kProductInfo) {
        if (part == row.key) {
            setPDEType(row.panelType);
            return;
        }
    }
}

}  // namespace trav::TRAV_BUILD
