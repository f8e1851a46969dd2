// The colour and image-quality panel of the print dialog. Its options are PPD options whose
// chosen choices travel with the job: the PPD-bound lists report them to the dialog when the
// panel writes its state. The panel fills the constraint table (from the cache file the PPD
// names, or from the PPD's constraints on the image-option keywords), finds the product type
// with the PPD checker and answers its controls' availability questions.
//
// The controls of the image-options controls and colour balance work (the brightness slider
// and its labels, the output mode list, the settings radio buttons, the RGB correction and
// plug-in type lists, the four buttons and the child windows) join CreatePanel at their places
// in the order below; until then those places are empty and answer as absent.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VRT-CocoaPDE/ImageOptionsPDE/GPPDListCtrlTRAV.h"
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
    GPPDListCtrlTRAV* getscreenList() const { return screenListConctrl; }
    BaseControlTRAVWatermark* getrgbccPopupList() const { return nullptr; }
    BaseControlTRAVWatermark* getcmykccPopupList() const { return nullptr; }
    BaseControlTRAVWatermark* getgraphicsadvanceSetRdioCtrl() const { return nullptr; }
    BaseControlTRAVWatermark* getbrightnessSlider() const { return nullptr; }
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
    GPPDListCtrlTRAV* AddList(const char* outletName, const char* keyword,
                              const ConstrainArray* constraints, const std::int32_t* titleTag);
    int WriteSettings();

    platform::print::PDEPluginCallback* host_;
    std::optional<platform::BundleInfo> bundle_;
    std::vector<std::pair<std::string, QWidget*>> outlets_;
    std::unique_ptr<ConstraintMultimap> table_;
    std::optional<std::string> title_;
    GPPDListCtrlTRAV* colormodePopupListCtrl = nullptr;
    GPPDListCtrlTRAV* imageTypePopupListCtrl = nullptr;
    GPPDListCtrlTRAV* screenListConctrl = nullptr;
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
