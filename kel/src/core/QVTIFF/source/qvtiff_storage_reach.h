#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_storage.h"

namespace qvtiff_storage {

// The storage reaches position, that is it is at least that long; the current position is kept.
inline bool reaches(QVTIFF_Storage& storage, long long position) {
    const long long saved = storage.tell();
    const bool reached = storage.seek(position) == position;
    storage.seek(saved);
    return reached;
}

}  // namespace qvtiff_storage
