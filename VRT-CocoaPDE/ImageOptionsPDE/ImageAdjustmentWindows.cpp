/*
 * Builds and runs the modal image adjustment windows. CreatePanel_theWinTitleStr sets up the
 * window and adds its controls, finding their widgets by tag or name. InitializeUserPane_withPPD
 * then loads the window's own conflict table and initializes the controls, and ActivateWindow
 * refreshes values and PPD marks before the modal run. The window owns the added controls; the
 * plain pointers to the RGB lists are kept so that RestoreMarkedPPD can take back their marks.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageAdjustmentWindows.h"

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/CQuickXPPD.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"
#include "platform/bundle/BundleResources.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/ModalRun.h"

namespace trav::TRAV_BUILD {
namespace {

using namespace ::imageoptions;

constexpr char kCDFSettingKeyword[] = "ZRXCDFSetting";
constexpr char kCDFSectionBase[] = "ImageOptionPDE";

ImageOptionsRSLWTRAVPDEmrdak15* PanelOf(const BasePrintPanelTRAVWatermark& window) {
    return dynamic_cast<ImageOptionsRSLWTRAVPDEmrdak15*>(window.GetParentWnd());
}

// Returns null, and adds nothing, when the window has no widget for the list. The plain pointer is
// taken before the move because the window owns the list afterwards, so it is valid only as long
// as the window keeps the control.
template <class List>
List* AddList(BasePrintPanelTRAVWatermark& window, QWidget* widget, const char* keyword,
              const std::int32_t* titleTag) {
    if (widget == nullptr) return nullptr;
    auto list = std::make_unique<List>();
    list->CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
        widget, keyword, &kWindowListIni, nullptr, nullptr,
        std::string(platform::kCFPreferencesCurrentUser), titleTag);
    List* kept = list.get();
    window.RunTimeAddNewControl(std::move(list));
    return kept;
}

void AddTitle(BasePrintPanelTRAVWatermark& window, QWidget* widget, const char* keyword) {
    auto title = std::make_unique<PPDStaticTextCtrlTRAVWatermark>();
    title->CreateControl_ppdKey_IniData_Constrain_AccessInfo_usernamein_FilterData(
        widget, keyword, nullptr, nullptr, nullptr, std::nullopt, nullptr);
    window.RunTimeAddNewControl(std::move(title));
}

}  // namespace

ImageAdjustmentWindowTRAV::ImageAdjustmentWindowTRAV() = default;
ImageAdjustmentWindowTRAV::~ImageAdjustmentWindowTRAV() = default;

// Null both before the window is set and when no view has the tag, so callers need a single check.
QWidget* ImageAdjustmentWindowTRAV::Tagged(std::int32_t tag) const {
    return windowRef ? platform::ui::findViewWithTag(*windowRef, tag) : nullptr;
}

QWidget* ImageAdjustmentWindowTRAV::Named(const char* name) const {
    return windowRef ? windowRef->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

void ImageAdjustmentWindowTRAV::CreateRGBControls(QWidget* window, std::string titleKey) {
    // The panel made itself the parent before creating the window; creation clears it.
    BasePrintPanelTRAVWatermark* panel = GetParentWnd();
    PopupWinInPanel_theWinTitleStr(window, std::move(titleKey));
    // PanelOf and the controls' own panel lookup go through this link, so it has to be back before
    // a derived CreatePanel_theWinTitleStr asks for the panel.
    SetParenetPane(panel);
    AddTitle(*this, Tagged(kIARGBCorrectionTitleTag), kRGBCorrection);
    AddTitle(*this, Tagged(kIARGBInputProfileTitleTag), kRGBInputProfile);
    AddTitle(*this, Tagged(kIARGBGammaTitleTag), kRGBGammaCorrection);
    AddTitle(*this, Tagged(kIAColorTemperatureTitleTag), kColorTemperature);
}

// An entry stays null when its widget is missing from the window, which is why RestoreMarkedPPD
// checks all four.
void ImageAdjustmentWindowTRAV::AddRGBLists() {
    rgbLists_.correction = AddList<RGBCorrectionListCtrlIATRAV>(
        *this, Tagged(kIARGBCorrectionListTag), kRGBCorrection, &kIARGBCorrectionTitleTag);
    rgbLists_.inputProfile = AddList<GPPDListCtrlTRAV>(
        *this, Tagged(kIARGBInputProfileListTag), kRGBInputProfile, &kIARGBInputProfileTitleTag);
    rgbLists_.gamma = AddList<GPPDListCtrlTRAV>(*this, Tagged(kIARGBGammaListTag),
                                                kRGBGammaCorrection, &kIARGBGammaTitleTag);
    rgbLists_.temperature = AddList<GPPDListCtrlTRAV>(
        *this, Tagged(kIAColorTemperatureListTag), kColorTemperature, &kIAColorTemperatureTitleTag);
}

void ImageAdjustmentWindowTRAV::CreateButtons() {
    auto ok = std::make_unique<GOKButtonIATRAV>();
    ok->CreateControl_withTitle(Named("OKButtonIA"), "OK Button Text");
    RunTimeAddNewControl(std::move(ok));
    // This Cancel class finds its window through the parent panel and calls RestoreMarkedPPD on it
    // before closing.
    auto cancel = std::make_unique<GImageAdjCancelButtonTRAV>();
    cancel->CreateControl_withTitle(Named("cancelButtonIA"), "Cancel Button Text");
    RunTimeAddNewControl(std::move(cancel));
    auto restore = std::make_unique<GRestoreDefaultButtonTRAV>();
    restore->CreateControl_withTitle(Named("restoredefaButtonIA"), "Restore Default Button Text");
    RunTimeAddNewControl(std::move(restore));
    auto help = std::make_unique<GHelpButtonTRAV>();
    help->CreateControl_withHelpName(Named("helpButtonIA"), "ImageAdj.htm");
    RunTimeAddNewControl(std::move(help));
}

// Group boxes are members of the window and are not passed to RunTimeAddNewControl, so their
// titles are initialized by explicit InitializeTitle calls.
void ImageAdjustmentWindowTRAV::AddGroupBox(GroupBoxControlTRAVWatermark& box, const char* name,
                                            const char* titleKey) {
    box.CreateControl_withTitle(Named(name), titleKey);
}

int ImageAdjustmentWindowTRAV::InitializeUserPane_withPPD(const platform::BundleInfo* bundle,
                                                          ppd_file_s* ppd) {
    // The window's own table, filled before its lists read their choices' conflicts from it.
    table_ = std::make_unique<ConstraintMultimap>(100);
    // The keyword in the PPD selects how the table is filled: through GetXPPD when it exists,
    // otherwise, and also without a PPD, through xSetxppd.
    if (ppd != nullptr && CDFKeyExist(ppd, kCDFSettingKeyword)) {
        GetXPPD(ppd, table_.get(), kCDFSectionBase, kCDFSettingKeyword);
    } else {
        xSetxppd(ppd, table_.get());
    }
    // Creating the table above frees the one from an earlier call, so the pointer must be renewed
    // here, before the base class initializes the lists.
    SetxppdPtr(table_.get());
    // A nonzero result is a failure and ends the set-up before the group boxes, the constraints
    // and the window title are handled.
    if (const int failed = PopupWinInPanelTRAVWatermark::InitializeUserPane_withPPD(bundle, ppd)) {
        return failed;
    }
    DoGroupBoxHideCheck(ppd);
    InitializePaneConstrains();
    InitializeUserPaneTitle(bundle);
    return 0;
}

int ImageAdjustmentWindowTRAV::ReInitializeUserPane() {
    const int done = PopupWinInPanelTRAVWatermark::ReInitializeUserPane();
    // The title is looked up again only after the base call returned 0; whether it could be set
    // does not affect the result.
    if (done == 0) InitializeUserPaneTitle(pdeBundleRef ? &*pdeBundleRef : nullptr);
    return done;
}

// Returns 1 only when a title was set. An empty lookup result keeps the title the window already
// has.
int ImageAdjustmentWindowTRAV::InitializeUserPaneTitle(const platform::BundleInfo* bundle) {
    if (bundle == nullptr || !winTitleTextRef || !windowRef) return 0;
    const std::string title = platform::localizedStringForKey_value_table(
        *bundle, *winTitleTextRef, kNoTranslation, LocalizeTableName.value_or(""));
    if (title.empty()) return 0;
    windowRef->setWindowTitle(QString::fromStdString(title));
    return 1;
}

int ImageAdjustmentWindowTRAV::ActivateWindow() {
    if (!windowRef) return 0;
    // Both refreshes have to come before the modal run, since the user works with the lists during
    // it.
    SetCurrentValueToUI();
    SyncMarkedPPD();
    platform::ui::runModalForWindowOfHost(*windowRef);
    return 0;
}

// The radio button belongs to the panel, not to this window. If it is unchecked, the controls on
// its first disable list are disabled.
void ImageAdjustmentWindowTRAV::InitializePaneConstrains() {
    ImageOptionsRSLWTRAVPDEmrdak15* panel = PanelOf(*this);
    if (GRadioButtonTRAV* advanced = panel ? panel->getgraphicsadvanceSetRdioCtrl() : nullptr) {
        advanced->InitializeConstrains();
    }
}

void ImageAdjustmentWindowTRAV::SyncMarkedPPD() {
    if (ppd_file_s* ppd = GetCurrentPPD()) UpdateConflictsPanelControlFromPPD(ppd);
}

// All or nothing: without a PPD, or with one of the four lists missing, no mark is put back.
// SyncMarkedPPD runs once at the end so that it works on the restored marks of all four lists, not
// on a mixture of old and new.
void ImageAdjustmentWindowTRAV::RestoreMarkedPPD() {
    ppd_file_s* ppd = GetCurrentPPD();
    if (ppd == nullptr || rgbLists_.correction == nullptr || rgbLists_.inputProfile == nullptr ||
        rgbLists_.gamma == nullptr || rgbLists_.temperature == nullptr) {
        return;
    }
    rgbLists_.correction->RestorePPD(ppd);
    rgbLists_.inputProfile->RestorePPD(ppd);
    rgbLists_.gamma->RestorePPD(ppd);
    rgbLists_.temperature->RestorePPD(ppd);
    SyncMarkedPPD();
}

int ImageAdjustmentWindowTRAV::GetSummaryText_orderArray(Dictionary& summary,
                                                         platform::PlistValue::Array& order) {
    ImageOptionsRSLWTRAVPDEmrdak15* panel = PanelOf(*this);
    // Without the panel or its colour mode the window adds nothing to the summary, and 0 is
    // returned as for an empty one.
    if (panel == nullptr || !panel->IsColorModeAvailable()) return 0;
    return PopupWinInPanelTRAVWatermark::GetSummaryText_orderArray(summary, order);
}

void ImageAdjustmentWndTRAV::CreatePanel_theWinTitleStr(QWidget* window, std::string titleKey) {
    // This has to come first: Tagged and Named search the window it sets up, and PanelOf needs the
    // parent link it restores.
    CreateRGBControls(window, std::move(titleKey));
    AddTitle(*this, Tagged(kIACMYKCorrectionTitleTag), kCMYKCorrectionSTD);
    AddTitle(*this, Tagged(kIATargetPaperTitleTag), kCMYKCorrectionTarget);
    AddRGBLists();
    AddList<CMYKCorrectionListCtrlIATRAV>(*this, Tagged(kIACMYKCorrectionListTag),
                                          kCMYKCorrectionSTD, &kIACMYKCorrectionTitleTag);
    AddList<CMYKTargetMediaListCtrlIATRAV>(*this, Tagged(kIATargetPaperListTag),
                                           kCMYKCorrectionTarget, &kIATargetPaperTitleTag);
    ImageOptionsRSLWTRAVPDEmrdak15* panel = PanelOf(*this);
    // This pop-up takes its initial data from the panel, so it is added only when both the widget
    // and the panel are there.
    if (QWidget* widget = Named("plugintypeListIA"); widget != nullptr && panel != nullptr) {
        auto pluginType = std::make_unique<PopupControlTRAVWatermark>();
        pluginType->CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
            widget, panel->pluginTypeIniData(), &kWindowPluginTypeConstraints, nullptr,
            std::string(platform::kCFPreferencesCurrentUser));
        RunTimeAddNewControl(std::move(pluginType));
    }
    AddGroupBox(RGBCorrectionGroupBoxCtrl, "RGBCorrectionGroupBox", "RGB Color Correction Text");
    AddGroupBox(CMYKCorrectionGroupBoxCtrl, "CMYKCorrectionGroupBox", "CMYK Color Correction Text");
    CreateButtons();
}

void ImageAdjustmentWndTRAV::DoGroupBoxHideCheck(ppd_file_s* ppd) {
    RGBCorrectionGroupBoxCtrl.InitializeTitle(pdeBundleRef ? &*pdeBundleRef : nullptr);
    CMYKCorrectionGroupBoxCtrl.InitializeTitle(pdeBundleRef ? &*pdeBundleRef : nullptr);
    QWidget* box = CMYKCorrectionGroupBoxCtrl.GetControlPtr();
    // One of the two CMYK keywords is enough to keep the box. It is hidden only when a PPD is
    // given and has neither; without a PPD its visibility is left unchanged.
    if (box != nullptr && ppd != nullptr && !CheckPPDKeyIsExist(ppd, kCMYKCorrectionSTD) &&
        !CheckPPDKeyIsExist(ppd, kCMYKCorrectionTarget)) {
        box->setHidden(true);
    }
}

void ImageAdjustmentBlackOverWndTRAV::CreatePanel_theWinTitleStr(QWidget* window,
                                                                 std::string titleKey) {
    CreateRGBControls(window, std::move(titleKey));
    AddRGBLists();
    // The group box titles are initialized during creation here, so the bundle comes from the
    // panel; without a panel it stays null.
    const platform::BundleInfo* bundle = nullptr;
    if (ImageOptionsRSLWTRAVPDEmrdak15* panel = PanelOf(*this)) bundle = panel->pluginBundle();
    AddGroupBox(RGBCorrectionGroupBoxCtrl, "RGBCorrectionGroupBox", "RGB Color Correction Text");
    RGBCorrectionGroupBoxCtrl.InitializeTitle(bundle);
    AddGroupBox(blackGroupBoxPtr, "blackGroupBox", "Invalidate Color Profile Text");
    blackGroupBoxPtr.InitializeTitle(bundle);
    if (QWidget* widget = Named("blackOverprintCheckBox")) {
        auto box = std::make_unique<GCheckBoxExtTRAV>();
        box->PPDCheckBox_ppdKey_IniData_Constrain_AccessInfo_usernamein(
            widget, kInvalidateColorProfile, &kColorProfileCheckBoxIni, nullptr, nullptr,
            std::string(platform::kCFPreferencesCurrentUser));
        // The pointer is stored before the move, which hands the check box to the window and
        // leaves the local one empty.
        blackOverprintCheckBoxPtr = box.get();
        RunTimeAddNewControl(std::move(box));
    }
    CreateButtons();
}

}  // namespace trav::TRAV_BUILD
