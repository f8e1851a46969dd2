/*
 * Engines that turn lines of horizontal differences back into sample values. The base class holds
 * the stepping and the line counters; a derived initiate judges the input and hands its verdict to
 * initiate_lines, and its reconstruct supplies the arithmetic for one line. Initiation has to come
 * before execute, since the dimensions are zero until then.
 */
#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// One predictor-2 line per step, up to the header's height.
class KEL_ReconstructDiffEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ReconstructDiffEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ReconstructDiffEngine() override = default;

    bool execute() override;

protected:
    // The common initiation; accepted tells whether the input is one the form takes.
    bool initiate_lines(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                        bool accepted, const char* name);
    // Being const, it carries nothing from one line to the next: the predictor starts afresh at
    // each row.
    virtual void reconstruct(const unsigned char* in, unsigned char* out) const = 0;

    std::uint64_t width_ = 0;
    std::uint64_t height_ = 0;
    std::uint64_t rows_ = 0;
};

class KEL_ReconstructDiffChunkyEngine : public KEL_ReconstructDiffEngine {
public:
    using KEL_ReconstructDiffEngine::KEL_ReconstructDiffEngine;
    using KEL_ReconstructDiffEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;

private:
    void reconstruct(const unsigned char* in, unsigned char* out) const override;
    // The distance in bytes to the same channel's previous sample: with 3 channels, byte 3 builds
    // on output byte 0.
    std::uint16_t channels_ = 0;
};

class KEL_ReconstructDiffPlanarEngine : public KEL_ReconstructDiffEngine {
public:
    using KEL_ReconstructDiffEngine::KEL_ReconstructDiffEngine;
    using KEL_ReconstructDiffEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;

private:
    void reconstruct(const unsigned char* in, unsigned char* out) const override;
};

}  // namespace kel
