/*
 * Runs the bit reversal block by block: initiate() gives the destination the source's block size,
 * and each execute() maps one source block through the table into one destination block.
 */
#include "kel/src/framework/io/public/kel_bitreverseengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_bitreverse.h"

namespace kel {

bool KEL_BitReverseEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                    KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, "KEL_BitReverseEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // execute() writes one byte for each byte read without comparing lengths, so the destination
    // blocks must be as large as the source's.
    return KEL_ProcessEngine::initiate(header, src, dst) && dst->block_bytes(src->block_bytes());
}

bool KEL_BitReverseEngine::execute() {
    unsigned char* p = dst()->get();
    if (p == nullptr) {
        return false;
    }
    unsigned long n = 0;
    const unsigned char* q = src()->get(&n);
    if (q == nullptr) {
        // The destination block is already held, so it is given back with no bytes.
        dst()->release(0);
        return false;
    }
    const unsigned char* table = KEL_BitReverseTable::table_;
    for (unsigned long i = 0; i < n; ++i) {
        p[i] = table[q[i]];
    }
    // Stored first so that both buffers are released even if one release fails.
    const bool released_src = src()->release();
    return dst()->release(n) && released_src;
}

}  // namespace kel
