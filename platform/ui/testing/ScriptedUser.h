// The user of the tests: answers alerts, panels and modal runs from a queue without showing
// them, and records what each one showed. Installed as the application's modal responder for
// its lifetime.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window/ModalResponder.h"

namespace platform::ui::testing {

class ScriptedUser final : public ModalResponder {
public:
    // Strict: with an empty queue an alert or panel is answered with ModalResponseAbort and
    // counted as unexpected. Not strict: it is shown to the (scripted) user for real.
    explicit ScriptedUser(bool strict = true);
    ~ScriptedUser() override;
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // The next alert gets the code of the button with this title (Abort when it has none).
    void answerNextAlertWithButton(std::string title);
    void answerNextAlertWithCode(ModalResponse code);
    void answerNextPanel(ModalResponse response, std::vector<std::string> paths = {});
    // The next colour panel: OK with the colour, or Cancel.
    void answerNextColorPanel(ModalResponse response, PanelColor color = {});
    // The next modal run: `act` works on the window (typing, pressing), then the run answers
    // `code`.
    void answerNextModalRun(ModalResponse code, std::function<void(QWidget&)> act = {});
    // The same for the next modal run of a window holding a control of this name; modal
    // windows without one (a progress window a worker ends) run for real until it comes.
    void answerNextModalRunOfWindowHolding(std::string controlName, ModalResponse code,
                                           std::function<void(QWidget&)> act = {});

    const std::vector<ShownAlert>& shownAlerts() const { return alerts_; }
    const std::vector<ShownPanel>& shownPanels() const { return panels_; }
    // The colour each colour panel opened on.
    const std::vector<PanelColor>& shownColorPanels() const { return colorPanels_; }
    std::size_t modalRuns() const { return modalRuns_; }
    std::size_t unexpected() const { return unexpected_; }
    std::size_t beeps() const { return beeps_; }

    std::optional<ModalResponse> answerAlert(const ShownAlert& alert) override;
    std::optional<PanelAnswer> answerPanel(const ShownPanel& panel) override;
    std::optional<ModalResponse> answerModalWindow(QWidget& window) override;
    std::optional<ColorAnswer> answerColorPanel(const PanelColor& shown) override;
    bool answerBeep() override;

private:
    struct AlertAnswer {
        std::optional<std::string> buttonTitle;
        ModalResponse code = ModalResponseAbort;
    };
    struct ModalAnswer {
        ModalResponse code;
        std::function<void(QWidget&)> act;
        std::string controlName;  // empty: any window
    };

    bool strict_;
    ModalResponder* previous_;
    std::deque<AlertAnswer> alertAnswers_;
    std::deque<PanelAnswer> panelAnswers_;
    std::deque<ModalAnswer> modalAnswers_;
    std::deque<ColorAnswer> colorAnswers_;
    std::vector<PanelColor> colorPanels_;
    std::vector<ShownAlert> alerts_;
    std::vector<ShownPanel> panels_;
    std::size_t modalRuns_ = 0;
    std::size_t unexpected_ = 0;
    std::size_t beeps_ = 0;
};

}  // namespace platform::ui::testing
