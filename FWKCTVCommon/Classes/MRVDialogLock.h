// The process-wide lock of the progress and password windows: taken around every read and
// write of a progress window's shown and cancel states, and by the editor around its own
// progress state. One lock for the whole process, recursive: the creator of a window holds it
// while the window sets itself up under it.
#pragma once

#include <condition_variable>
#include <mutex>

std::recursive_mutex& mrvDialogLock();
// Notified, under the lock, whenever a window's shown state or a failed start changes; a
// worker waiting for a window waits on it with the lock held once.
std::condition_variable_any& mrvDialogStateChanged();
