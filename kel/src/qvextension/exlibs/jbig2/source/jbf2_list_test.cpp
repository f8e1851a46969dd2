/*
 * Builds one list of pointers into a local array, then sorts, trims, searches and frees it,
 * checking which node each call hands back. The steps share that list, so their order matters.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> values(JBF2List* list) {
    std::vector<int> got;
    jbf2_list_foreach_with(
        list,
        [](void* data, void* user) {
            static_cast<std::vector<int>*>(user)->push_back(*static_cast<int*>(data));
        },
        &got);
    return got;
}

TEST(Jbf2List, SortConcatAndFree) {
    JBF2Error error = 0;
    int numbers[] = {5, 2, 9, 2};
    JBF2List* list = nullptr;
    for (int& n : numbers) {
        // The new node is the tail after each append, also on the first pass, where list is still
        // null.
        JBF2List* node = jbf2_list_new(&error, &n);
        EXPECT_EQ(jbf2_list_concat(list, node), node);
        list = node;
    }
    JBF2List* third = jbf2_list_prev(list);
    // The sort starts from a node in the middle, yet orders the whole list and returns that same
    // node.
    EXPECT_EQ(jbf2_list_sort(third,
                             [](void* a, void* b) {
                                 return *static_cast<int*>(a) < *static_cast<int*>(b) ? 1 : 0;
                             }),
              third);
    EXPECT_EQ(values(third), (std::vector<int>{2, 2, 5, 9}));

    JBF2List* last = jbf2_list_last(third);
    EXPECT_EQ(jbf2_list_free(last), third);  // the last gives its previous node
    JBF2List* first = jbf2_list_first(third);
    JBF2List* second = jbf2_list_next(first);
    EXPECT_EQ(jbf2_list_free(first), second);  // others give their next node
    EXPECT_EQ(values(third), (std::vector<int>{2, 5}));
    const auto is_five = [](void* data, void*) { return *static_cast<int*>(data) == 5 ? 1 : 0; };
    // Sorting moved the pointers and not the integers, so the 5 is still found at numbers[0].
    EXPECT_EQ(jbf2_list_find(third, is_five, nullptr), &numbers[0]);
    jbf2_list_free_all(third);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(jbf2_list_concat(nullptr, nullptr), nullptr);
    EXPECT_EQ(jbf2_list_free(nullptr), nullptr);
}

}  // namespace
