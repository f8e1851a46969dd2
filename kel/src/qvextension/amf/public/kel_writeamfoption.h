#pragma once

#include <cstdint>

namespace kel {

// The resolutions and rotation written into a stream header. The rotation is brought into
// 0 to 359; only an upright page (0) is written.
class KEL_WriteAMFOption {
public:
    KEL_WriteAMFOption(unsigned int x_resolution = 300, unsigned int y_resolution = 300,
                       int rotation = 0)
        : x_resolution_(x_resolution),
          y_resolution_(y_resolution),
          rotation_(static_cast<std::int32_t>(((rotation % 360) + 360) % 360)) {}

    bool is_valid() const { return x_resolution_ != 0 && y_resolution_ != 0 && rotation_ == 0; }

    std::uint32_t x_resolution() const { return x_resolution_; }
    std::uint32_t y_resolution() const { return y_resolution_; }
    std::int32_t rotation() const { return rotation_; }

private:
    std::uint32_t x_resolution_;
    std::uint32_t y_resolution_;
    std::int32_t rotation_;
};

}  // namespace kel
