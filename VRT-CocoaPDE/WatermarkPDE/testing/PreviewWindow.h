// A window of plain framework controls that feeds the watermark preview as the edit window
// does: the Text and Picture radio buttons with their group, the text field, a fixed colour,
// and the font-size, angle, density, scale and position steppers. For tests and the gallery.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VRT-CocoaPDE/WatermarkPDE/WMViewCtrlTRAV.h"

namespace trav::watermark::testing {

struct PreviewValues {
    std::string text = "ABC";
    std::int32_t type = 0;  // 0 text, 1 picture
    std::int32_t fontSize = 72;
    std::int32_t angle = 45;
    std::int32_t density = 25;
    std::int32_t scale = 100;
    std::int32_t horizontal = 0;  // tenths of an inch
    std::int32_t vertical = 0;
    std::int32_t horizontalMaximum = 41;
    std::int32_t verticalMaximum = 58;
    QColor color = Qt::black;
    std::uint16_t orientation = 1;
    PaperSize paper{842, 595};  // A4, in points
};

class PreviewWindow final : public BasePrintPanelTRAVWatermark, public WMPreviewHost {
public:
    explicit PreviewWindow(const PreviewValues& values);
    ~PreviewWindow() override;

    QWidget& window() { return *window_; }
    WMViewCtrlTRAV& preview() { return *preview_; }
    WatermarkView& view() { return *view_; }
    // Sets a stepper of the window by its tag, as the user would.
    void setStepper(std::int32_t tag, std::int32_t value);

    RadioGroupTRAVWatermark* getWMTextPictGroupPtr() const override { return group_.get(); }
    PaperSize previewPaperSize() override { return values_.paper; }
    std::uint16_t previewOrientation() override { return values_.orientation; }

private:
    void AddStepper(std::int32_t tag, std::int32_t value, std::int32_t minimum,
                    std::int32_t maximum);

    PreviewValues values_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<RadioGroupTRAVWatermark> group_;
    std::vector<std::unique_ptr<LittleArrayIniData>> ranges_;
    std::vector<std::pair<std::int32_t, std::int32_t>> initial_;
    WMViewCtrlTRAV* preview_ = nullptr;
    WatermarkView* view_ = nullptr;
};

}  // namespace trav::watermark::testing
