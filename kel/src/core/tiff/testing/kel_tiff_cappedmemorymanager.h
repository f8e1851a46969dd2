#pragma once

#include <cstddef>
#include <unordered_map>

#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"

namespace kel::testing {

// Test only: the C library's heap, refusing any allocation that would take the bytes held
// past a cap (64 MiB), so that a page claiming huge sizes fails as memory runs out.
class CappedMemoryManager : public KEL_MallocMemoryManager {
public:
    static constexpr std::size_t kCap = 64u << 20;

    void* allocate(unsigned long size) override;
    void* callocate(unsigned long size) override;
    void deallocate(void* p) override;

private:
    void* held(void* p, unsigned long size);

    std::size_t bytes_ = 0;
    std::unordered_map<void*, std::size_t> sizes_;
};

}  // namespace kel::testing
