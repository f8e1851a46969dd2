#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "kel/src/framework/base/public/kel_root.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// Root of the objects that have exactly one holder (operations, headers, palettes, status
// records, options, containers). Made with the class's static create(KEL_Manager&, ...) in
// the manager's memory, released by that holder with destroy().
class KEL_Utility : public KEL_Root {
public:
    explicit KEL_Utility(KEL_Manager& manager) : manager_(manager) {}

    // Runs the destructor and gives the memory back to the manager. Only for objects made by
    // create(); a member or local object is simply destructed.
    virtual bool destroy();
    virtual ~KEL_Utility() = default;

    KEL_Manager& manager() const { return manager_; }

protected:
    KEL_Utility(const KEL_Utility&) = default;
    KEL_Utility& operator=(const KEL_Utility&) = delete;

private:
    KEL_Manager& manager_;
};

// Allocates a T through the manager and constructs it with (manager, args...); null when the
// manager has no memory (it has then recorded the failure). T's constructor must not fail.
template <class T, class... Args>
T* kel_construct(KEL_Manager& manager, Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t),
                  "manager memory is aligned for std::max_align_t only");
    void* memory = manager.allocate(sizeof(T));
    if (memory == nullptr) {
        return nullptr;
    }
    return ::new (memory) T(manager, std::forward<Args>(args)...);
}

// Releases an object that may be absent: null is accepted and counts as success.
template <class T>
bool kel_destroy(T* object) {
    return object == nullptr || object->destroy();
}

}  // namespace kel
