#pragma once

#include <cstdint>

#include "kel/src/core/qvrle/public/kel_qvrlerunvector.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_QVRLELine;

// One run-length line per step: the lines above the window are read and dropped, the
// window's lines have their runs clipped to the kept columns and shifted to start at 0.
class KEL_CropQVRLEEngine : public KEL_ProcessEngine {
public:
    explicit KEL_CropQVRLEEngine(KEL_Manager& manager)
        : KEL_ProcessEngine(manager), clipped_(manager) {}
    ~KEL_CropQVRLEEngine() override = default;

    // Destroys the line reader first.
    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned int x, unsigned int y, unsigned int width, unsigned int height);

    bool check_src_condition(const KEL_Header* header) const;

private:
    // The next input line into the line reader; a source that ends early is invalid data.
    bool read_line();
    // The line's runs, clipped and shifted, into clipped_; false on a malformed run.
    bool clip_line();

    KEL_QVRLELine* line_ = nullptr;
    std::uint32_t first_column_ = 0;
    std::uint32_t last_column_ = 0;
    std::uint32_t first_row_ = 0;
    std::uint32_t last_row_ = 0;
    std::uint64_t lines_read_ = 0;
    // Reused by every line, so a step allocates only when a line has more runs than before.
    KEL_QVRLERunVector clipped_;
};

}  // namespace kel
