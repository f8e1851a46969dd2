#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;
class KEL_CsUtility;
class KEL_Engine;

// Builds the one or two stages of a conversion plan.
class KEL_ColorSpaceConverter : public KEL_EngineCreator {
public:
    explicit KEL_ColorSpaceConverter(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ColorSpaceConverter() override = default;

    // The last engine of the plan, or null.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_ColorType* target,
                               const KEL_CsUtility& plan);

    // The plan's matrix, with the chroma offsets at half the sample range around ycbcr.
    KEL_Engine* engine_matrix(KEL_Engine* previous, const KEL_ColorType* target,
                              unsigned short bits, const KEL_CsUtility& plan);
    // The plan's 1-D table, one table per channel of target.
    KEL_Engine* engine_lut(KEL_Engine* previous, const KEL_ColorType* target, unsigned short bits,
                           const KEL_CsUtility& plan);
    // The plan's 33-point grid table.
    KEL_Engine* engine_dlut(KEL_Engine* previous, const KEL_ColorType* target, unsigned short bits,
                            const KEL_CsUtility& plan);
    // Gray to s_rgb by replication; every other pair is refused.
    KEL_Engine* engine_special(KEL_Engine* previous, const KEL_ColorType* target);

private:
    // previous relabelled as target, inverted when invert is set.
    KEL_Engine* engine_relabel(KEL_Engine* previous, const KEL_ColorType* target, bool invert);
};

}  // namespace kel
