#pragma once

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel::testing {

// Test only. malloc-based memory that fails where an AllocationFault says and counts the
// blocks still out, so a test can see a leak directly.
class FaultInjectingMemoryManager : public KEL_MemoryManager {
public:
    void* allocate(unsigned long size) override;
    void* callocate(unsigned long size) override;
    void deallocate(void* p) override;

    // Blocks handed out and not yet given back.
    long live_blocks() const { return live_blocks_; }

private:
    long live_blocks_ = 0;
};

}  // namespace kel::testing
