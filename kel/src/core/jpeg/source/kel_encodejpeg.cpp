/*
 * Puts a JPEG encoder engine behind an upstream engine and returns it as the new end of the chain.
 * The object holds a baseline and a lossless option side by side, and in_force_ points at the one
 * the constructor chose. engine(upstream) follows that pointer, while the two-argument overloads
 * take the option from the caller; both ways end in append_encoder().
 */
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"

#include "kel/src/core/jpeg/public/kel_encodejpegengine.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

// Only the address of baseline_ is taken here, so it does not matter whether that member is built
// yet.
KEL_EncodeJPEG::KEL_EncodeJPEG(KEL_Manager& manager)
    : KEL_Encode(manager), in_force_(&baseline_), baseline_(manager), lossless_(manager) {}

KEL_EncodeJPEG::KEL_EncodeJPEG(KEL_Manager& manager, const KEL_EncodeJPEGOption& option)
    : KEL_EncodeJPEG(manager) {
    baseline_ = option;
}

KEL_EncodeJPEG::KEL_EncodeJPEG(KEL_Manager& manager, const KEL_EncodeLosslessJPEGOption& option)
    : KEL_EncodeJPEG(manager) {
    lossless_ = option;
    in_force_ = &lossless_;
}

const KEL_EncodeType* KEL_EncodeJPEG::type() const { return KEL_EncodeType::jpeg(); }

KEL_Engine* KEL_EncodeJPEG::engine(KEL_Engine* upstream) {
    return in_force_ == &baseline_ ? engine(upstream, baseline_) : engine(upstream, lossless_);
}

KEL_Engine* KEL_EncodeJPEG::engine(KEL_Engine* upstream, const KEL_EncodeJPEGOption& option) {
    return append_encoder(upstream, option);
}

KEL_Engine* KEL_EncodeJPEG::engine(KEL_Engine* upstream,
                                   const KEL_EncodeLosslessJPEGOption& option) {
    return append_encoder(upstream, option);
}

template <class Option>
KEL_Engine* KEL_EncodeJPEG::append_encoder(KEL_Engine* upstream, const Option& option) {
    if (!check_upstream(upstream, "KEL_EncodeJPEG::engine()")) {
        return nullptr;
    }
    // Input that is JPEG already is not coded again: the caller gets its own engine back and the
    // option has no effect.
    if (upstream->header()->encode_type() == type()) {
        return upstream;
    }
    KEL_SrcBuffer* src = upstream->src_buffer();
    if (src == nullptr) {
        return nullptr;
    }
    // Without a destination buffer no encoder is built, and add_engine() is called with null for
    // both.
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* encoder = dst == nullptr ? nullptr : build<KEL_EncodeJPEGEngine>([&](auto& e) {
        return e.initiate(upstream->header(), src, dst, &option);
    });
    return add_engine(encoder, src, dst);
}

}  // namespace kel
