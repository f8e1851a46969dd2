/*
 * Holds the set-up shared by engines that merge the channels of several inputs into one image.
 * initiate() checks that the inputs agree, adds up their channels, completes the output header and
 * finally sizes the buffers by rows. The later steps read what the earlier ones have settled, so
 * their order matters.
 */
#include "kel/src/core/channel/public/kel_mergechannelengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

// One input that is encoded or carries a palette is enough to refuse the whole merge.
bool KEL_MergeChannelEngine::check_src_condition() const {
    for (unsigned int j = 0; j < src_size(); ++j) {
        if (src_hdr(j)->encode_type() != KEL_EncodeType::raw() ||
            !src_hdr(j)->palette().is_empty()) {
            return false;
        }
    }
    return true;
}

// Comparing neighbours suffices, since equality carries along the chain. Channel counts are left
// out on purpose of the comparison: they may differ. A single input passes.
bool KEL_MergeChannelEngine::inputs_alike() const {
    for (unsigned int j = 1; j < src_size(); ++j) {
        const KEL_Header& a = *src_hdr(j - 1);
        const KEL_Header& b = *src_hdr(j);
        if (a.width != b.width || a.height != b.height || a.bits != b.bits ||
            a.data_type() != b.data_type()) {
            return false;
        }
    }
    return true;
}

// No version gate here: the merge engines never had one.
bool KEL_MergeChannelEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                      const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                                      const KEL_ColorType* color) {
    static const char* const name = "KEL_MergeChannelEngine::initiate()";
    if (!KEL_MultiInputProcessEngine::initiate(headers, srcs, dst)) {
        return false;
    }
    if (!check_src_condition()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    if (!inputs_alike()) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    // Summed in 64 bits so that the test sees the true total: two inputs of 40000 channels make
    // 80000, which would shrink to 14464 if cast to 16 bits first.
    std::uint64_t channels = 0;
    for (unsigned int j = 0; j < src_size(); ++j) {
        channels += src_hdr(j)->channels;
    }
    // The header keeps the count in 16 bits while every sample is placed by the true sum: a
    // larger sum would size the output row far below what is written into it.
    if (channels > 0xFFFF) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    width_ = src_hdr(0)->width;
    height_ = src_hdr(0)->height;
    bits_ = src_hdr(0)->bits;
    // Stored before is_valid() runs, so that the header is judged with its merged channel count.
    output_header().channels = static_cast<std::uint16_t>(channels);
    if (color == nullptr || !output_header().color_type(color) || !output_header().is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    return set_block_sizes();
}

// Requests a block of one row for every input and for the output. It needs the finished output
// header, because the output row grows with the channel total.
bool KEL_MergeChannelEngine::set_block_sizes() {
    for (unsigned int j = 0; j < src_size(); ++j) {
        std::uint64_t row = 0;
        if (!src_hdr(j)->row_bytes(row) || !src(j)->block_bytes(row)) {
            return false;
        }
    }
    std::uint64_t row = 0;
    return output_header().row_bytes(row) && dst()->block_bytes(row);
}

// Releases inputs 0 to n - 1 and leaves the others untouched; n must not exceed src_size().
void KEL_MergeChannelEngine::release_inputs(unsigned int n) const {
    for (unsigned int j = 0; j < n; ++j) {
        src(j)->release();
    }
}

}  // namespace kel
