// Decoder interface: creation, header and colour spaces, options, queries and release.
#include <cstdio>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// Stands for a colour space not given; channels_of_space has no case for it and returns 0.
constexpr std::uint32_t kUnknownSpace = 99999;

// The 0 for an unlisted code matches no real component count, so the comparisons in resolve_space
// and finish_init reject such a code without a test of their own.
int channels_of_space(std::uint32_t code) {
    switch (code) {
        case 1:
        case 2:
        case 3:
        case 8:
        case 9:
            return 3;
        case 4:
        case 5:
        case 6:
            return 1;
        case 7:
            return 4;
        default:
            return 0;
    }
}

bool is_lab(std::uint32_t code) { return code == 3 || code == 9; }

void set_error(int* error, int code) {
    if (error) *error = code;
}

// Shares the other context's tables by pointer, without copying, so that context must outlive
// their use here. The borrowed flags record that the arrays belong to it.
void borrow_tables(qvjpeg_info* info, qvjpeg_info* tables) {
    info->table_source = tables;
    if (!tables) return;
    if (tables->qtable && tables->n_qtables > 0) {
        info->qtable = tables->qtable;
        info->n_qtables = tables->n_qtables;
        info->qtables_borrowed = 1;
    }
    // One kind of table is enough to borrow both, so either count may be 0 afterwards.
    if (tables->n_dc_huffman_info > 0 || tables->n_ac_huffman_info > 0) {
        info->dc_huffman_info = tables->dc_huffman_info;
        info->ac_huffman_info = tables->ac_huffman_info;
        info->n_dc_huffman_info = tables->n_dc_huffman_info;
        info->n_ac_huffman_info = tables->n_ac_huffman_info;
        info->huffman_borrowed = 1;
        info->huffman_tables_present = 1;
    }
}

// The colour space asked for, fitted to n components; 0 when none fits.
std::uint32_t resolve_space(std::uint32_t requested, int n, bool lossless) {
    // The three-component default depends on the frame kind: 1 for lossless, 2 otherwise.
    const std::uint32_t three = lossless ? 1 : 2;
    if (requested == kUnknownSpace) {
        if (n == 4) return 7;
        if (n == 3) return three;
        return n == 1 ? 4 : 0;
    }
    // A request that fits is kept. One that does not falls to the default for n: code 4 has one
    // channel, so for a lossy frame of three components it becomes 2.
    if (channels_of_space(requested) == n) return requested;
    if (n == 4) return 7;
    if (n == 3) return three;
    // A Lab request on a single component keeps its family by becoming 6, the code that gray
    // extraction also gives for Lab.
    if (n == 1) return is_lab(requested) ? 6 : 4;
    return 0;
}

// Bytes of the declared stream not yet read; without a length, up to the stream's end.
std::uint64_t bytes_left(qvjpeg_info* info, std::uint64_t length) {
    const std::int64_t here = info->tell ? qvjpeg_tell(info) : 0;
    if (length == 0) {
        // With no declared length and no way to measure the stream, the count is the largest
        // value, which amounts to no limit.
        if (!info->size || !info->tell) return UINT64_MAX;
        const std::int64_t rest = qvjpeg_codestream_size(info);
        return rest > 0 ? static_cast<std::uint64_t>(rest) : 0;
    }
    // The length counts from where the stream began, not from the current position: start 100,
    // length 500 and position 150 leave 450 bytes.
    const std::int64_t end = info->stream_start + static_cast<std::int64_t>(length);
    // A position at or past the end gives 0; the plain difference would turn into a huge unsigned
    // count.
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

int finish_init(qvjpeg_info* info, int header, std::uint64_t length) {
    const int n = static_cast<int>(info->channels);
    const bool lossless = info->frame_marker == kLosslessMarker;
    // A lossless restart interval must be a whole number of rows: at width 100, 200 passes and 150
    // is malformed. The width is tested first because the remainder would divide by zero.
    if (lossless && (info->width == 0 || info->restart_interval % info->width != 0))
        return kMalformed;
    if (info->bits == 0) info->bits = 8;
    // A context bound to one component delivers one channel, whatever the frame holds.
    info->out_channels = info->component_index < 0 ? info->channels : 1;
    const std::uint32_t space = resolve_space(info->requested_cspace, n, lossless);
    if (space == 0) {
        // Leaving state 0 makes a second qvjpegdec_init return kWrongState, after this failure as
        // after success.
        info->state = 1;
        return kUnsupportedFrame;
    }
    info->requested_cspace = space;
    // The input space already recorded survives only if its channel count matches the frame;
    // otherwise the resolved request replaces it.
    if (info->in_cspace == kUnknownSpace || channels_of_space(info->in_cspace) != n)
        info->in_cspace = space;
    info->out_cspace = info->component_index < 0 ? info->in_cspace : 4;
    // Computed after the header has been read, so with a declared length and a tell function the
    // header bytes are already taken off.
    info->input_left = bytes_left(info, length);
    info->state = 1;
    return header;
}

// Frees what the context holds but not the context itself, which qvjpegdec_end releases last
// because the calls here still need its allocator.
void release_decoder(qvjpeg_info* info) {
    _termRawDataHandler(info);
    _termMCUHandler(info);
    _termDecodeHuffman(info);
    qvjpeg_free(info, info->decoder_info);
    info->decoder_info = nullptr;
    _termQuantization(info);
    qvjpeg_free(info, info->comment);
    info->comment = nullptr;
    release_app_markers(info);
    // The read function tells who owns the handle: a file opened by path is closed, a memory
    // reader's handle goes back to the context's allocator, and the handle of other readers is
    // left to the caller.
    if (info->read == my_read && info->handle) std::fclose(static_cast<FILE*>(info->handle));
    if (info->read == my_mem_read) qvjpeg_free(info, info->handle);
    auto* record = static_cast<qvjpeg_non_interleaved*>(info->non_interleaved);
    if (record && record->free_func) record->free_func(info);
}

}  // namespace
}  // namespace qvjpeg

using namespace qvjpeg;

qvjpeg_info* qvjpegdec_create(const char* path, const qvjpeg_allocator* allocator, void* user,
                              int* error) {
    qvjpeg_read_funcs funcs{};
    if (!path || qvjpeg_set_readfilefuncs(path, &funcs) != kOk) {
        set_error(error, kOpenFailed);
        return nullptr;
    }
    qvjpeg_info* info = qvjpegdec_create_for_readfuncs(&funcs, allocator, user, error);
    // Without a context nothing else would close the file just opened; after success
    // release_decoder does it.
    if (!info) std::fclose(static_cast<FILE*>(funcs.handle));
    return info;
}

qvjpeg_info* qvjpegdec_create_for_readfuncs(const qvjpeg_read_funcs* funcs,
                                            const qvjpeg_allocator* allocator, void* user,
                                            int* error) {
    if (!funcs) {
        set_error(error, kInvalid);
        return nullptr;
    }
    qvjpeg_info* info = qvjpeg_create_info(allocator, user);
    if (!info) {
        set_error(error, kNoMemory);
        return nullptr;
    }
    info->get = funcs->get;
    info->read = funcs->read;
    info->tell = funcs->tell;
    info->seek = funcs->seek;
    info->size = funcs->size;
    // The built-in readers bring their own handle. For other callbacks funcs->handle is ignored
    // and the user pointer takes its place.
    info->handle = funcs->get == my_get || funcs->get == my_mem_get ? funcs->handle : user;
    // The context comes zeroed, and 0 is not among the denominators that qvjpegdec_set_scale_denom
    // accepts.
    info->scale_denom = 1;
    return info;
}

int qvjpegdec_init(qvjpeg_info* info, std::uint32_t requested_cspace, std::uint64_t length,
                   qvjpeg_info* table_context) {
    if (!info) return kInvalid;
    // A context can be initialised only from state 0, and needs at least get and read; tell, seek
    // and size may be absent here.
    if (info->state != 0 || !info->get || !info->read) return kWrongState;
    borrow_tables(info, table_context);
    info->requested_cspace = static_cast<std::int32_t>(requested_cspace);
    info->data_size = length;
    // Noted before the header is read, since bytes_left measures the declared length from this
    // point.
    info->stream_start = info->tell ? qvjpeg_tell(info) : 0;
    const int header = _inputJIFHeader(info);
    // Zero and negative results are failures; a positive one is handed through finish_init to the
    // caller unchanged.
    if (header <= 0) {
        info->state = 1;
        return header;
    }
    return finish_init(info, header, length);
}

int qvjpegdec_set_scale_denom(qvjpeg_info* info, std::uint32_t denom) {
    // A refused value leaves the earlier denominator in force.
    if (denom != 1 && denom != 2 && denom != 4 && denom != 8) return kInvalid;
    info->scale_denom = denom;
    return kOk;
}

void qvjpegdec_set_bitreset(qvjpeg_info* info, std::int32_t lines) { info->bitreset = lines; }

std::uint32_t qvjpegdec_set_gray_extraction(qvjpeg_info* info, int on) {
    const std::uint32_t in = info->in_cspace;
    // Only where it changes the output: elsewhere the line functions would deliver one
    // channel while the line size still says all of them.
    if (in != 2 && !is_lab(in)) return in;
    info->gray_extraction = on ? 1 : 0;
    if (on) {
        info->out_channels = 1;
        // The gray output code follows the input: 2 gives 4, and either Lab code gives 6.
        info->out_cspace = in == 2 ? 4 : 6;
    } else {
        // Switching off recomputes both output fields from the input, which also undoes an earlier
        // switch to RGB output.
        info->out_channels = info->component_index < 0 ? info->channels : 1;
        info->out_cspace = in;
    }
    return info->out_cspace;
}

// Every sampling converts; frames the converting drivers cannot take are refused at start.
void qvjpegdec_set_ycc_to_rgb(qvjpeg_info* info, int on) {
    // The call is ignored without a status if the input is not code 2 or gray extraction is on, so
    // gray takes precedence in either order of calls.
    if (info->in_cspace != 2 || info->gray_extraction) return;
    info->out_cspace = on ? 1 : 2;
}

// Only the input code changes; the output code stays as it was. The gray and RGB setters test this
// code, so set it before calling them.
void qvjpegdec_set_in_cspace(qvjpeg_info* info, std::uint32_t code) { info->in_cspace = code; }

int qvjpegdec_end(qvjpeg_info* info) {
    // Null is accepted and counts as success.
    if (!info) return kOk;
    release_decoder(info);
    qvjpeg_free(info, info);
    return kOk;
}

std::uint64_t qvjpegdec_get_width(const qvjpeg_info* info) { return info->width; }
std::uint64_t qvjpegdec_get_height(const qvjpeg_info* info) { return info->height; }
std::uint64_t qvjpegdec_get_bits(const qvjpeg_info* info) { return info->bits; }
std::uint64_t qvjpegdec_get_channels(const qvjpeg_info* info) { return info->channels; }
std::uint64_t qvjpegdec_get_out_channels(const qvjpeg_info* info) { return info->out_channels; }
std::uint64_t qvjpegdec_get_depth(const qvjpeg_info* info) { return info->channels * info->bits; }
std::uint64_t qvjpegdec_get_out_depth(const qvjpeg_info* info) {
    return info->out_channels * info->bits;
}
std::uint64_t qvjpegdec_get_line_bytes(const qvjpeg_info* info) {
    // Based on the output channels, so gray extraction shrinks it: 8 bits at width 640 give 1920
    // bytes for three channels and 640 for one.
    return info->out_channels * info->bits / 8 * info->width;
}
std::uint32_t qvjpegdec_get_in_cspace(const qvjpeg_info* info) { return info->in_cspace; }
std::uint32_t qvjpegdec_get_out_cspace(const qvjpeg_info* info) { return info->out_cspace; }

// Packs one sampling byte per component, the first one highest: horizontal factor in the upper
// four bits, vertical in the lower. Factors 2x2, 1x1, 1x1 give 0x221111. Four components fill the
// 32 bits, hence the limit in the loop.
std::uint32_t qvjpegdec_get_subsampling(const qvjpeg_info* info) {
    std::uint32_t code = 0;
    for (int i = 0; i < static_cast<int>(info->channels) && i < 4; ++i) {
        const std::uint8_t hv = info->frame_header[10 + 3 * i];
        code = (code << 8) | hv;
    }
    return code;
}

std::uint32_t qvjpegdec_get_resolution_unit(const qvjpeg_info* info) {
    return info->resolution_unit;
}
std::uint64_t qvjpegdec_get_x_resolution(const qvjpeg_info* info) { return info->x_resolution; }
std::uint64_t qvjpegdec_get_y_resolution(const qvjpeg_info* info) { return info->y_resolution; }
std::uint64_t qvjpegdec_get_n_app_markers(const qvjpeg_info* info) { return info->n_app_markers; }

const qvjpeg_app_marker* qvjpegdec_get_app_marker(const qvjpeg_info* info, std::uint64_t i) {
    // The pointer leads into the context's own array, so it must not be used after qvjpegdec_end.
    // An index out of range gives null.
    return i < info->n_app_markers ? &info->app_markers[i] : nullptr;
}

int qvjpegdec_is_progressive(const qvjpeg_info* info) {
    return info->frame_marker == kProgressiveMarker ? 1 : 0;
}
int qvjpegdec_is_lossless(const qvjpeg_info* info) {
    return info->frame_marker == kLosslessMarker ? 1 : 0;
}
// The presence of the record is the flag; its contents are not looked at.
int qvjpegdec_is_non_interleaved(const qvjpeg_info* info) { return info->non_interleaved ? 1 : 0; }
