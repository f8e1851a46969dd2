// The layout "MainPanel": the fax panel's view and its controls. Odd tags are the labels, even
// tags the pop-ups of the PPD options; the texts are the keys of the string tables.
#include "VRT-CocoaPDE/DirectFaxPDE/MainPanelLayout.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeView.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Layout.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

using platform::ui::Layout;

// Returns the pointer it was given with the control's own type kept, so a control can be created,
// tagged and handed to addOutlet in one expression.
template <class Control>
Control* tagged(Control* control, int tag) {
    platform::ui::setTag(*control, tag);
    return control;
}

// A label and its pop-up, one row of the form, named "<name>Title" and "<name>Popup".
void addOptionRow(Layout& layout, QFormLayout& form, const std::string& name, const char* label,
                  int labelTag) {
    // With name "reportOption" and labelTag 3 this makes the outlets "reportOptionTitle" with tag
    // 3 and "reportOptionPopup" with tag 4, so each row uses up two neighbouring tags.
    auto* title = layout.addOutlet(name + "Title", tagged(new QLabel(label), labelTag));
    auto* popup =
        layout.addOutlet(name + "Popup", tagged(new platform::ui::PopUpButton, labelTag + 1));
    form.addRow(title, popup);
}

void buildMainPanel(Layout& layout) {
    auto view = std::make_unique<DirectFaxPdeView>();
    // The outlet is a plain pointer, since the unique_ptr still owns the view until setWindow
    // takes it at the end.
    layout.addOutlet("directFaxView", view.get());
    auto* column = new QVBoxLayout(view.get());
    auto* options = new QFormLayout;
    addOptionRow(layout, *options, "imageQuality", "Image Quality", 1);
    addOptionRow(layout, *options, "reportOption", "Transmission Report", 3);
    column->addLayout(options);

    // Together the controls below and above use up the tags 1 to 13, so a new row needs a fresh
    // pair of numbers.
    auto* cover = layout.addOutlet("coverSettingGroup", tagged(new QGroupBox("Cover Page"), 5));
    // The view gets its own pointer to the group, which has to be set while `view` still holds the
    // object.
    view->coverSettingGroup = cover;
    auto* coverForm = new QFormLayout(cover);
    addOptionRow(layout, *coverForm, "coverPage", "Cover Page Mode", 7);
    addOptionRow(layout, *coverForm, "senderMode", "Sender Mode", 9);
    auto* senderField = layout.addOutlet("senderNameTextField", new platform::ui::TextField);
    platform::ui::setTag(*senderField, kSenderNameFieldTag);
    coverForm->addRow(layout.addOutlet("senderNameTitle", tagged(new QLabel("Sender Name"), 11)),
                      senderField);
    column->addWidget(cover);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        layout.addOutlet("addressBookButton", tagged(new QPushButton("Address Book..."), 12)));
    // The stretch takes the spare width, which keeps the address book button and the defaults
    // button at opposite ends of the row.
    buttons->addStretch();
    buttons->addWidget(layout.addOutlet("defaultsButton", tagged(new QPushButton("Defaults"), 6)));
    column->addLayout(buttons);
    // This comes last because the move leaves `view` null, and the steps above still use it.
    layout.setWindow(std::move(view));
}

}  // namespace

void registerMainPanelLayout() {
    // The initialiser of a static local runs once, even with concurrent callers, so later calls
    // register nothing.
    static const bool registered = [] {
        platform::ui::registerLayout(kMainPanelLayout, buildMainPanel);
        return true;
    }();
    (void)registered;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
