/*
 * Converts run-length data block by block, reversing the bytes of fixed-size units in place.
 * host_form pairs the types, check_src_condition limits the headers, and initiate picks the unit
 * size that execute then applies to each block, so initiate has to succeed first.
 */
#include "kel/src/core/internal/public/kel_convertendianqvrl.h"
#include "kel/src/core/storage/public/kel_samplebytes.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

const KEL_EncodeType* KEL_ConvertEndianQVRLEngine::host_form(const KEL_EncodeType* type) {
    if (type == KEL_EncodeType::qv_rle_be()) {
        return KEL_EncodeType::qv_rle();
    }
    if (type == KEL_EncodeType::qv_rlc_be()) {
        return KEL_EncodeType::qv_rlc();
    }
    if (type == KEL_EncodeType::qv_rlen_be()) {
        return KEL_EncodeType::qv_rlen();
    }
    return nullptr;
}

// The rle and rlc types need 1 bit per sample and the rlen types 32, in a single unsigned integer
// channel.
bool KEL_ConvertEndianQVRLEngine::check_src_condition(const KEL_Header* header) {
    if (header == nullptr || header->channels != 1 ||
        header->data_type() != KEL_DataType::u_integer_id) {
        return false;
    }
    const KEL_EncodeType* type = header->encode_type();
    if (type == KEL_EncodeType::qv_rle() || type == KEL_EncodeType::qv_rle_be() ||
        type == KEL_EncodeType::qv_rlc() || type == KEL_EncodeType::qv_rlc_be()) {
        return header->bits == 1;
    }
    return (type == KEL_EncodeType::qv_rlen() || type == KEL_EncodeType::qv_rlen_be()) &&
           header->bits == 32;
}

bool KEL_ConvertEndianQVRLEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                           KEL_DstBuffer* dst) {
    static const char* const name = "KEL_ConvertEndianQVRLEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    // Engines behind this one read the output header, so it has to name the host-order type.
    if (const KEL_EncodeType* host = host_form(header->encode_type())) {
        output_header().encode_type(host);
    }
    const KEL_EncodeType* type = header->encode_type();
    unit_ = type == KEL_EncodeType::qv_rlc() || type == KEL_EncodeType::qv_rlc_be() ? 2 : 4;
    // Reversal keeps the length, and execute reads straight into the destination block, so both
    // sides use one block size.
    return dst->block_bytes(src->block_bytes());
}

bool KEL_ConvertEndianQVRLEngine::execute() {
    unsigned char* block = dst()->get();
    if (block == nullptr) {
        return false;
    }
    unsigned long n = 0;
    if (!src()->get(block, &n) || n == 0) {
        // The destination block was taken before the source was read, so it goes back empty.
        dst()->release(0);
        return false;
    }
    // A cut unit cannot be reversed: 6 bytes in 4-byte units leave a remainder of 2.
    if (n % unit_ != 0) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_ConvertEndianQVRLEngine::execute()", __FILE__,
                         __LINE__);
        src()->release();
        dst()->release(0);
        return false;
    }
    kel_reverse_samples(block, n, unit_);
    // Both releases run before their results are joined, so a failure of the first does not skip
    // the second.
    const bool released_src = src()->release();
    const bool released_dst = dst()->release(n);
    return released_src && released_dst;
}

}  // namespace kel
