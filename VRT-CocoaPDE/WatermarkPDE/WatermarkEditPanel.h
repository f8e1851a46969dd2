// The watermark edit window: the modal child window of the watermark panel in which the user
// makes a new watermark or changes the chosen one, with a live preview. It creates its
// controls, fills them from the panel's watermark list for Edit or shows their defaults for
// New, and runs modally.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/WatermarkPDE/WMViewCtrlTRAV.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkArrays.h"
#include "platform/ui/window/NibLoading.h"

namespace trav::watermark {

class WatermarkRSLWTRAVPDEmrdak15;
class WMFontListCtrlTRAV;
namespace records {
struct RadioRecord;
}

class WatermarkEditPanelTRAV final : public PopupWinInPanelTRAVWatermark,
                                     public platform::ui::NibOwner,
                                     public WMPreviewHost {
public:
    WatermarkEditPanelTRAV();
    ~WatermarkEditPanelTRAV() override;

    // Loads the window's layout, binds it with the title key and creates every control.
    void WatermarkEditPanelTRAV_theWinTitleStr(const std::string& titleKey);
    int ActivateWindow() override;
    void getValueFromWMArray();

    void setDlgStatus(std::int32_t status) { openDlgStatus = status; }
    std::int32_t getDlgStatus() const { return openDlgStatus; }
    void setNewWMStatus(std::int32_t status) { newWmStatus = status; }
    std::int32_t getNewWMStatus() const { return newWmStatus; }

    RadioGroupTRAVWatermark* getWMTextPictGroupPtr() const override {
        return wmTextPictGroupPtr.get();
    }
    RadioGroupTRAVWatermark* getWMInchMmGroupPtr() const { return wmInchMmGroupPtr.get(); }
    WMViewCtrlTRAV* getWMViewCtrlPtr() const { return viewCtrl_; }
    BaseControlTRAVWatermark* getChooseFileButPtr();
    BaseControlTRAVWatermark* getWMEditWndNameTextEditCtrlPtr();
    BaseControlTRAVWatermark* getWMEditWndPictureNameEditCtrlPtr();
    BaseControlTRAVWatermark* getWMEditWndTextEditCtrlPtr();
    WMFontListCtrlTRAV* getWMEditWndFontListCtrlPtr();
    BaseControlTRAVWatermark* getWMEditWndFontSizeCtrlPtr();
    BaseControlTRAVWatermark* getWMEditWndFontSizeTextCtrlPtr();
    BaseControlTRAVWatermark* getWMEditWndHorizontalArrowPtr();
    BaseControlTRAVWatermark* getWMEditWndVirticalArrowPtr();
    QWidget* window() const { return GetPanelControlPtr(); }

    // Each does nothing when the index is beyond the array. Type 0: the element's bytes; type
    // 2: the element as atoi reads it, as a 32-bit number.
    void getValueFromArray_target_withIndex_valueType(const StringArray& array,
                                                      BaseControlTRAVWatermark* target,
                                                      std::size_t index, int type);
    void getPathValueFromArray_target_withIndex(const StringArray& array,
                                                BaseControlTRAVWatermark* target,
                                                std::size_t index);
    void getFontValueFromArray_target_withIndex(const StringArray& array,
                                                WMFontListCtrlTRAV* target, std::size_t index);
    void getWMTextValueFromArray_fromRadioArray_target0_target1_withIndex(
        const StringArray& texts, const StringArray& types, BaseControlTRAVWatermark* text,
        BaseControlTRAVWatermark* pictureName, std::size_t index);
    void getWMColorValueFromArray_greenArray_blueArray_alphaArray_target_withIndex(
        const StringArray& red, const StringArray& green, const StringArray& blue,
        const StringArray& alpha, BaseControlTRAVWatermark* target, std::size_t index);
    void getRadioValueFromArray_target0_target1_withIndex(const StringArray& array,
                                                          BaseControlTRAVWatermark* first,
                                                          BaseControlTRAVWatermark* second,
                                                          std::size_t index);
    static double getFloatDataFromArray_atIndex(const StringArray& array, std::size_t index);

    // The paper and orientation of the panel the window belongs to.
    PaperSize previewPaperSize() override;
    std::uint16_t previewOrientation() override;

    void connectOutlet(const std::string& name, QObject& object) override;

private:
    WatermarkRSLWTRAVPDEmrdak15* panel() const;
    BaseControlTRAVWatermark* control(std::int32_t tag);
    QWidget* item(std::int32_t tag) const;
    // The creation steps, in the order of the window's controls.
    void CreateTitleAndFontControls();
    void CreateNumberGroups();
    void CreatePositionControls();
    void CreatePreview();
    void AddTitle(std::int32_t tag, const char* key);
    void AddRadio(const records::RadioRecord& record, RadioGroupTRAVWatermark& group);

    std::unique_ptr<RadioGroupTRAVWatermark> wmTextPictGroupPtr;
    std::unique_ptr<RadioGroupTRAVWatermark> wmInchMmGroupPtr;
    std::int32_t openDlgStatus = -1;
    std::int32_t newWmStatus = -1;
    WMViewCtrlTRAV* viewCtrl_ = nullptr;
    QWidget* defaultsBut_ = nullptr;
};

}  // namespace trav::watermark
