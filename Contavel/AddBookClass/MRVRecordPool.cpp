/*
 * Gives the typed record lists one common interface that works with base-class pointers. The
 * factory compares the wanted kind with each list's element class and wraps the list that matches;
 * the other methods dispatch on the variant's current alternative. A pointer alternative is a list
 * to work on, anything else means no list and gives an empty or false result. Appending and
 * removing act on the wrapped list itself, which therefore has to outlive the pool.
 */
#include "Contavel/AddBookClass/MRVRecordPool.h"

#include <algorithm>

namespace {

template <class T>
bool tryPool(comKorvalenNdLoomfieldScannerMRVRecordDatas::List<T>& list, const MRVRecordKind& kind,
             MRVRecordPool& out) {
    // Kinds are compared by address, so a match needs the very object that classKind() refers to,
    // not an equal copy.
    if (&kind != &T::classKind()) return false;
    out = MRVRecordPool(list);
    return true;
}

}  // namespace

// The chain stops at the first list that matches; a kind that fits none of the eight returns the
// pool as default-constructed.
MRVRecordPool MRVRecordPool::ofClass(Datas& data, const MRVRecordKind& kind) {
    MRVRecordPool pool;
    (void)(tryPool(data.deviceContactAddrs(), kind, pool) ||
           tryPool(data.deviceFaxAddrs(), kind, pool) ||
           tryPool(data.deviceFaxGroups(), kind, pool) ||
           tryPool(data.deviceEmailAddrs(), kind, pool) ||
           tryPool(data.deviceEmailGroups(), kind, pool) ||
           tryPool(data.deviceServerAddrs(), kind, pool) ||
           tryPool(data.myFaxAddrs(), kind, pool) || tryPool(data.myFaxGroups(), kind, pool));
    return pool;
}

std::size_t MRVRecordPool::size() const {
    return std::visit(
        [](auto list) -> std::size_t {
            if constexpr (std::is_pointer_v<decltype(list)>) {
                return list->size();
            } else {
                return 0;
            }
        },
        list_);
}

MRVRecordPool::Pointer MRVRecordPool::at(std::size_t index) const {
    return std::visit(
        [index](auto list) -> Pointer {
            if constexpr (std::is_pointer_v<decltype(list)>) {
                // An index at or past the end gives null instead of reading outside the list.
                return index < list->size() ? Pointer((*list)[index]) : nullptr;
            } else {
                return nullptr;
            }
        },
        list_);
}

std::vector<MRVRecordPool::Pointer> MRVRecordPool::records() const {
    return std::visit(
        [](auto list) -> std::vector<Pointer> {
            if constexpr (std::is_pointer_v<decltype(list)>) {
                // Copies the pointers, so later appends and removals do not alter the returned
                // vector, though the records themselves are shared.
                return std::vector<Pointer>(list->begin(), list->end());
            } else {
                return {};
            }
        },
        list_);
}

bool MRVRecordPool::append(const Pointer& record) {
    return std::visit(
        [&record](auto list) -> bool {
            if constexpr (std::is_pointer_v<decltype(list)>) {
                using T = typename std::remove_pointer_t<decltype(list)>::value_type::element_type;
                // The kind must be exactly the list's own; this check is what makes the unchecked
                // downcast below valid.
                if (!record || &record->kind() != &T::classKind()) return false;
                list->push_back(std::static_pointer_cast<T>(record));
                return true;
            } else {
                return false;
            }
        },
        list_);
}

bool MRVRecordPool::remove(const Record* record) {
    return std::visit(
        [record](auto list) -> bool {
            if constexpr (std::is_pointer_v<decltype(list)>) {
                // Matches by identity, not by content, and erases just the first hit; the
                // remaining records keep their order.
                const auto it = std::find_if(list->begin(), list->end(),
                                             [record](const auto& p) { return p.get() == record; });
                if (it == list->end()) return false;
                list->erase(it);
                return true;
            } else {
                return false;
            }
        },
        list_);
}
