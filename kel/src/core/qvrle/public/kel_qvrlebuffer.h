#pragma once

#include <cstdint>

#include "kel/src/core/qvrle/public/kel_qvrlebufferbase.h"

namespace kel {

// Every line of a qv_rle image, read from the source on first use and reachable in constant
// time afterwards. The lines lie in one table of runs with the index of each line's first run.
class KEL_QVRLEBuffer : public KEL_QVRLEBufferBase {
public:
    explicit KEL_QVRLEBuffer(KEL_Manager& manager)
        : KEL_QVRLEBufferBase(manager), runs_(manager), line_starts_(manager) {}
    ~KEL_QVRLEBuffer() override = default;

    static KEL_QVRLEBuffer* create(KEL_Manager& manager, KEL_SrcBuffer* src,
                                   const KEL_Header* descriptor);

    bool terminate() override;
    bool initiate(KEL_SrcBuffer* source, const KEL_Header* descriptor) override;

    // Iterators at the first run of line n and after its last run; n must be below height().
    // An empty iterator when the lines cannot be read.
    LineIterator begin(std::uint64_t n);
    LineIterator end(std::uint64_t n);
    std::uint64_t height() const { return height_; }

private:
    bool regist_runarray();
    // Parses the delivered bytes of one block into the current line and the line table.
    bool parse_block(unsigned long bytes, std::uint32_t width, std::uint64_t& previous_end);
    bool fail_data();

    Runs runs_;
    KEL_Vector<std::uint64_t> line_starts_;
    std::uint64_t height_ = 0;
    bool registered_ = false;
};

}  // namespace kel
