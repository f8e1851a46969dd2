#pragma once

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
// KEL_ERROR is recorded with the operation's name and the caller's file and line, and false
// returned.
template <class Step>
bool kel_container_step(KEL_Manager& manager, const char* name, const char* file, unsigned int line,
                        Step&& step) {
    try {
        KEL_ContainerOperation operation;
        step();
        return true;
    } catch (...) {
        manager.status(KEL_ERROR, name, file, line);
        return false;
    }
}

}  // namespace kel
