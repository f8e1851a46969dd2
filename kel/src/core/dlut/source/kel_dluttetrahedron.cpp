/*
 * Selects the interpolation engine by the input's bit depth and adds it to the chain. Samples of 8
 * bits get integer weights and samples of 16 bits get double weights; both engines receive the
 * same arguments through one lambda.
 */
#include <type_traits>

#include "kel/src/core/dlut/public/kel_dlut.h"
#include "kel/src/core/dlut/public/kel_dluttetrahedronengine_templ.h"
#include "kel/src/core/dlut/source/kel_dlutstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace ds = dlut_status;

KEL_Engine* KEL_DLutTetrahedron::engine(KEL_Engine* previous, unsigned short table_bits,
                                        unsigned short out_channels, unsigned short grid_points,
                                        bool last_fastest, const unsigned char* table,
                                        const KEL_ColorType* color) {
    if (previous == nullptr || previous->header() == nullptr) {
        ds::front.record(manager(), KEL_ERROR_INVALID_PARAM, ds::front_no_input);
        return nullptr;
    }
    const KEL_Header* header = previous->header();
    KEL_SrcBuffer* reader = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    // The argument is a null pointer whose type alone matters: it carries the engine class into
    // the generic lambda and is not dereferenced.
    auto make = [&](auto* kind) -> KEL_Engine* {
        using E = std::remove_pointer_t<decltype(kind)>;
        return build<E>([&](E& e) {
            return e.initiate(header, reader, dst, table_bits, out_channels, grid_points,
                              last_fastest, table, color);
        });
    };
    KEL_Engine* engine = nullptr;
    if (header->bits == 8) {
        engine =
            make(static_cast<KEL_DLutTetrahedronEngine<unsigned char, unsigned int>*>(nullptr));
    } else if (header->bits == 16) {
        engine = make(static_cast<KEL_DLutTetrahedronEngine<unsigned short, double>*>(nullptr));
    } else {
        ds::front.record(manager(), KEL_ERROR_NOT_SUPPORTED, ds::front_bits);
    }
    // For an unsupported depth engine is still null here, but reader and dst have already been
    // obtained and are passed on with it.
    return add_engine(engine, reader, dst);
}

}  // namespace kel
