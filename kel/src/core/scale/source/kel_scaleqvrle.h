#pragma once

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_QVRLEBuffer;

// The opening of a run-length engine's initiation, each refusal recorded at site: the
// library version, the process engine's own initiation, a size above 0, then accepts(header)
// (else KEL_ERROR_NOT_SUPPORTED).
template <class Accepts>
bool kel_scale_qvrle_begin(KEL_ProcessEngine& engine, const KEL_Header* header, KEL_SrcBuffer* src,
                           KEL_DstBuffer* dst, unsigned long size, const KEL_ScaleSite& site,
                           Accepts accepts) {
    KEL_Manager& manager = engine.manager();
    if (!kel_scale_version(manager, site) ||
        !engine.KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (size == 0) {
        kel_scale_refuse(manager, KEL_ERROR_INVALID_PARAM, site);
        return false;
    }
    if (!accepts(*header)) {
        kel_scale_refuse(manager, KEL_ERROR_NOT_SUPPORTED, site);
        return false;
    }
    return true;
}

// Whether the job has recorded an error. A line store that could not take in its source
// gives empty lines, which are not the image; asked again it would read the source anew.
inline bool kel_scale_qvrle_failed(KEL_Manager& manager) {
    return (manager.status().ext_code() & KEL_ERROR) != 0;
}

// Output blocks the size of the longest line of the header's width, and the store of the
// source's lines; true when both are set up.
bool kel_scale_qvrle_store(KEL_Manager& manager, const KEL_Header& header, KEL_SrcBuffer* src,
                           KEL_DstBuffer* dst, KEL_QVRLEBuffer*& store);

}  // namespace kel
