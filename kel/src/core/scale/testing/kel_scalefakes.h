#pragma once

// Test only: the smallest concrete classes over the abstract scaling bases.

#include "kel/src/core/scale/public/kel_scaleheightengine.h"
#include "kel/src/core/scale/public/kel_scaleheightqvrleengine.h"
#include "kel/src/core/scale/public/kel_scaleusingfixedreal.h"
#include "kel/src/core/scale/public/kel_scalewidthpprengine.h"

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

// The coverage reduction engine with its tables and its normalisation choice in view.
template <class T, class R>
class PPRProbe : public KEL_ScaleWidthPPREngine<T, R> {
public:
    explicit PPRProbe(KEL_Manager& manager) : KEL_ScaleWidthPPREngine<T, R>(manager) {}
    bool normalises_in_double() const { return this->precision_fallback; }
    std::uint64_t index(std::uint64_t i) const { return this->indexes[i]; }
    auto weight_pair(std::uint64_t i) const { return this->weights[i]; }
};

}  // namespace kel::scale_test
