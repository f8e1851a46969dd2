#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_storageengine.h"

namespace kel {

// Base of the upsampling engines: reads its storage one unit row at a time and hands on one
// full output row (3 x width bytes) per step. A source that ends early gets its partial row
// handed on with the bytes not filled from the source cleared, then a warning and the end.
class KEL_UpsampleChromaEngine : public KEL_ReadEngine {
public:
    ~KEL_UpsampleChromaEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ReadEngine::initiate;
    bool initiate(KEL_InputStorage* storage, const KEL_Header* header, KEL_DstBuffer* dst) override;

    // Fills row (line_bytes long); false when the source ran out.
    virtual bool upsample(unsigned char* row) = 0;
    // The output block: whole units of output pixels.
    virtual unsigned long line_bytes(unsigned long width) const = 0;

    // 8 bits, 3 channels, encode type "unknown".
    bool check_src_condition(const KEL_Header* header) const;

protected:
    // A unit of unit_bytes source bytes makes unit_pixels pixels of a row.
    KEL_UpsampleChromaEngine(KEL_Manager& manager, unsigned unit_bytes, unsigned unit_pixels)
        : KEL_ReadEngine(manager), unit_bytes_(unit_bytes), unit_pixels_(unit_pixels) {}

    // Reads the next unit row into units(); the number of whole units read. When it is short
    // of a row, the bytes of rows[] from the first missing unit on are cleared.
    std::uint64_t read_units(unsigned char* const* rows, unsigned n_rows);
    const unsigned char* units() const { return units_; }
    std::uint64_t units_per_row() const { return units_per_row_; }

    std::uint64_t rows_produced_ = 0;
    std::uint64_t row_bytes_ = 0;

private:
    const unsigned unit_bytes_;
    const unsigned unit_pixels_;
    std::uint64_t units_per_row_ = 0;
    unsigned char* units_ = nullptr;
};

// 4:2:2: units Y0 Y1 Cb Cr.
class KEL_UpsampleChroma422Engine : public KEL_UpsampleChromaEngine {
public:
    explicit KEL_UpsampleChroma422Engine(KEL_Manager& manager)
        : KEL_UpsampleChromaEngine(manager, 4, 2) {}
    ~KEL_UpsampleChroma422Engine() override = default;

    bool upsample(unsigned char* row) override;
    unsigned long line_bytes(unsigned long width) const override;
};

// 4:1:1: units Y0 Y1 Y2 Y3 Cb Cr.
class KEL_UpsampleChroma411Engine : public KEL_UpsampleChromaEngine {
public:
    explicit KEL_UpsampleChroma411Engine(KEL_Manager& manager)
        : KEL_UpsampleChromaEngine(manager, 6, 4) {}
    ~KEL_UpsampleChroma411Engine() override = default;

    bool upsample(unsigned char* row) override;
    unsigned long line_bytes(unsigned long width) const override;
};

}  // namespace kel
