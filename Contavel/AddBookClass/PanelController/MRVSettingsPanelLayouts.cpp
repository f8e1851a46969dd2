// The layouts of the small settings panels: "EmailSubjectSetting" (subject line and message
// body), "Preferences" (two boxes of two radio cells) and "About2" (name, version, notice, home
// page and OK).
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Layout.h"

namespace {

using platform::ui::Layout;

// Controls are registered under outlet names while the window is still a local unique_ptr. Moving
// that pointer into the layout last leaves the raw control pointers valid, since the widget itself
// does not move. The labels are created without text here.
void buildEmailSubjectSetting(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    rows->addWidget(layout.addOutlet("lblTop", new QLabel));
    rows->addWidget(layout.addOutlet("lblSubject", new QLabel));
    auto* subject = layout.addOutlet("txtSubject", new platform::ui::TextField);
    subject->setMinimumWidth(420);
    rows->addWidget(subject);
    rows->addWidget(layout.addOutlet("lblBody", new QLabel));
    auto* body = layout.addOutlet("txtBody", new platform::ui::TextArea);
    body->setMinimumHeight(120);
    rows->addWidget(body);
    rows->addLayout(mrvPanelButtonRow(layout, {"btnHelp", "btnCancel", "btnOK"}, "Cancel", "OK"));
    layout.setWindow(std::move(window));
}

// Returns the group box without a parent; the caller must put it into a window's layout, which
// then takes ownership. The matrix sits inside the box, so both follow that window's lifetime.
QGroupBox* radioBox(Layout& layout, const char* box, const char* matrix) {
    auto* group = layout.addOutlet(box, new QGroupBox);
    auto* inside = new QVBoxLayout(group);
    auto* cells = layout.addOutlet(matrix, new platform::ui::Matrix);
    // The tags carry the meaning of the choice, as the cells have no titles yet: the settings test
    // reads 0 for a stored false and 1 for true.
    cells->addCell("", 0);
    cells->addCell("", 1);
    inside->addWidget(cells);
    return group;
}

void buildPreferences(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    rows->addWidget(radioBox(layout, "boxNumberAllocation", "mtxNumberAllocation"));
    rows->addWidget(radioBox(layout, "boxWhenToSearch", "mtxWhenToSearch"));
    rows->addLayout(mrvPanelButtonRow(layout, {"btnHelp", "btnCancel", "btnOK"}, "Cancel", "OK"));
    layout.setWindow(std::move(window));
}

void buildAbout(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("About");
    window->setMinimumSize(400, 200);
    auto* rows = new QVBoxLayout(window.get());
    auto* title = layout.addOutlet("txtTitle", new QLabel);
    // A changed copy of the label's own font, so the family is kept: a 13 point default gives a
    // bold 19 point title. It takes effect only through setFont.
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    rows->addWidget(title, 0, Qt::AlignHCenter);
    rows->addWidget(layout.addOutlet("txtSmallTitle", new QLabel), 0, Qt::AlignHCenter);
    rows->addWidget(layout.addOutlet("txtVersion", new QLabel), 0, Qt::AlignHCenter);
    auto* notice = layout.addOutlet("txtNotice", new QLabel);
    notice->setWordWrap(true);
    rows->addWidget(notice, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    // This title remains when the bundle information names none, as the About test checks.
    buttons->addWidget(layout.addOutlet("btnHomePage", new QPushButton("Home Page")));
    // The stretch takes the spare width, holding the home page button left and OK right.
    buttons->addStretch();
    auto* ok = layout.addOutlet("btnOk", new QPushButton("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    rows->addLayout(buttons);
    layout.setWindow(std::move(window));
}

}  // namespace

// The static's initializer runs at the first call only, so repeated calls do not register the
// names again.
void mrvRegisterSettingsPanelLayouts() {
    static const bool registered = [] {
        platform::ui::registerLayout("EmailSubjectSetting", buildEmailSubjectSetting);
        platform::ui::registerLayout("Preferences", buildPreferences);
        platform::ui::registerLayout("About2", buildAbout);
        return true;
    }();
    (void)registered;
}
