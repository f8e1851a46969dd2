// The products the watermark plug-in knows, by the name the PPD's watermark setting starts with.
#pragma once

#include <cstdint>

namespace trav::watermark {

struct WatermarkProduct {
    const char* name;
    std::int32_t type;
};
inline constexpr WatermarkProduct kWatermarkProducts[] = {{"Default00", 0}, {"Default01", 1}};

}  // namespace trav::watermark
