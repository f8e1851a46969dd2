// A destination type for tests, "test.recording": it pulls every row, keeps their bytes and
// writes them to the file raw; a hook runs before each row (to slow or hold the writer).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/imageio/ImageIO.h"

namespace platform::imageio::testing {

inline constexpr const char* kRecordingType = "test.recording";

struct Recording {
    std::vector<std::uint8_t> bytes;  // the pixel bytes of every row, in order
    std::size_t rows = 0;
    double dpiX = 0;
    double dpiY = 0;
    int orientation = 0;
};

// Registers the type (again, harmlessly) and clears the recording and the hook.
void installRecordingWriter();
// Called before each row with its index; set before the writer runs.
void setRowHook(std::function<void(std::size_t row)> hook);
Recording recording();

}  // namespace platform::imageio::testing
