/*
 * Drives an undo manager through a field whose setter registers its own reversal, so that undoing
 * an edit runs the setter again and thereby records the redo. The tests follow explicit, per-event
 * and nested groups, disabling, and removal by target. They read the effects from the field
 * values, from what can be undone or redone, and from a change counter on the same notification
 * center.
 */
#include "platform/ui/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ui::UndoChangeCounter;
using platform::ui::UndoManager;

// A record field whose setter registers its own undo, as the address records do.
struct Field {
    Field(UndoManager& manager, std::string initial) : undo(manager), value(std::move(initial)) {}

    UndoManager& undo;
    std::string value;
    std::vector<std::string> trace;

    void set(const std::string& next) {
        // Copied before the assignment, as the closure needs the value from before this edit. Run
        // by an undo, set(old) registers the value being left, which is the redo.
        const std::string old = value;
        undo.registerUndoWithTarget(this, [this, old] { set(old); });
        trace.push_back(undo.isUndoing() ? "undoing" : (undo.isRedoing() ? "redoing" : "edit"));
        value = next;
    }
};

// Members are built in this order and destroyed in reverse, so the center outlives the manager and
// the counter that refer to it.
class UndoManagerTest : public ::testing::Test {
protected:
    platform::notification::NotificationCenter center_;
    UndoManager undo_{center_};
    UndoChangeCounter counter_{undo_, center_};
};

TEST_F(UndoManagerTest, GroupUndoesAsOneStepAndBecomesTheRedoStep) {
    Field name{undo_, "Anna"};
    Field fax{undo_, "123"};
    undo_.beginUndoGrouping();
    name.set("Berta");
    fax.set("456");
    undo_.endUndoGrouping();
    EXPECT_EQ(counter_.changeCount(), 1);

    undo_.undo();
    EXPECT_EQ(name.value, "Anna");
    EXPECT_EQ(fax.value, "123");
    EXPECT_EQ(counter_.changeCount(), 0);
    EXPECT_FALSE(undo_.canUndo());
    ASSERT_TRUE(undo_.canRedo());

    undo_.redo();
    EXPECT_EQ(name.value, "Berta");
    EXPECT_EQ(fax.value, "456");
    EXPECT_EQ(counter_.changeCount(), 1);
    EXPECT_EQ(name.trace, (std::vector<std::string>{"edit", "undoing", "redoing"}));
    EXPECT_TRUE(undo_.canUndo());
    EXPECT_FALSE(undo_.canRedo());

    counter_.clear();  // saved
    EXPECT_FALSE(counter_.isDocumentEdited());
    // Zero stands for the saved state, so going back past it counts as edited too.
    undo_.undo();
    EXPECT_EQ(counter_.changeCount(), -1);
}

TEST_F(UndoManagerTest, EventGroupsNestingAndNewEditsDropRedo) {
    Field field{undo_, "a"};
    field.set("b");  // opens the event's group by itself
    field.set("c");
    EXPECT_EQ(undo_.groupingLevel(), 1u);
    undo_.endEventGroup();
    EXPECT_EQ(undo_.groupingLevel(), 0u);

    undo_.beginUndoGrouping();
    field.set("d");
    undo_.beginUndoGrouping();
    field.set("e");
    undo_.undo();  // refused while nested groups are open
    EXPECT_EQ(field.value, "e");
    undo_.endUndoGrouping();
    undo_.endUndoGrouping();
    // One for the event group and one for the explicit pair, since the inner group joined the
    // outer.
    EXPECT_EQ(counter_.changeCount(), 2);

    // Runs set(d), then set(c): both nested edits go back as one step.
    undo_.undo();
    EXPECT_EQ(field.value, "c");
    undo_.undo();
    EXPECT_EQ(field.value, "a");
    field.set("x");  // a new edit: nothing left to redo
    undo_.endEventGroup();
    EXPECT_FALSE(undo_.canRedo());
    undo_.undo();
    EXPECT_EQ(field.value, "a");

    undo_.setGroupsByEvent(false);
    undo_.removeAllActions();
    field.set("y");  // no group open: nothing registered
    EXPECT_FALSE(undo_.canUndo());
}

TEST_F(UndoManagerTest, UndoClosesALoneOpenGroupFirst) {
    Field field{undo_, "a"};
    field.set("b");
    // The event group is still open here, as endEventGroup() was not called.
    undo_.undo();
    EXPECT_EQ(field.value, "a");
    EXPECT_EQ(counter_.changeCount(), 0);  // +1 for the close, -1 for the undo
}

TEST_F(UndoManagerTest, DisablingAndRemovingByTarget) {
    Field one{undo_, "1"};
    Field two{undo_, "2"};
    undo_.disableUndoRegistration();
    undo_.disableUndoRegistration();
    one.set("ignored");
    // Two disables need two enables; this first one leaves the count at one.
    undo_.enableUndoRegistration();
    EXPECT_FALSE(undo_.isUndoRegistrationEnabled());
    undo_.enableUndoRegistration();
    EXPECT_FALSE(undo_.canUndo());

    one.set("1b");
    undo_.endEventGroup();
    two.set("2b");
    one.set("1c");
    undo_.endEventGroup();
    undo_.removeAllActionsWithTarget(&one);
    undo_.undo();  // the second group keeps only the step of `two`
    EXPECT_EQ(two.value, "2");
    EXPECT_EQ(one.value, "1c");
    EXPECT_FALSE(undo_.canUndo());  // the first group held only `one`

    // A counter ignores other managers' notifications.
    UndoManager other{center_};
    // Shares the center, so the counter does receive this close and has to reject it by its
    // object.
    Field elsewhere{other, "x"};
    const int before = counter_.changeCount();
    elsewhere.set("y");
    other.endEventGroup();
    EXPECT_EQ(counter_.changeCount(), before);
}

}  // namespace
