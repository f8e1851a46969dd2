#pragma once

#include <zlib.h>

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Inflates a zlib stream into raw rows, one output row per step, cut at the plane size.
class KEL_DecodeFlateEngine : public KEL_ProcessEngine {
public:
    explicit KEL_DecodeFlateEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_DecodeFlateEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    void next_input(bool& released);

    z_stream stream_{};
    bool stream_ready_ = false;
    int flush_ = Z_SYNC_FLUSH;
    int result_ = Z_OK;
    std::uint64_t expected_ = 0;
    std::uint64_t produced_ = 0;
    bool holding_input_ = false;
};

}  // namespace kel
