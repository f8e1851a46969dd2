// The process-wide lock of the progress and password windows: taken around every read and
// write of a progress window's shown and cancel states, and by the editor around its own
// progress state. One mutex for the whole process.
#pragma once

#include <mutex>

std::mutex& mrvDialogLock();
