#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;
class KEL_Header;
class KEL_LutData;

// Converts a stream to another sample data type and depth, every sample x becoming
// x * scale + offset clamped and rounded, by the cheapest route: the stream itself, a table,
// a bit shift, a 1-bit operation, the 1-bit expansion or the general engines.
class KEL_ConvertDataType : public KEL_EngineCreator {
public:
    explicit KEL_ConvertDataType(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConvertDataType() override = default;
    static KEL_ConvertDataType* create(KEL_Manager& manager) {
        return kel_construct<KEL_ConvertDataType>(manager);
    }

    // previous itself when nothing changes, else the last engine of the route; null after a
    // recorded status.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_DataType* type, unsigned short bits,
                               double scale, double offset);

    // Fills table with the record's entries for samples start, start + 1, ...; nothing for
    // a record whose bits are not 8, 16, 32 or 64.
    static void create_lut(unsigned char* table, int start, const KEL_LutData& record, double scale,
                           double offset);
    // Whether 1 bits can go through the expansion table; stores value_for_0 and value_for_1.
    bool can_call_1to8xnbits(const KEL_Header* source, const KEL_DataType* type,
                             unsigned short bits, double scale, double offset);
    // Whether a power-of-two shift does the conversion; stores shift_count and may set clip.
    bool can_call_shift(const KEL_Header* source, const KEL_DataType* type, unsigned short bits,
                        double scale, double offset);

    std::int16_t shift_count = 0;
    std::int64_t value_for_0 = 0;
    std::int64_t value_for_1 = 0;
    bool clip = false;

private:
    KEL_Engine* table_route(KEL_Engine* previous, const KEL_Header& source,
                            const KEL_DataType* type, unsigned short bits, double scale,
                            double offset);
    KEL_Engine* one_bit_route(KEL_Engine* previous, const KEL_Header& source,
                              const KEL_DataType* type, unsigned short bits, double scale,
                              double offset);
    KEL_Engine* shift_or_general_route(KEL_Engine* previous, const KEL_Header& source,
                                       const KEL_DataType* type, unsigned short bits, double scale,
                                       double offset);
};

}  // namespace kel
