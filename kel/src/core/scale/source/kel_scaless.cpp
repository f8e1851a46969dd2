/*
 * Sets up an engine that keeps one pixel in x_step and one row in y_step, starting at the offsets.
 * After the source check, a request that would drop nothing returns the source itself. Otherwise
 * with_sample_type calls a generic lambda with a tag for the sample type, and the lambda passes
 * the matching engine type to finish.
 */
#include "kel/src/core/scale/public/kel_scaless.h"

#include <type_traits>

#include "kel/src/core/scale/public/kel_scalessengine.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

namespace {

// f(std::type_identity<T>{}) with the instance's sample type: by data type, then depth; other
// depths go to the 32- or 64-bit instance, whose initiation refuses them.
template <class F>
void with_sample_type(const KEL_Header& header, F&& f) {
    const unsigned bits = header.bits;
    if (header.data_type() == KEL_DataType::u_integer_id) {
        bits == 8    ? f(std::type_identity<unsigned char>{})
        : bits == 16 ? f(std::type_identity<unsigned short>{})
                     : f(std::type_identity<unsigned int>{});
    } else if (header.data_type() == KEL_DataType::s_integer_id) {
        bits == 8    ? f(std::type_identity<char>{})
        : bits == 16 ? f(std::type_identity<short>{})
                     : f(std::type_identity<int>{});
    } else {
        // Whatever is not an integer type lands here, so an unknown type with 12 bits gets the
        // double instance.
        bits == 32 ? f(std::type_identity<float>{}) : f(std::type_identity<double>{});
    }
}

}  // namespace

KEL_Engine* KEL_ScaleSS::engine(KEL_Engine* src, unsigned long x_step, unsigned long y_step,
                                unsigned long x_offset, unsigned long y_offset) {
    if (!check_source(src, {"KEL_ScaleSS::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    // Steps of 1 with a nonzero offset still crop, so the offsets must be 0 as well.
    if (x_step == 1 && y_step == 1 && x_offset == 0 && y_offset == 0) {
        return src;
    }
    const Link link = take_link(src);
    KEL_Engine* engine = nullptr;
    with_sample_type(*src->header(), [&](auto sample) {
        using T = typename decltype(sample)::type;
        // The tag carries only a type; the result leaves through the captured pointer because
        // with_sample_type returns nothing.
        engine = finish<KEL_ScaleSSEngine<T>>(link, x_step, y_step, x_offset, y_offset);
    });
    return engine;
}

}  // namespace kel
