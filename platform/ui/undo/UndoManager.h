// Undo and redo of edits as closures, grouped explicitly or per event, with the notifications
// a document counts its edited state from. Used on the main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/notification/NotificationCenter.h"

namespace platform::ui {

// Posted with the manager as object after a non-empty top-level group closes, after an undo
// and after a redo.
inline constexpr char kUndoManagerDidCloseUndoGroupNotification[] =
    "UndoManagerDidCloseUndoGroupNotification";
inline constexpr char kUndoManagerDidUndoChangeNotification[] =
    "UndoManagerDidUndoChangeNotification";
inline constexpr char kUndoManagerDidRedoChangeNotification[] =
    "UndoManagerDidRedoChangeNotification";

class UndoManager {
public:
    using Action = std::function<void()>;

    explicit UndoManager(notification::NotificationCenter& center =
                             notification::NotificationCenter::defaultCenter());
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Records an action that reverts an edit of `target`. Registered while undoing it becomes
    // the redo step; otherwise it joins the open group (one opens by itself when grouping by
    // event) and a new edit drops the redo steps. Ignored while registration is disabled, and
    // when no group is open and grouping by event is off.
    void registerUndoWithTarget(const void* target, Action action);

    void beginUndoGrouping();
    // Closes the innermost open group; nested groups join their parent.
    void endUndoGrouping();
    std::size_t groupingLevel() const { return openGroups_.size(); }

    // On by default: the first registration of an event opens a group that endEventGroup closes.
    bool groupsByEvent() const { return groupsByEvent_; }
    void setGroupsByEvent(bool groupsByEvent) { groupsByEvent_ = groupsByEvent; }
    // Called by the event loop when an event has been handled.
    void endEventGroup();

    // Closes a lone open group first, then reverts the last group (actions in reverse order).
    // Does nothing while nested groups are open.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const { return !redoStack_.empty(); }
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    void removeAllActions();
    void removeAllActionsWithTarget(const void* target);

    // Counted: registration is enabled again after as many enables as disables.
    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

private:
    struct Entry {
        const void* target;
        Action action;
    };
    using Group = std::vector<Entry>;

    void closeTopLevelGroup(Group group);
    // Runs a group's actions newest first, collecting what they register into a fresh group.
    Group replay(Group group);
    // Undo (from the undo stack to the redo stack) or redo (the other way round).
    void revertLastGroup(std::vector<Group>& from, std::vector<Group>& to, bool& running,
                         const char* notification);

    notification::NotificationCenter& center_;
    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    std::vector<Group> openGroups_;
    bool eventGroupOpen_ = false;
    bool groupsByEvent_ = true;
    bool undoing_ = false;
    bool redoing_ = false;
    int disabled_ = 0;
};

// A document's edited state: +1 for each closed edit group and each redo, -1 for each undo.
class UndoChangeCounter {
public:
    explicit UndoChangeCounter(const UndoManager& manager,
                               notification::NotificationCenter& center =
                                   notification::NotificationCenter::defaultCenter());
    ~UndoChangeCounter();
    UndoChangeCounter(const UndoChangeCounter&) = delete;
    UndoChangeCounter& operator=(const UndoChangeCounter&) = delete;

    int changeCount() const { return count_; }
    bool isDocumentEdited() const { return count_ != 0; }
    // After a save.
    void clear() { count_ = 0; }

private:
    notification::NotificationCenter& center_;
    int count_ = 0;
};

}  // namespace platform::ui
