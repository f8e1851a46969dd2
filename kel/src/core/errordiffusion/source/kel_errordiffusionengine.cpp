/*
 * Performs the checks and output set-up shared by the error-diffusion engines. The line-to-line
 * base is initiated first, then the source format is tested, and last the output is set to one bit
 * per sample and its row size is requested.
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusionengine.h"

#include "kel/src/core/errordiffusion/source/kel_errordiffusionstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace es = errordiffusion_status;

bool KEL_ErrorDiffusionEngine::check_src_condition(const KEL_Header* header) const {
    return header->data_type() == KEL_DataType::u_integer_id &&
           (header->bits == 8 || header->bits == 16) && header->channels == 1 &&
           header->palette().is_empty();
}

bool KEL_ErrorDiffusionEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                        KEL_DstBuffer* dst) {
    if (!KEL_ProcessLineToLineEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        return es::engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED, es::engine_input);
    }
    // Kept because the kernel engine sizes its error rows and its pixel loop from it.
    width = header->width;
    output_header().bits = 1;
    // Rounds up to whole bytes: a width of 10 gives (10 + 7) / 8 = 2.
    return dst->block_bytes((width * header->channels + 7) / 8);
}

// The weights are ignored at this level; initiate_weighted() checks and stores them after this
// call succeeds.
bool KEL_ErrorDiffusionEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                        KEL_DstBuffer* dst, const KEL_Vector<unsigned char>&) {
    return KEL_ErrorDiffusionEngine::initiate(header, src, dst);
}

}  // namespace kel
