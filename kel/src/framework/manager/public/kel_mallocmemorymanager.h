/*
 * Gives the three memory operations a concrete form, so that a job manager can be built on it.
 */
#pragma once

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// The C library's heap.
class KEL_MallocMemoryManager : public KEL_MemoryManager {
public:
    void* allocate(unsigned long size) override;
    void* callocate(unsigned long size) override;
    void deallocate(void* p) override;
};

}  // namespace kel
