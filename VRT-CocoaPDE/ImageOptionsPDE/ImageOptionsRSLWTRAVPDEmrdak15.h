// The colour and image-quality panel of the print dialog. Its options are PPD options whose
// chosen choices travel with the job: the PPD-bound lists report them to the dialog when the
// panel writes its state. The panel fills the constraint table (from the cache file the PPD
// names, or from the PPD's constraints on the image-option keywords), finds the product type
// with the PPD checker and answers its controls' availability questions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceWindow.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/GOutputModeListCtrlTRAV.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/GPPDListCtrlTRAV.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/GPPDSliderBarControlTRAV.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/GRadioButtonTRAV.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsButtons.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelLists.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/ui/window/NibLoading.h"

namespace trav::TRAV_BUILD {

// One row of the product table: key, panel type, interface file.
struct ProductInfo {
    const char* key;
    std::int32_t panelType;
    const char* interfaceFile;
};

class ImageOptionsRSLWTRAVPDEmrdak15 : public BasePrintPanelTRAVWatermark,
                                       public platform::print::PDEPanel,
                                       public platform::ui::NibOwner {
public:
    static constexpr char kPanelKind[] = "com.korvalen.nd.trav15.pde.ImageOptionsKind";
    static constexpr char kPrintTypeTicketKey[] =
        "com.korvalen.nd.kqm.printsettings.PrintTypeTicketKey";
    static constexpr char kPrintTypeReferenceKey[] =
        "com.korvalen.nd.kqm.printsettings.PrintTypeReference";

    // initWithCallback: the first opening is still to come.
    ImageOptionsRSLWTRAVPDEmrdak15(platform::print::PDEPluginCallback* host,
                                   std::optional<platform::BundleInfo> bundle);
    ~ImageOptionsRSLWTRAVPDEmrdak15() override;

    // The print dialog's operations; none lets an exception out.
    QWidget* panelView() override;
    std::string panelName() override;
    std::string panelKind() override { return kPanelKind; }
    std::optional<std::vector<std::string>> supportedPPDOptionKeys() override;
    void willShow() override;
    bool shouldHide() override { return true; }
    bool shouldPrint() override;
    bool shouldShowHelp() override;
    bool restoreValuesAndReturnError(platform::print::PDEError* error) override;
    bool saveValuesAndReturnError(platform::print::PDEError* error) override;
    std::optional<platform::PlistValue::Dictionary> summaryInfo() override;
    void connectOutlet(const std::string& name, QObject& object) override;

    // The framework's steps.
    void CreatePanel(QWidget* window) override;
    int InitializeUserPane_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    int Open() override;
    int SetValueFromUIToControl() override;
    int GetSummaryText_orderArray(Dictionary& summary, platform::PlistValue::Array& order) override;

    bool SimulationOpenPDE();
    bool GetPDEStatus() const { return gPDESyncSetUI; }
    bool IsAdvancedSettingAvailable();
    bool IsColorModeAvailable();
    bool IsColorBalanceAdjustmentAvailable();
    bool IsJobTypeMailbox();
    bool getPrintTypeMailbox() const { return isPrintTypeSavetoMailbox; }
    void SetPrintTypeToPanel();
    GPPDListCtrlTRAV* getcolormodePopupList() const { return colormodePopupListCtrl; }
    GPPDListCtrlTRAV* getimageTypePopupList() const { return imageTypePopupListCtrl; }
    ScreenListCtrlTRAV* getscreenList() const { return screenListConctrl; }
    GOutputModeListCtrlTRAV* getoutputmodePopupList() const { return outputmodePopupListCtrl; }
    RGBCorrectionListCtrlTRAV* getrgbccPopupList() const { return RGBColorCorrectionListCtrl; }
    // The panel has no CMYK correction list.
    GPPDListCtrlTRAV* getcmykccPopupList() const { return nullptr; }
    GRadioButtonTRAV* getgraphicsbasicSetRdioCtrl() const { return graphicsbasicSetRdioBtnCtrl; }
    GRadioButtonTRAV* getgraphicsadvanceSetRdioCtrl() const {
        return graphicsadvanceSetRdioBtnCtrl;
    }
    GPPDSliderBarControlTRAV* getbrightnessSlider() const { return brightnessSliderCtrl; }
    PluginTypeListCtrlTRAV* getpluginTypeList() const { return pluginTypeListCtrl; }
    // The record the plug-in type lists of the panel and the adjustment window share.
    ListCtrlIniData* pluginTypeIniData() { return &pluginTypeIni_; }
    ColorBalanceWndTRAV* getColorBalanceWnd() const { return colorBalanceWndPtr; }
    PopupWinInPanelTRAVWatermark* getImageAdjustmentWnd() const { return imageAdjustmentWndPtr; }
    PopupWinInPanelTRAVWatermark* getImageAdjustmentBlackOverWnd() const {
        return imageAdjustmentBlackOverWndPtr;
    }
    GHelpButtonTRAV* getHelpButton() const { return helpButtonCtrl; }
    GImageSettingsButtonTRAV* getImageSettingsButton() const {
        return imageAdjustmentButtonCtrlPtr;
    }
    const platform::BundleInfo* pluginBundle() const { return bundle_ ? &*bundle_ : nullptr; }
    // The dialog has saved or is printing.
    bool IsPrinting() const { return gbIsPrint; }
    const char* getPDENibFileNamePrintType() const;
    void setPDEType(std::int32_t type);
    std::int32_t getPDEType() const { return pdeType; }
    static const ProductInfo* getProductInfoPtr();
    static int getProductInfoCont();
    // The factory's step 6: the row whose key equals the interface-file part; 0 without one.
    void SetPDETypeFromInterfacePart(const std::string& part);
    void SetFirstOpening() {
        bFirstInitialzePDE = true;
        gbIsPrint = false;
        isShouldPrintCalled = false;
    }
    const VersionStringSTextTRAVWatermark* versionText() const { return versionTextCtrl; }
    bool constraintCacheSupported() const { return cdfSupported_; }

private:
    QWidget* LoadView(const char* logName);
    QWidget* outlet(const std::string& name) const;
    void AddOptionTitle(const char* outletName, const char* keyword);
    template <class List = GPPDListCtrlTRAV>
    List* AddList(const char* outletName, const char* keyword, const ConstrainArray* constraints,
                  const std::int32_t* titleTag);
    void AddBrightness();
    void AddRadioButtons();
    void AddButtons();
    // The panel's first child window.
    void AddColorBalanceWindow();
    // The black-overprint window for a PPD with either of its options, else the image
    // adjustment window.
    void AddAdjustmentWindow(ppd_file_s* ppd);
    int WriteSettings();

    platform::print::PDEPluginCallback* host_;
    std::optional<platform::BundleInfo> bundle_;
    std::vector<std::pair<std::string, QWidget*>> outlets_;
    std::unique_ptr<ConstraintMultimap> table_;
    std::optional<std::string> title_;
    GPPDListCtrlTRAV* colormodePopupListCtrl = nullptr;
    GPPDListCtrlTRAV* imageTypePopupListCtrl = nullptr;
    ScreenListCtrlTRAV* screenListConctrl = nullptr;
    GOutputModeListCtrlTRAV* outputmodePopupListCtrl = nullptr;
    GPPDSliderBarControlTRAV* brightnessSliderCtrl = nullptr;
    RadioGroupTRAVWatermark graphicsWndRgrpCtrl;
    GRadioButtonTRAV* graphicsbasicSetRdioBtnCtrl = nullptr;
    GRadioButtonTRAV* graphicsadvanceSetRdioBtnCtrl = nullptr;
    RGBCorrectionListCtrlTRAV* RGBColorCorrectionListCtrl = nullptr;
    PluginTypeListCtrlTRAV* pluginTypeListCtrl = nullptr;
    GImageSettingsButtonTRAV* imageAdjustmentButtonCtrlPtr = nullptr;
    GHelpButtonTRAV* helpButtonCtrl = nullptr;
    ColorBalanceWndTRAV* colorBalanceWndPtr = nullptr;
    PopupWinInPanelTRAVWatermark* imageAdjustmentWndPtr = nullptr;
    PopupWinInPanelTRAVWatermark* imageAdjustmentBlackOverWndPtr = nullptr;
    ListCtrlIniData pluginTypeIni_{{0, 1, 1}, ::imageoptions::kPluginTypeItems};
    VersionStringSTextTRAVWatermark* versionTextCtrl = nullptr;
    bool cdfSupported_ = true;
    bool viewLoaded_ = false;

    bool isPrintTypeSavetoMailbox = false;
    bool bFirstInitialzePDE = true;
    bool gbIsPrint = false;
    bool isShouldPrintCalled = false;
    bool gPDESyncSetUI = false;
    std::int32_t pdeType = 0;
};

// The constraint table from the PPD's constraints on the 26 image-option keywords.
int xSetxppd(ppd_file_s* ppd, ConstraintMultimap* table);

}  // namespace trav::TRAV_BUILD
