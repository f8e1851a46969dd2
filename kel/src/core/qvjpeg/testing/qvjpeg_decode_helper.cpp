/*
 * Decodes a complete in-memory stream line by line and records the outcome of each stage. The
 * decoder reads a private copy of the stream through callbacks, and options are applied between
 * init and start. A stage that fails leaves the later fields at their defaults: process still
 * reads 1 when no line was decoded, so check init and start first.
 */
#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"

#include <cstring>

namespace qvjpeg_testing {
namespace {

// The stream record and the bytes live in one block, released by the decoder's end.
qvjpeg_mem_stream* stream_copy(const std::vector<std::uint8_t>& stream) {
    void* block = qvjpeg_malloc_internal(nullptr, sizeof(qvjpeg_mem_stream) + stream.size());
    if (!block) return nullptr;
    auto* record = static_cast<qvjpeg_mem_stream*>(block);
    auto* bytes = static_cast<std::uint8_t*>(block) + sizeof(qvjpeg_mem_stream);
    if (!stream.empty()) std::memcpy(bytes, stream.data(), stream.size());
    *record = {bytes, bytes, stream.size(), nullptr};
    return record;
}

void apply_options(qvjpeg_info* info, const DecodeOptions& options) {
    qvjpegdec_set_scale_denom(info, options.scale_denom);
    if (options.gray) qvjpegdec_set_gray_extraction(info, 1);
    if (options.rgb) qvjpegdec_set_ycc_to_rgb(info, 1);
}

}  // namespace

qvjpeg_info* memory_decoder(const std::vector<std::uint8_t>& stream) {
    qvjpeg_mem_stream* record = stream_copy(stream);
    if (!record) return nullptr;
    const qvjpeg_read_funcs funcs{my_mem_get,  my_mem_read, my_mem_tell,
                                  my_mem_seek, my_mem_size, record};
    qvjpeg_info* info = qvjpegdec_create_for_readfuncs(&funcs, nullptr, nullptr, nullptr);
    // No decoder exists to release the record on this path, so it is freed here.
    if (!info) qvjpeg_free_internal(nullptr, record);
    return info;
}

DecodeResult decode_image(const std::vector<std::uint8_t>& stream, const DecodeOptions& options) {
    DecodeResult result;
    qvjpeg_info* info = memory_decoder(stream);
    if (!info) return result;
    result.init = qvjpegdec_init(info, 99999, stream.size(), options.tables);
    // Values above 1 are warnings and let the decode go on; zero or less ends it.
    if (result.init > 0) {
        apply_options(info, options);
        result.start = qvjpegdec_start(info);
    }
    if (result.init > 0 && result.start > 0) {
        result.width = qvjpegdec_get_width(info);
        result.height = qvjpegdec_get_height(info);
        result.channels = qvjpegdec_get_out_channels(info);
        const std::uint64_t row = qvjpegdec_get_line_bytes(info);
        result.pixels.resize(row * result.height);
        for (std::uint64_t y = 0; y < result.height; ++y) {
            const int r = qvjpegdec_process(info, result.pixels.data() + y * row);
            if (r <= 0) {
                result.process = r;
                break;
            }
            // A later line that returns 1 does not erase an earlier warning.
            if (r > 1) result.process = r;
        }
    }
    // Runs after a failed init or start too, because the decoder and its stream copy exist by
    // then.
    qvjpegdec_end(info);
    return result;
}

}  // namespace qvjpeg_testing
