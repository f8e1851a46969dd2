#pragma once

// Test only: the smallest concrete classes over the abstract scaling bases.

#include "kel/src/core/scale/public/kel_scaleheightengine.h"
#include "kel/src/core/scale/public/kel_scaleheightqvrleengine.h"
#include "kel/src/core/scale/public/kel_scaleusingfixedreal.h"

namespace kel::scale_test {

// Records what it was asked for and gives the source back.
class RecordingScale : public KEL_ScaleUsingFixedReal {
public:
    explicit RecordingScale(KEL_Manager& manager) : KEL_ScaleUsingFixedReal(manager) {}
    using KEL_ScaleUsingFixedReal::engine;
    KEL_Engine* engine(KEL_Engine* src, unsigned long w, unsigned long h, bool f) override {
        width = w;
        height = h;
        fixed = f;
        ++calls;
        return src;
    }

    unsigned long width = 0;
    unsigned long height = 0;
    bool fixed = false;
    int calls = 0;
};

// Height-engine bases with their protected state in view.
class HeightProbe : public KEL_ScaleHeightEngine {
public:
    explicit HeightProbe(KEL_Manager& manager) : KEL_ScaleHeightEngine(manager) {}
    bool execute() override { return false; }
    double probe_ratio() const { return ratio; }
    std::uint64_t probe_row_bytes() const { return row_bytes; }
};

class QVRLEHeightProbe : public KEL_ScaleHeightQVRLEEngine {
public:
    explicit QVRLEHeightProbe(KEL_Manager& manager) : KEL_ScaleHeightQVRLEEngine(manager) {}
    bool execute() override { return false; }
    double probe_ratio() const { return ratio; }
    bool has_lines() const { return run_buffer != nullptr; }
};

}  // namespace kel::scale_test
