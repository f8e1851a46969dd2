// The array controller: descending case-insensitive order kept on insertion, selection in
// selection order with its observer, removal in place, and a table showing it both ways.
#include "platform/ui/views/ArrayController.h"

#include <gtest/gtest.h>

#include "platform/ui/views/ArrayTableBinding.h"

namespace platform::ui {
namespace {

struct Person {
    std::string name;
    std::string number;
    // Each key other than "name" answers the number.
    std::string valueForKey(const std::string& key) const { return key == "name" ? name : number; }
};

using People = ArrayController<Person>;

std::vector<std::string> names(const People& people) {
    std::vector<std::string> out;
    for (const auto& row : people.arrangedObjects()) out.push_back(row->name + row->number);
    return out;
}

std::shared_ptr<Person> person(std::string name, std::string number) {
    return std::make_shared<Person>(Person{std::move(name), std::move(number)});
}

TEST(ArrayController, KeepsItsOrderSelectionAndObserversAcrossInsertionAndRemoval) {
    People people;
    // Both levels descend: the number decides among names that differ only in case, so Bob2, added
    // last, still goes ahead of bob1.
    people.setSortDescriptors({{"name", false, true}, {"number", false, true}});
    int selectionChanges = 0;
    const int token = people.addSelectionObserver([&] { ++selectionChanges; });
    for (auto row : {person("bob", "1"), person("Zoe", "1"), person("ann", "2"), person("Ann", "1"),
                     person("Bob", "2")})
        people.addObject(row);
    // Z to A without regard to case; equal keys stay in insertion order.
    EXPECT_EQ(names(people), (std::vector<std::string>{"Zoe1", "Bob2", "bob1", "ann2", "Ann1"}));

    // A copy, so these positions still name the same rows after the removals below.
    const auto rows = people.arrangedObjects();
    // 99 is out of range and dropped; 3 before 0 shows that the order of selecting is kept.
    people.setSelectionIndexes({3, 0, 99});
    EXPECT_EQ(people.selectedObjects(), (std::vector<People::Row>{rows[3], rows[0]}));
    EXPECT_EQ(people.selectionIndexes(), (std::vector<int>{3, 0}));
    EXPECT_EQ(selectionChanges, 1);

    // rows[0] was selected, so the selection shrinks and its observer runs.
    people.removeObjects({rows[0]});
    EXPECT_EQ(people.selectedObjects(), (std::vector<People::Row>{rows[3]}));
    EXPECT_EQ(selectionChanges, 2);
    people.removeObjects({rows[1]});  // not selected: the selection stays
    EXPECT_EQ(selectionChanges, 2);

    people.removeObserver(token);
    // Emptying the controller notifies selection observers, so an unchanged count shows that this
    // one was removed.
    people.removeAllObjects();
    EXPECT_EQ(people.count(), 0u);
    EXPECT_EQ(selectionChanges, 2);
}

TEST(ArrayController, ATableShowsTheRowsAndSharesTheSelection) {
    People people;
    people.setSortDescriptors({{"name", true, false}});
    // Held by pointer so that the test can destroy the table before its binding.
    auto table = std::make_unique<TableView>();
    table->addTableColumn({"name", "Name", 100, std::nullopt});
    auto binding = std::make_unique<ArrayTableBinding<Person>>(people, *table);
    // The binding's content observer reloads the table, which then shows a before b.
    people.addObjects({person("b", "1"), person("a", "2")});
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(0, 0).data().toString().toStdString(), "a");

    // From table to controller: row 1 is b. Further down the controller selects row 0 and the
    // table follows.
    table->selectRowIndexes_byExtendingSelection({1}, false);
    ASSERT_EQ(people.selectedObjects().size(), 1u);
    EXPECT_EQ(people.selectedObjects().front()->name, "b");
    people.setSelectionIndexes({0});
    EXPECT_EQ(table->selectedRowIndexes(), (std::vector<int>{0}));

    table.reset();  // the table may go first
    // Still notifies the binding, which finds its table pointer null and does nothing.
    people.addObject(person("c", "3"));
    binding.reset();
}

}  // namespace
}  // namespace platform::ui
