/*
 * Takes memory from the C heap; callocate() returns it zeroed, and both allocating calls return
 * null on failure.
 */
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"

#include <cstdlib>

namespace kel {

void* KEL_MallocMemoryManager::allocate(unsigned long size) { return std::malloc(size); }

void* KEL_MallocMemoryManager::callocate(unsigned long size) { return std::calloc(1, size); }

void KEL_MallocMemoryManager::deallocate(void* p) { std::free(p); }

}  // namespace kel
