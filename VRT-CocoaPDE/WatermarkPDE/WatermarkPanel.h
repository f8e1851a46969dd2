// The watermark panel: the list of the current printer's stored watermarks, the choice of one
// of them with its foreground or background and first-page options, and the print-settings
// entries of the chosen watermark.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkArrays.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkControls.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkText.h"
#include "platform/ui/window/NibLoading.h"

namespace trav::watermark {

// The plug-in bundle, kept by the principal class for every lookup of the plug-in.
std::optional<platform::BundleInfo>& pluginBundle();

// Forward declarations suffice because the class holds and returns only pointers to these two;
// their headers are needed just where members are called.
class WMAboutWindow;
class WatermarkEditPanelTRAV;

// The panel owns its record arrays, while its widgets belong to the nib's window and its controls
// and child windows to the base class. The raw pointers below are therefore borrowed and must
// never be deleted. Calls build on each other: the nib connects the outlets, CreatePanel turns
// them into controls, and the save methods read those controls.
class WatermarkRSLWTRAVPDEmrdak15 final : public BasePrintPanelTRAVWatermark,
                                          public platform::ui::NibOwner {
public:
    WatermarkRSLWTRAVPDEmrdak15(platform::print::PDEPluginCallback* host, std::string nibName);

    // The print dialog's calls.
    QWidget* panelView();
    // Not const because the localized name is looked up once and then kept.
    std::string panelName();
    void willShow() override;
    bool shouldHide() override;
    // May be called on a panel that was never opened; it then opens it first.
    bool shouldPrint();
    bool saveValuesAndReturnError();
    // False when the nib cannot be loaded, or when the help book could not be registered on the
    // first opening. In the second case the panel is still usable.
    bool SimulationOpenPDE();
    platform::PlistValue::Dictionary summaryInfo();
    bool shouldShowHelp();

    // Expects the outlets to be connected and leaves the record arrays empty, so it must run
    // before GetWMArrayValue.
    void CreatePanel(QWidget* window) override;
    int SetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock) override;
    // Called by SetValueToTicket_withParam ahead of the base class's part.
    void SetValueToTicketForWatermarkCtrl_withParam(platform::print::PMPrintSettings settings,
                                                    bool lock);
    // Height and width of the paper in points.
    PaperSize PMGetPhysicalPaperSize();
    // Not a plain getter: it asks the host again and updates the field when that succeeds.
    std::uint16_t getOrientation();
    std::int32_t GetProductsType() const { return iProductsType; }
    void SetProductsType(std::int32_t type) { iProductsType = type; }

    // Null until CreatePanel has run, like the two window getters.
    WMOptionListCtrlTRAV* getOptionListCtrlPtr() const { return watermarkListPtr; }
    // Also null after CreatePanel if the edit window could not be made, so callers must check it.
    WatermarkEditPanelTRAV* getWatermarkEditWnd() const { return wmEditPanelPtr; }
    // New (0) or Edit (1): the edit window opens modally.
    void openEditWindow(int status);
    WMAboutWindow* getAboutWindow() const { return wmAboutWindowPtr; }
    QWidget* getWaterMarkView() const { return waterMarkView; }

    // A reference to the working copy, not a snapshot: later record changes show through it.
    const WatermarkArrays& watermarkArrays() const { return arrays_; }
    // These getters give the columns of one table. The same index in each belongs to the same
    // watermark, so a record must be changed through the methods below and not column by column.
    const StringArray& getWaterMarkNameArrayRef() const { return arrays_[kNameArray]; }
    const StringArray& getWaterMarkTextArrayRef() const { return arrays_[kTextArray]; }
    const StringArray& getWaterMarkImagePathArrayRef() const { return arrays_[kImagePathArray]; }
    const StringArray& getWaterMarkTypeArrayRef() const { return arrays_[kTypeArray]; }
    const StringArray& getWaterMarkRedArrayRef() const { return arrays_[kRedArray]; }
    const StringArray& getWaterMarkGreenArrayRef() const { return arrays_[kGreenArray]; }
    const StringArray& getWaterMarkBlueArrayRef() const { return arrays_[kBlueArray]; }
    const StringArray& getWaterMarkAlphaArrayRef() const { return arrays_[kAlphaArray]; }
    const StringArray& getWaterMarkFontNameArrayRef() const { return arrays_[kFontNameArray]; }
    const StringArray& getWaterMarkSizeArrayRef() const { return arrays_[kSizeArray]; }
    const StringArray& getWaterMarkAngelArrayRef() const { return arrays_[kAngelArray]; }
    const StringArray& getWaterMarkDensityArrayRef() const { return arrays_[kDensityArray]; }
    const StringArray& getWaterMarkScaleArrayRef() const { return arrays_[kScaleArray]; }
    const StringArray& getWaterMarksizeRadioArrayRef() const { return arrays_[kSizeRadioArray]; }
    const StringArray& getWaterMarkhOffsetArrayRef() const { return arrays_[kHOffsetArray]; }
    const StringArray& getWaterMarkvOffsetArrayRef() const { return arrays_[kVOffsetArray]; }
    const StringArray& getWaterMarkhMMOffsetArrayRef() const { return arrays_[kHMMOffsetArray]; }
    const StringArray& getWaterMarkvMMOffsetArrayRef() const { return arrays_[kVMMOffsetArray]; }
    void GetWMArrayValue();
    // The only step that makes record changes lasting; shouldHide calls it.
    bool SetWMArrayValue();
    void setWMArrayFromData(const WatermarkRecord& record);
    void updateWMArrayFromData_atIndex(const WatermarkRecord& record, std::size_t index);
    void removeWMRecord(std::size_t index);

    void connectOutlet(const std::string& name, QObject& object) override;

private:
    // True when the nib is loaded, now or earlier. The argument is a printf format with one %d.
    bool LoadPanelNib(const char* logLine);
    void CreateCommentControls();
    void CreateWatermarkControls();
    QWidget* outlet(const std::string& name) const;
    // The entries of watermark k, in their groups.
    void WriteFontEntries(platform::print::PMPrintSettings settings, bool lock, std::size_t k);
    bool WritePositionEntries(platform::print::PMPrintSettings settings, bool lock, std::size_t k);
    bool WriteEntry(platform::print::PMPrintSettings settings, const char* name,
                    const std::string& value, bool lock);

    // Stays true until SimulationOpenPDE gets to its end, so a failed opening is tried again in
    // full.
    bool bFirstInitialzePDE = true;
    QWidget* waterMarkView = nullptr;
    // Fixed at construction and read when the nib is loaded.
    std::string currentPDENibFileName;
    // Empty until panelName is first called.
    std::optional<std::string> panelName_;
    WMHelpButtonTRAV* helpButCtrl = nullptr;
    // Taken from the page format in CreatePanel. PMGetPhysicalPaperSize works its result out
    // afresh and does not update this.
    PaperSize curPaperSize;
    std::uint16_t orientation = 1;
    // Working copy of the current printer's records, apart from the preferences until it is
    // stored.
    WatermarkArrays arrays_;
    WMOptionListCtrlTRAV* watermarkListPtr = nullptr;
    WMAboutWindow* wmAboutWindowPtr = nullptr;
    WatermarkEditPanelTRAV* wmEditPanelPtr = nullptr;
    std::int32_t iProductsType = 0;
    // Outlet names with their widgets, in order of connection; the nib's window owns the widgets.
    std::vector<std::pair<std::string, QWidget*>> outlets_;
};

}  // namespace trav::watermark
