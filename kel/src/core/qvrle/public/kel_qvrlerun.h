#pragma once

#include <cstdint>

namespace kel {

// One run of 1-pixels, both ends inclusive. The default value is the end-of-line marker.
class KEL_QVRLERun {
public:
    KEL_QVRLERun() = default;
    KEL_QVRLERun(std::uint32_t start, std::uint32_t end) : start(start), end(end) {}

    bool operator==(const KEL_QVRLERun& other) const {
        return start == other.start && end == other.end;
    }
    bool operator!=(const KEL_QVRLERun& other) const { return !(*this == other); }
    bool is_eol() const { return start == 0xFFFFFFFFu && end == 0xFFFFFFFFu; }
    KEL_QVRLERun& eol() {
        start = end = 0xFFFFFFFFu;
        return *this;
    }

    std::uint32_t start = 0xFFFFFFFFu;
    std::uint32_t end = 0xFFFFFFFFu;
};

}  // namespace kel
