/*
 * Chooses the engine instantiation for the sample type, the bit depth and the requested
 * arithmetic, then builds it and adds it to the chain. build_family makes the choice and, for
 * fixed point, first converts the matrix and offsets; build_typed creates the chosen engine and
 * initiates it. Once the source and destination buffers have been obtained, every exit goes
 * through add_engine, with a null engine standing for a failure.
 */
#pragma once

// The build shared by the two sub-operations; included only by their sources.

#include "kel/src/core/colormatrix/public/kel_colormatrix.h"
#include "kel/src/core/colormatrix/source/kel_colormatrixstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

template <class E, class R>
KEL_Engine* KEL_ColorMatrix::build_typed(KEL_Engine* previous, KEL_SrcBuffer* reader,
                                         KEL_DstBuffer* dst, const KEL_Matrix<R>& matrix,
                                         const KEL_Vector<R>* pre, const KEL_Vector<R>* post,
                                         const KEL_ColorType* color_type) {
    // initiate has to copy the matrix, because a fixed-point one is a local of build_family.
    E* engine = build<E>([&](E& e) {
        return e.initiate(previous->header(), reader, dst, matrix, pre, post, color_type);
    });
    return add_engine(engine, reader, dst);
}

template <template <class, class> class E>
KEL_Engine* KEL_ColorMatrix::build_family(const colormatrix_status::SubOperation& sub,
                                          KEL_Engine* previous, const KEL_Matrix<double>& matrix,
                                          const KEL_Vector<double>* pre_offset,
                                          const KEL_Vector<double>* post_offset,
                                          const KEL_ColorType* color_type, bool fixed_point,
                                          KEL_Vector<KEL_FixedReal>*& fixed_pre,
                                          KEL_Vector<KEL_FixedReal>*& fixed_post) {
    // This check comes before the buffers are requested, so there is nothing to hand to add_engine
    // yet.
    if (previous == nullptr || previous->header() == nullptr) {
        sub.site.record(manager(), KEL_ERROR_INVALID_PARAM, sub.no_input);
        return nullptr;
    }
    KEL_SrcBuffer* reader = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    const KEL_Header& header = *previous->header();
    const KEL_DataType* type = header.data_type();
    // Floating samples skip this branch and use double arithmetic even when fixed point is
    // requested.
    if (fixed_point && type != KEL_DataType::floating_id) {
        KEL_Matrix<KEL_FixedReal> fixed(manager());
        if (!remake_matrix(matrix, fixed)) {
            return add_engine(nullptr, reader, dst);
        }
        if (pre_offset != nullptr) {
            // fixed_pre refers to the sub-operation's member. Destroying first avoids leaking the
            // vector of an earlier call, and assigning at once, even null, leaves no dangling
            // pointer for the destructor.
            kel_destroy(fixed_pre);
            if ((fixed_pre = fixed_copy(*pre_offset)) == nullptr) {
                return add_engine(nullptr, reader, dst);
            }
        }
        if (post_offset != nullptr) {
            kel_destroy(fixed_post);
            if ((fixed_post = fixed_copy(*post_offset)) == nullptr) {
                return add_engine(nullptr, reader, dst);
            }
        }
        if (type != KEL_DataType::u_integer_id) {
            sub.site.record(manager(), KEL_ERROR_NOT_SUPPORTED, sub.fixed_type);
            return add_engine(nullptr, reader, dst);
        }
        // Tests the argument, not fixed_pre, which may still hold the vector of an earlier call
        // made with an offset.
        const KEL_Vector<KEL_FixedReal>* pre = pre_offset != nullptr ? fixed_pre : nullptr;
        const KEL_Vector<KEL_FixedReal>* post = post_offset != nullptr ? fixed_post : nullptr;
        if (header.bits == 8) {
            return build_typed<E<KEL_FixedReal, unsigned char>>(previous, reader, dst, fixed, pre,
                                                                post, color_type);
        }
        return build_typed<E<KEL_FixedReal, unsigned short>>(previous, reader, dst, fixed, pre,
                                                             post, color_type);
    }
    if (type == KEL_DataType::u_integer_id) {
        if (header.bits == 8) {
            return build_typed<E<double, unsigned char>>(previous, reader, dst, matrix, pre_offset,
                                                         post_offset, color_type);
        }
        // Any unsigned width other than 8 arrives here; a width that does not suit the engine,
        // such as 32, is refused by its initiate.
        return build_typed<E<double, unsigned short>>(previous, reader, dst, matrix, pre_offset,
                                                      post_offset, color_type);
    }
    if (type == KEL_DataType::floating_id) {
        if (header.bits == 32) {
            return build_typed<E<double, float>>(previous, reader, dst, matrix, pre_offset,
                                                 post_offset, color_type);
        }
        return build_typed<E<double, double>>(previous, reader, dst, matrix, pre_offset,
                                              post_offset, color_type);
    }
    // Signed samples end here when double is used; the fixed-point branch refuses them at its own
    // type check.
    sub.site.record(manager(), KEL_ERROR_NOT_SUPPORTED, sub.double_type);
    return add_engine(nullptr, reader, dst);
}

}  // namespace kel
