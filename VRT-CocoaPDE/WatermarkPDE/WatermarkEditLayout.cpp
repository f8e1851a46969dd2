// The layout of the watermark edit window: every control of the window with its tag.
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditLayout.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkView.h"
#include "platform/ui/controls/ColorWell.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Layout.h"

namespace trav::watermark {
namespace {

// Returns the same pointer with its own type, so a widget can be created, tagged and handed to a
// layout in one expression. Ownership is not taken here; the widget gets its parent from the
// layout it joins.
template <class Widget>
Widget* tagged(Widget* widget, std::int32_t tag) {
    platform::ui::setTag(*widget, tag);
    return widget;
}

QSlider* slider(std::int32_t tag) { return tagged(new QSlider(Qt::Horizontal), tag); }

// Title, slider, field and stepper of a number group, from the title's tag on.
void addNumberRow(QGridLayout& grid, int row, std::int32_t titleTag) {
    grid.addWidget(tagged(new QLabel, titleTag), row, 0);
    // These offsets rely on the order of the constants. Renumbering one of them alone would still
    // compile, but the widget would carry a tag nobody looks up.
    grid.addWidget(slider(titleTag + 1), row, 1);
    grid.addWidget(tagged(new platform::ui::TextField, titleTag + 2), row, 2);
    grid.addWidget(tagged(new platform::ui::Stepper, titleTag + 3), row, 3);
}

// Five graduation labels; the angle's carry the window's own texts.
void addLabels(QHBoxLayout& row, std::int32_t firstTag, const char* const* texts = nullptr) {
    // Without texts the labels start blank and are told apart only by their tags.
    for (std::int32_t i = 0; i < 5; ++i) {
        row.addWidget(tagged(new QLabel(texts != nullptr ? texts[i] : ""), firstTag + i));
    }
}

// The label loop reads exactly five entries without a length check, so the array must keep at
// least five.
constexpr const char* kAngleGraduations[] = {"0", "90", "180", "270", "360"};

// The column has no parent when it is returned; the caller's layout adopts it. Its own widgets
// become its children through the form.
QWidget* textColumn() {
    auto* column = new QWidget;
    column->setMinimumWidth(300);
    auto* form = new QFormLayout(column);
    form->addRow(tagged(new QLabel, wmEditWndNameTitleID),
                 tagged(new platform::ui::TextField, wmEditWndNameEditCtrlID));
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(tagged(new QRadioButton, wmEditWndTextRadioID));
    kinds->addWidget(tagged(new QRadioButton, wmEditWndPictureRadioID));
    // Adding the row makes both radio buttons children of this column. Qt treats radio buttons
    // with one parent as a single exclusive group, so this pair stays independent of the unit pair
    // in the other column only while the two columns are separate widgets.
    form->addRow(tagged(new QLabel, wmEditWndTextTitleID), kinds);
    form->addRow(tagged(new platform::ui::TextField, wmEditWndTextEditCtrlID),
                 tagged(new platform::ui::ColorWell, wmEditWndColorSelectID));
    form->addRow(tagged(new platform::ui::TextField, wmEditWndPictureNameEditCtrlID),
                 tagged(new QPushButton, wmEditWndChooseFileButID));
    form->addRow(tagged(new QLabel, wmEditWndFontTitleID),
                 tagged(new platform::ui::PopUpButton, wmEditWndFontListCtrlID));
    auto* size = new QHBoxLayout;
    size->addWidget(tagged(new platform::ui::TextField, wmEditWndFontSizeTextEditID));
    size->addWidget(tagged(new platform::ui::Stepper, wmEditWndFontSizeLittleArrowID));
    form->addRow(tagged(new QLabel, wmEditWndFontSizeTitleID), size);
    return column;
}

QWidget* numberColumn() {
    auto* column = new QWidget;
    auto* grid = new QGridLayout(column);
    // The grid's columns are title, slider, field and stepper. Graduation labels go into column 1
    // so that they line up with their slider.
    addNumberRow(*grid, 0, wmEditWndAngleTitleID);
    auto* angleLabels = new QHBoxLayout;
    addLabels(*angleLabels, wmEditWndAngleScaleLabel1ID, kAngleGraduations);
    grid->addLayout(angleLabels, 1, 1);
    addNumberRow(*grid, 2, wmEditWndDensityTitleID);
    auto* scaleLabels = new QHBoxLayout;
    addLabels(*scaleLabels, wmEditWndScaleLabel1ID);
    // These labels stand above their slider, which follows in row 4, whereas the angle's stand
    // below theirs.
    grid->addLayout(scaleLabels, 3, 1);
    addNumberRow(*grid, 4, wmEditWndScaleTitleID);
    grid->addWidget(tagged(new QLabel, wmEditWndPositionTitleID), 5, 0);
    auto* units = new QHBoxLayout;
    units->addWidget(tagged(new QRadioButton, wmEditWndInchRadioID));
    units->addWidget(tagged(new QRadioButton, wmEditWndMMRadioID));
    grid->addLayout(units, 5, 1);
    // Each row lists title, field, stepper, second field and second stepper, the order in which
    // the loop reads them. The tags are not consecutive, so addNumberRow cannot build these rows.
    const std::int32_t rows[2][5] = {
        {wmEditWndHorizontalTitleID, wmEditWndHorizontalEditCtrlID,
         wmEditWndHorizontalLittleArrowID, wmEditWndMHorizontalEditCtrlID,
         wmEditWndMHorizontalLittleArrowID},
        {wmEditWndVirticalTitleID, wmEditWndVirticalEditCtrlID, wmEditWndVirticalLittleArrowID,
         wmEditWndMVirticalEditCtrlID, wmEditWndMVirticalLittleArrowID},
    };
    for (int r = 0; r < 2; ++r) {
        grid->addWidget(tagged(new QLabel, rows[r][0]), 6 + r, 0);
        auto* fields = new QHBoxLayout;
        fields->addWidget(tagged(new platform::ui::TextField, rows[r][1]));
        fields->addWidget(tagged(new platform::ui::Stepper, rows[r][2]));
        fields->addWidget(tagged(new platform::ui::TextField, rows[r][3]));
        fields->addWidget(tagged(new platform::ui::Stepper, rows[r][4]));
        // Spans columns 1 to 3, because four controls share the space that slider, field and
        // stepper have above. The two rows are 6 and 7, which leaves 8 for the button.
        grid->addLayout(fields, 6 + r, 1, 1, 3);
    }
    grid->addWidget(tagged(new QPushButton, wmEditWndCenterButID), 8, 1);
    return column;
}

// Builds the widget tree under one root. The root is held by the unique_ptr until setWindow takes
// it at the end, and the widgets placed in its layouts become its children, so none is deleted by
// hand.
void buildEditWindow(platform::ui::Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    auto* top = new QHBoxLayout;
    auto* box = tagged(new QGroupBox, wmEditWndPreviewGroupBoxID);
    auto* inBox = new QVBoxLayout(box);
    auto* view = tagged(new WatermarkView, wmEditWndPreviewViewID);
    view->setMinimumSize(230, 160);
    // addOutlet hands the widget back, so the view goes into the box and can be found by name as
    // well as by tag.
    inBox->addWidget(layout.addOutlet("WatermarkView", view));
    top->addWidget(box);
    top->addWidget(textColumn());
    rows->addLayout(top);
    rows->addWidget(numberColumn());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tagged(new QPushButton("?"), wmEditWndHelpButID));
    buttons->addWidget(tagged(new platform::ui::PopUpButton, wmEditWndProductTypeListID));
    // The stretch takes up the free width, keeping help and the pop-up at one end and the other
    // three buttons at the opposite end.
    buttons->addStretch();
    // This button gets an outlet name but no tag, so a search by tag does not find it.
    buttons->addWidget(layout.addOutlet("defaultsBut", new QPushButton));
    buttons->addWidget(tagged(new QPushButton, wmEditWndCancelButID));
    buttons->addWidget(tagged(new QPushButton, wmEditWndOKButID));
    rows->addLayout(buttons);
    layout.setWindow(std::move(window));
}

// The initialiser runs while the program or library loads, so the layout is registered without a
// call from elsewhere. The variable exists only to trigger that, and the object file must really
// be linked in for it to happen.
[[maybe_unused]] const bool kLayoutRegistered = [] {
    platform::ui::registerLayout(kWatermarkEditLayout, buildEditWindow);
    return true;
}();

}  // namespace
}  // namespace trav::watermark
