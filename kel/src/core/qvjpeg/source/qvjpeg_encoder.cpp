// Baseline encoder: creation, frame and options, header at start, one MCU row coded whenever
// the sample buffers are full, and the finish of streams that end early.
#include <cstdio>

#include "kel/src/core/qvjpeg/source/qvjpeg_bit_writer.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {
namespace {

// Takes a context from creation to its end, with info->state guarding the order: init sets 1, the
// option setters and start require 1, start sets 2, and process requires 2. DCT lines collect in
// raw_data until an MCU row is full, then _doCompressJPEG subsamples, transforms and codes that
// row. Lossless lines go to their encode function one by one, and with optimised tables the second
// pass and the header wait for the last line. Ending early corrects the height, in memory if the
// header is still unwritten, otherwise by seeking back. Results below 1 are failures and are
// passed up to the caller.
constexpr std::uint64_t kEncoderStateSize = 8392;
// The state is allocated as plain bytes of this size, so an EntropyOutput that outgrew it would
// run past the allocation.
static_assert(sizeof(EntropyOutput) <= kEncoderStateSize);
// Stands in for a height the caller gave as 0. It lets up to 65535 lines in, and qvjpegenc_end
// replaces it with the count received.
constexpr std::uint16_t kOpenHeight = 0xFFFF;

// One accepted subsampling layout. The ratios say how many samples of the full-size line or column
// go into one of the component, so 0x221111 halves the second and third components both ways.
// first_byte equals the top two hex digits of code.
struct Sampling {
    std::uint32_t code;
    std::uint8_t h_ratio[3], v_ratio[3];
    std::uint8_t first_byte;
};

constexpr Sampling kSamplings[4] = {{0x111111, {1, 1, 1}, {1, 1, 1}, 0x11},
                                    {0x211111, {1, 2, 2}, {1, 1, 1}, 0x21},
                                    {0x221111, {1, 2, 2}, {1, 2, 2}, 0x22},
                                    {0x411111, {1, 4, 4}, {1, 1, 1}, 0x41}};

// Returns a pointer into the constant table, or null for a code not listed, which qvjpegenc_init
// turns into kInvalid.
const Sampling* find_sampling(std::uint32_t code) {
    for (const Sampling& s : kSamplings) {
        if (s.code == code) return &s;
    }
    return nullptr;
}

// All four callbacks have to match before the handle is treated as a FILE*. qvjpegenc_end closes
// the handle on the strength of this answer, so a partly replaced set leaves it open.
bool uses_own_file_callbacks(const qvjpeg_info* info) {
    return info->put == my_put && info->write == my_write && info->tell == my_tell &&
           info->seek == my_seek;
}

void set_sampling(qvjpeg_info* info, const Sampling& s) {
    // The arrays have four slots but a layout describes three components; the fourth gets ratio 1.
    for (int c = 0; c < 4; ++c) {
        info->h_ratio[c] = c < 3 ? s.h_ratio[c] : 1;
        info->v_ratio[c] = c < 3 ? s.v_ratio[c] : 1;
    }
    // Frame header sampling bytes sit at 10, 13 and 16 (Lf, P, pad, Y, X, Nf, then triples).
    info->frame_header[10] = s.first_byte;
    // The second and third components have sampling factors of 1; the subsampling is expressed by
    // the larger factors of the first.
    info->frame_header[13] = info->frame_header[16] = 0x11;
}

// Settles the interval and writes the outcome back for the caller. For 3 MCUs a row and 2 rows, a
// request of 0 becomes 3, 2 stays 2, 70000 and -5 become 0, and 6 is kept for the caller while the
// context gets -1. Without a request the interval is one row. The range test comes before the
// comparison with the whole image, so 70000 gives 0 and not -1.
void set_restart_interval(qvjpeg_info* info, std::int64_t* requested) {
    const std::int64_t row = static_cast<std::int64_t>(info->mcus_per_row);
    const std::int64_t whole = static_cast<std::int64_t>(info->mcus_per_row * info->mcu_rows);
    info->restart_interval = row;
    if (!requested) return;
    const std::int64_t c = *requested;
    if (c == 0) {
        *requested = row;
    } else if (c < 1 || c > 65535) {
        *requested = 0;
        info->restart_interval = 0;
    } else if (c >= whole) {
        // An interval that covers the whole image would never come due before an MCU. Like 0, a
        // negative value makes restart_if_due do nothing.
        info->restart_interval = -1;
    } else {
        info->restart_interval = c;
    }
}

// Keeps the addresses of the caller's fields, not their values, so the struct has to outlive the
// writes made through table_pos. With optimised lossless tables the header comes only after the
// last line.
void point_table_positions(qvjpeg_info* info, qvjpeg_table_positions* positions) {
    std::uint64_t* slots[9] = {&positions->q0,  &positions->q1,  &positions->q2,
                               &positions->dc0, &positions->dc1, &positions->dc2,
                               &positions->ac0, &positions->ac1, &positions->ac2};
    for (int i = 0; i < 9; ++i) info->table_pos[i] = slots[i];
}

// Everything start sets up, released again; safe on a context that got only part way.
void release_coding_state(qvjpeg_info* info) {
    if (info->raw_data) _termRawDataHandler(info);
    _termMCUHandler(info);
    _termEncodeHuffman(info);
    _termQuantization(info);
    qvjpeg_free(info, info->encoder_info);
    info->encoder_info = nullptr;
}

void point_dc_positions(qvjpeg_info* info, qvjpeg_table_positions* positions) {
    std::uint64_t* slots[3] = {&positions->dc0, &positions->dc1, &positions->dc2};
    // Lossless frames have neither quantisation nor AC tables, so of the nine slots only 3 to 5
    // get an address and the others are cleared.
    for (int i = 0; i < 9; ++i) info->table_pos[i] = i >= 3 && i < 6 ? slots[i - 3] : nullptr;
}

int set_up_lossless(qvjpeg_info* info, qvjpeg_table_positions* positions,
                    std::int64_t* restart_interval) {
    int result = _initMCUHandler(info, 1);
    if (result < 0) return result;
    result = _initRawDataHandler(info, 1);
    if (result < 0) return result;
    // Has to follow _initMCUHandler, which works out the MCUs per row that the interval is derived
    // from.
    set_restart_interval(info, restart_interval);
    info->encoder_info = qvjpeg_calloc(info, 1, sizeof(LosslessEncoder));
    if (!info->encoder_info) return kNoMemory;
    result = _initEncodeHuffman(info);
    // Zero ends the set-up as well, and qvjpegenc_start releases everything on any result other
    // than kOk.
    if (result <= 0) return result;
    if (positions) point_dc_positions(info, positions);
    // Chosen by the optimized flag at the time of start; qvjpegenc_set_optimize_ht refuses to
    // change it once the state is 2.
    info->encode_func =
        info->optimized ? _doCompressLosslessJPEGOptimized : _doCompressLosslessJPEG;
    return kOk;
}

int set_up_coding(qvjpeg_info* info, qvjpeg_table_positions* positions,
                  std::int64_t* restart_interval) {
    if (info->frame_marker == kLosslessMarker)
        return set_up_lossless(info, positions, restart_interval);
    // qvjpegenc_init admits 2 to 16 bits because lossless frames can use them. The DCT path
    // handles 8 only, and this is where other depths are turned away.
    if (info->bits_stored != 8) return kInvalid;
    int result = _initMCUHandler(info, 1);
    if (result < 0) return result;
    result = _initRawDataHandler(info, 1);
    if (result < 0) return result;
    set_restart_interval(info, restart_interval);
    info->encoder_info = qvjpeg_calloc(info, 1, kEncoderStateSize);
    if (!info->encoder_info) return kNoMemory;
    result = _initEncodeHuffman(info);
    if (result <= 0) return result;
    result = _initQuantization(info, 1, info->quality);
    if (result < 0) return result;
    _initScale(info, 1);
    _initFdct(info);
    if (positions) point_table_positions(info, positions);
    info->encode_func = _doCompressJPEG;
    return kOk;
}

// Codes the buffered MCU row after padding it to full height.
int code_last_row(qvjpeg_info* info) {
    _putLinePadding(info);
    _refreshImageBuffers(info);
    info->lines_in_buffer = 0;
    return info->encode_func(info);
}

// The entropy coder has to push out its remaining bits before the end marker, or the marker would
// land ahead of coded data.
int flush_and_close(qvjpeg_info* info) {
    const int flushed = info->huffman_reset_func(info);
    return flushed < 1 ? flushed : _outJIFEOI(info);
}

// Overwrites the two height bytes in the frame header and then returns to the remembered end, so
// the stream position is again behind the last byte. Without both tell and seek this is impossible
// and gives kIoFailed.
int patch_height(qvjpeg_info* info) {
    if (!info->tell || !info->seek) return kIoFailed;
    const std::int64_t end = qvjpeg_tell(info);
    if (end < 0 || qvjpeg_seek(info, info->sof_height_pos) < 0) return kIoFailed;
    if (!qvjpeg_put_short(info, info->height)) return kIoFailed;
    return qvjpeg_seek(info, end) < 0 ? kIoFailed : kOk;
}

// A stream given fewer lines than announced gets the lines received as its height.
int finish_short_stream(qvjpeg_info* info) {
    // The cast loses nothing: lines_written is below the old height here, and that height fits 16
    // bits.
    info->height = static_cast<std::uint16_t>(info->lines_written);
    if (info->frame_marker == kLosslessMarker && info->optimized) {
        // Nothing is written before the second pass, which now knows the height.
        const int coded = runLosslessSecondPass(info);
        return coded < 1 ? coded : flush_and_close(info);
    }
    // Lossless lines were coded as they came, so nothing is left in a buffer; only the end marker
    // and the height are missing.
    if (info->frame_marker == kLosslessMarker) {
        const int closed = flush_and_close(info);
        return closed < 1 ? closed : patch_height(info);
    }
    int result = kOk;
    // Zero means the lines received filled whole MCU rows, which are already coded. With 16-line
    // rows, 16 lines leave nothing here, while 10 lines leave a partial row to pad.
    if (info->lines_in_buffer != 0) result = code_last_row(info);
    if (result >= 1) result = flush_and_close(info);
    if (result >= 1) result = patch_height(info);
    return result;
}

void build_windows(qvjpeg_info* info, qvjpeg_window* windows) {
    for (int c = 0; c < static_cast<int>(info->channels); ++c) {
        const qvjpeg_image_buffer& b = info->raw_data[c];
        qvjpeg_window w{b.width, b.lines, b.stride, b.start};
        if (info->resample_func[c]) {
            // Source and target are the same window, so the reduced samples replace the full-size
            // ones at b.start. That is why this may run only once per buffered MCU row: a second
            // run would reduce the data again.
            info->resample_func[c](&w, &w, info->h_ratio[c], info->v_ratio[c],
                                   info->resample_size1[c], info->resample_size2[c]);
        }
        // The stride comes from w, which the resampling may have changed, and the size becomes
        // that of one MCU, since _doCompressJPEG moves the window along the row.
        windows[c] = {static_cast<std::uint64_t>(info->mcu_width[c]),
                      static_cast<std::uint64_t>(info->mcu_height[c]), w.stride, b.start};
    }
}

int restart_if_due(qvjpeg_info* info) {
    // Tested before an MCU is coded, not after, so a marker stands only between MCUs and none
    // follows the last one. With an interval of 3 it comes due ahead of the fourth MCU.
    if (info->restart_interval <= 0 ||
        info->mcus_since_restart != static_cast<std::uint64_t>(info->restart_interval))
        return kOk;
    // The entropy coder finishes its interval first, because a marker has to start on a byte
    // boundary behind all the bits that belong before it.
    int result = info->huffman_reset_func(info);
    if (result < 0) return result;
    result = _outJIFRST(info);
    if (result < 0) return result;
    info->mcus_since_restart = 0;
    return kOk;
}

int process_lossless(qvjpeg_info* info, const std::uint8_t* line, std::uint64_t length) {
    // Samples deeper than 8 bits take two bytes each: 100 pixels of 3 components at 12 bits need
    // 100 * 3 * 2 = 600 bytes.
    const std::uint64_t bytes = std::uint64_t{info->width} * info->channels * (info->bits / 8);
    if (!line || length < bytes) return kInvalid;
    const std::uint64_t n = info->lines_written + 1;
    if (n > info->height) return kPastEnd;
    info->lines_written = n;
    info->line_out = const_cast<std::uint8_t*>(line);
    info->put_line_func(info, line, length);
    int r = info->encode_func(info);
    // Leaves on a failure and also after any line but the last; what follows closes the stream.
    if (r < 1 || n != info->height) return r < 1 ? r : kOk;
    if (info->optimized && (r = runLosslessSecondPass(info)) < 1) return r;
    return flush_and_close(info);
}

}  // namespace

// Codes one MCU row from the sample buffers. For each MCU, mcu_func fills info->blocks from the
// windows, then each block is transformed in place and entropy-coded before the next one is
// touched. Negative results stop the row at once.
int _doCompressJPEG(qvjpeg_info* info) {
    qvjpeg_window windows[4];
    build_windows(info, windows);
    const int n = static_cast<int>(info->channels);
    for (std::uint64_t m = 0; m < info->mcus_per_row; ++m) {
        const int restarted = restart_if_due(info);
        if (restarted < 0) return restarted;
        ++info->mcus_since_restart;
        info->mcu_func(windows, info, info->blocks);
        // The blocks of all components lie one after another, so this pointer runs on across the
        // component loop. With 0x221111 and three components that is 4, 1 and 1 blocks, six in
        // all.
        qvjpeg_block* block = info->blocks;
        for (int c = 0; c < n; ++c) {
            for (int b = 0; b < info->blocks_in_mcu[c]; ++b, ++block) {
                info->fdct_func(info, block, c);
                const int coded = info->huffman_encode_func(info, block, c);
                if (coded < 0) return coded;
            }
            // Moves each window by its own component's MCU width, so subsampled components advance
            // in step with the full-size one.
            windows[c].ptr += info->mcu_width[c];
        }
    }
    return kOk;
}

}  // namespace qvjpeg

using namespace qvjpeg;

// Opens the file with "wb", so an existing one is emptied right away. The context owns the FILE*
// from here until qvjpegenc_end closes it.
qvjpeg_info* qvjpegenc_create(const char* path, const qvjpeg_allocator* allocator, void* user,
                              int* error) {
    FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f) {
        if (error) *error = kOpenFailed;
        return nullptr;
    }
    qvjpeg_info* info = qvjpeg_create_info(allocator, user);
    if (!info) {
        // No context exists to own the file at this point, so it has to be closed here.
        std::fclose(f);
        if (error) *error = kNoMemory;
        return nullptr;
    }
    if (error) *error = kOk;
    info->scale_denom = 1;
    info->put = my_put;
    info->write = my_write;
    info->tell = my_tell;
    info->seek = my_seek;
    info->handle = f;
    return info;
}

// Copies the four callbacks out of funcs, so they are no longer read through that pointer
// afterwards.
qvjpeg_info* qvjpegenc_create_for_writefuncs(const qvjpeg_write_funcs* funcs,
                                             const qvjpeg_allocator* allocator, void* user,
                                             int* error) {
    if (!funcs) {
        if (error) *error = kInvalid;
        return nullptr;
    }
    qvjpeg_info* info = qvjpeg_create_info(allocator, user);
    if (!info) {
        if (error) *error = kNoMemory;
        return nullptr;
    }
    if (error) *error = kOk;
    info->scale_denom = 1;
    info->put = funcs->put;
    info->write = funcs->write;
    info->tell = funcs->tell;
    info->seek = funcs->seek;
    // Evaluated after the callbacks are stored, since the test reads them from info. With the
    // built-in file callbacks the handle is the caller's FILE*, which qvjpegenc_end will close;
    // other callbacks receive user as their handle.
    info->handle = uses_own_file_callbacks(info) ? funcs->handle : user;
    return info;
}

// Checks and records the frame without allocating any buffers. It may be repeated until start
// succeeds, and each successful call returns the frame to baseline with optimised tables off, so
// those options must be set after it.
int qvjpegenc_init(qvjpeg_info* info, std::uint64_t width, std::uint64_t height,
                   std::uint64_t channels, std::uint64_t bits, std::uint32_t sampling,
                   std::uint64_t quality) {
    if (!info) return kInvalid;
    // Once started, the buffers belong to the frame being coded.
    if (info->state == 2) return kWrongState;
    const Sampling* s = find_sampling(sampling);
    // The sampling code must be a listed one for single-channel images too. A height of 0 passes
    // because it means the height is still unknown.
    if (quality > 100 || (channels != 1 && channels != 3) || bits < 2 || bits > 16 || !s ||
        width == 0 || width > 0xFFFF || height > 0xFFFF)
        return kInvalid;
    info->state = 1;
    info->width = static_cast<std::uint16_t>(width);
    info->height = height == 0 ? kOpenHeight : static_cast<std::uint16_t>(height);
    info->channels = channels;
    info->bits_stored = bits;
    // The storage size of a sample, 8 or 16, as opposed to its precision: 12-bit samples are
    // stored in 16.
    info->bits = bits <= 8 ? 8 : 16;
    info->quality = static_cast<std::uint32_t>(quality);
    info->lines_written = 0;
    info->frame_marker = kBaselineMarker;
    set_sampling(info, *s);
    info->reduce_mode = 1;
    info->optimized = 0;
    info->color_difference = channels > 1 ? 1 : 0;
    return kOk;
}

int qvjpegenc_set_color_difference(qvjpeg_info* info, int on) {
    if (info->state != 1) return kWrongState;
    info->color_difference = on && info->channels > 1 ? 1 : 0;
    return kOk;
}

// Switches an initialised frame to lossless coding. Here the predictor only has to fit a byte; a
// value such as 8 passes this check and is refused with -2 by the set-up calls at the end.
int qvjpegenc_set_lossless(qvjpeg_info* info, int optimise, int predictor, int point_transform) {
    if (info->state != 1) return kWrongState;
    // The first sample of a row is predicted by 2^(P - Pt - 1).
    if (point_transform < 0 || point_transform > 15 ||
        point_transform >= static_cast<int>(info->bits_stored) || predictor < 0 || predictor > 255)
        return kInvalid;
    info->frame_marker = kLosslessMarker;
    info->scan_header[13] = static_cast<std::uint8_t>(point_transform);
    info->scan_header[11] = static_cast<std::uint8_t>(predictor);
    info->optimized = optimise ? 1 : 0;
    const int result = _initDiffPred(info);
    return result == kOk ? _initOptHuffTable(info) : result;
}

// DCT frames keep the standard tables.
int qvjpegenc_set_optimize_ht(qvjpeg_info* info, int on) {
    if (info->state != 1) return kWrongState;
    const int result = _initOptHuffTable(info);
    // The flag changes only after the table set-up succeeded, so a refused request leaves the
    // earlier choice in force.
    if (result == kOk) info->optimized = on ? 1 : 0;
    return result;
}

int qvjpegenc_start(qvjpeg_info* info, qvjpeg_table_positions* positions,
                    std::int64_t* restart_interval) {
    if (info->state != 1) return kWrongState;
    const int result = set_up_coding(info, positions, restart_interval);
    // The state stays 1 after a failure, so the caller may call qvjpegenc_init with other settings
    // and start again.
    if (result != kOk) {
        release_coding_state(info);
        return result;
    }
    // Set before the header is written. If that write fails, qvjpegenc_end still sees no lines
    // received and does not try to finish the stream.
    info->state = 2;
    // With optimised tables the header follows the statistics of the last line.
    if (info->frame_marker == kLosslessMarker && info->optimized) return kOk;
    return _outputJIFHeader(info);
}

// Takes one line. Length and height are checked before anything is stored, so a refused line
// changes neither the buffers nor the output.
int qvjpegenc_process(qvjpeg_info* info, const std::uint8_t* line, std::uint64_t length) {
    if (info->state != 2) return kWrongState;
    if (info->frame_marker == kLosslessMarker) return process_lossless(info, line, length);
    if (!line || length < static_cast<std::uint64_t>(info->width) * info->channels) return kInvalid;
    const std::uint64_t n = info->lines_written + 1;
    if (n > info->height) return kPastEnd;
    info->lines_written = n;
    info->put_line_func(info, line, length);
    if (n == info->height) {
        const int coded = code_last_row(info);
        return coded < 1 ? coded : flush_and_close(info);
    }
    if (++info->lines_in_buffer < info->raw_data[0].lines) return kOk;
    _refreshImageBuffers(info);
    info->lines_in_buffer = 0;
    return info->encode_func(info);
}

// Frees the context whatever the outcome and returns the result of finishing the stream, or kOk if
// there was nothing to finish.
int qvjpegenc_end(qvjpeg_info* info) {
    if (!info) return kOk;
    int result = kOk;
    // A stream that received no line gets neither an end marker nor a new height, and one with all
    // its lines was already closed by the last process call.
    if (info->state == 2 && info->lines_written >= 1 && info->lines_written < info->height)
        result = finish_short_stream(info);
    release_coding_state(info);
    release_app_markers(info);
    // The file is closed while info still exists, since the handle and the callbacks tested here
    // are stored in it.
    if (uses_own_file_callbacks(info) && info->handle)
        std::fclose(static_cast<FILE*>(info->handle));
    info->free(info->user, info);
    return result;
}
