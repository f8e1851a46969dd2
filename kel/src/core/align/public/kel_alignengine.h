#pragma once

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Base of the joining engines: several raw inputs of one sample layout, one output.
class KEL_AlignEngine : public KEL_MultiInputProcessEngine {
public:
    explicit KEL_AlignEngine(KEL_Manager& manager) : KEL_MultiInputProcessEngine(manager) {}
    ~KEL_AlignEngine() override = default;

    using KEL_MultiInputProcessEngine::initiate;
    bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                  const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst) override;

    // Raw 8- or 16-bit integer samples (or one-channel 1-bit), every input like the one
    // before it.
    bool check_src_condition() const;
};

}  // namespace kel
