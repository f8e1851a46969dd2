#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// The library version every scaling engine asks first; a mismatch is recorded with name.
inline bool kel_scale_version(KEL_Manager& manager, const char* name) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager.status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// a x b, or false with KEL_ERROR_INVALID_PARAM recorded under name when it wraps.
inline bool kel_scale_product(KEL_Manager& manager, std::uint64_t a, std::uint64_t b,
                              const char* name, std::uint64_t& product) {
    if (__builtin_mul_overflow(a, b, &product)) {
        manager.status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// A table of count T from the manager (zero-filled when asked); null when the size wraps
// (recorded under name) or the memory is refused (recorded by the manager).
template <class T>
T* kel_scale_table(KEL_Manager& manager, std::uint64_t count, const char* name, bool zero = false) {
    std::uint64_t bytes = 0;
    if (!kel_scale_product(manager, count, sizeof(T), name, bytes)) {
        return nullptr;
    }
    void* memory = zero ? manager.callocate(bytes) : manager.allocate(bytes);
    return static_cast<T*>(memory);
}

// Bytes of a raw row of width pixels, (width x bits x channels + 7) / 8; a row beyond 64 bits
// is refused under name with KEL_ERROR_INVALID_PARAM.
bool kel_scale_row_bytes(KEL_Manager& manager, std::uint64_t width, std::uint16_t bits,
                         std::uint16_t channels, const char* name, std::uint64_t& bytes);

}  // namespace kel
