/*
 * Runs qvjpeg's init and end calls under one process-wide mutex, so that engines starting or
 * stopping on different threads take turns, whatever allocator they pass.
 */
#include "kel/src/core/jpeg/public/kel_qvjpeglock.h"

#include "kel/src/core/qvjpeg/public/qvjpeg.h"

namespace kel {

KEL_Mutex kel_qvjpeg_lock_mutex_;

int kel_qvjpeg_lock() { return kel_qvjpeg_lock_mutex_.lock(); }

int kel_qvjpeg_unlock() { return kel_qvjpeg_lock_mutex_.unlock(); }

void kel_qvjpeg_locked_init(const qvjpeg_allocator* allocator, void* user) {
    kel_qvjpeg_lock();
    qvjpeg_init(allocator, user);
    kel_qvjpeg_unlock();
}

void kel_qvjpeg_locked_end(const qvjpeg_allocator* allocator, void* user) {
    kel_qvjpeg_lock();
    qvjpeg_end(allocator, user);
    kel_qvjpeg_unlock();
}

}  // namespace kel
