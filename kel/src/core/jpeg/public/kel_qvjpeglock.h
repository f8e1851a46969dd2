#pragma once

#include "kel/src/core/qvjpeg/public/qvjpeg_records.h"
#include "kel/src/framework/utility/public/kel_mutex.h"

namespace kel {

// The codec's process-wide start and end (its use count) are the only codec state contexts
// share; they, and nothing else, run under this recursive lock.
extern KEL_Mutex kel_qvjpeg_lock_mutex_;

int kel_qvjpeg_lock();
int kel_qvjpeg_unlock();

// qvjpeg_init and qvjpeg_end under the lock.
void kel_qvjpeg_locked_init(const qvjpeg_allocator* allocator, void* user);
void kel_qvjpeg_locked_end(const qvjpeg_allocator* allocator, void* user);

}  // namespace kel
