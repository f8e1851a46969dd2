/*
 * Keeps reversible edits as groups of closures: registrations fall into the innermost open group,
 * and closing the outermost one moves it to the undo stack. Undo and redo share revertLastGroup(),
 * which takes a group off one stack, has replay() run it, and puts whatever its actions registered
 * on the other stack as the reverse step. The counter at the end follows along through the
 * notifications posted for closed groups, undos and redos.
 */
#include "platform/ui/undo/UndoManager.h"

#include <algorithm>
#include <utility>

namespace platform::ui {

UndoManager::UndoManager(notification::NotificationCenter& center) : center_(center) {}

void UndoManager::registerUndoWithTarget(const void* target, Action action) {
    if (!isUndoRegistrationEnabled() || !action) return;
    if (openGroups_.empty()) {
        if (!groupsByEvent_ || undoing_ || redoing_) return;
        openGroups_.emplace_back();
        eventGroupOpen_ = true;
    }
    // A new edit leaves the state the redo steps start from. Registrations made by a running redo
    // must spare them, or the first of two redo steps would wipe out the second.
    if (!undoing_ && !redoing_) redoStack_.clear();
    openGroups_.back().push_back(Entry{target, std::move(action)});
}

void UndoManager::beginUndoGrouping() { openGroups_.emplace_back(); }

void UndoManager::endUndoGrouping() {
    // The group that collects an undo's registrations is closed by replay() alone.
    if (openGroups_.empty() || ((undoing_ || redoing_) && openGroups_.size() == 1)) return;
    Group group = std::move(openGroups_.back());
    openGroups_.pop_back();
    if (!openGroups_.empty()) {
        Group& parent = openGroups_.back();
        // Appending keeps registration order: [c] closing into [a, b] gives [a, b, c], replayed as
        // c, b, a.
        parent.insert(parent.end(), std::make_move_iterator(group.begin()),
                      std::make_move_iterator(group.end()));
        return;
    }
    eventGroupOpen_ = false;
    closeTopLevelGroup(std::move(group));
}

void UndoManager::endEventGroup() {
    // An explicitly opened group outlives the event, and so does an event group with an explicit
    // one open inside it.
    if (eventGroupOpen_ && openGroups_.size() == 1) endUndoGrouping();
}

void UndoManager::closeTopLevelGroup(Group group) {
    if (group.empty()) return;
    // Undoing and redoing collect into their own groups; see replay().
    undoStack_.push_back(std::move(group));
    center_.post(kUndoManagerDidCloseUndoGroupNotification, this);
}

UndoManager::Group UndoManager::replay(Group group) {
    std::vector<Group> outer;
    outer.swap(openGroups_);
    openGroups_.emplace_back();
    // After edits from a to b to c the group holds set(a), set(b). Backwards it runs set(b),
    // set(a) and collects set(c), set(b), which a redo again runs backwards, ending at c.
    for (auto it = group.rbegin(); it != group.rend(); ++it) it->action();
    Group collected = std::move(openGroups_.front());
    openGroups_.swap(outer);
    return collected;
}

void UndoManager::undo() {
    if (openGroups_.size() == 1) endUndoGrouping();
    revertLastGroup(undoStack_, redoStack_, undoing_, kUndoManagerDidUndoChangeNotification);
}

void UndoManager::redo() {
    revertLastGroup(redoStack_, undoStack_, redoing_, kUndoManagerDidRedoChangeNotification);
}

void UndoManager::revertLastGroup(std::vector<Group>& from, std::vector<Group>& to, bool& running,
                                  const char* notification) {
    if (!openGroups_.empty() || from.empty() || undoing_ || redoing_) return;
    Group group = std::move(from.back());
    from.pop_back();
    // registerUndoWithTarget() reads this flag, so it is set before the actions run, and it is off
    // again before observers are told.
    running = true;
    Group reverse = replay(std::move(group));
    running = false;
    if (!reverse.empty()) to.push_back(std::move(reverse));
    center_.post(notification, this);
}

bool UndoManager::canUndo() const {
    if (!undoStack_.empty()) return true;
    return std::any_of(openGroups_.begin(), openGroups_.end(),
                       [](const Group& g) { return !g.empty(); });
}

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    openGroups_.clear();
    eventGroupOpen_ = false;
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
    auto strip = [target](Group& group) {
        std::erase_if(group, [target](const Entry& e) { return e.target == target; });
    };
    for (auto* stack : {&undoStack_, &redoStack_}) {
        for (Group& group : *stack) strip(group);
        // An emptied group would make undo() a step without effect.
        std::erase_if(*stack, [](const Group& g) { return g.empty(); });
    }
    for (Group& group : openGroups_) strip(group);
}

void UndoManager::enableUndoRegistration() {
    // Surplus enables stop at zero; a negative count would read as disabled.
    if (disabled_ > 0) --disabled_;
}

UndoChangeCounter::UndoChangeCounter(const UndoManager& manager,
                                     notification::NotificationCenter& center)
    : center_(center) {
    const UndoManager* source = &manager;
    // The manager's address is only compared, to tell its posts from those of others on the same
    // center.
    auto count = [this, source](int step) {
        return [this, source, step](const notification::Notification& n) {
            if (n.object == source) count_ += step;
        };
    };
    center_.addObserver(this, kUndoManagerDidCloseUndoGroupNotification, count(+1));
    center_.addObserver(this, kUndoManagerDidUndoChangeNotification, count(-1));
    center_.addObserver(this, kUndoManagerDidRedoChangeNotification, count(+1));
}

UndoChangeCounter::~UndoChangeCounter() { center_.removeObserver(this); }

}  // namespace platform::ui
