/*
 * Plays a text script of user actions against the running program, one action an event. Each line
 * is split into words; answers to alerts and panels go to a ScriptedUser's queues, while other
 * actions look up a window by title and then a control in it. A line whose window is not there yet
 * is tried again until a limit passes. A failing line stops the script, sets exit status 1 and
 * ends the application. Since the steps come from timers, the script goes on inside the modal runs
 * that its own clicks open.
 */
#include "platform/ui/testing/UiScript.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/Screenshot.h"

namespace platform::ui::testing {

namespace {

constexpr int kRetryMs = 20;
// Counted for each line on its own, from its first failed try.
constexpr auto kWaitLimit = std::chrono::seconds(20);

// Words are parted by spaces and tabs outside quotes. `type "Main Window" name ""` gives four
// words, the last one empty, because a quote starts a word even when nothing follows in it. An
// unclosed quote runs to the end of the line.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Hidden windows are passed over. With two shown windows of the same title, the first in Qt's list
// is taken.
QWidget* windowTitled(const std::string& title) {
    for (auto* widget : QApplication::topLevelWidgets()) {
        // As the title bar shows it, without the place of the edited mark.
        if (widget->isVisible() && widget->windowTitle().remove("[*]").toStdString() == title)
            return widget;
    }
    return nullptr;
}

// "#12" is looked up as tag 12 and other words as object names; a lone "#" is taken as a name.
QWidget* findTarget(QWidget& window, const std::string& target) {
    if (target.size() > 1 && target[0] == '#') {
        return findViewWithTag(window, std::atoi(target.c_str() + 1));
    }
    return window.findChild<QWidget*>(QString::fromStdString(target));
}

// The events go straight to the field and carry only text, with no key code, so the window need
// not be active. Typing adds at the cursor; a script that wants to replace the text runs `clear`
// first.
void typeText(QWidget& field, const std::string& text) {
    field.setFocus();
    for (QChar c : QString::fromStdString(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&field, &release);
    }
}

// As the user selecting the whole text and deleting it.
bool clearText(QWidget& control) {
    auto* field = qobject_cast<QLineEdit*>(&control);
    if (field == nullptr) return false;
    field->setFocus();
    field->selectAll();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &release);
    return true;
}

// What the value means depends on the control: checked or not for a button, an index for a pop-up,
// a position for a slider, a cell's tag for a matrix. False when the control is of no such kind or
// the value is outside its range.
bool setState(QWidget& control, int value) {
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->setChecked(value != 0);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(&control)) {
        if (value < 0 || value >= combo->count()) return false;
        // Does not emit `activated`, unlike the `select` action, which stands for a user's choice.
        combo->setCurrentIndex(value);
        return true;
    }
    // A slider moves as under the user's drag, so that its action sees the new value.
    if (auto* slider = qobject_cast<QAbstractSlider*>(&control)) {
        // Qt would quietly clamp the position, so a value outside the range is refused first.
        if (value < slider->minimum() || value > slider->maximum()) return false;
        slider->setSliderPosition(value);
        return true;
    }
    // A matrix: its cells carry tags.
    if (auto* cell = qobject_cast<QAbstractButton*>(findViewWithTag(control, value))) {
        cell->click();
        return true;
    }
    return false;
}

}  // namespace

// The state of one script. A line is current until `next` moves past it, which happens only after
// it was performed.
struct UiScript::Player {
    std::vector<std::string> lines;
    std::size_t next = 0;
    bool done = false;
    std::string failure;
    // Not strict, so an alert or panel without a queued answer is really shown and later lines can
    // work on it.
    ScriptedUser user{false};
    // The default value means that the current line is not waiting.
    std::chrono::steady_clock::time_point waitingSince{};
    // Receiver of the step timers: when the player is destroyed, a step still pending is dropped
    // instead of running on a dead object. As the last member it is destroyed first.
    QObject context;

    void schedule(int delayMs) {
        QTimer::singleShot(delayMs, &context, [this] { step(); });
    }

    void fail(const std::string& why) {
        failure = "UI_SCRIPT line " + std::to_string(next + 1) + ": " + why;
        std::fprintf(stderr, "%s\n", failure.c_str());
        done = true;
        // Set before terminate, so that the status is in place when the application ends.
        Application::sharedApplication().setExitStatus(1);
        Application::sharedApplication().terminate();
    }

    void step() {
        while (!done) {
            // Running out of lines ends the script but leaves the program running; `quit` is the
            // action that ends both.
            if (next >= lines.size()) {
                done = true;
                return;
            }
            auto words = splitWords(lines[next]);
            // Blank lines and comments are skipped within the same event.
            if (words.empty() || words[0][0] == '#') {
                ++next;
                continue;
            }
            // False: the line waits for its window.
            if (!perform(words)) {
                // The first failed try only notes the time; later ones, about 20 ms apart, compare
                // with it and give up after more than 20 seconds.
                if (waitingSince == std::chrono::steady_clock::time_point{}) {
                    waitingSince = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - waitingSince > kWaitLimit) {
                    fail("no window titled \"" + (words.size() > 1 ? words[1] : "") + "\"");
                    return;
                }
                schedule(kRetryMs);
                return;
            }
            // Gives the next line the whole limit again.
            waitingSince = {};
            ++next;
            // One action an event, so that what it started is shown before the next one.
            if (!done) schedule(0);
            return;
        }
    }

    // Answers false only when the line's window is missing. A malformed line calls fail and still
    // answers true, which keeps step from trying it again.
    bool perform(const std::vector<std::string>& w) {
        const std::string& verb = w[0];
        // `count` includes the verb, so need(2) asks for one word after it and says "needs 1
        // words".
        auto need = [&](std::size_t count) {
            if (w.size() >= count) return true;
            fail("\"" + verb + "\" needs " + std::to_string(count - 1) + " words");
            return false;
        };
        if (verb == "alert") {
            // Only queues the answer, so this line has to stand before the one that brings up the
            // alert; the same goes for panels and colours.
            if (need(2)) user.answerNextAlertWithButton(w[1]);
            return true;
        }
        if (verb == "panel") {
            if (need(2))
                user.answerNextPanel(w[1] == "Cancel" ? ModalResponseCancel : ModalResponseOK);
            return true;
        }
        if (verb == "open" || verb == "save") {
            if (need(2)) user.answerNextPanel(ModalResponseOK, {w[1]});
            return true;
        }
        if (verb == "color") {
            if (need(4)) {
                const auto unit = [&](std::size_t i) {
                    // A part left out counts as 1, so `color 1 0 0` answers {1, 0, 0, 1}.
                    return i < w.size() ? std::atof(w[i].c_str()) : 1.0;
                };
                user.answerNextColorPanel(ModalResponseOK, {unit(1), unit(2), unit(3), unit(4)});
            }
            return true;
        }
        if (verb == "quit") {
            // Raised first, so that step schedules nothing after this line.
            done = true;
            Application::sharedApplication().terminate();
            return true;
        }
        if (!need(2)) return true;
        QWidget* window = windowTitled(w[1]);
        // Comes before the verb is looked at, so every action below waits for its window, and
        // `wait` does nothing else.
        if (window == nullptr) return false;
        if (verb == "wait") return true;
        if (verb == "screenshot") {
            if (!writeScreenshot(*window, "script")) fail("UI_SCREENSHOT_DIR is not writable");
            return true;
        }
        return act(*window, w);
    }

    bool act(QWidget& window, const std::vector<std::string>& w) {
        const std::string& verb = w[0];
        // The verb, the window and the control, plus a value for all but these two.
        const std::size_t words = verb == "click" || verb == "clear" ? 3 : 4;
        if (w.size() < words) {
            fail("\"" + verb + "\" needs " + std::to_string(words - 1) + " words");
            return true;
        }
        QWidget* target = findTarget(window, w[2]);
        // A control gets no second try: once its window is shown, a missing control fails at once.
        if (target == nullptr) {
            fail("no control \"" + w[2] + "\" in \"" + w[1] + "\"");
            return true;
        }
        if (verb == "click") {
            if (auto* button = qobject_cast<QAbstractButton*>(target)) {
                // A click of its own event: a modal run the click opens serves the next lines.
                QTimer::singleShot(0, button, [button] { button->click(); });
            } else {
                fail("\"" + w[2] + "\" is not a button");
            }
        } else if (verb == "type") {
            typeText(*target, w[3]);
        } else if (verb == "clear") {
            if (!clearText(*target)) fail("\"" + w[2] + "\" is not a text field");
        } else if (verb == "select" && qobject_cast<QComboBox*>(target) != nullptr) {
            auto* popup = qobject_cast<QComboBox*>(target);
            // The whole text has to match, case included, and not just its beginning.
            const int item = popup->findText(QString::fromStdString(w[3]), Qt::MatchExactly);
            if (item < 0) {
                fail("no item \"" + w[3] + "\" in \"" + w[2] + "\"");
            } else if (!(popup->model()->flags(popup->model()->index(item, popup->modelColumn())) &
                         Qt::ItemIsEnabled)) {
                // A user cannot choose a disabled item: the pop-up keeps its choice.
                std::fprintf(stderr, "UI_SCRIPT: item \"%s\" of \"%s\" is disabled\n", w[3].c_str(),
                             w[2].c_str());
            } else {
                // As the user's choice: the pop-up's action hears of it, in an event of its
                // own, so that a modal run the choice opens serves the next lines.
                QTimer::singleShot(0, popup, [popup, item] {
                    // Setting the index from code does not emit `activated`, so the signal is sent
                    // by hand after it.
                    popup->setCurrentIndex(item);
                    Q_EMIT popup->activated(item);
                });
            }
        } else if (verb == "step") {
            auto* stepper = qobject_cast<QAbstractSpinBox*>(target);
            if (stepper == nullptr) {
                fail("\"" + w[2] + "\" is not a stepper");
            } else {
                // A negative count steps down: -2 goes two steps back.
                stepper->stepBy(std::atoi(w[3].c_str()));
            }
        } else if (verb == "select") {
            auto* view = qobject_cast<QAbstractItemView*>(target);
            // Rows count from 0, so a view of three rows takes 0 to 2. Only top-level rows can be
            // reached.
            const int row = std::atoi(w[3].c_str());
            if (view == nullptr || view->model() == nullptr || row < 0 ||
                row >= view->model()->rowCount()) {
                fail("no row " + w[3] + " in \"" + w[2] + "\"");
            } else {
                // Replaces the earlier selection with the whole row; the view's current index
                // stays where it was.
                view->selectionModel()->select(
                    view->model()->index(row, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        } else if (verb == "enabled") {
            // A check and not an action: it changes nothing, and on a mismatch the message names
            // the state found.
            const bool expected = std::atoi(w[3].c_str()) != 0;
            if (target->isEnabled() != expected)
                fail("\"" + w[2] + "\" is " + (expected ? "disabled" : "enabled"));
        } else if (verb == "state") {
            if (!setState(*target, std::atoi(w[3].c_str()))) fail("cannot set \"" + w[2] + "\"");
        } else {
            fail("unknown action \"" + verb + "\"");
        }
        return true;
    }
};

UiScript::UiScript() : player_(std::make_unique<Player>()) {}
// Defined here because destroying the player needs its complete type.
UiScript::~UiScript() = default;

// Nothing is played before the event loop runs. The caller has to keep the result: destroying it
// stops the script.
std::unique_ptr<UiScript> UiScript::start(std::vector<std::string> lines) {
    std::unique_ptr<UiScript> script(new UiScript());
    script->player_->lines = std::move(lines);
    script->player_->schedule(0);
    return script;
}

// Null when the file cannot be opened. An empty file gives a script that finishes at its first
// step.
std::unique_ptr<UiScript> UiScript::startFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return nullptr;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return start(std::move(lines));
}

// True after a failure as well, so ask failed() to tell the two endings apart.
bool UiScript::finished() const { return player_->done; }
bool UiScript::failed() const { return !player_->failure.empty(); }
const std::string& UiScript::failure() const { return player_->failure; }

void startUiScriptFromEnvironment() {
    const char* path = std::getenv("UI_SCRIPT");
    if (path == nullptr || *path == '\0') return;
    // Static, because the script has to outlive this call; its steps run later from the event
    // loop. A further call replaces the script before it.
    static std::unique_ptr<UiScript> script;
    script = UiScript::startFile(path);
    if (!script) {
        std::fprintf(stderr, "UI_SCRIPT: cannot read %s\n", path);
        Application::sharedApplication().setExitStatus(1);
        Application::sharedApplication().terminate();
    }
}

namespace {
// Every program linking the front end plays UI_SCRIPT once it has launched.
[[maybe_unused]] const bool kRegistered = [] {
    Application::addLaunchHook([](Application&) { startUiScriptFromEnvironment(); });
    return true;
}();
}  // namespace

}  // namespace platform::ui::testing
