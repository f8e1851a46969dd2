/*
 * Builds a panel of working controls in one plain window, so that the watermark preview reads its
 * inputs from widgets. The constructor makes each widget, tags it, puts it in the window's layout
 * and hands its controller to the panel; setStepper later finds a widget by that tag. Starting
 * values are written only after the pane is initialised, through the same setStepper that tests
 * use to change a number afterwards.
 */
#include "VRT-CocoaPDE/WatermarkPDE/testing/PreviewWindow.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Layout.h"

namespace trav::watermark::testing {
namespace {

constexpr AccessInfo kNoKeys{kAccessKindNumber, kAccessKindNumber, nullptr, nullptr};
constexpr AccessInfo kTextNoKeys{kAccessKindText, kAccessKindText, nullptr, nullptr};

// Is both a panel control, so it can be added under the colour tag, and the colour source itself;
// it answers with whatever colour was set last.
class FixedColor final : public BaseControlTRAVWatermark, public WMColorSource {
public:
    explicit FixedColor(QColor color) : color_(color) {}
    QColor previewColor() const override { return color_; }
    void setStrColor(const QColor& color) override { color_ = color; }

private:
    QColor color_;
};

template <class Widget>
Widget* Tagged(QWidget& window, Widget* widget, std::int32_t tag) {
    platform::ui::setTag(*widget, tag);
    // Adding to the layout makes the window the widget's parent and owner, so the returned pointer
    // must not outlive the window. The window needs its layout before the first call.
    window.layout()->addWidget(widget);
    return widget;
}

}  // namespace

PreviewWindow::PreviewWindow(const PreviewValues& values)
    : values_(values), window_(std::make_unique<QWidget>()) {
    new QVBoxLayout(window_.get());
    CreatePanel(window_.get());
    group_ = std::make_unique<RadioGroupTRAVWatermark>();
    for (const std::int32_t tag : {wmEditWndTextRadioID, wmEditWndPictureRadioID}) {
        auto radio = std::make_unique<RadioButtonTRAVWatermark>();
        radio->RadioButton_IniData_Constrain_AccessInfo_usernamein(
            Tagged(*window_, new QRadioButton, tag), nullptr, nullptr, &kNoKeys, std::nullopt);
        // The group takes a plain pointer here, before the next line moves ownership to the panel;
        // in the other order get() would return null.
        group_->RunTimeAddNewControl(radio.get());
        RunTimeAddNewControl(std::move(radio));
    }
    auto text = std::make_unique<TextEditCtrlTRAVWatermark>();
    text->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(
        Tagged(*window_, new platform::ui::TextField, wmEditWndTextEditCtrlID), nullptr, nullptr,
        &kTextNoKeys, std::nullopt, nullptr);
    auto* field = qobject_cast<QLineEdit*>(text->GetControlPtr());
    RunTimeAddNewControl(std::move(text));
    auto color = std::make_unique<FixedColor>(values.color);
    color->CreateControl(Tagged(*window_, new QWidget, wmEditWndColorSelectID));
    RunTimeAddNewControl(std::move(color));
    AddStepper(wmEditWndFontSizeLittleArrowID, values.fontSize, 7, 600);
    AddStepper(wmEditWndAngleLittleArrowID, values.angle, 0, 360);
    AddStepper(wmEditWndDensityLittleArrowID, values.density, 0, 100);
    AddStepper(wmEditWndScaleLittleArrowID, values.scale, 0, 1000);
    // Offsets run both ways from zero: a maximum of 41 tenths of an inch gives a range of -41 to
    // 41.
    AddStepper(wmEditWndHorizontalLittleArrowID, values.horizontal, -values.horizontalMaximum,
               values.horizontalMaximum);
    AddStepper(wmEditWndVirticalLittleArrowID, values.vertical, -values.verticalMaximum,
               values.verticalMaximum);
    auto preview = std::make_unique<WMViewCtrlTRAV>();
    view_ = Tagged(*window_, new WatermarkView, 0);
    view_->setMinimumSize(240, 170);
    preview->WMViewCtrl_ControlMap_viewTag(view_, &kWMPreviewControlMap, wmEditWndPreviewViewID);
    preview_ = preview.get();
    RunTimeAddNewControl(std::move(preview));
    InitializeUserPane_withPPD(nullptr, nullptr);
    field->setText(QString::fromStdString(values.text));
    for (const auto& [tag, value] : initial_) setStepper(tag, value);
    group_->SetcurRadio(values.type);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::AddStepper(std::int32_t tag, std::int32_t value, std::int32_t minimum,
                               std::int32_t maximum) {
    // Each range is a heap object of its own because the stepper is given its address, which must
    // stay the same while the vector grows.
    ranges_.push_back(std::make_unique<LittleArrayIniData>(
        LittleArrayIniData{{0, value, value}, minimum, maximum, 1}));
    initial_.emplace_back(tag, value);
    auto stepper = std::make_unique<LittleArrayTRAVWatermark>();
    stepper->LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titleStr(
        Tagged(*window_, new platform::ui::Stepper, tag), ranges_.back().get(), nullptr, &kNoKeys,
        std::nullopt, std::nullopt);
    RunTimeAddNewControl(std::move(stepper));
}

void PreviewWindow::setStepper(std::int32_t tag, std::int32_t value) {
    // A tag that leads to no spin box is ignored.
    if (auto* stepper = qobject_cast<QSpinBox*>(platform::ui::findViewWithTag(*window_, tag))) {
        stepper->setValue(value);
    }
}

}  // namespace trav::watermark::testing
