/*
 * Prepares what grid-table interpolation needs regardless of sample type: it checks the source
 * header and the table arguments, copies the table at the source's bit depth, and derives the
 * strides and the input-to-grid step. initiate() works in a fixed order, because copy_table()
 * takes its sample count from the entry set_strides() leaves in strides[in_channels]. The grid
 * index array is allocated here but filled by the derived class.
 */
#include "kel/src/core/dlut/public/kel_dlutengine.h"

#include <cstring>
#include <limits>

#include "kel/src/core/dlut/source/kel_dlutstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace ds = dlut_status;

namespace {

// d x m^n samples and their bytes, or false when either does not fit in 64 bits.
bool table_extent(std::uint32_t n, std::uint32_t d, std::uint32_t m, unsigned int sample_bytes,
                  std::uint64_t& samples, std::uint64_t& bytes) {
    constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    samples = d;
    for (std::uint32_t k = 0; k < n; ++k) {
        // Dividing the limit first detects a product that would wrap before it is formed; m must
        // not be 0. For n = 4, d = 3, m = 17 the result is 3 * 83521 = 250563 samples, or 501126
        // bytes at 16 bits.
        if (samples > limit / m) {
            return false;
        }
        samples *= m;
    }
    if (samples > limit / sample_bytes) {
        return false;
    }
    bytes = samples * sample_bytes;
    // unsigned long can be 32 bits wide, and copy_table() casts the size to it for allocate().
    return bytes <= std::numeric_limits<unsigned long>::max();
}

// Copies instead of casting the pointer, since table bytes need not be aligned for 16-bit access.
// The byte order is the machine's own.
std::uint16_t read16(const unsigned char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// The two accepted depths keep bits / 8 exact and limit the per-value arrays to 65536 entries; the
// channel limit matches the fixed arrays used for each pixel.
bool KEL_DLutEngine::check_src_condition(const KEL_Header* header) const {
    return header->palette().is_empty() && header->data_type() == KEL_DataType::u_integer_id &&
           (header->bits == 8 || header->bits == 16) && header->channels >= 1 &&
           header->channels <= max_channels;
}

// The pointers are cleared after release so that a later call cannot hand back the same block
// twice.
bool KEL_DLutEngine::terminate() {
    manager().deallocate(table);
    table = nullptr;
    manager().deallocate(grid_index);
    grid_index = nullptr;
    return KEL_ProcessLineToLineWSEngine::terminate();
}

// The source must hold strides[in_channels] samples of table_bits each, so set_strides() has to
// run first.
bool KEL_DLutEngine::copy_table(const unsigned char* source, unsigned short table_bits,
                                unsigned short bits) {
    const std::uint64_t samples = strides[in_channels];
    const unsigned int width = bits / 8;
    table = manager().allocate(static_cast<unsigned long>(samples * width));
    if (table == nullptr) {
        return false;
    }
    if (table_bits == bits) {
        std::memcpy(table, source, samples * width);
    } else if (bits == 16) {
        auto* out = static_cast<std::uint16_t*>(table);
        for (std::uint64_t i = 0; i < samples; ++i) {
            // 257 spreads the 8-bit range exactly over 16 bits: 255 becomes 65535 and 128 becomes
            // 32896.
            out[i] = static_cast<std::uint16_t>(source[i] * 257u);
        }
    } else {
        auto* out = static_cast<std::uint8_t*>(table);
        for (std::uint64_t i = 0; i < samples; ++i) {
            // The division truncates and reverses the widening above: 32896 gives 128, while 256
            // gives 0.
            out[i] = static_cast<std::uint8_t>(read16(source + 2 * i) / 257u);
        }
    }
    return true;
}

// strides[k] is the distance in samples between neighbors along channel k, and strides[n] is the
// whole table. With 3 inputs, 3 outputs and 17 points, last_fastest gives 867, 51, 3; otherwise it
// is 3, 51, 867. Both end with strides[3] = 14739.
void KEL_DLutEngine::set_strides(bool last_fastest) {
    const std::uint32_t n = in_channels;
    if (last_fastest) {
        strides[n - 1] = out_channels;
        // The test comes before the decrement, so the unsigned k runs from n - 2 down to 0 and the
        // body is skipped for one channel.
        for (std::uint32_t k = n - 1; k-- > 0;) {
            strides[k] = strides[k + 1] * grid_points;
        }
        strides[n] = strides[0] * grid_points;
    } else {
        strides[0] = out_channels;
        for (std::uint32_t k = 1; k < n; ++k) {
            strides[k] = strides[k - 1] * grid_points;
        }
        strides[n] = strides[n - 1] * grid_points;
    }
}

bool KEL_DLutEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                              unsigned short table_bits, unsigned short out_channels_arg,
                              unsigned short grid_points_arg, bool last_fastest,
                              const unsigned char* table_arg, const KEL_ColorType* color) {
    if (!KEL_ProcessLineToLineWSEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        return ds::engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED, ds::engine_input);
    }
    const unsigned int sample_bytes = header->bits / 8;
    std::uint64_t samples = 0;
    std::uint64_t bytes = 0;
    // The order matters: grid_points_arg is known to be nonzero before table_extent() divides by
    // it. Two points are the least that form a cell.
    if ((table_bits != 8 && table_bits != 16) || out_channels_arg < 1 ||
        out_channels_arg > max_channels || grid_points_arg < 2 || grid_points_arg > 65 ||
        table_arg == nullptr ||
        !table_extent(header->channels, out_channels_arg, grid_points_arg, sample_bytes, samples,
                      bytes)) {
        return ds::engine.refuse(manager(), KEL_ERROR_INVALID_PARAM, ds::engine_arguments);
    }
    output_header().channels = out_channels_arg;
    if (color != nullptr) {
        output_header().color_type(color);
    }
    if (!output_header().is_valid()) {
        return ds::engine.refuse(manager(), KEL_ERROR_INVALID_PARAM, ds::engine_output);
    }
    in_channels = header->channels;
    out_channels = out_channels_arg;
    grid_points = grid_points_arg;
    set_strides(last_fastest);
    if (!copy_table(table_arg, table_bits, header->bits)) {
        return false;
    }
    max_value = (1u << header->bits) - 1;
    // Grid cells per input unit: 17 points at 8 bits give 16 / 255, so input 255 corresponds to
    // point 16.
    step = static_cast<double>(grid_points - 1) / max_value;
    grid_index = static_cast<std::uint64_t*>(
        manager().allocate(sizeof(std::uint64_t) * (std::uint64_t{max_value} + 1)));
    if (grid_index == nullptr) {
        // Clearing the pointer keeps terminate() from releasing the table a second time.
        manager().deallocate(table);
        table = nullptr;
        return false;
    }
    std::uint64_t row_bytes = 0;
    return output_header().row_bytes(row_bytes) && dst->block_bytes(row_bytes);
}

}  // namespace kel
