/*
 * Keeps a run of neighbouring channels of whole-byte samples. Since the samples of a run lie side
 * by side, a pixel needs just one copy of bytes, and one engine without a template serves all four
 * sample sizes. initiate() validates the run and stores the sizes from which select() works out
 * the byte offsets and strides for each row.
 */
#include "kel/src/core/channel/public/kel_selectnchannel8xnbitsengine.h"

#include <cstring>

#include "kel/src/core/channel/source/kel_channelbits.h"
#include "kel/src/core/channel/source/kel_channelrows.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

// Runs of a size known at compile time become plain moves.
template <std::size_t Run>
void copy_runs(const unsigned char* in, std::size_t in_stride, unsigned char* out,
               std::uint64_t pixels) {
    for (std::uint64_t p = 0; p < pixels; ++p, in += in_stride, out += Run) {
        std::memcpy(out, in, Run);
    }
}

// Turns common run lengths into calls with a fixed size. Lengths are in bytes, so 6 covers both
// three 2-byte samples and six 1-byte ones. Other lengths, such as 5, use the general loop with
// the same result.
void copy_runs(const unsigned char* in, std::size_t in_stride, unsigned char* out, std::size_t run,
               std::uint64_t pixels) {
    switch (run) {
        case 2:
            return copy_runs<2>(in, in_stride, out, pixels);
        case 3:
            return copy_runs<3>(in, in_stride, out, pixels);
        case 4:
            return copy_runs<4>(in, in_stride, out, pixels);
        case 6:
            return copy_runs<6>(in, in_stride, out, pixels);
        case 8:
            return copy_runs<8>(in, in_stride, out, pixels);
        case 12:
            return copy_runs<12>(in, in_stride, out, pixels);
        case 16:
            return copy_runs<16>(in, in_stride, out, pixels);
        default:
            for (std::uint64_t p = 0; p < pixels; ++p, in += in_stride, out += run) {
                std::memcpy(out, in, run);
            }
    }
}

}  // namespace

bool KEL_SelectNChannel8xNbitsEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                               KEL_DstBuffer* dst, unsigned short first,
                                               unsigned short count, const KEL_ColorType* color) {
    static const char* const name = "KEL_SelectNChannel8xNbitsEngine::initiate()";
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
    const unsigned bits = header->bits;
    // The sizes are listed one by one because a test for whole bytes would also let 24 through.
    if ((bits != 8 && bits != 16 && bits != 32 && bits != 64) ||
        header->encode_type() != KEL_EncodeType::raw()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    if (!channel::label_selection(output_header(), count, color)) {
        return false;
    }
    bits_ = header->bits;
    channels_ = header->channels;
    first_ = first;
    count_ = count;
    return channel::set_row_blocks(*header, output_header(), src, dst, src_row_bytes_,
                                   dst_row_bytes_);
}

bool KEL_SelectNChannel8xNbitsEngine::execute() {
    return channel::row_step(
        src(), dst(), dst_row_bytes_, false,
        [this](const unsigned char* in, unsigned char* out) { select(in, out); });
}

// For 4 channels of 16 bits, first_ 1 and count_ 3, a sample is 2 bytes and the stride 8. Copying
// starts at byte 2 and takes 6 bytes per pixel, and a source row of 800 bytes gives 100 pixels.
// The division needs channels_ and bits_ to be non-zero.
void KEL_SelectNChannel8xNbitsEngine::select(const unsigned char* in, unsigned char* out) const {
    const std::size_t sample = bits_ / 8;
    const std::size_t stride = std::size_t{channels_} * sample;
    copy_runs(in + std::size_t{first_} * sample, stride, out, std::size_t{count_} * sample,
              src_row_bytes_ / stride);
}

}  // namespace kel
