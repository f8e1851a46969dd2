/*
 * Picks the engine class for a source and a kernel and builds it. build_engine() settles the
 * arithmetic, fixed or double, from the sample type and use_fixed, then by_bits() settles the
 * pixel type from the bit count and initiates the engine. Bit depths are sorted just two ways
 * here, so an unsuitable one, such as 1 bit, still reaches an engine, whose initiate() refuses it.
 */
#pragma once

// The member choice of the convolution operations, for their source files only.

#include "kel/src/core/filter/public/kel_convolutioncreator.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

template <template <class, class> class Engine, class Real>
KEL_Engine* KEL_ConvolutionCreator::by_bits(bool wide_pixels, bool floating, KEL_Engine* previous,
                                            KEL_SrcBuffer* reader, KEL_DstBuffer* dst,
                                            const KEL_Kernel<Real>& kernel, bool absolute) {
    const auto init = [&](auto& e) {
        return e.initiate(previous->header(), reader, dst, kernel, absolute);
    };
    // Compiled for double kernels alone, as the double engines' initiate() does not take a fixed
    // one.
    if constexpr (std::is_same_v<Real, double>) {
        if (floating) {
            return wide_pixels ? static_cast<KEL_Engine*>(build<Engine<double, double>>(init))
                               : build<Engine<double, float>>(init);
        }
    }
    return wide_pixels ? static_cast<KEL_Engine*>(build<Engine<Real, unsigned short>>(init))
                       : build<Engine<Real, unsigned char>>(init);
}

template <template <class, class> class Engine>
KEL_Engine* KEL_ConvolutionCreator::build_engine(KEL_Engine* previous,
                                                 const KEL_Kernel<double>& kernel, bool absolute,
                                                 bool use_fixed, bool strict_types,
                                                 const char* name) {
    if (previous == nullptr || previous->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    // Taken before the type is examined; from here on refusals leave engine null instead of
    // returning, so that add_engine() still receives both buffers.
    KEL_SrcBuffer* reader = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    const KEL_DataType* type = previous->header()->data_type();
    const std::uint16_t bits = previous->header()->bits;
    const bool unsigned_samples = type == KEL_DataType::u_integer_id;
    KEL_Engine* engine = nullptr;
    if (type != KEL_DataType::floating_id && use_fixed) {
        // This kernel ends with the block while the engine lives on, so initiate() must keep its
        // own copy.
        KEL_Kernel<KEL_FixedRealImpl<long, 24ul>> fixed(manager());
        if (!convert_kernel(kernel, fixed, name)) {
            // No engine.
        } else if (strict_types && !unsigned_samples) {
            manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        } else {
            engine = by_bits<Engine>(bits != 8, false, previous, reader, dst, fixed, absolute);
        }
    } else if (unsigned_samples) {
        engine = by_bits<Engine>(bits != 8, false, previous, reader, dst, kernel, absolute);
    } else if (strict_types && type != KEL_DataType::floating_id) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
    } else {
        // Floating samples come here even with use_fixed; so do signed ones without use_fixed when
        // strict_types is false.
        engine = by_bits<Engine>(bits != 32, true, previous, reader, dst, kernel, absolute);
    }
    return add_engine(engine, reader, dst);
}

}  // namespace kel
