#pragma once

#include "kel/src/framework/engine/public/kel_nop.h"

namespace kel {

// Passes the bytes through unchanged under a new description (another colour type, a size
// corrected after decoding, ...).
class KEL_RewriteHeaderEngine : public KEL_NopEngine {
public:
    explicit KEL_RewriteHeaderEngine(KEL_Manager& manager) : KEL_NopEngine(manager) {}
    ~KEL_RewriteHeaderEngine() override = default;

    using KEL_NopEngine::initiate;
    // For raw new_header both block sizes become its row size; new_header is then the output
    // header.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_Header& new_header);
};

class KEL_RewriteHeader : public KEL_EngineCreator {
public:
    explicit KEL_RewriteHeader(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_RewriteHeader() override = default;

    static KEL_RewriteHeader* create(KEL_Manager& manager) {
        return kel_construct<KEL_RewriteHeader>(manager);
    }

    // previous's output relabelled with new_header; null previous: KEL_ERROR_INVALID_PARAM.
    KEL_Engine* engine(KEL_Engine* previous, const KEL_Header& new_header);
};

}  // namespace kel
