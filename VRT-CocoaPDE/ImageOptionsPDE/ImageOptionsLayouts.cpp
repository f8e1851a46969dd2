#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsLayouts.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/window/Layout.h"

namespace imageoptions {
namespace {

template <class Widget>
Widget* tagged(platform::ui::Layout& layout, const char* name, Widget* widget, int tag) {
    platform::ui::setTag(*widget, tag);
    return layout.addOutlet(name, widget);
}

// One option's row: its title label and its pop-up list.
void addListRow(platform::ui::Layout& layout, QFormLayout& form, const char* titleName,
                int titleTag, const char* listName, int listTag) {
    form.addRow(tagged(layout, titleName, new QLabel, titleTag),
                tagged(layout, listName, new platform::ui::PopUpButton, listTag));
}

void buildPanel(platform::ui::Layout& layout) {
    auto view = std::make_unique<QWidget>();
    auto* form = new QFormLayout(view.get());
    addListRow(layout, *form, "ColorModeStaticText", kColorModeTitleTag, "ColorModeList",
               kColorModeListTag);
    form->addRow(tagged(layout, "BrightnessStaticText", new QLabel, kBrightnessTitleTag));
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
    form->addRow(
        tagged(layout, "imageAdjustmentButtonCtrl", new QPushButton, kImageSettingsButtonTag));
    form->addRow(tagged(layout, "imageOptionsVerStringSTextCtrl", new QLabel, kVersionTextTag));
    layout.setWindow(std::move(view));
}

}  // namespace

bool RegisterImageOptionsLayouts() {
    for (const char* name :
         {"ZRImageOptions_Default00", "ZRImageOptions_Default01", "ZRImageOptions_Default02",
          "ZRImageOptions_Default03", "ZRImageOptions_Selvane00", "ZRImageOptions_Custom00"}) {
        platform::ui::registerLayout(name, buildPanel);
    }
    return true;
}

}  // namespace imageoptions
