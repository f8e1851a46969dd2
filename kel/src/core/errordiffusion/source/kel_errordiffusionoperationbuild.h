/*
 * Selects, builds and initiates the engine that follows a previous one. build_built_in() and
 * build_weighted() test their arguments, then by_bits() picks the sample type from the header's
 * bits and runs the caller's init on the new engine. The kernel index, 0 to 2, only selects the
 * status site. Bad arguments return null before any buffer is requested.
 */
#pragma once

// The build shared by the three kernel-type operations; included only by their sources.

#include "kel/src/core/errordiffusion/public/kel_errordiffusionkerneloperation.h"
#include "kel/src/core/errordiffusion/source/kel_errordiffusionstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// Callers must have tested previous and its header, as both are dereferenced here unchecked. init
// hides which initiate() overload is used, and bits_line lets each overload report its own number.
template <template <class> class E, class Init>
KEL_Engine* KEL_ErrorDiffusionKernelOperation::by_bits(int kernel, unsigned int bits_line,
                                                       KEL_Engine* previous, Init&& init) {
    const errordiffusion_status::Site& site = errordiffusion_status::type_operation[kernel];
    KEL_SrcBuffer* reader = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    const KEL_Header* header = previous->header();
    if (header->bits == 16) {
        // The lambda is generic because the engine type differs between the two branches.
        return add_engine(build<E<unsigned short>>([&](auto& e) { return init(e, reader, dst); }),
                          reader, dst);
    }
    if (header->bits == 8) {
        return add_engine(build<E<unsigned char>>([&](auto& e) { return init(e, reader, dst); }),
                          reader, dst);
    }
    // Only the bit depth is judged here; data type, channels and palette are left to the engine's
    // own initiation.
    site.record(manager(), KEL_ERROR_NOT_SUPPORTED, bits_line);
    // The null engine takes the same add_engine() path as the other branches, along with the
    // buffers obtained above.
    return add_engine(nullptr, reader, dst);
}

template <template <class> class E>
KEL_Engine* KEL_ErrorDiffusionKernelOperation::build_built_in(int kernel, KEL_Engine* previous) {
    namespace es = errordiffusion_status;
    if (previous == nullptr || previous->header() == nullptr) {
        es::type_operation[kernel].record(manager(), KEL_ERROR_INVALID_PARAM,
                                          es::operation_no_input);
        return nullptr;
    }
    return by_bits<E>(kernel, es::operation_bits, previous,
                      [&](auto& e, KEL_SrcBuffer* reader, KEL_DstBuffer* dst) {
                          return e.initiate(previous->header(), reader, dst);
                      });
}

template <template <class> class E>
KEL_Engine* KEL_ErrorDiffusionKernelOperation::build_weighted(
    int kernel, unsigned int taken, KEL_Engine* previous,
    const KEL_Vector<unsigned char>& weights) {
    namespace es = errordiffusion_status;
    const es::Site& site = es::type_operation[kernel];
    if (previous == nullptr || previous->header() == nullptr) {
        site.record(manager(), KEL_ERROR_INVALID_PARAM, es::operation_weights_no_input);
        return nullptr;
    }
    // A short vector is refused before an engine is built. The engine repeats the test against its
    // kernel's own count, since it can be initiated directly.
    if (weights.size() < taken) {
        site.record(manager(), KEL_ERROR_INVALID_PARAM, es::operation_few_weights);
        return nullptr;
    }
    return by_bits<E>(kernel, es::operation_weights_bits, previous,
                      [&](auto& e, KEL_SrcBuffer* reader, KEL_DstBuffer* dst) {
                          return e.initiate(previous->header(), reader, dst, weights);
                      });
}

}  // namespace kel
