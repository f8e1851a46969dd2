#pragma once

#include <cstdint>

#include "kel/src/core/qvrle/public/kel_qvrleruns.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// The runs of one line (without the end-of-line marker) and a read cursor.
template <class Run>
class KEL_QVRLERunVectorBase : public KEL_Utility {
public:
    explicit KEL_QVRLERunVectorBase(KEL_Manager& manager) : KEL_Utility(manager), runs(manager) {}
    ~KEL_QVRLERunVectorBase() override = default;

    // The runs from the cursor on and the end-of-line pair, into as many destination blocks
    // as they need; the cursor ends after the last run.
    bool write(KEL_DstBuffer& dst) {
        const std::size_t from = cursor;
        cursor = static_cast<std::uint32_t>(runs.size());
        return from <= runs.size() &&
               qvrle::write_runs(dst, runs.data() + from, runs.size() - from, runs.size() - from);
    }

    std::uint32_t cursor = 0;
    KEL_Vector<Run> runs;
};

}  // namespace kel
