#pragma once

#include <cstdint>

#include "kel/src/core/scale/public/kel_scalesite.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

inline void kel_scale_refuse(KEL_Manager& manager, unsigned int code, const KEL_ScaleSite& site) {
    manager.status(code, site.name, site.file, site.line);
}

// The library version every scaling engine asks first; a mismatch is recorded at site.
inline bool kel_scale_version(KEL_Manager& manager, const KEL_ScaleSite& site) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        kel_scale_refuse(manager, KEL_ERROR_VERSION_MISMATCH, site);
        return false;
    }
    return true;
}

// a x b, or false with KEL_ERROR_INVALID_PARAM recorded at site when it wraps.
inline bool kel_scale_product(KEL_Manager& manager, std::uint64_t a, std::uint64_t b,
                              const KEL_ScaleSite& site, std::uint64_t& product) {
    if (__builtin_mul_overflow(a, b, &product)) {
        kel_scale_refuse(manager, KEL_ERROR_INVALID_PARAM, site);
        return false;
    }
    return true;
}

// No scaling table holds more entries: rows of up to 2^24 samples, far beyond any page, and
// a table of at most a few hundred MiB whatever width a caller or a file asks for.
inline constexpr std::uint64_t kel_scale_max_table = std::uint64_t{1} << 24;

// A table of count T from the manager (zero-filled when asked); null when the count passes
// the cap (KEL_ERROR_NOT_SUPPORTED at site), the size wraps (recorded at site) or the memory
// is refused (recorded by the manager).
template <class T>
T* kel_scale_table(KEL_Manager& manager, std::uint64_t count, const KEL_ScaleSite& site,
                   bool zero = false) {
    if (count > kel_scale_max_table) {
        kel_scale_refuse(manager, KEL_ERROR_NOT_SUPPORTED, site);
        return nullptr;
    }
    std::uint64_t bytes = 0;
    if (!kel_scale_product(manager, count, sizeof(T), site, bytes)) {
        return nullptr;
    }
    void* memory = zero ? manager.callocate(bytes) : manager.allocate(bytes);
    return static_cast<T*>(memory);
}

// Bytes of a raw row of width pixels, (width x bits x channels + 7) / 8; a row beyond 64 bits
// is refused at site with KEL_ERROR_INVALID_PARAM.
bool kel_scale_row_bytes(KEL_Manager& manager, std::uint64_t width, std::uint16_t bits,
                         std::uint16_t channels, const KEL_ScaleSite& site, std::uint64_t& bytes);

}  // namespace kel
