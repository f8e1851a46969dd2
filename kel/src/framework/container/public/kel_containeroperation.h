#pragma once

#include <source_location>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// Marks a container operation under way on this thread. An element copied inside one (the
// string key of a map node, a vector held in a vector) lets the allocation failure through, so
// that the operation fails whole under its own name; a copy made anywhere else reports the
// failure itself.
class KEL_ContainerOperation {
public:
    KEL_ContainerOperation() noexcept { ++depth(); }
    ~KEL_ContainerOperation() { --depth(); }
    KEL_ContainerOperation(const KEL_ContainerOperation&) = delete;
    KEL_ContainerOperation& operator=(const KEL_ContainerOperation&) = delete;

    static bool under_way() noexcept { return depth() != 0; }

private:
    static int& depth() noexcept {
        thread_local int running = 0;
        return running;
    }
};

// Runs step as a container operation. True when it completed; when it could not allocate,
// KEL_ERROR is recorded with the operation's name at the caller's place, and false returned.
template <class Step>
bool kel_container_step(KEL_Manager& manager, const char* name, Step&& step,
                        const std::source_location where = std::source_location::current()) {
    try {
        KEL_ContainerOperation operation;
        step();
        return true;
    } catch (...) {
        manager.status(KEL_ERROR, name, where.file_name(), where.line());
        return false;
    }
}

}  // namespace kel
