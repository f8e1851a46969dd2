#pragma once

#include <cstdint>

#include "kel/src/wrapper/z/public/kel_flateengine.h"

namespace kel {

// Deflates raw rows into a zlib stream, a sync flush after every row, one output block a step.
class KEL_EncodeFlateEngine : public KEL_FlateEngine {
public:
    explicit KEL_EncodeFlateEngine(KEL_Manager& manager) : KEL_FlateEngine(manager) {}
    ~KEL_EncodeFlateEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    // Counts the rows; the one that completes the image switches to finishing the stream.
    void took_input(const unsigned char* block) override;

    std::uint64_t rows_ = 0;
    std::uint64_t rows_taken_ = 0;
};

}  // namespace kel
