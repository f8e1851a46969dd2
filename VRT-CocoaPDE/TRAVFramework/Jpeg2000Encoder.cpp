/*
 * Encodes a QImage as a lossless JP2 file in memory through OpenJPEG. The pixels are copied into
 * three component planes, the encoder is set up for them, and its output goes through write, skip
 * and seek callbacks into a growing byte vector. The callbacks share one position, because the
 * codec goes back to fill in lengths after writing the data they describe. Smart pointers release
 * the library's objects on each way out.
 */
#include <openjpeg.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <memory>

#include "VRT-CocoaPDE/TRAVFramework/ImageEncoders.h"

namespace trav {
namespace {

struct MemoryStream {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

// Writes at the position, not at the end: with 100 bytes held, 4 bytes at position 10 replace
// bytes 10 to 13 and the size stays 100.
OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (stream->position + count > stream->bytes.size()) {
        stream->bytes.resize(stream->position + count);
    }
    std::memcpy(stream->bytes.data() + stream->position, buffer, count);
    stream->position += count;
    return count;
}

OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    // Refuses to move before the start, so position 5 with a count of -6 gives -1 and leaves the
    // position unchanged.
    if (count < 0 && static_cast<std::size_t>(-count) > stream->position) return -1;
    stream->position = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(stream->position) + count);
    if (stream->position > stream->bytes.size()) stream->bytes.resize(stream->position);
    return count;
}

OPJ_BOOL seekTo(OPJ_OFF_T offset, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (offset < 0) return OPJ_FALSE;
    stream->position = static_cast<std::size_t>(offset);
    // Moving past the end fills the gap with zero bytes, keeping the position within the vector.
    if (stream->position > stream->bytes.size()) stream->bytes.resize(stream->position);
    return OPJ_TRUE;
}

using ImagePtr = std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)>;
using CodecPtr = std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)>;
using StreamPtr = std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)>;

ImagePtr componentsOf(const QImage& image) {
    opj_image_cmptparm_t parameters[3] = {};
    for (opj_image_cmptparm_t& p : parameters) {
        // A step of 1 in both directions gives every component full resolution, with one sample
        // per pixel.
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(image.width());
        p.h = static_cast<OPJ_UINT32>(image.height());
        p.prec = 8;
        p.sgnd = 0;
    }
    ImagePtr made(opj_image_create(3, parameters, OPJ_CLRSPC_SRGB), &opj_image_destroy);
    if (!made) return made;
    made->x0 = made->y0 = 0;
    // With the origin at 0, the exclusive right and lower edges equal the width and height.
    made->x1 = static_cast<OPJ_UINT32>(image.width());
    made->y1 = static_cast<OPJ_UINT32>(image.height());
    const auto width = static_cast<std::size_t>(image.width());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const std::size_t at = static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            made->comps[0].data[at + x] = qRed(row[x]);
            made->comps[1].data[at + x] = qGreen(row[x]);
            made->comps[2].data[at + x] = qBlue(row[x]);
        }
    }
    return made;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeJpeg2000(const QImage& source) {
    // Gives 32-bit pixels that can be read as QRgb whatever the source format; alpha is not
    // carried over.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    ImagePtr components = componentsOf(image);
    if (!components) return std::nullopt;
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One lossless layer; the multiple-component transform turns RGB into YCC.
    parameters.tcp_numlayers = 1;
    // A rate of 0 sets no size limit for the layer, which together with the default reversible
    // wavelet keeps it lossless.
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.tcp_mct = 1;
    // Small images cannot take the default six resolution levels.
    const int shortest = std::min(image.width(), image.height());
    // Each further level halves the image, and the shortest side must keep at least one sample.
    // For 10 pixels, 10 >> 5 and 10 >> 4 are 0 and 10 >> 3 is 1, so six levels become four.
    while (parameters.numresolution > 1 && (shortest >> (parameters.numresolution - 1)) < 1) {
        --parameters.numresolution;
    }
    CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2), &opj_destroy_codec);
    if (!codec || !opj_setup_encoder(codec.get(), &parameters, components.get())) {
        return std::nullopt;
    }
    // Declared before the stream, which keeps a pointer to it, so that it is destroyed after the
    // stream.
    MemoryStream memory;
    StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE), &opj_stream_destroy);
    if (!stream) return std::nullopt;
    // No release function is given, since the memory is a local object that the stream does not
    // own.
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_write_function(stream.get(), writeBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);
    // Start, encode and end must run in this order, and the first failure skips the rest.
    if (!opj_start_compress(codec.get(), components.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get())) {
        return std::nullopt;
    }
    // The stream goes first, while the memory it points to is still intact; the bytes are then
    // moved out without a copy.
    stream.reset();
    return std::move(memory.bytes);
}

}  // namespace trav
