/*
 * Builds a modal question window and keeps the answer its buttons give. A layout registered during
 * static initialisation creates the widgets, and connectOutlet stores them by name, so that
 * CreatePanel_theWinTitleStr can wrap them in controls. That call has to come before RunModel,
 * which activates the window. A button then calls answer, which records 1 or 0 and deactivates the
 * window, after which duplicateAnswer can be read.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WMAboutWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPanel.h"
#include "platform/ui/window/Layout.h"

namespace trav::watermark {
namespace {

constexpr char kLayout[] = "WMAboutWindow";

// The constant exists for the side effect of its initialiser, which registers the layout before
// CreatePanel_theWinTitleStr asks for it by the same name.
[[maybe_unused]] const bool kLayoutRegistered = [] {
    platform::ui::registerLayout(kLayout, [](platform::ui::Layout& layout) {
        auto window = std::make_unique<QWidget>();
        auto* rows = new QVBoxLayout(window.get());
        auto* top = new QHBoxLayout;
        top->addWidget(layout.addOutlet("WMAboutWndIconImage", new QLabel));
        top->addWidget(layout.addOutlet("WMAboutWndMessage", new QLabel));
        rows->addLayout(top);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(layout.addOutlet("WMAboutWndCancelButton", new QPushButton));
        buttons->addWidget(layout.addOutlet("WMAboutWndOKButton", new QPushButton));
        rows->addLayout(buttons);
        layout.setWindow(std::move(window));
    });
    return true;
}();

}  // namespace

// The names must match those given to addOutlet in the layout above. An unknown name is ignored,
// and an object that is not a widget leaves a null pointer.
void WMAboutWindow::connectOutlet(const std::string& name, QObject& object) {
    auto* widget = qobject_cast<QWidget*>(&object);
    if (name == "WMAboutWndIconImage") WMAboutWndIconImage = widget;
    if (name == "WMAboutWndMessage") WMAboutWndMessage = widget;
    if (name == "WMAboutWndOKButton") WMAboutWndOKButton = widget;
    if (name == "WMAboutWndCancelButton") WMAboutWndCancelButton = widget;
}

void WMAboutWindow::CreatePanel_theWinTitleStr(const std::string& titleKey) {
    // The layout must load first, since the outlet pointers used below are null until then. On
    // failure no control is created.
    if (!loadNibNamed_owner(kLayout, this) || !topLevelObjects()) return;
    PopupWinInPanel_theWinTitleStr(topLevelObjects()->window.get(), titleKey);
    if (auto* icon = qobject_cast<QLabel*>(WMAboutWndIconImage); icon && pluginBundle()) {
        icon->setPixmap(QPixmap(
            QString::fromStdString(pluginBundle()->path + "/Contents/Resources/AlertIcon.png")));
    }
    auto message = std::make_unique<StaticTextEditControlTRAVWatermark>();
    message->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        WMAboutWndMessage, nullptr, nullptr, nullptr, std::nullopt, nullptr, "Message112");
    // The control is set up before the move, because the local pointer is null afterwards.
    RunTimeAddNewControl(std::move(message));
    auto ok = std::make_unique<WMAboutWndOKBtnTRAV>(*this);
    ok->CreateControl_withTitle(WMAboutWndOKButton, "Alert OK Btn");
    RunTimeAddNewControl(std::move(ok));
    auto cancel = std::make_unique<WMAboutWndCancelBtnTRAV>(*this);
    cancel->CreateControl_withTitle(WMAboutWndCancelButton, "Alert Cancel Btn");
    RunTimeAddNewControl(std::move(cancel));
}

void WMAboutWindow::RunModel() { ActivateWindow(); }

void WMAboutWindow::answer(std::int32_t value) {
    // Stored before the window is deactivated, so that the value is in place when the modal run
    // ends. Until a button answers, the initial 0 reads the same as Cancel.
    duplicateAnswer_ = value;
    DeactivateWindow();
}

bool WMAboutWndOKBtnTRAV::UIEventHandler() {
    window_.answer(1);
    return true;
}

bool WMAboutWndCancelBtnTRAV::UIEventHandler() {
    // The edit window's name field takes the focus back once that window is part of the panel.
    window_.answer(0);
    return true;
}

}  // namespace trav::watermark
