// The route tests of the data-type conversion and the table it builds.
#include <cmath>
#include <cstring>

#include "kel/src/core/convertdatatype/public/kel_convertdatatype.h"
#include "kel/src/core/convertdatatype/public/kel_convertsample.h"
#include "kel/src/core/lut/public/kel_lutdata.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatawl.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

namespace {

bool is_floating(const KEL_DataType* type) { return type == KEL_DataType::floating_id; }

template <class T>
void fill_table(unsigned char* table, int start, std::uint32_t entries, double scale,
                double offset) {
    for (std::uint32_t i = 0; i < entries; ++i) {
        const double x = (static_cast<double>(i) + static_cast<double>(start)) * scale + offset;
        const T value = kel_sample_from_double<T>(x);
        std::memcpy(table + std::uint64_t{i} * sizeof(T), &value, sizeof(T));
    }
}

// Where a shifted sample can no longer leave the target: the spare bits of the target over
// the source, less one for a narrowing, a signed source or a signed or 32-bit target.
short shift_margin(const KEL_Header& source, const KEL_DataType* type, unsigned short bits) {
    const short d = static_cast<short>(bits - source.bits);
    const short n = d < 0 ? -1 : 0;
    const short s = source.data_type() == KEL_DataType::s_integer_id ? 1 : 0;
    const short t = bits == 32 || type == KEL_DataType::s_integer_id ? -1 : 0;
    return static_cast<short>(d + n + s + t);
}

}  // namespace

void KEL_ConvertDataType::create_lut(unsigned char* table, int start, const KEL_LutData& record,
                                     double scale, double offset) {
    if (record.bits != 8 && record.bits != 16 && record.bits != 32 && record.bits != 64) {
        return;
    }
    kel_with_sample_type(record.bits, record.data_type, [&](auto sample) {
        fill_table<decltype(sample)>(table, start, record.entries, scale, offset);
    });
}

bool KEL_ConvertDataType::can_call_1to8xnbits(const KEL_Header* source, const KEL_DataType* type,
                                              unsigned short bits, double scale, double offset) {
    if (is_floating(source->data_type()) || is_floating(type) || (bits != 8 && bits != 16) ||
        !kel_is_integral(scale) || !kel_is_integral(offset)) {
        return false;
    }
    const double lo = type == KEL_DataType::u_integer_id ? 0 : -std::ldexp(1.0, bits - 1);
    const double hi = type == KEL_DataType::u_integer_id ? std::ldexp(1.0, bits) - 1
                                                         : std::ldexp(1.0, bits - 1) - 1;
    // The range is tested on the truncated doubles: only values inside it become integers.
    const double zero = std::trunc(offset);
    const double one = std::trunc(scale + offset);
    if (zero < lo || zero > hi || one < lo || one > hi) {
        return false;
    }
    value_for_0 = static_cast<std::int64_t>(zero);
    value_for_1 = static_cast<std::int64_t>(one);
    return true;
}

bool KEL_ConvertDataType::can_call_shift(const KEL_Header* source, const KEL_DataType* type,
                                         unsigned short bits, double scale, double offset) {
    if (is_floating(source->data_type()) || is_floating(type) || !(scale > kel_sample_tolerance) ||
        std::fabs(offset) > kel_sample_tolerance) {
        return false;
    }
    const double l = std::log(scale) / 0.6931471805599453;
    if (!kel_is_integral(l)) {
        return false;
    }
    // A positive finite scale gives |l| < 1100: the count fits in 16 bits.
    shift_count = static_cast<std::int16_t>(std::trunc(l));
    if (shift_count < -31 || shift_count > 31) {
        return false;
    }
    const bool signed_to_unsigned =
        source->data_type() == KEL_DataType::s_integer_id && type == KEL_DataType::u_integer_id;
    unsigned char sign_case = 0;
    // The margin alone misses a same-depth unsigned to signed shift, which would wrap.
    if (signed_to_unsigned || shift_count > shift_margin(*source, type, bits) ||
        KEL_ShiftDataWL::need_clip(source, type, bits, shift_count, sign_case)) {
        clip = true;
    }
    return true;
}

}  // namespace kel
