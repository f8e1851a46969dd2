#pragma once

#include <cstdint>

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

class KEL_DstBufferBase;
class KEL_Engine;

// What every workflow shares: destination-buffer proxies for new engines and the size of an
// engine's whole output.
class KEL_WorkflowImpl : public KEL_Workflow {
public:
    explicit KEL_WorkflowImpl(KEL_Manager& manager) : manager_(&manager) {}
    ~KEL_WorkflowImpl() override = default;
    KEL_WorkflowImpl(const KEL_WorkflowImpl&) = delete;
    KEL_WorkflowImpl& operator=(const KEL_WorkflowImpl&) = delete;

    // A new proxy; null once an error is recorded, so no engine is built after an error.
    KEL_DstBuffer* dst_buffer() override;
    unsigned long default_block_bytes() const override { return 4096; }
    // The real buffer of a newly registered engine.
    virtual KEL_DstBufferBase* create_dst_buffer(KEL_Engine* engine) = 0;
    // One step of engine; false when it has finished or failed.
    virtual bool execute(KEL_Engine* engine) = 0;
    virtual bool skip(KEL_Engine* engine) { return execute(engine); }

    // Row size times height of the engine's output header; 0 without one or on overflow.
    static std::uint64_t plane_bytes(const KEL_Engine* engine);

protected:
    KEL_Manager& manager() const { return *manager_; }

private:
    KEL_Manager* manager_;
};

}  // namespace kel
