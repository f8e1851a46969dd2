/*
 * Passes allocations and frees to the manager, so memory taken here must go back here.
 */
#include "kel/src/core/ccitt/public/kel_ccittallocator.h"

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

void* KEL_CCITTAllocator::alloc(std::size_t size) { return manager().allocate(size); }

void KEL_CCITTAllocator::free(void* pointer) { manager().deallocate(pointer); }

}  // namespace kel
