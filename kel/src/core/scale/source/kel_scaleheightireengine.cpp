/*
 * Enlarges the height by a whole factor. Each execute() reads one source row into the head of an
 * output block, copies it down until the block holds factor rows, and releases the block in one
 * go. initiate() works out the sizes with checked products, on which the bounds of those copies
 * rest.
 */
#include "kel/src/core/scale/public/kel_scaleheightireengine.h"

#include <cstring>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleHeightIREEngine::initiate()";

}  // namespace

bool KEL_ScaleHeightIREEngine::check_src_condition(const KEL_Header* header) const {
    const bool integer = header->data_type() == KEL_DataType::u_integer_id ||
                         header->data_type() == KEL_DataType::s_integer_id;
    // Rows are copied as whole bytes and no sample is taken apart, so packed 1-bit rows can be
    // accepted too.
    const bool depth =
        (header->bits == 1 && header->channels == 1) || header->bits == 8 || header->bits == 16;
    return header->encode_type() == KEL_EncodeType::raw() && integer && depth;
}

bool KEL_ScaleHeightIREEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                        KEL_DstBuffer* dst, unsigned long n) {
    // This calls the KEL_ProcessEngine step directly, so the height and the row size are worked
    // out below.
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (n == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // The output height and the block of factor rows are products of the caller's sizes; a
    // wrapped block would be overrun by the copies.
    std::uint64_t block_bytes = 0;
    if (!kel_scale_product(manager(), n, header->height, {initiate_name, __FILE__, __LINE__},
                           dst_height) ||
        !kel_scale_row_bytes(manager(), header->width, header->bits, header->channels,
                             {initiate_name, __FILE__, __LINE__}, row_bytes) ||
        !kel_scale_product(manager(), n, row_bytes, {initiate_name, __FILE__, __LINE__},
                           block_bytes)) {
        return false;
    }
    factor = n;
    output_header().height = dst_height;
    // The source delivers single rows and the output takes factor rows at a time: 100-byte rows
    // with a factor of 3 need blocks of 300 bytes.
    return src->block_bytes(row_bytes) && dst->block_bytes(block_bytes);
}

bool KEL_ScaleHeightIREEngine::execute() {
    // row_count counts output rows and grows by factor. Four source rows tripled take it through
    // 0, 3, 6 and 9 to 12, which is dst_height.
    if (row_count >= dst_height) {
        return false;
    }
    unsigned char* block = dst()->get();
    if (block == nullptr || !src()->get(block, nullptr)) {
        return false;
    }
    // The result is kept until the end, so that the output block is still filled and released when
    // this fails.
    const bool released = src()->release();
    for (std::uint64_t i = 1; i < factor; ++i) {
        // Each copy reads the row written just before it; neighbouring rows do not overlap, as
        // memcpy requires.
        std::memcpy(block + i * row_bytes, block + (i - 1) * row_bytes, row_bytes);
    }
    row_count += factor;
    return dst()->release(factor * row_bytes) && released;
}

}  // namespace kel
