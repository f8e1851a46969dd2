// The pane's layout: a window holding the main view, its titles, the device list, the password
// field (tag 1), the line that says what the password state is and what Apply did, Apply, and
// the model object.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PreferencePane/MRVPreferencePane.h"
#include "platform/ui/window/Layout.h"

void registerPreferencePaneLayout() {
    platform::ui::registerLayout("MRVPreferencePane", [](platform::ui::Layout& layout) {
        auto window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        auto* view = layout.addOutlet("_main_View", new QWidget);
        column->addWidget(view);
        auto* grid = new QGridLayout(view);
        auto* message = layout.addOutlet(
            "titleMessage", new QLabel("Select a scanner and enter its scan password."));
        message->setWordWrap(true);
        grid->addWidget(message, 0, 0, 1, 2);
        grid->addWidget(layout.addOutlet("titleScannerList", new QLabel("Scanner:")), 1, 0);
        grid->addWidget(layout.addOutlet("_deviceNameList", new platform::ui::ComboBox), 1, 1);
        grid->addWidget(layout.addOutlet("titlePassword", new QLabel("Password:")), 2, 0);
        auto* password = new platform::ui::TextField(nullptr, true);
        platform::ui::setTag(*password, 1);
        grid->addWidget(layout.addOutlet("passwordField", password), 2, 1);
        auto* status = layout.addOutlet("applyStatus", new QLabel);
        status->setWordWrap(true);
        grid->addWidget(status, 3, 0, 1, 2);
        auto* apply = layout.addOutlet("_applyBtn", new QPushButton("Apply"));
        grid->addWidget(apply, 4, 1, Qt::AlignRight);
        auto data = std::make_shared<MRVPasswordData>();
        layout.addOutlet("_data", data.get());
        layout.keep(data);
        window->resize(480, 200);
        layout.setWindow(std::move(window));
    });
}
