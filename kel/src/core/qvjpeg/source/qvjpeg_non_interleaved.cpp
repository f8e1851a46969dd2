// Streams whose components arrive in separate scans: the whole stream is copied to memory and
// each scan decoded by a decoder of its own, whose lines are interleaved into the output.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

qvjpeg_non_interleaved* record_of(const qvjpeg_info* info) {
    return static_cast<qvjpeg_non_interleaved*>(info->non_interleaved);
}

// Reads on to the end of the image; the scan headers append their scans to the record.
int find_scans(qvjpeg_info* info) {
    // Each pass needs the current scan to hold one component. The loop leaves only with
    // kUnsupported or the first status of _nextScanHead() that is not positive, so the caller must
    // tell a normal end, kPastEnd, from the other stops.
    for (;;) {
        if (scan_ns(info) != 1) return kUnsupported;
        const int r = _nextScanHead(info);
        if (r <= 0) return r;
    }
}

// The per-scan decoders read scan k as component k.
bool scans_in_frame_order(const qvjpeg_info* info) {
    // Compares only the scans that were found, so a stream that ends early still passes. With
    // component ids 1, 2, 3, scans in the order 1, 3, 2 fail at k = 1, while a lone scan of
    // component 1 is accepted.
    const qvjpeg_non_interleaved* record = record_of(info);
    for (std::uint64_t k = 0; k < record->count; ++k) {
        if (record->scan_components[k] != static_cast<std::uint64_t>(info->component_id[k]))
            return false;
    }
    return true;
}

// Relies on find_scans() having just run: the read position it leaves is taken as the end of the
// stream. With stream_start 100 and a position of 5100, 5000 bytes are copied. The input must be
// able to both tell and seek, since the copy starts by going back to stream_start.
int copy_stream(qvjpeg_info* info) {
    qvjpeg_non_interleaved* record = record_of(info);
    const std::int64_t end = info->tell ? qvjpeg_tell(info) : -1;
    if (end < info->stream_start || !info->seek) return kIoFailed;
    record->stream_length = static_cast<std::uint64_t>(end - info->stream_start);
    if (qvjpeg_seek(info, info->stream_start) < 0) return kIoFailed;
    // The record owns this buffer and every scan decoder reads from it, so it must outlive them
    // all.
    record->stream = static_cast<std::uint8_t*>(allocate_zeroed(info, record->stream_length, 1));
    if (!record->stream) return kNoMemory;
    return input_bytes(info, record->stream, record->stream_length) ? kOk : kIoFailed;
}

// The latest warning wins, not the largest: a status above kOk replaces the one held, and a plain
// kOk leaves an earlier warning standing.
int later_warning(int result, int r) { return r > kOk ? r : result; }

int start_scan_decoder(qvjpeg_info* info, std::uint64_t k, int* result) {
    qvjpeg_non_interleaved* record = record_of(info);
    const qvjpeg_allocator pair{info->alloc, info->free};
    auto* stream =
        static_cast<qvjpeg_mem_stream*>(qvjpeg_calloc(info, 1, sizeof(qvjpeg_mem_stream)));
    if (!stream) return kNoMemory;
    *stream = {record->stream, record->stream, record->stream_length, info};
    const qvjpeg_read_funcs funcs{my_mem_get,  my_mem_read, my_mem_tell,
                                  my_mem_seek, my_mem_size, stream};
    qvjpeg_info* decoder = qvjpegdec_create_for_readfuncs(&funcs, &pair, info->user, nullptr);
    if (!decoder) {
        // No decoder took the stream over, so it is released here.
        qvjpeg_free(info, stream);
        return kNoMemory;
    }
    // Stored before init and start, so that a decoder failing in either is still ended by
    // qvjpeg_free_non_interleaved().
    record->decoders[k] = decoder;
    // All the decoders get the same whole stream; this index is what sets them apart.
    decoder->component_index = static_cast<std::int32_t>(k);
    int r = qvjpegdec_init(decoder, static_cast<std::uint32_t>(info->requested_cspace),
                           record->stream_length, info->table_source);
    if (r <= 0) return r;
    *result = later_warning(*result, r);
    if ((r = qvjpegdec_start(decoder)) <= 0) return r;
    *result = later_warning(*result, r);
    return kOk;
}

// The scans' 16-bit samples, or their low bytes in 8-bit frames; 0x80 (0x8000) where no scan
// came.
void interleave_lossless(qvjpeg_info* info, std::uint64_t scans, std::uint8_t* line) {
    const std::uint64_t n = info->channels;
    const bool wide = info->bits == 16;
    auto* out16 = reinterpret_cast<std::uint16_t*>(line);
    for (std::uint64_t k = 0; k < n; ++k) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(info->raw_data[k].start);
        for (std::uint64_t x = 0; x < info->width; ++x) {
            // The rows hold 16-bit samples even for 8-bit frames. The narrow output needs its own
            // fill value, because the low byte of 0x8000 is 0 and not 0x80.
            const std::uint16_t v = k < scans ? row[x] : 0x8000;
            if (wide)
                out16[x * n + k] = v;
            else
                line[x * n + k] = static_cast<std::uint8_t>(k < scans ? v : 0x80);
        }
    }
}

}  // namespace

// The order matters: the scans are found first, because that fills the record and moves the input
// to the end that copy_stream() measures. On failure the decoders already started stay in the
// record for qvjpeg_free_non_interleaved().
int start_non_interleaved(qvjpeg_info* info) {
    // The lines are built from the scans' samples as decoded: RGB output is not made here
    // either, rather than YCbCr delivered as RGB.
    if (info->scale_denom > 1 || info->gray_extraction || info->out_cspace != info->in_cspace)
        return kUnsupported;
    const int found = find_scans(info);
    // Any other stop is tolerated: the scans found so far are decoded and the result becomes
    // kCorrectedScan below.
    if (found == kUnsupported || found == kNoMemory) return found;
    if (!scans_in_frame_order(info)) return kUnsupported;
    int result = kOk;
    int r = copy_stream(info);
    if (r != kOk) return r;
    if ((r = _initMCUHandler(info, 0)) <= 0) return r;
    if ((r = _initRawDataHandler(info, 0)) <= 0) return r;
    result = later_warning(result, r);
    _initScale(info, 0);
    for (std::uint64_t k = 0; k < record_of(info)->count; ++k) {
        if ((r = start_scan_decoder(info, k, &result)) <= 0) return r;
    }
    // Set last, so it overrides a warning from the scan decoders.
    if (found != kPastEnd) result = kCorrectedScan;
    info->state = 2;
    return result;
}

// Every scan decoder advances by one line into its own raw_data row before anything is
// interleaved, so a failing scan returns with `line` untouched.
int process_non_interleaved(qvjpeg_info* info, std::uint8_t* line) {
    const qvjpeg_non_interleaved* record = record_of(info);
    int result = kOk;
    for (std::uint64_t k = 0; k < record->count; ++k) {
        const int r = qvjpegdec_process(record->decoders[k], info->raw_data[k].start);
        if (r <= 0) return r;
        result = later_warning(result, r);
    }
    if (info->frame_marker == kLosslessMarker) {
        interleave_lossless(info, record->count, line);
        return result;
    }
    // A component without a scan gets the middle value: a three-channel frame with one scan gives
    // v, 0x80, 0x80 for each pixel.
    const std::uint64_t n = info->channels;
    for (std::uint64_t x = 0; x < info->width; ++x) {
        for (std::uint64_t k = 0; k < n; ++k)
            line[x * n + k] = k < record->count ? info->raw_data[k].start[x] : 0x80;
    }
    return result;
}

}  // namespace qvjpeg

// Clearing the pointer at the end makes a second call return at once. The decoders are ended
// before the stream they read from is freed, and the loop runs over all channels, not just the
// scans found.
void qvjpeg_free_non_interleaved(qvjpeg_info* info) {
    auto* record = static_cast<qvjpeg_non_interleaved*>(info->non_interleaved);
    if (!record) return;
    qvjpeg_free(info, record->scan_components);
    if (record->decoders) {
        for (std::uint64_t k = 0; k < info->channels; ++k) qvjpegdec_end(record->decoders[k]);
    }
    qvjpeg_free(info, record->decoders);
    qvjpeg_free(info, record->stream);
    qvjpeg_free(info, record);
    info->non_interleaved = nullptr;
}
