#pragma once

#include "kel/src/core/qvrle/public/kel_qvrlebufferbase.h"
#include "kel/src/core/scale/public/kel_scalecreator.h"
#include "kel/src/core/scale/public/kel_scalewidthqvrleengine.h"

namespace kel {

// Nearest-neighbour resizing of run-length lines, run by run.
class KEL_ScaleWidthNNQVRLE : public KEL_ScaleCreator {
public:
    explicit KEL_ScaleWidthNNQVRLE(KEL_Manager& manager) : KEL_ScaleCreator(manager) {}
    ~KEL_ScaleWidthNNQVRLE() override = default;
    static KEL_ScaleWidthNNQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_ScaleWidthNNQVRLE>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* src, unsigned long width);
};

// Maps every run to its scaled interval; on reduction, vanished runs are dropped and runs that
// come to touch are merged.
class KEL_ScaleWidthNNQVRLEEngine : public KEL_ScaleWidthQVRLEEngine {
public:
    explicit KEL_ScaleWidthNNQVRLEEngine(KEL_Manager& manager)
        : KEL_ScaleWidthQVRLEEngine(manager), line(manager) {}
    ~KEL_ScaleWidthNNQVRLEEngine() override = default;

    bool execute() override;

private:
    // Appends the scaled runs of one input line to line.
    bool scale_runs(KEL_QVRLEBufferBase::LineIterator it);

    // The output line, emptied for every line so its run storage is reused.
    KEL_QVRLEBufferBase::LineIterator line;
};

}  // namespace kel
