#pragma once

// Initiation steps shared by the selection engines.

#include <cstdint>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel::channel {

// The library version gate that opens every selection engine's initiation; a mismatch is
// recorded under the engine's own text, file and line.
inline bool version_gate(KEL_Manager& manager, const char* name, const char* file,
                         unsigned int line) {
    if (KEL_Manager::valid_version(0x01070000)) {
        return true;
    }
    manager.status(KEL_ERROR_VERSION_MISMATCH, name, file, line);
    return false;
}

// Raw 1-bit "u_integer" rows: what the 1-bit selection engines take.
inline bool raw_1bit_unsigned(const KEL_Header& in) {
    return in.bits == 1 && in.encode_type() == KEL_EncodeType::raw() &&
           in.data_type() == KEL_DataType::u_integer_id;
}

// The output keeps the input's layout with `channels` channels; two channels are always
// labelled "unknown".
inline bool label_selection(KEL_Header& out, std::uint16_t channels, const KEL_ColorType* color) {
    out.channels = channels;
    return out.color_type(channels == 2 ? KEL_ColorType::unknown() : color);
}

// The reader's block becomes one input row, the destination's one output row.
inline bool set_row_blocks(const KEL_Header& in, const KEL_Header& out, KEL_SrcBuffer* src,
                           KEL_DstBuffer* dst, std::uint64_t& in_row, std::uint64_t& out_row) {
    return in.row_bytes(in_row) && src->block_bytes(in_row) && out.row_bytes(out_row) &&
           dst->block_bytes(out_row);
}

// One selected channel: a colour type of exactly one channel and an index in range.
inline bool one_channel_params(const KEL_Header& in, unsigned short channel,
                               const KEL_ColorType* color) {
    return color != nullptr && channel < in.channels && color->channels() == 1;
}

// A run of count channels from first: in range and, unless two, a colour type of count
// channels.
inline bool run_params(const KEL_Header& in, unsigned short first, unsigned short count,
                       const KEL_ColorType* color) {
    if (count == 0 || unsigned{first} + count > in.channels) {
        return false;
    }
    return count == 2 || (color != nullptr && color->channels() == count);
}

}  // namespace kel::channel
