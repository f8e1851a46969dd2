/*
 * Operations that put the undoing of TIFF horizontal differencing behind an existing engine, one
 * for interleaved samples and one for separate planes. Both forms inherit the append step of
 * KEL_TIFFLineOperation, whereas KEL_ReconstructDiff is a plain creator that settles which form
 * applies.
 */
#pragma once

#include "kel/src/core/tiff/public/kel_tifflineoperation.h"

namespace kel {

// Undoes TIFF predictor 2 (horizontal differencing) on 8-bit samples, per line.
class KEL_ReconstructDiffChunky : public KEL_TIFFLineOperation {
public:
    explicit KEL_ReconstructDiffChunky(KEL_Manager& manager) : KEL_TIFFLineOperation(manager) {}
    ~KEL_ReconstructDiffChunky() override = default;
    static KEL_ReconstructDiffChunky* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReconstructDiffChunky>(manager);
    }
    virtual KEL_Engine* engine(KEL_Engine* previous);
};

// The planar form adds each stored byte to the sample just left of it, modulo 256: stored 10, 5,
// 250 gives 10, 15, 9.
class KEL_ReconstructDiffPlanar : public KEL_TIFFLineOperation {
public:
    explicit KEL_ReconstructDiffPlanar(KEL_Manager& manager) : KEL_TIFFLineOperation(manager) {}
    ~KEL_ReconstructDiffPlanar() override = default;
    static KEL_ReconstructDiffPlanar* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReconstructDiffPlanar>(manager);
    }
    virtual KEL_Engine* engine(KEL_Engine* previous);
};

// Picks the planar form for planar data or one channel, else the chunky form.
class KEL_ReconstructDiff : public KEL_EngineCreator {
public:
    explicit KEL_ReconstructDiff(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ReconstructDiff() override = default;
    static KEL_ReconstructDiff* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReconstructDiff>(manager);
    }
    // A single channel may take the planar form even when planar is false, because its left
    // neighbour is then simply the preceding byte.
    virtual KEL_Engine* engine(KEL_Engine* previous, bool planar);
};

}  // namespace kel
