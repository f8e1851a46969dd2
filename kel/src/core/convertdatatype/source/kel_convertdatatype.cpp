/*
 * Picks one conversion route per request and hands the work to the creator of that route. engine()
 * tries them in order: the unchanged stream, a table for 8- and 16-bit sources, the 1-bit
 * conversions, then a shift or the general engine. The can_call_ tests leave their results in
 * members (value_for_0, value_for_1, shift_count, clip), so the route that reads them must run its
 * test on the same request first.
 */
#include "kel/src/core/convertdatatype/public/kel_convertdatatype.h"

#include <cmath>

#include "kel/src/core/convert1to8xnbits/public/kel_convert1to8xnbits.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype1bit.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype8xnbits.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatypefrom1bit.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatypeto1bit.h"
#include "kel/src/core/convertdatatype/public/kel_convertsample.h"
#include "kel/src/core/convertdatatype/source/kel_convertinitiate.h"
#include "kel/src/core/lut/public/kel_lut.h"
#include "kel/src/core/lut/public/kel_lutdata.h"
#include "kel/src/core/shiftdata/public/kel_shiftdata.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace cs = convertdatatype_status;

namespace {

// Palettes are not looked at, so an indexed image whose type and depth already match also counts
// as unchanged.
bool is_identity(const KEL_Header& source, const KEL_DataType* type, unsigned short bits,
                 double scale, double offset) {
    return source.data_type() == type && source.bits == bits &&
           std::fabs(scale - 1.0) <= kel_sample_tolerance &&
           std::fabs(offset) <= kel_sample_tolerance;
}

// Targets a table can hold: every integer depth of 8 to 32 bits and both floating depths.
bool is_table_target(const KEL_DataType* type, unsigned short bits) {
    // Types are compared as pointers, so a type object other than these three gets no table.
    if (type == KEL_DataType::u_integer_id || type == KEL_DataType::s_integer_id) {
        return bits == 8 || bits == 16 || bits == 32;
    }
    return type == KEL_DataType::floating_id && (bits == 32 || bits == 64);
}

// A table of 2^bits entries pays only when the image has more samples than that; a count
// beyond 64 bits has more.
bool table_pays(const KEL_Header& source) {
    // Only 8- and 16-bit sources get here, which keeps the shift in range. For 8 bits the table
    // has 256 entries: 256 samples give 256 < 256, false, and 257 give true. An overflowing
    // product ends the expression before samples is read again.
    std::uint64_t samples = 0;
    return __builtin_mul_overflow(source.width, std::uint64_t{source.channels}, &samples) ||
           __builtin_mul_overflow(samples, source.height, &samples) ||
           (std::uint64_t{1} << source.bits) < samples;
}

}  // namespace

KEL_Engine* KEL_ConvertDataType::engine(KEL_Engine* previous, const KEL_DataType* type,
                                        unsigned short bits, double scale, double offset) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    // Must come before the identity test, which dereferences source.
    if (source == nullptr || type == nullptr) {
        cs::front.record(manager(), KEL_ERROR_INVALID_PARAM, cs::front_no_input);
        return nullptr;
    }
    if (is_identity(*source, type, bits, scale, offset)) {
        return previous;
    }
    // A table target has at least 8 bits and the source here has 8 or 16, so neither side is 1-bit
    // and a small image can skip the 1-bit test below.
    if (is_table_target(type, bits) && (source->bits == 8 || source->bits == 16)) {
        return table_pays(*source)
                   ? table_route(previous, *source, type, bits, scale, offset)
                   : shift_or_general_route(previous, *source, type, bits, scale, offset);
    }
    if (source->bits == 1 || bits == 1) {
        return one_bit_route(previous, *source, type, bits, scale, offset);
    }
    return shift_or_general_route(previous, *source, type, bits, scale, offset);
}

KEL_Engine* KEL_ConvertDataType::table_route(KEL_Engine* previous, const KEL_Header& source,
                                             const KEL_DataType* type, unsigned short bits,
                                             double scale, double offset) {
    KEL_LutData record(manager());
    record.bits = bits;
    record.channels = 1;
    // One entry for each possible sample: 256 for 8 bits, 65536 for 16.
    record.entries = std::uint32_t{1} << source.bits;
    record.data_type = type;
    // The largest table, 16-bit samples to 64-bit floating, takes 8 * 65536 = 524288 bytes, well
    // within unsigned int.
    const unsigned int bytes = bits / 8u * record.entries;
    auto* table = static_cast<unsigned char*>(manager().allocate(bytes));
    if (table == nullptr) {
        return nullptr;
    }
    // Entry i belongs to sample start + i. For a signed 8-bit source start is -256 / 2 = -128, so
    // the entries run from -128 to 127.
    const int start = source.data_type() == KEL_DataType::u_integer_id
                          ? 0
                          : -static_cast<int>(record.entries / 2);
    create_lut(table, start, record, scale, offset);
    const bool copied = record.value(table, bytes);
    // Released before the result is tested, so that neither outcome leaks the table; from here on
    // only the record is used.
    manager().deallocate(table);
    if (!copied) {
        return nullptr;
    }
    return KEL_Lut(manager()).engine(previous, record, nullptr);
}

KEL_Engine* KEL_ConvertDataType::one_bit_route(KEL_Engine* previous, const KEL_Header& source,
                                               const KEL_DataType* type, unsigned short bits,
                                               double scale, double offset) {
    // The caller comes here only when one side is 1-bit, so a wider source means a 1-bit target
    // and bits need not be passed on.
    if (source.bits != 1) {
        return KEL_ConvertDataTypeTo1bit(manager()).engine(previous, type, scale, offset);
    }
    if (bits == 1) {
        return KEL_ConvertDataType1bit(manager()).engine(previous, scale, offset);
    }
    // This call fills value_for_0 and value_for_1, read just below, where they are narrowed to
    // int. A scale of 255 into 8 bits takes this path; 4294967295 into 32 bits does not fit an int
    // and needs the engine after it.
    if (can_call_1to8xnbits(&source, type, bits, scale, offset)) {
        return KEL_Convert1To8xNBits(manager()).engine(
            previous, type, bits, static_cast<int>(value_for_0), static_cast<int>(value_for_1));
    }
    return KEL_ConvertDataTypeFrom1bit(manager()).engine(previous, type, bits, scale, offset);
}

KEL_Engine* KEL_ConvertDataType::shift_or_general_route(KEL_Engine* previous,
                                                        const KEL_Header& source,
                                                        const KEL_DataType* type,
                                                        unsigned short bits, double scale,
                                                        double offset) {
    // shift_count and clip are valid for the next line only because this call has just set them. A
    // scale of 3 is no power of two and goes on to the general engine.
    if (can_call_shift(&source, type, bits, scale, offset)) {
        return KEL_ShiftData(manager()).engine(previous, type, bits, shift_count, clip);
    }
    return KEL_ConvertDataType8xNbits(manager()).engine(previous, type, bits, scale, offset);
}

}  // namespace kel
