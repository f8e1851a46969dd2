#pragma once

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"

// A doubly linked list, handled through any of its nodes.
struct JBF2List;

JBF2List* jbf2_list_new(JBF2Error* owner, void* data) noexcept;
// Links other's first node after list's last node and returns that first node.
JBF2List* jbf2_list_concat(JBF2List* list, JBF2List* other) noexcept;
JBF2List* jbf2_list_first(JBF2List* node) noexcept;
JBF2List* jbf2_list_last(JBF2List* node) noexcept;
JBF2List* jbf2_list_prev(const JBF2List* node) noexcept;
JBF2List* jbf2_list_next(const JBF2List* node) noexcept;
void* jbf2_list_get_data(const JBF2List* node) noexcept;
void jbf2_list_set_data(JBF2List* node, void* data) noexcept;
// Unlinks and frees one node; gives its next node, or its previous one when it was the last.
JBF2List* jbf2_list_free(JBF2List* node) noexcept;
// Frees every node of the list, not the data.
void jbf2_list_free_all(JBF2List* node) noexcept;
void jbf2_list_foreach(JBF2List* node, void (*function)(void*)) noexcept;
void jbf2_list_foreach_with(JBF2List* node, void (*function)(void*, void*), void* user) noexcept;
void* jbf2_list_find(JBF2List* node, int (*function)(void*, void*), void* user) noexcept;
// Ascending by less (non-zero when a comes before b), exchanging data between nodes.
JBF2List* jbf2_list_sort(JBF2List* node, int (*less)(void*, void*)) noexcept;
