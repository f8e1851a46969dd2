#pragma once

#include "kel/src/framework/manager/public/kel_workflowimpl.h"

namespace kel {

// The workflow of the standard manager: single-thread block buffers between engines, one
// engine step per pull, and finished engines torn down together with what only fed them.
class KEL_BlockWorkflow : public KEL_WorkflowImpl {
public:
    explicit KEL_BlockWorkflow(KEL_Manager& manager) : KEL_WorkflowImpl(manager) {}
    ~KEL_BlockWorkflow() override = default;

    // Raw output: a buffer of the plane size; coded output: the 32 GiB bound.
    KEL_DstBufferBase* create_dst_buffer(KEL_Engine* engine) override;
    bool execute(KEL_Engine* engine) override;
    // A failed skip ends only the engine itself.
    bool skip(KEL_Engine* engine) override;

    // A new relation for the manager, which owns it; null when memory fails.
    KEL_Relation* relation() const;
    // Ends engine and, above it, every producer whose output only it read.
    bool destroy_prev_and_current_engine(KEL_Engine* engine);
};

}  // namespace kel
