#pragma once

#include <cstdint>

namespace kel {

// Size and centre of a kernel operation's neighbourhood. Usable when width and height are
// above 0 and the centre lies inside.
class KEL_KernelAttr {
public:
    KEL_KernelAttr() = default;
    KEL_KernelAttr(std::uint64_t kernel_width, std::uint64_t kernel_height,
                   std::uint64_t centre_column, std::uint64_t centre_row)
        : width(kernel_width),
          height(kernel_height),
          center_x(centre_column),
          center_y(centre_row) {}
    KEL_KernelAttr(const KEL_KernelAttr&) = default;
    KEL_KernelAttr& operator=(const KEL_KernelAttr&) = default;
    virtual ~KEL_KernelAttr() = default;

    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t center_x = 0;
    std::uint64_t center_y = 0;
};

}  // namespace kel
