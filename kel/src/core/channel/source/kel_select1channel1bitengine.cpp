/*
 * Picks one channel from rows of packed 1-bit samples and packs the result again, eight pixels to
 * a byte. initiate() validates the request and stores the channel layout, which select() then uses
 * for each row that execute() passes on. Three and four channels take a path by groups of eight
 * pixels; other counts go bit by bit.
 */
#include "kel/src/core/channel/public/kel_select1channel1bitengine.h"

#include "kel/src/core/channel/source/kel_channelbits.h"
#include "kel/src/core/channel/source/kel_channelrows.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

// Bit 0 of a row is the top bit of its first byte, so position p is tested with mask_[p & 7] in
// byte p >> 3.
const unsigned char KEL_Select1Channel1bitEngine::mask_[8] = {0x80, 0x40, 0x20, 0x10,
                                                              0x08, 0x04, 0x02, 0x01};

bool KEL_Select1Channel1bitEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                            KEL_DstBuffer* dst, unsigned short channel,
                                            const KEL_ColorType* color) {
    static const char* const name = "KEL_Select1Channel1bitEngine::initiate()";
    if (!channel::version_gate(manager(), name, __FILE__, __LINE__)) {
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!channel::one_channel_params(*header, channel, color)) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    if (!channel::raw_1bit_unsigned(*header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    if (!channel::label_selection(output_header(), 1, color)) {
        return false;
    }
    channels_ = header->channels;
    channel_ = channel;
    src_row_bits_ = header->width * channels_;
    std::uint64_t src_row = 0;
    return channel::set_row_blocks(*header, output_header(), src, dst, src_row, dst_row_bytes_);
}

bool KEL_Select1Channel1bitEngine::execute() {
    return channel::row_step(
        src(), dst(), dst_row_bytes_, true,
        [this](const unsigned char* in, unsigned char* out) { select(in, out); });
}

void KEL_Select1Channel1bitEngine::select(const unsigned char* in, unsigned char* out) const {
    if (channels_ == 3) {
        select_grouped<3>(in, out);
    } else if (channels_ == 4) {
        select_grouped<4>(in, out);
    } else {
        select_bits(in, out, 0);
    }
}

template <unsigned Channels>
void KEL_Select1Channel1bitEngine::select_grouped(const unsigned char* in,
                                                  unsigned char* out) const {
    // Eight pixels are Channels whole input bytes; the pixels after the last whole group of
    // eight go bit by bit, so no padding bit of the input is ever read as a sample.
    const std::uint64_t groups = src_row_bits_ / Channels / 8;
    for (std::uint64_t g = 0; g < groups; ++g) {
        const unsigned char* group = in + g * Channels;
        std::uint32_t word = 0;
        for (unsigned k = 0; k < Channels; ++k) {
            word = (word << 8) | group[k];
        }
        unsigned byte = 0;
        for (unsigned x = 0; x < 8; ++x) {
            // For 3 channels and channel_ 1, pixel 0 is read by a shift of 24 - 1 - 1 = 22 and
            // goes to bit 7, while pixel 7 is read by a shift of 1 and goes to bit 0.
            byte |= ((word >> (Channels * 8 - 1 - (x * Channels + channel_))) & 1u) << (7 - x);
        }
        out[g] = static_cast<unsigned char>(byte);
    }
    select_bits(in, out, groups * 8);
}

// This only ever sets bits, so the output bytes it reaches must be zero beforehand. With 5
// channels and channel_ 2, pixel 3 is input bit 17: byte 2, mask 0x40. It sets mask 0x10 in output
// byte 0.
void KEL_Select1Channel1bitEngine::select_bits(const unsigned char* in, unsigned char* out,
                                               std::uint64_t from) const {
    for (std::uint64_t x = from; x * channels_ < src_row_bits_; ++x) {
        const std::uint64_t k = x * channels_ + channel_;
        if ((in[k >> 3] & mask_[k & 7]) != 0) {
            out[x >> 3] |= mask_[x & 7];
        }
    }
}

}  // namespace kel
