#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Drops the rows above the window unread, copies the window's rows and never reads below.
class KEL_CropHeightEngine : public KEL_ProcessEngine {
public:
    explicit KEL_CropHeightEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_CropHeightEngine() override = default;

    bool execute() override;
    // Drops one output row; before output starts the window then begins one row lower.
    bool skip() override;
    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long y, unsigned long height);

    bool check_src_condition(const KEL_Header* header) const;

private:
    std::uint64_t first_row_ = 0;
    std::uint64_t kept_rows_ = 0;
    std::uint64_t rows_read_ = 0;
    std::uint64_t end_row_ = 0;
    bool started_ = false;
};

}  // namespace kel
