#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;
class KEL_Engine;

// Maps every pixel of an 8- or 16-bit image through a table over a regular grid of
// grid_points points per input channel, out_channels samples a grid point.
class KEL_DLut : public KEL_EngineCreator {
public:
    explicit KEL_DLut(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_DLut() override = default;

    // table_bits 8 or 16; last_fastest: the last input channel varies fastest in table;
    // color null keeps the input's colour type. The engine copies the table.
    virtual KEL_Engine* engine(KEL_Engine* previous, unsigned short table_bits,
                               unsigned short out_channels, unsigned short grid_points,
                               bool last_fastest, const unsigned char* table,
                               const KEL_ColorType* color) = 0;
};

// Interpolates in the simplex of the grid cell that encloses the input point.
class KEL_DLutTetrahedron : public KEL_DLut {
public:
    explicit KEL_DLutTetrahedron(KEL_Manager& manager) : KEL_DLut(manager) {}
    ~KEL_DLutTetrahedron() override = default;

    static KEL_DLutTetrahedron* create(KEL_Manager& manager) {
        return kel_construct<KEL_DLutTetrahedron>(manager);
    }

    KEL_Engine* engine(KEL_Engine* previous, unsigned short table_bits, unsigned short out_channels,
                       unsigned short grid_points, bool last_fastest, const unsigned char* table,
                       const KEL_ColorType* color) override;
};

}  // namespace kel
