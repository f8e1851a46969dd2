#pragma once

#include <zlib.h>

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Deflates raw rows into a zlib stream, a sync flush after every row, one output block a step.
class KEL_EncodeFlateEngine : public KEL_ProcessEngine {
public:
    explicit KEL_EncodeFlateEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_EncodeFlateEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    void next_row(bool& released);

    z_stream stream_{};
    bool stream_ready_ = false;
    int flush_ = Z_SYNC_FLUSH;
    int result_ = Z_OK;
    std::uint64_t rows_ = 0;
    std::uint64_t rows_taken_ = 0;
    bool holding_input_ = false;
};

}  // namespace kel
