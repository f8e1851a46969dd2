/*
 * Forwards kvdlib's allocation calls to the KEL manager, so its blocks are counted there.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kvdlib {

void* KVD_KELAllocator::alloc(unsigned long size) { return manager_.allocate(size); }

void KVD_KELAllocator::free(void* p) { manager_.deallocate(p); }

}  // namespace kvdlib
