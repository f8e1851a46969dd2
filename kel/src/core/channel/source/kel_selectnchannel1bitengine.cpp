/*
 * Picks a run of neighbouring channels from packed 1-bit samples and writes the kept bits without
 * gaps. initiate() checks the run and stores the layout, and execute() has select() applied to a
 * row at a time.
 */
#include "kel/src/core/channel/public/kel_selectnchannel1bitengine.h"

#include "kel/src/core/channel/source/kel_channelbits.h"
#include "kel/src/core/channel/source/kel_channelrows.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

const unsigned char KEL_SelectNChannel1bitEngine::mask_[8] = {0x80, 0x40, 0x20, 0x10,
                                                              0x08, 0x04, 0x02, 0x01};

bool KEL_SelectNChannel1bitEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                            KEL_DstBuffer* dst, unsigned short first,
                                            unsigned short count, const KEL_ColorType* color) {
    static const char* const name = "KEL_SelectNChannel1bitEngine::initiate()";
    if (!channel::version_gate(manager(), name, __FILE__, __LINE__)) {
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!channel::run_params(*header, first, count, color)) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    if (!channel::raw_1bit_unsigned(*header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    if (!channel::label_selection(output_header(), count, color)) {
        return false;
    }
    channels_ = header->channels;
    first_ = first;
    count_ = count;
    src_row_bits_ = header->width * channels_;
    std::uint64_t src_row = 0;
    return channel::set_row_blocks(*header, output_header(), src, dst, src_row, dst_row_bytes_);
}

bool KEL_SelectNChannel1bitEngine::execute() {
    return channel::row_step(
        src(), dst(), dst_row_bytes_, true,
        [this](const unsigned char* in, unsigned char* out) { select(in, out); });
}

// k is the first wanted bit of each pixel, and o counts output bits across the whole row. With 4
// channels, first_ 1 and count_ 2, input bits 1, 2, 5, 6 become output bits 0 to 3. The run must
// end within its pixel, or the last one would read past the row's samples. Bits are only set, so
// the output row has to start out as zeros.
void KEL_SelectNChannel1bitEngine::select(const unsigned char* in, unsigned char* out) const {
    std::uint64_t o = 0;
    for (std::uint64_t k = first_; k < src_row_bits_; k += channels_) {
        for (std::uint64_t j = 0; j < count_; ++j, ++o) {
            if ((in[(k + j) >> 3] & mask_[(k + j) & 7]) != 0) {
                out[o >> 3] |= mask_[o & 7];
            }
        }
    }
}

}  // namespace kel
