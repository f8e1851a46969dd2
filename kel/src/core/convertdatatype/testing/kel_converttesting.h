#pragma once

// Test only: one conversion over an image in memory, what came out and which engine did it.

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "kel/src/core/applypalette/testing/kel_palettetesting.h"
#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype8xnbits.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel::convert_test {

using image_test::Image;
using image_test::Job;
using image_test::Outcome;

const KEL_DataType* const u = KEL_DataType::u_integer_id;
const KEL_DataType* const s = KEL_DataType::s_integer_id;
const KEL_DataType* const f = KEL_DataType::floating_id;

struct Converted {
    Outcome out;
    // The dynamic type of the engine the operation gave back (null when none).
    const std::type_info* engine = nullptr;
};

// The conversion request.
struct Target {
    const KEL_DataType* type;
    unsigned short bits;
    double scale;
    double offset;
};

template <class Operation>
Converted convert_with(const Image& in, const Target& t) {
    Converted c;
    c.out = image_test::run(&in, [&](Job& job, KEL_Engine* p) {
        KEL_Engine* e = Operation(job).engine(p, t.type, t.bits, t.scale, t.offset);
        c.engine = e != nullptr ? &typeid(*e) : nullptr;
        return e;
    });
    return c;
}

// Through the route-choosing front.
inline Converted convert(const Image& in, const Target& t) {
    return convert_with<KEL_ConvertDataType>(in, t);
}
// Through the general engines alone.
inline Converted general(const Image& in, const Target& t) {
    return convert_with<KEL_ConvertDataType8xNbits>(in, t);
}

// A one-row image of samples of T.
template <class T>
Image row_of(const std::vector<T>& samples, const KEL_DataType* type) {
    Image in;
    in.width = samples.size();
    in.bits = sizeof(T) * 8;
    in.type = type;
    in.color = KEL_ColorType::gray();
    in.bytes = image_test::as_bytes(samples);
    return in;
}

// A 1-bit gray mask of width x height whose rows end in set padding bits.
inline Image mask(std::uint64_t width, std::uint64_t height,
                  const std::vector<unsigned char>& packed_row) {
    Image in;
    in.width = width;
    in.height = height;
    in.bits = 1;
    in.color = KEL_ColorType::gray();
    for (std::uint64_t y = 0; y < height; ++y) {
        in.bytes.insert(in.bytes.end(), packed_row.begin(), packed_row.end());
    }
    return in;
}

// A source of in's rows whose header carries an 8-bit gray palette 0, 1, 2, ...
inline KEL_Engine* indexed_source(Job& job, const Image& in, std::uint32_t entries) {
    return palette_test::indexed_source(job, in, palette_test::ramp(entries));
}

}  // namespace kel::convert_test
