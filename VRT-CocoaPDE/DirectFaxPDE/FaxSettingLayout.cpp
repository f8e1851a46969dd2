// The layout "FaxSetting"; the texts are the keys of the plug-in's string table.
#include "VRT-CocoaPDE/DirectFaxPDE/FaxSettingLayout.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "VRT-CocoaPDE/DirectFaxPDE/AddressBookLayout.h"
#include "VRT-CocoaPDE/DirectFaxPDE/FaxSettingController.h"
#include "VRT-CocoaPDE/DirectFaxPDE/MainPanelLayout.h"
#include "platform/ui/controls/PopUpButton.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

using platform::ui::Layout;

// The widget is made without a parent. Qt gives it one when the row is nested in a layout
// installed on a widget, and that widget then owns it. The button is also the connection's context
// object, so the connection ends when the button is destroyed.
QPushButton* button(Layout& layout, QBoxLayout& row, const std::string& outlet, const char* title,
                    std::function<void()> action) {
    auto* made = layout.addOutlet(outlet, new QPushButton(title));
    QObject::connect(made, &QPushButton::clicked, made, [action] { action(); });
    row.addWidget(made);
    return made;
}

// Adds one labelled row to the form and returns the entry, so that the caller can put it into the
// controller's outlets. The flag `secure` goes straight to the text field; the passcode entry is
// the one that sets it.
platform::ui::TextField* field(Layout& layout, QFormLayout& form, const std::string& outlet,
                               const std::string& labelOutlet, const char* label, bool secure) {
    auto* made = layout.addOutlet(outlet, new platform::ui::TextField(nullptr, secure));
    form.addRow(layout.addOutlet(labelOutlet, new QLabel(label)), made);
    return made;
}

// The file pop-up shows the shared file list and selects from it.
platform::ui::PopUpButton* filePopup(Layout& layout, FaxSettingController& c) {
    auto* popup = layout.addOutlet("addressBookFileButton", new platform::ui::PopUpButton);
    const auto show = [&c, popup] {
        // Rebuilding the pop-up clears and refills it, which changes its current index several
        // times; the blocker keeps those intermediate changes from reaching listeners.
        const QSignalBlocker quiet(popup);
        popup->clear();
        for (const auto& file : c.addressFileList->arrangedObjects())
            popup->addItem(QString::fromStdString(file->name));
        const auto selected = c.addressFileList->selectionIndexes();
        // The first selected index becomes the current item. With nothing selected, -1 leaves the
        // pop-up without a current item, where it would otherwise stay on the first file added.
        popup->setCurrentIndex(selected.empty() ? -1 : selected.front());
    };
    // Both observers are needed: a change of the files alters the items, while a change of the
    // selection, for example from the picker that shares this list, alters just the current one.
    c.addressFileList->addContentObserver(show);
    c.addressFileList->addSelectionObserver(show);
    // QComboBox emits `activated` for a choice by the user and not for `setCurrentIndex`, so
    // `show` cannot call back into `selectAddressBook`.
    QObject::connect(popup, &QComboBox::activated, popup,
                     [&c](int index) { c.selectAddressBook(index); });
    return popup;
}

void buildFaxSetting(Layout& layout) {
    auto controller = std::make_shared<FaxSettingController>();
    FaxSettingController& c = *controller;
    // The picker gets the sheet's own recipient list and file list, not new ones, so both windows
    // work on the same recipients and the same selected file.
    auto picker =
        std::make_shared<AddressBookController>(c.addressArrayController, c.addressFileList);
    buildAddressBookWindows(layout, *picker);

    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("Fax Setting");
    auto* outer = new QVBoxLayout(window.get());
    auto* view = layout.addOutlet("faxSettingView", new FaxSettingView);
    outer->addWidget(view);
    auto* column = new QVBoxLayout(view);

    auto* entry = new QFormLayout;
    // Filled in while the controls are made and passed on complete in `awakeFromNib`; an entry
    // left out would reach the controller as null.
    FaxSettingController::Outlets outlets;
    outlets.addressNameTextField =
        field(layout, *entry, "addressNameTextField", "destNameLabel", "Name", false);
    outlets.addressPhoneNumberTextField = field(layout, *entry, "addressPhoneNumberTextField",
                                                "destPhoneNumberLabel", "Fax Number", false);
    column->addLayout(entry);
    auto* editing = new QHBoxLayout;
    QPushButton* add =
        button(layout, *editing, "addAddressButton", "Add", [&c] { c.addAddressInfo(); });
    QPushButton* edit =
        button(layout, *editing, "editAddressButton", "Edit", [&c] { c.editAddressInfo(); });
    QPushButton* remove =
        button(layout, *editing, "deleteAddressButton", "Delete", [&c] { c.deleteAddressInfo(); });
    editing->addStretch();
    column->addLayout(editing);
    column->addWidget(layout.addOutlet("recipientListLabel", new QLabel("Recipients")));
    column->addWidget(addRecipientTable(layout, *c.addressArrayController, "recipientTableView"));

    auto* files = new QHBoxLayout;
    files->addWidget(layout.addOutlet("addressBookFileLabel", new QLabel("Address Book File")));
    files->addWidget(filePopup(layout, c));
    QPushButton* toFile = button(layout, *files, "addToAddressBookButton", "Add to file",
                                 [&c] { c.addToAddressBook(); });
    column->addLayout(files);
    auto* lookups = new QHBoxLayout;
    button(layout, *lookups, "lookUpAddressBookButton", "PC-Fax Address Book...",
           [&c] { c.lookupAddressBook(); });
    button(layout, *lookups, "lookUpDeviceDataButton", "Device Address Book...",
           [&c] { c.lookupDeviceData(); });
    column->addLayout(lookups);

    auto* authorization = layout.addOutlet("authorizationGroupBox", new QGroupBox("Authorization"));
    auto* passcodeForm = new QFormLayout(authorization);
    outlets.passwordTextField =
        field(layout, *passcodeForm, "passwordTextField", "passwordLabel", "Passcode", true);
    column->addWidget(authorization);

    auto* delayed = layout.addOutlet("delayedSendGroupBox", new QGroupBox("Delayed Send"));
    auto* delayedForm = new QFormLayout(delayed);
    auto* check = layout.addOutlet("delayedSendCheckbox", new QCheckBox("Delayed Send"));
    // The box reports a bool, but the controller keeps the setting as an int, 1 for on and 0 for
    // off.
    QObject::connect(check, &QCheckBox::toggled, check,
                     [&c](bool on) { c.setDelayedPrint(on ? 1 : 0); });
    delayedForm->addRow(check);
    outlets.delayedTimePicker = layout.addOutlet("delayedTimePicker", new platform::ui::TimePicker);
    delayedForm->addRow(layout.addOutlet("delayedTimeLabel", new QLabel("Time")),
                        outlets.delayedTimePicker);
    column->addWidget(delayed);

    auto* closing = new QHBoxLayout;
    button(layout, *closing, "helpButton", "Help", [&c] { c.showHelpBook(); });
    closing->addStretch();
    button(layout, *closing, "stopButton", "Cancel", [&c] { c.stopSending(); });
    button(layout, *closing, "startButton", "Send", [&c] { c.startSending(); });
    column->addLayout(closing);

    // Brings the buttons and the check box in line with the controller's state. It is assigned
    // before `awakeFromNib`, so it is in place as soon as the controller has its outlets.
    c.refreshControls = [&c, add, edit, remove, toFile, check] {
        add->setEnabled(c.canAddAddress());
        edit->setEnabled(c.canEditAddress());
        remove->setEnabled(c.canDeleteAddress());
        toFile->setEnabled(c.canAddToAddressFile());
        // Without the blocker, a `setChecked` that changes the box would emit `toggled` and call
        // `setDelayedPrint` in the middle of a refresh.
        const QSignalBlocker quiet(check);
        check->setChecked(c.isDelayedTime());
    };
    // The bare pointer stays valid after the window is moved into the layout below, because moving
    // a unique_ptr does not move the widget it owns.
    outlets.faxSettingPanel = window.get();
    outlets.view = view;
    c.awakeFromNib(outlets, picker);
    layout.addOutlet("detailedFaxSettingContoller", controller.get());
    // The lambdas above hold the controller by reference. The local shared pointers end with this
    // function, so the layout has to keep both objects for as long as the window's controls can
    // call them.
    layout.keep(picker);
    layout.keep(controller);
    layout.setWindow(std::move(window));
}

}  // namespace

void registerFaxSettingLayout() {
    // A function-local static is initialized once, even with several threads calling, so further
    // calls do not register the layout again.
    static const bool registered = [] {
        platform::ui::registerLayout(kFaxSettingLayout, buildFaxSetting);
        return true;
    }();
    (void)registered;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
