/*
 * Shows an alert as a Qt message box and turns the pressed button into a response code. Both ways
 * of showing it first take a ShownAlert snapshot, which a modal responder may answer in place of a
 * box. Otherwise makeBox builds the box and hands each click to a callback: a modal run stops its
 * loop with the code, while a sheet returns at once and calls its completion later. In a host
 * without an Application of this layer, the modal run goes to the host's loop and no responder is
 * asked.
 */
#include "platform/ui/window/Alert.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "platform/ui/window/Application.h"
#include "platform/ui/window/CloseWatch.h"
#include "platform/ui/window/ModalRun.h"
#include "platform/ui/window/Screenshot.h"

namespace platform::ui {

namespace {

constexpr std::size_t kMaxButtons = 3;

// The default "OK" is added to the snapshot, not to the alert, so the box and a responder see the
// same buttons and the lone one answers 1000.
ShownAlert describe(const Alert& alert, bool asSheet) {
    ShownAlert shown;
    shown.asSheet = asSheet;
    shown.message = alert.messageText();
    shown.informativeText = alert.informativeText();
    shown.buttons = alert.buttonTitles();
    shown.iconPath = alert.iconPath();
    shown.warningStyle = alert.alertStyle() == AlertStyle::Warning;
    if (shown.buttons.empty()) shown.buttons.emplace_back("OK");
    return shown;
}

QMessageBox::Icon iconOf(AlertStyle style) {
    switch (style) {
        case AlertStyle::Informational:
            return QMessageBox::Information;
        case AlertStyle::Critical:
            return QMessageBox::Critical;
        case AlertStyle::Warning:
            break;
    }
    return QMessageBox::Warning;
}

// The box and its buttons; each button reports its code through `pressed`.
QMessageBox* makeBox(const ShownAlert& shown, AlertStyle style, QWidget* parent,
                     std::function<void(ModalResponse)> pressed) {
    // Without a parent the caller must delete the box; with one, Qt deletes it along with the
    // parent.
    auto* box = new QMessageBox(parent);
    box->setIcon(iconOf(style));
    // A path that does not load gives a null pixmap, and the style's icon set above stays.
    if (QPixmap icon(QString::fromStdString(shown.iconPath));
        !shown.iconPath.empty() && !icon.isNull()) {
        box->setIconPixmap(icon);
    }
    box->setWindowTitle(QString::fromStdString(shown.message));
    box->setText(QString::fromStdString(shown.message));
    box->setInformativeText(QString::fromStdString(shown.informativeText));
    for (std::size_t i = 0; i < shown.buttons.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(shown.buttons[i]), box);
        // Our own answer, not the box's accept/reject roles.
        box->addButton(button, QMessageBox::ActionRole);
        // Cuts the links the box made in addButton, so it must come after that call and before our
        // own connect.
        button->disconnect();
        // The code follows the position: the third button has i = 2 and answers 1000 + 2 = 1002.
        const ModalResponse code = AlertFirstButtonReturn + static_cast<ModalResponse>(i);
        // Hidden while still modal, so that Qt lets go of it before the run ends.
        QObject::connect(button, &QPushButton::clicked, [box, pressed, code] {
            box->hide();
            pressed(code);
        });
        if (i == 0) box->setDefaultButton(button);
        // Escape presses a lone button or the one titled exactly "Cancel". For Save, Cancel, Don't
        // Save it answers 1001.
        if (shown.buttons.size() == 1 || shown.buttons[i] == "Cancel") box->setEscapeButton(button);
    }
    return box;
}

}  // namespace

bool Alert::addButtonWithTitle(std::string title) {
    if (buttons_.size() >= kMaxButtons) return false;
    buttons_.push_back(std::move(title));
    return true;
}

ModalResponse Alert::runModal() {
    const ShownAlert shown = describe(*this, false);
    // Asked before sharedApplication(), which would create an Application and make this test fail
    // from then on.
    if (!Application::exists() && QCoreApplication::instance() != nullptr) {
        // This copy of the layer lives in a module inside a host: the host's loop runs it.
        std::unique_ptr<QMessageBox> box(
            makeBox(shown, style_, nullptr, [](ModalResponse code) { stopModalOfHost(code); }));
        const ModalResponse code = runModalForWindowOfHost(*box);
        box->hide();
        return code;
    }
    auto& app = Application::sharedApplication();
    if (auto* responder = app.modalResponder()) {
        if (auto answer = responder->answerAlert(shown)) return *answer;
    }
    std::unique_ptr<QMessageBox> box(makeBox(
        shown, style_, nullptr, [&app](ModalResponse code) { app.stopModalWithCode(code); }));
    const ModalResponse code = app.runModalForWindow(*box);
    // A run ended by code, not by a button, leaves the box visible as an ordinary window.
    box->hide();
    return code;
}

void Alert::beginSheetModalForWindow(QWidget& window,
                                     std::function<void(ModalResponse)> completion) {
    const ShownAlert shown = describe(*this, true);
    auto& app = Application::sharedApplication();
    if (auto* responder = app.modalResponder()) {
        if (auto answer = responder->answerAlert(shown)) {
            completion(*answer);
            return;
        }
    }
    struct Sheet {
        std::function<void(ModalResponse)> completion;
        QPointer<QWidget> box;  // not the box type: it may be read while being destroyed
        QPointer<QWidget> parent;
        std::unique_ptr<CloseWatch> watch;
        // A button, the window's closing and the box's destruction can each end the sheet; the
        // first sets this and later ones do nothing.
        bool ended = false;
    };
    auto sheet = std::make_shared<Sheet>();
    sheet->completion = std::move(completion);
    sheet->parent = &window;
    // The watch inside the sheet holds `end`, so a strong pointer there would keep the sheet alive
    // in a cycle.
    std::weak_ptr<Sheet> weak = sheet;
    auto end = [weak](ModalResponse code) {
        auto s = weak.lock();
        if (!s || s->ended) return;
        s->ended = true;
        if (s->parent && s->watch) s->parent->removeEventFilter(s->watch.get());
        if (s->box) {
            s->box->hide();
            // Deleted later because this may run inside a click on one of the box's own buttons.
            s->box->deleteLater();
        }
        // Moved to a local and called last, when the sheet's state is settled, so the completion
        // may itself close or destroy the window.
        auto done = std::move(s->completion);
        done(code);
    };
    // The box owns the sheet state: it goes when the box does, whatever ends it.
    QMessageBox* box = makeBox(shown, style_, &window, end);
    sheet->box = box;
    // Must be set before show(), since Qt does not apply a new modality to a visible window.
    box->setWindowModality(Qt::WindowModal);
    sheet->watch = std::make_unique<CloseWatch>([end](QObject&) { end(ModalResponseAbort); });
    window.installEventFilter(sheet->watch.get());
    // This connection holds the one lasting strong reference to the sheet, and Qt drops it with
    // the box. By the time the signal comes the QPointer to the box is already null, so `end` does
    // not touch the dying box.
    QObject::connect(box, &QObject::destroyed, [sheet, end] { end(ModalResponseAbort); });
    box->show();
}

}  // namespace platform::ui
