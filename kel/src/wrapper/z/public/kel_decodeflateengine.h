#pragma once

#include <cstdint>

#include "kel/src/wrapper/z/public/kel_flateengine.h"

namespace kel {

// Inflates a zlib stream into raw rows, one output row per step, cut at the plane size.
class KEL_DecodeFlateEngine : public KEL_FlateEngine {
public:
    explicit KEL_DecodeFlateEngine(KEL_Manager& manager) : KEL_FlateEngine(manager) {}
    ~KEL_DecodeFlateEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    std::uint64_t expected_ = 0;
    std::uint64_t produced_ = 0;
};

}  // namespace kel
