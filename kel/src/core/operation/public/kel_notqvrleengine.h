#pragma once

#include <cstdint>

#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// One inverted qv_rle line per step: the gaps between the runs of the input line, within the
// width. Work per line follows the number of runs; pixels are never expanded.
class KEL_NotQVRLEEngine : public KEL_ProcessEngine {
public:
    explicit KEL_NotQVRLEEngine(KEL_Manager& manager)
        : KEL_ProcessEngine(manager), line_(manager) {}
    ~KEL_NotQVRLEEngine() override = default;

    bool terminate() override;
    // True when a line was written; false when all lines are done or a line could not be
    // made or written (then nothing of it is written).
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    // The inverse of input line n in line_; false when a run cannot be appended.
    bool invert_line(std::uint64_t n);

    KEL_QVRLEBuffer* buffer_ = nullptr;
    std::uint64_t rows_ = 0;
    std::uint32_t last_pixel_ = 0;
    // Reused from line to line, so its storage grows only to the longest line.
    KEL_QVRLEBufferBase::LineIterator line_;
};

}  // namespace kel
