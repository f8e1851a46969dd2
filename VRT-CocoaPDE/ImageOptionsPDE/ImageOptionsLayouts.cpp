/*
 * Builds the image-options panel and its three extra windows in code, and registers that one
 * builder under six layout names. The builder fills a form with tagged widgets, publishes them as
 * outlets and hands the finished view to the layout, then does the same for the colour balance,
 * image adjustment and black overprint windows. Controls inside those windows are not outlets:
 * they carry a tag or an object name. Widgets are created without a parent and gain an owner only
 * through the layout that takes them, so whatever a function creates must end up in one.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsLayouts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <memory>

#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceFields.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Layout.h"

namespace imageoptions {
namespace {

// Marks the widget with its tag and publishes it as an outlet, then returns it so that the call
// can stand directly inside addRow or addWidget. Neither step places the widget: the caller must
// still add it to a layout, which gives it its parent.
template <class Widget>
Widget* tagged(platform::ui::Layout& layout, const char* name, Widget* widget, int tag) {
    platform::ui::setTag(*widget, tag);
    return layout.addOutlet(name, widget);
}

// One option's row: its title label and its pop-up list.
void addListRow(platform::ui::Layout& layout, QFormLayout& form, const char* titleName,
                int titleTag, const char* listName, int listTag) {
    // C++ leaves the order in which the two arguments are evaluated open, so nothing may depend on
    // which of the two outlets is added first.
    form.addRow(tagged(layout, titleName, new QLabel, titleTag),
                tagged(layout, listName, new platform::ui::PopUpButton, listTag));
}

// Gives a window's control an object name, by which Qt can find it among the window's children,
// without making it an outlet. The name must be plain Latin-1 text.
template <class Widget>
Widget* named(const char* name, Widget* widget) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The counterpart of tagged for controls inside the windows, whose builders have no layout object
// to publish to.
template <class Widget>
Widget* withTag(Widget* widget, int tag) {
    platform::ui::setTag(*widget, tag);
    return widget;
}

// One of the window's option rows: its title and its list.
void addWindowRow(QFormLayout& form, int titleTag, int listTag) {
    // Both widgets start without text or items; the tags are the only handles set on them here.
    form.addRow(withTag(new QLabel, titleTag), withTag(new platform::ui::PopUpButton, listTag));
}

// Makes a new group at each call, because a widget can have only one parent and two windows need
// this group. The copies carry the same tags and object name, so a search has to start from one
// window to tell them apart. The box has no parent until the caller adds it to its column.
QGroupBox* rgbGroup() {
    auto* box = named("RGBCorrectionGroupBox", new QGroupBox);
    auto* form = new QFormLayout(box);
    addWindowRow(*form, kIARGBCorrectionTitleTag, kIARGBCorrectionListTag);
    addWindowRow(*form, kIARGBInputProfileTitleTag, kIARGBInputProfileListTag);
    addWindowRow(*form, kIARGBGammaTitleTag, kIARGBGammaListTag);
    addWindowRow(*form, kIAColorTemperatureTitleTag, kIAColorTemperatureListTag);
    return box;
}

// The column must already be installed on its window, so that the buttons become the window's
// children when the row joins it. Call this last: the row goes to the bottom of whatever the
// column holds by then.
void addWindowButtons(QVBoxLayout& column) {
    auto* row = new QHBoxLayout;
    row->addWidget(named("helpButtonIA", new QPushButton("?")));
    row->addWidget(named("restoredefaButtonIA", new QPushButton));
    // The stretch takes the spare width, which keeps help and restore apart from cancel and OK.
    row->addStretch();
    row->addWidget(named("cancelButtonIA", new QPushButton));
    row->addWidget(named("OKButtonIA", new QPushButton));
    column.addLayout(row);
}

// The RGB group, the CMYK group with its target paper, and the product type's hidden list.
std::shared_ptr<QWidget> adjustmentWindow() {
    // The shared pointer owns the window only. Everything below it is a plain pointer that the
    // window deletes through Qt's parent links, so none of it may be deleted separately.
    auto window = std::make_shared<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(rgbGroup());
    auto* cmyk = named("CMYKCorrectionGroupBox", new QGroupBox);
    auto* form = new QFormLayout(cmyk);
    addWindowRow(*form, kIACMYKCorrectionTitleTag, kIACMYKCorrectionListTag);
    addWindowRow(*form, kIATargetPaperTitleTag, kIATargetPaperListTag);
    column->addWidget(cmyk);
    auto* pluginType = named("plugintypeListIA", new platform::ui::PopUpButton);
    // An explicitly hidden widget stays hidden when its window is shown and takes no room in the
    // column, yet still holds items and a selection.
    pluginType->setHidden(true);
    column->addWidget(pluginType);
    addWindowButtons(*column);
    return window;
}

// The RGB group and the colour-profile group with its check box.
std::shared_ptr<QWidget> blackOverWindow() {
    auto window = std::make_shared<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(rgbGroup());
    auto* profile = named("blackGroupBox", new QGroupBox);
    auto* inside = new QVBoxLayout(profile);
    // This check box has a name but no tag, unlike the one in the colour balance window, so a
    // lookup by tag does not reach it.
    inside->addWidget(named("blackOverprintCheckBox", new QCheckBox));
    column->addWidget(profile);
    addWindowButtons(*column);
    return window;
}

// The check box and target colour list above, one row a density range (title, scope text, then
// the four colours' field and stepper), the gradation view and the buttons.
std::shared_ptr<QWidget> colorBalanceWindow() {
    auto window = std::make_shared<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(withTag(new QCheckBox, gAdjustClrBlncCboxID));
    auto* target = new QHBoxLayout;
    target->addWidget(withTag(new QLabel, gTrgtClrTitleID));
    target->addWidget(withTag(new platform::ui::PopUpButton, gTrgtClrLboxID));
    column->addLayout(target);
    auto* grid = new QGridLayout;
    // Each tag table needs an entry for every range, and the field and stepper tables one for
    // every colour within it.
    for (int r = 0; r < kBalanceRanges; ++r) {
        grid->addWidget(withTag(new QLabel, kDensityTitleTags[r]), r, 0);
        grid->addWidget(withTag(new QLabel, kDensityScopeTags[r]), r, 1);
        for (int c = 0; c < kBalanceColours; ++c) {
            auto* field = withTag(new platform::ui::TextField, kDensityFieldTags[r][c]);
            field->setFixedWidth(40);
            // Columns 0 and 1 hold the title and scope, so colour c takes column 2 + 2c for its
            // field and 3 + 2c for its stepper: colour 0 uses 2 and 3, colour 1 uses 4 and 5.
            grid->addWidget(field, r, 2 + 2 * c);
            grid->addWidget(withTag(new platform::ui::Stepper, kDensityStepperTags[r][c]), r,
                            3 + 2 * c);
        }
    }
    column->addLayout(grid);
    auto* view = withTag(new platform::ui::ImageView, gClrBlncImgHviewID);
    // With a fixed size, the column neither stretches nor squeezes the view when the window
    // changes size.
    view->setFixedSize(275, 152);
    column->addWidget(view);
    auto* row = new QHBoxLayout;
    row->addWidget(withTag(new QPushButton("?"), gClrBlncHelpBtnID));
    row->addWidget(withTag(new QPushButton, gClrBlncRestoreBtnID));
    row->addStretch();
    row->addWidget(withTag(new QPushButton, gClrBlncCancelBtnID));
    row->addWidget(withTag(new QPushButton, gClrBlncOKBtnID));
    column->addLayout(row);
    return window;
}

// Rows appear in the order of the calls. The panel's controls get both a tag and an outlet name,
// the three windows an outlet name alone.
void buildPanel(platform::ui::Layout& layout) {
    auto view = std::make_unique<QWidget>();
    auto* form = new QFormLayout(view.get());
    addListRow(layout, *form, "ColorModeStaticText", kColorModeTitleTag, "ColorModeList",
               kColorModeListTag);
    // A row with a single item spans both form columns, so the title stands above the slider and
    // the slider gets the full width.
    form->addRow(tagged(layout, "BrightnessStaticText", new QLabel, kBrightnessTitleTag));
    auto* brightness = new QHBoxLayout;
    brightness->addWidget(
        tagged(layout, "BrightnessMiniStaticText", new QLabel, kBrightnessMinimumTag));
    brightness->addWidget(
        tagged(layout, "BrightnessSlider", new QSlider(Qt::Horizontal), kBrightnessSliderTag));
    brightness->addWidget(
        tagged(layout, "BrightnessMaxStaticText", new QLabel, kBrightnessMaximumTag));
    form->addRow(brightness);
    addListRow(layout, *form, "OutputModeStaticText", kOutputModeTitleTag, "OutputModeList",
               kOutputModeListTag);
    form->addRow(
        tagged(layout, "graphicsbasicSetRdioBtn", new platform::ui::RadioButton, kBasicRadioTag));
    form->addRow(tagged(layout, "graphicsadvanceSetRdioBtn", new platform::ui::RadioButton,
                        kAdvancedRadioTag));
    addListRow(layout, *form, "ImageTypeStaticText", kImageTypeTitleTag, "ImageTypeList",
               kImageTypeListTag);
    addListRow(layout, *form, "RGBColorCorrectionStaticText", kRGBCorrectionTitleTag,
               "RGBColorCorrectionList", kRGBCorrectionListTag);
    addListRow(layout, *form, "ScreenStaticText", kScreenTitleTag, "ScreenList", kScreenListTag);
    // The product type's list is the panel's record only: never shown.
    auto* pluginType =
        tagged(layout, "plugintypeList", new platform::ui::PopUpButton, kPluginTypeListTag);
    pluginType->setHidden(true);
    form->addRow(pluginType);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        tagged(layout, "colorbalanceButtonCtrl", new QPushButton, kColorBalanceButtonTag));
    buttons->addWidget(
        tagged(layout, "imageAdjustmentButtonCtrl", new QPushButton, kImageSettingsButtonTag));
    form->addRow(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(tagged(layout, "helpButton", new QPushButton("?"), kHelpButtonTag));
    bottom->addStretch();
    bottom->addWidget(
        tagged(layout, "restoredefaButton", new QPushButton, kRestoreDefaultButtonTag));
    form->addRow(bottom);
    form->addRow(tagged(layout, "imageOptionsVerStringSTextCtrl", new QLabel, kVersionTextTag));
    // The form and all its rows belong to the view by now, so moving the view hands them over
    // together. The local pointer is empty afterwards.
    layout.setWindow(std::move(view));
    const std::pair<const char*, std::shared_ptr<QWidget>> windows[] = {
        {"colorBalanceWnd", colorBalanceWindow()},
        {"imageAdjustmentWnd", adjustmentWindow()},
        {"imageAdjustmentBlackOverWnd", blackOverWindow()}};
    for (const auto& [name, window] : windows) {
        // The outlet receives a bare pointer, and the array's shared pointers end with this
        // function, so the windows live on only through the shared pointer handed to keep.
        layout.addOutlet(name, window.get());
        layout.keep(window);
    }
}

}  // namespace

// All six names get the same builder, so a change to it affects the panel of each product type.
// Only the function is passed on: no widget is created here, and so no running Qt application is
// needed yet.
bool RegisterImageOptionsLayouts() {
    for (const char* name :
         {"ZRImageOptions_Default00", "ZRImageOptions_Default01", "ZRImageOptions_Default02",
          "ZRImageOptions_Default03", "ZRImageOptions_Selvane00", "ZRImageOptions_Custom00"}) {
        platform::ui::registerLayout(name, buildPanel);
    }
    return true;
}

}  // namespace imageoptions
