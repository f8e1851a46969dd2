/*
 * Picks one channel from rows of whole-byte samples by copying every n-th sample, n being the
 * input's channel count. initiate() checks the request, relabels the output header and stores the
 * layout; process() then turns one source row into one output row. The copying is done in
 * gather(), with fixed strides for two, three and four channels.
 */
#include "kel/src/core/channel/public/kel_select1channel8xnbitsengine.h"

#include "kel/src/core/channel/source/kel_channelbits.h"
#include "kel/src/core/channel/source/kel_channelrows.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

// Output sample x is input sample x * Stride + channel; a stride known at compile time lets
// the compiler unroll and vectorise the gather.
template <class U, unsigned Stride>
void gather(const unsigned char* in, unsigned char* out, std::uint64_t width, unsigned stride) {
    // A Stride of 0 stands for "not known at compile time" and makes the argument count instead.
    const unsigned step = Stride != 0 ? Stride : stride;
    std::uint64_t x = 0;
    // Blocks of eight run while a whole one fits: a width of 19 takes two blocks and leaves 3
    // samples to the loop below.
    for (; x + 8 <= width; x += 8) {
        for (unsigned k = 0; k < 8; ++k) {
            channel::store<U>(out + (x + k) * sizeof(U),
                              channel::load<U>(in + (x + k) * step * sizeof(U)));
        }
    }
    for (; x < width; ++x) {
        channel::store<U>(out + x * sizeof(U), channel::load<U>(in + x * step * sizeof(U)));
    }
}

}  // namespace

template <class T>
bool KEL_Select1Channel8xNBitsEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                  KEL_DstBuffer* dst, unsigned short channel,
                                                  const KEL_ColorType* color) {
    static const char* const name = "KEL_Select1Channel8xNBitsEngine::initiate()";
    if (!channel::version_gate(manager(), name, __FILE__, __LINE__)) {
        return false;
    }
    if (!KEL_ProcessLineToLineEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!channel::one_channel_params(*header, channel, color)) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    // T must match the sample size exactly, since process() steps through the row in units derived
    // from T. Images with a palette are refused too.
    if (header->bits != sizeof(T) * 8 || !header->palette().is_empty()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    if (!channel::label_selection(output_header(), 1, color)) {
        return false;
    }
    // Set only once all checks on the request have passed; process() relies on channel_ lying
    // below channels_, or it would read into the next pixel.
    channels_ = header->channels;
    channel_ = channel;
    std::uint64_t row = 0;
    return output_header().row_bytes(row) && dst->block_bytes(row);
}

template <class T>
bool KEL_Select1Channel8xNBitsEngine<T>::process(const unsigned char* src_row,
                                                 unsigned char* dst_row) {
    using U = channel::Unit<T>;
    // Starting at the wanted channel lets gather() count from 0: for channel 2 of 3 it reads
    // samples 2, 5, 8 and so on.
    const unsigned char* in = src_row + std::size_t{channel_} * sizeof(U);
    const std::uint64_t width = output_header().width;
    switch (channels_) {
        case 2:
            gather<U, 2>(in, dst_row, width, 2);
            break;
        case 3:
            gather<U, 3>(in, dst_row, width, 3);
            break;
        case 4:
            gather<U, 4>(in, dst_row, width, 4);
            break;
        default:
            gather<U, 0>(in, dst_row, width, channels_);
    }
    return true;
}

template class KEL_Select1Channel8xNBitsEngine<unsigned char>;
template class KEL_Select1Channel8xNBitsEngine<unsigned short>;
template class KEL_Select1Channel8xNBitsEngine<unsigned int>;
template class KEL_Select1Channel8xNBitsEngine<double>;

}  // namespace kel
