/*
 * Binds the generic line reader to the concrete run and run vector types, and replaces its source
 * check.
 */
#pragma once

#include "kel/src/core/qvrle/public/kel_qvrlelinebase.h"
#include "kel/src/core/qvrle/public/kel_qvrlerunvector.h"

namespace kel {

// The line reader for qv_rle data (1 bit, 1 channel).
class KEL_QVRLELine : public KEL_QVRLELineBase<KEL_QVRLERun, KEL_QVRLERunVector> {
public:
    explicit KEL_QVRLELine(KEL_Manager& manager) : KEL_QVRLELineBase(manager) {}
    ~KEL_QVRLELine() override = default;

    static KEL_QVRLELine* create(KEL_Manager& manager, KEL_SrcBuffer* src,
                                 const KEL_Header* header);
    // The base's initiate() calls this before it keeps the source, so a refused header leaves the
    // reader unchanged.
    bool check_src_condition(const KEL_Header* header) const override;
};

}  // namespace kel
