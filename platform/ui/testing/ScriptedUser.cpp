/*
 * Plays the user from four separate queues: alerts, panels, modal runs and colour panels. Tests
 * queue answers first; the application then calls the answer methods, which record what was shown
 * and take the front entry of their queue. An empty result declines to answer. Construction puts
 * this responder in place of the previous one and destruction puts that one back, so nested
 * instances must end in reverse order.
 */
#include "platform/ui/testing/ScriptedUser.h"

#include <QWidget>

#include "platform/ui/window/Application.h"

namespace platform::ui::testing {

ScriptedUser::ScriptedUser(bool strict)
    : strict_(strict), previous_(Application::sharedApplication().modalResponder()) {
    Application::sharedApplication().setModalResponder(this);
}

ScriptedUser::~ScriptedUser() {
    // The application may have been released first; then there is nothing to put back.
    if (Application::exists()) Application::sharedApplication().setModalResponder(previous_);
}

void ScriptedUser::answerNextAlertWithButton(std::string title) {
    // The code here is only a filler: answerAlert works out the real one from the title's
    // position.
    alertAnswers_.push_back({std::move(title), ModalResponseAbort});
}

void ScriptedUser::answerNextAlertWithCode(ModalResponse code) {
    alertAnswers_.push_back({std::nullopt, code});
}

void ScriptedUser::answerNextPanel(ModalResponse response, std::vector<std::string> paths) {
    panelAnswers_.push_back({response, std::move(paths)});
}

void ScriptedUser::answerNextColorPanel(ModalResponse response, PanelColor color) {
    colorAnswers_.push_back({response, color});
}

void ScriptedUser::answerNextModalRun(ModalResponse code, std::function<void(QWidget&)> act) {
    modalAnswers_.push_back({code, std::move(act), {}});
}

void ScriptedUser::answerNextModalRunOfWindowHolding(std::string controlName, ModalResponse code,
                                                     std::function<void(QWidget&)> act) {
    modalAnswers_.push_back({code, std::move(act), std::move(controlName)});
}

std::optional<ModalResponse> ScriptedUser::answerAlert(const ShownAlert& alert) {
    alerts_.push_back(alert);
    if (alertAnswers_.empty()) {
        if (!strict_) return std::nullopt;
        ++unexpected_;
        return ModalResponseAbort;
    }
    AlertAnswer answer = std::move(alertAnswers_.front());
    alertAnswers_.pop_front();
    if (!answer.buttonTitle) return answer.code;
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        if (alert.buttons[i] == *answer.buttonTitle) {
            // Codes follow button order: a title matching the third button, i = 2, answers
            // AlertFirstButtonReturn + 2.
            return AlertFirstButtonReturn + static_cast<ModalResponse>(i);
        }
    }
    // Counted even when not strict, and the queued answer is used up.
    ++unexpected_;
    return ModalResponseAbort;
}

std::optional<PanelAnswer> ScriptedUser::answerPanel(const ShownPanel& panel) {
    panels_.push_back(panel);
    if (panelAnswers_.empty()) {
        if (!strict_) return std::nullopt;
        ++unexpected_;
        return PanelAnswer{ModalResponseCancel, {}};
    }
    PanelAnswer answer = std::move(panelAnswers_.front());
    panelAnswers_.pop_front();
    return answer;
}

std::optional<ModalResponse> ScriptedUser::answerModalWindow(QWidget& window) {
    // Alerts and panels run modally too; only windows of their own are answered here.
    if (modalAnswers_.empty()) return std::nullopt;
    // Refers into the queue, so it must not be used after the pop below.
    const std::string& name = modalAnswers_.front().controlName;
    if (!name.empty() && window.findChild<QObject*>(QString::fromStdString(name)) == nullptr) {
        // The entry stays in front, and entries behind it wait until its window comes.
        return std::nullopt;
    }
    ++modalRuns_;
    // Taken off before `act` runs, so a modal run that `act` opens gets the next entry and not
    // this one again.
    ModalAnswer answer = std::move(modalAnswers_.front());
    modalAnswers_.pop_front();
    if (answer.act) answer.act(window);
    return answer.code;
}

std::optional<ColorAnswer> ScriptedUser::answerColorPanel(const PanelColor& shown) {
    colorPanels_.push_back(shown);
    if (colorAnswers_.empty()) {
        if (!strict_) return std::nullopt;
        ++unexpected_;
        // Hands back the colour the panel opened on, so a cancelled panel changes nothing.
        return ColorAnswer{ModalResponseCancel, shown};
    }
    ColorAnswer answer = colorAnswers_.front();
    colorAnswers_.pop_front();
    return answer;
}

bool ScriptedUser::answerBeep() {
    ++beeps_;
    return true;
}

}  // namespace platform::ui::testing
