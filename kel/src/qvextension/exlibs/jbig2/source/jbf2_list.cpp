/*
 * Keeps doubly linked lists of untyped data pointers with no head object: a node stands for its
 * whole list, and walks that need the start go back to it through prev. Nodes come from the
 * accounted allocator and return to it through the two free functions. Neither releases the data,
 * which stays the caller's.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_list.h"

#include <utility>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

struct JBF2List {
    JBF2Error* owner;
    JBF2List* prev;
    JBF2List* next;
    void* data;
};

JBF2List* jbf2_list_new(JBF2Error* owner, void* data) noexcept {
    // The zeroed block leaves prev and next null, so a new node is already a list of one.
    auto* node = static_cast<JBF2List*>(jbf2_malloc0(owner, sizeof(JBF2List)));
    if (node != nullptr) {
        node->owner = owner;
        node->data = data;
    }
    return node;
}

// Returns the first node of the appended part, not the head of the joined list. A caller adding
// single nodes thus holds the tail, and the next append has no steps to walk. Joining a list to
// itself would close a ring.
JBF2List* jbf2_list_concat(JBF2List* list, JBF2List* other) noexcept {
    if (list == nullptr) {
        return other;
    }
    if (other == nullptr) {
        return list;
    }
    JBF2List* last = jbf2_list_last(list);
    JBF2List* first = jbf2_list_first(other);
    last->next = first;
    first->prev = last;
    return first;
}

JBF2List* jbf2_list_first(JBF2List* node) noexcept {
    while (node != nullptr && node->prev != nullptr) {
        node = node->prev;
    }
    return node;
}

JBF2List* jbf2_list_last(JBF2List* node) noexcept {
    while (node != nullptr && node->next != nullptr) {
        node = node->next;
    }
    return node;
}

JBF2List* jbf2_list_prev(const JBF2List* node) noexcept {
    return node == nullptr ? nullptr : node->prev;
}

JBF2List* jbf2_list_next(const JBF2List* node) noexcept {
    return node == nullptr ? nullptr : node->next;
}

void* jbf2_list_get_data(const JBF2List* node) noexcept {
    return node == nullptr ? nullptr : node->data;
}

void jbf2_list_set_data(JBF2List* node, void* data) noexcept {
    if (node != nullptr) {
        node->data = data;
    }
}

JBF2List* jbf2_list_free(JBF2List* node) noexcept {
    if (node == nullptr) {
        return nullptr;
    }
    JBF2List* prev = node->prev;
    JBF2List* next = node->next;
    if (prev != nullptr) {
        prev->next = next;
    }
    if (next != nullptr) {
        next->prev = prev;
    }
    jbf2_free(node);
    return next != nullptr ? next : prev;
}

void jbf2_list_free_all(JBF2List* node) noexcept {
    node = jbf2_list_first(node);
    while (node != nullptr) {
        JBF2List* next = node->next;
        jbf2_free(node);
        node = next;
    }
}

// The next link is read after the call, so function must not free the node whose data it gets.
void jbf2_list_foreach(JBF2List* node, void (*function)(void*)) noexcept {
    for (node = jbf2_list_first(node); function != nullptr && node != nullptr; node = node->next) {
        function(node->data);
    }
}

void jbf2_list_foreach_with(JBF2List* node, void (*function)(void*, void*), void* user) noexcept {
    for (node = jbf2_list_first(node); function != nullptr && node != nullptr; node = node->next) {
        function(node->data, user);
    }
}

void* jbf2_list_find(JBF2List* node, int (*function)(void*, void*), void* user) noexcept {
    for (node = jbf2_list_first(node); function != nullptr && node != nullptr; node = node->next) {
        if (function(node->data, user) != 0) {
            return node->data;
        }
    }
    return nullptr;
}

// Swaps data pointers and leaves the links alone, so node keeps its place but may hold other data
// afterwards. For 5, 2, 9, 2 the passes give 2, 5, 9, 2, then 2, 2, 9, 5, then 2, 2, 5, 9.
JBF2List* jbf2_list_sort(JBF2List* node, int (*less)(void*, void*)) noexcept {
    if (less == nullptr) {
        return node;
    }
    for (JBF2List* i = jbf2_list_first(node); i != nullptr; i = i->next) {
        for (JBF2List* j = i->next; j != nullptr; j = j->next) {
            if (less(j->data, i->data) != 0) {
                std::swap(i->data, j->data);
            }
        }
    }
    return node;
}
