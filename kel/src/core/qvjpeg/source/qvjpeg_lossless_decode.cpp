// Lossless decoding: the zrhuff set-up over the frame's DC tables, the input buffer kept far
// enough ahead for whole rows, the row decoders and the per-line drivers.
#include <algorithm>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {
namespace {

// The decoder_info slot is untyped; the cast holds because a lossless context keeps a
// LosslessDecoder there.
LosslessDecoder* decoder_of(qvjpeg_info* info) {
    return static_cast<LosslessDecoder*>(info->decoder_info);
}

std::uint64_t components_of(const qvjpeg_info* info) { return info->channels; }

// Bytes a row may take: 9 a sample while the stream lasts, and past its end up to 8 a sample
// (code, extra bits, stuffing) of the zeros behind the valid bytes, plus the look-ahead.
bool size_input(qvjpeg_info* info, LosslessDecoder* d) {
    // For a width of 100 and 3 components this makes 300 samples, a capacity of 2,700 bytes and an
    // allocation of 2,700 + 2,400 + 32 = 5,132.
    const std::uint64_t samples = std::uint64_t{info->width} * components_of(info);
    std::uint64_t capacity = 0;
    // The product is held to the decode memory limit, so the conversion to a signed capacity and
    // the additions below cannot overflow.
    if (!checked_size(samples, kLosslessBytesPerSample, &capacity)) return false;
    d->capacity = static_cast<std::int64_t>(capacity);
    d->allocated = capacity + 8 * samples + 32;
    d->buffer = static_cast<std::uint8_t*>(allocate_zeroed(info, 1, d->allocated));
    d->cursor = d->buffer;
    return d->buffer != nullptr;
}

// Component j's table sits at position j of the decode info, whatever its identifier.
int build_tables(qvjpeg_info* info, LosslessDecoder* d) {
    // counts[j] becomes the total number of codes in component j's table, which is also the number
    // of symbols zrhuff reads from values[j].
    std::int32_t counts[4] = {};
    const std::uint8_t* bits[4] = {};
    const std::uint8_t* values[4] = {};
    const int n = static_cast<int>(components_of(info));
    for (int j = 0; j < n; ++j) {
        // A component that names no usable table keeps a count of 0 and null pointers; whether
        // that is acceptable is left to zrhuff's result.
        const int id = info->dc_huffman_info_index[j];
        if (id < 0 || id >= info->n_dc_huffman_info || !info->dc_huffman_info[id].length_table)
            continue;
        const qvjpeg_huffman_info& h = info->dc_huffman_info[id];
        bits[j] = h.length_table;
        values[j] = h.value_table;
        for (int l = 0; l < 16; ++l) counts[j] += h.length_table[l];
    }
    // Tries the ordinary layout first and the 16-bit one only when zrhuff answers -3. Each layout
    // has its own size, so the memory is allocated anew for each attempt.
    for (int wide = 0; wide < 2; ++wide) {
        const std::uint64_t size = wide ? zrhuff_CalcDecodeInfoSizeFor16BitsTable(n, counts)
                                        : zrhuff_CalcDecodeInfoSize(n, counts);
        d->huffman = static_cast<zrhuff_decode_info*>(allocate_zeroed(info, 1, size));
        if (!d->huffman) return kNoMemory;
        const int r = wide
                          ? zrhuff_MakeDecodeInfoFor16BitsTable(n, counts, values, bits, d->huffman)
                          : zrhuff_MakeDecodeInfo(n, counts, values, bits, d->huffman);
        if (r == 0) {
            // Recorded because every later row call must use functions of the same layout as the
            // decode info.
            d->wide = wide;
            return kOk;
        }
        // Cleared after the free so that a failed set-up leaves no dangling pointer for
        // termDecodeHuffmanForLossless to free again.
        qvjpeg_free(info, d->huffman);
        d->huffman = nullptr;
        if (r != -3) return kCorrupt;
    }
    return kCorrupt;
}

// Moves the unread bytes to the front and tops the buffer up, so that a whole row can be decoded
// without checking for input on the way.
void refill(qvjpeg_info* info, LosslessDecoder* d, std::int64_t needed) {
    // A valid count of 0 is the state before the first read. After a short read valid differs from
    // capacity, so the rest is decoded as it stands. With a capacity of 2,700, a single-component
    // row needs only 900 and several rows may pass between reads.
    if (d->remaining >= needed || (d->valid != d->capacity && d->valid != 0)) return;
    const std::int64_t kept = std::max<std::int64_t>(d->remaining, 0);
    // The kept bytes may overlap their new place, hence memmove rather than memcpy.
    std::memmove(d->buffer, d->cursor, static_cast<std::uint64_t>(kept));
    std::uint64_t want = static_cast<std::uint64_t>(d->capacity - kept);
    // Never asks for more than the stream has left, so bytes behind the image data are not taken.
    want = std::min(want, info->input_left);
    std::int64_t got = want ? qvjpeg_read(info, d->buffer + kept, want) : 0;
    // Treats a read error as an empty read and keeps an oversized answer from pushing valid past
    // capacity.
    got = std::clamp<std::int64_t>(got, 0, static_cast<std::int64_t>(want));
    info->input_left -= static_cast<std::uint64_t>(got);
    // The kept bytes count as valid again, because offsets now start from the front of the buffer:
    // 2,300 kept and 400 read give 2,700.
    d->remaining = d->valid = kept + got;
    d->cursor = d->buffer;
    d->consumed = 0;
    // Past the end of the stream the row decoders meet zeros, never old bytes.
    if (d->valid < d->capacity)
        std::memset(d->buffer + d->valid, 0, d->allocated - static_cast<std::uint64_t>(d->valid));
}

// The steps every row decode function shares around its zrhuff call.
template <class Call>
int decode_row(qvjpeg_info* info, std::uint64_t components, Call call) {
    // `components` is the number of components coded in this row, which may be 1 even in a frame
    // of three; it sets how much input must be ready before the call.
    LosslessDecoder* d = decoder_of(info);
    // An earlier row already ran past the valid bytes. Stopping here also keeps refill from
    // working with a cursor beyond the data.
    if (d->remaining < 0) return kCorrupt;
    refill(info, d, static_cast<std::int64_t>(info->width * kLosslessBytesPerSample * components));
    *zrhuff_DecodeInputBufPtr(d->huffman) = d->cursor;
    const int r = call(d->huffman, d->cursor);
    // On failure the cursor, consumed and remaining keep their values from before the row.
    if (r != 0) return r;
    // zrhuff moves this pointer on as it decodes, so it now tells where the next row's codes
    // begin.
    const std::uint8_t* p = *zrhuff_DecodeInputBufPtr(d->huffman);
    d->consumed = p - d->buffer;
    // Rebuilt from the offset because p points to const bytes and cursor does not.
    d->cursor = d->buffer + d->consumed;
    // With 500 valid bytes and 512 consumed, remaining is -12: the row was partly decoded from the
    // zero tail and is reported as corrupt.
    d->remaining = d->valid - d->consumed;
    return d->remaining < 0 ? kCorrupt : kOk;
}

// Only the fused row functions use this; it is set in initDecodeHuffmanForLossless under the same
// condition as fused.
std::int32_t* flag_of(qvjpeg_info* info) { return decoder_of(info)->first_flag; }
// The caller's line is a byte pointer; 16-bit rows are written to it as words.
std::uint16_t* words(std::uint8_t* line) { return reinterpret_cast<std::uint16_t*>(line); }

// The plain row functions write differences, not samples; run_line reconstructs the samples
// afterwards. Their component argument is unused except in the select versions.
int decodeHuffmanForLosslessJPEG1ChannelRow(qvjpeg_info* info, qvjpeg_block* b, int) {
    return decode_row(info, 1, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffman1ChannelRow(info->width, 0, h, in, rows_of(b)->rows[0]);
    });
}
int decodeHuffmanForLosslessJPEG3ChannelsRow(qvjpeg_info* info, qvjpeg_block* b, int) {
    return decode_row(info, 3, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffman3ChannelsRow(info->width, h, in, rows_of(b)->rows);
    });
}
int decodeHuffmanForLosslessJPEG4ChannelsRow(qvjpeg_info* info, qvjpeg_block* b, int) {
    return decode_row(info, 4, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffman4ChannelsRow(info->width, h, in, rows_of(b)->rows);
    });
}
// Decodes one component from a scan of its own: c picks both the table position in the decode info
// and the destination row, and input is sized for one component.
int decodeHuffmanForLosslessJPEGSelectChannelRow(qvjpeg_info* info, qvjpeg_block* b, int c) {
    return decode_row(info, 1, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffman1ChannelRow(info->width, c, h, in, rows_of(b)->rows[c]);
    });
}
int decodeHuffmanForLosslessJPEG1ChannelRow16BitsTable(qvjpeg_info* info, qvjpeg_block* b, int) {
    return decode_row(info, 1, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffman1ChannelRowFor16BitsTable(info->width, 0, h, in,
                                                             rows_of(b)->rows[0]);
    });
}
int decodeHuffmanForLosslessJPEG3ChannelsRow16BitsTable(qvjpeg_info* info, qvjpeg_block* b, int) {
    return decode_row(info, 3, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffman3ChannelsRowFor16BitsTable(info->width, 0, h, in,
                                                              rows_of(b)->rows);
    });
}
int decodeHuffmanForLosslessJPEG4ChannelsRowFor16BitsTable(qvjpeg_info* info, qvjpeg_block* b,
                                                           int) {
    return decode_row(info, 4, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffman4ChannelsRowFor16BitsTable(info->width, 0, h, in,
                                                              rows_of(b)->rows);
    });
}
int decodeHuffmanForLosslessJPEGSelectChannelRowFor16BitsTable(qvjpeg_info* info, qvjpeg_block* b,
                                                               int c) {
    return decode_row(info, 1, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffman1ChannelRowFor16BitsTable(info->width, c, h, in,
                                                             rows_of(b)->rows[c]);
    });
}
// The fused row functions decode and undo the prediction in one pass, straight into the caller's
// line. They need the first-row flag because the prediction starts differently there.
int decodeHuffmanForLosslessJPEG8Bits1Channel1PredictorRow(qvjpeg_info* info, qvjpeg_block* b,
                                                           int) {
    return decode_row(info, 1, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffmanReconstPred8Bits1ChannelRow(info->width, 0, h, in,
                                                               rows_of(b)->line, flag_of(info));
    });
}
int decodeHuffmanForLosslessJPEG8Bits3Channels1PredictorRow(qvjpeg_info* info, qvjpeg_block* b,
                                                            int) {
    return decode_row(info, 3, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffmanReconstPred8Bits3ChannelsRow(info->width, h, in,
                                                                rows_of(b)->line, flag_of(info));
    });
}
int decodeHuffmanForLosslessJPEG8Bits4Channels1PredictorRow(qvjpeg_info* info, qvjpeg_block* b,
                                                            int) {
    return decode_row(info, 4, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffmanReconstPred8Bits4ChannelsRow(info->width, h, in,
                                                                rows_of(b)->line, flag_of(info));
    });
}
int decodeHuffmanForLosslessJPEG16Bits1Channel1PredictorRow(qvjpeg_info* info, qvjpeg_block* b,
                                                            int) {
    return decode_row(info, 1, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffmanReconstPred16Bits1ChannelRow(
            info->width, 0, h, in, words(rows_of(b)->line), flag_of(info));
    });
}
int decodeHuffmanForLosslessJPEG16Bits3Channels1PredictorRow(qvjpeg_info* info, qvjpeg_block* b,
                                                             int) {
    return decode_row(info, 3, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffmanReconstPred16Bits3ChannelsRow(
            info->width, h, in, words(rows_of(b)->line), flag_of(info));
    });
}
int decodeHuffmanForLosslessJPEG16Bits4Channels1PredictorRow(qvjpeg_info* info, qvjpeg_block* b,
                                                             int) {
    return decode_row(info, 4, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffmanReconstPred16Bits4ChannelsRow(
            info->width, h, in, words(rows_of(b)->line), flag_of(info));
    });
}
int decodeHuffmanForLosslessJPEG16Bits1Channel1PredictorRow16BitsTable(qvjpeg_info* info,
                                                                       qvjpeg_block* b, int) {
    return decode_row(info, 1, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffmanReconstPred16Bits1ChannelRowFor16BitsTable(
            info->width, 0, h, in, words(rows_of(b)->line), flag_of(info));
    });
}
int decodeHuffmanForLosslessJPEG16Bits3Channels1PredictorRow16BitsTable(qvjpeg_info* info,
                                                                        qvjpeg_block* b, int) {
    return decode_row(info, 3, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffmanReconstPred16Bits3ChannelsRowFor16BitsTable(
            info->width, h, in, words(rows_of(b)->line), flag_of(info));
    });
}
int decodeHuffmanForLosslessJPEG16Bits4Channels1PredictorRow16BitsTable(qvjpeg_info* info,
                                                                        qvjpeg_block* b, int) {
    return decode_row(info, 4, [&](zrhuff_decode_info* h, const std::uint8_t* in) {
        return zrhuff_DecodeHuffmanReconstPred16Bits4ChannelsRowFor16BitsTable(
            info->width, h, in, words(rows_of(b)->line), flag_of(info));
    });
}

// One row function per layout and component count: {1, 3, 4, select}.
struct RowChoice {
    // The fourth entry is for a context that decodes a single component of a frame with several.
    qvjpeg_block_status_func plain[4];
    // No select entry here or in fused16, because fused decoding is set up only when
    // component_index is negative.
    qvjpeg_block_status_func fused8[3];
    qvjpeg_block_status_func fused16[3];
};

constexpr RowChoice kNarrowRows = {
    {decodeHuffmanForLosslessJPEG1ChannelRow, decodeHuffmanForLosslessJPEG3ChannelsRow,
     decodeHuffmanForLosslessJPEG4ChannelsRow, decodeHuffmanForLosslessJPEGSelectChannelRow},
    {decodeHuffmanForLosslessJPEG8Bits1Channel1PredictorRow,
     decodeHuffmanForLosslessJPEG8Bits3Channels1PredictorRow,
     decodeHuffmanForLosslessJPEG8Bits4Channels1PredictorRow},
    {decodeHuffmanForLosslessJPEG16Bits1Channel1PredictorRow,
     decodeHuffmanForLosslessJPEG16Bits3Channels1PredictorRow,
     decodeHuffmanForLosslessJPEG16Bits4Channels1PredictorRow}};

// There is no fused 8-bit function for this layout, so resetHuffmanDecodeForLossless must send
// that combination to the plain rows and never call these null entries.
constexpr RowChoice kWideRows = {
    {decodeHuffmanForLosslessJPEG1ChannelRow16BitsTable,
     decodeHuffmanForLosslessJPEG3ChannelsRow16BitsTable,
     decodeHuffmanForLosslessJPEG4ChannelsRowFor16BitsTable,
     decodeHuffmanForLosslessJPEGSelectChannelRowFor16BitsTable},
    {nullptr, nullptr, nullptr},
    {decodeHuffmanForLosslessJPEG16Bits1Channel1PredictorRow16BitsTable,
     decodeHuffmanForLosslessJPEG16Bits3Channels1PredictorRow16BitsTable,
     decodeHuffmanForLosslessJPEG16Bits4Channels1PredictorRow16BitsTable}};

// Maps the component count to its place in RowChoice; 2 or any count above 4 gives -1, which the
// reset turns into kUnsupported.
int count_slot(std::uint64_t n) { return n == 1 ? 0 : n == 3 ? 1 : n == 4 ? 2 : -1; }

// Pointers into the context's image buffers, gathered anew for each line; nothing here is owned.
struct LineRows {
    std::uint16_t* current[4];
    std::uint16_t* previous[4];
    std::uint16_t* difference[4];
    std::uint64_t widths[4];
};

// Rows of the components this context decodes; the others stay null.
LineRows line_rows(qvjpeg_info* info) {
    LineRows r{};
    for (int c = 0; c < static_cast<int>(info->channels); ++c) {
        // Set for skipped components too, so the widths array is complete when it goes to the
        // predictor.
        r.widths[c] = info->width;
        if (info->component_index >= 0 && info->component_index != c) continue;
        const qvjpeg_image_buffer& b = info->raw_data[c];
        r.current[c] = row_at(b, 0);
        r.previous[c] = row_at(b, 1);
        r.difference[c] = row_at(b, 2);
    }
    return r;
}

// One line of any driver; `out` are the rows reconstruction writes (null: fused decoding).
int run_line(qvjpeg_info* info, std::int32_t* flag, LosslessRows* record, int component,
             std::uint16_t* const* out) {
    // Also covers a call after the last row, when the index has reached height, before any input
    // is touched.
    if (info->mcu_row_index >= info->height) return kPastEnd;
    // Tells the predictor that no usable row lies above this one.
    if (info->mcu_row_index == 0) *flag = 1;
    const int decoded = info->huffman_decode_func(info, as_block(record), component);
    // Any result that is not positive marks the line as damaged, but the function carries on so
    // that the row count and restart position stay in step.
    int result = decoded > 0 ? kOk : kDamaged;
    // In lossless data the count advances by the samples of a row. With a width of 640 and an
    // interval of 1,280, a marker is read after every second row.
    info->mcus_since_restart += info->width;
    // No marker follows the last interval of a scan: the next scan's header may.
    const bool last_row = info->mcu_row_index + 1 == info->height;
    if (info->restart_interval > 0 && !last_row &&
        info->mcus_since_restart == static_cast<std::uint64_t>(info->restart_interval)) {
        info->mcus_since_restart = 0;
        // The entropy state is reset before the marker is read, so the next interval starts fresh
        // even if the marker turns out to be missing.
        info->huffman_reset_func(info);
        if (info->input_rst_func(info) < 0) {
            // The expected marker was not there: the skip function is called and the line reported
            // as damaged, though its samples are still kept below.
            info->skip_rst_func(info);
            result = kDamaged;
        }
    }
    if (out) {
        LineRows rows = line_rows(info);
        const int n = static_cast<int>(info->channels);
        // A row that decoded is kept even when the marker after it was missing.
        if (decoded > 0) {
            // The slot is type-erased; the function stored there must have exactly the
            // ReconstructPredFunc signature.
            const auto reconstruct =
                reinterpret_cast<ReconstructPredFunc>(info->reconstruct_pred_func);
            // Must run before the flag is raised again below, since this row still belongs to the
            // interval that has just ended.
            reconstruct(info, record->rows, rows.previous, out, n, rows.widths, flag);
        }
        for (int c = 0; c < n; ++c) {
            // Null marks a component this context does not decode; its output and previous rows
            // are null as well.
            if (!record->rows[c]) continue;
            // The finished row becomes the previous row of the next line. It is copied rather than
            // swapped because the output may be the caller's own line. After a failed row the
            // previous row stays as it was, and the output is filled with bytes of 0x80, so each
            // sample reads 0x8080.
            if (decoded > 0)
                std::memcpy(rows.previous[c], out[c], info->width * 2);
            else
                std::memset(out[c], 0x80, info->width * 2);
        }
    }
    // The counter is 0 here just after a restart, so the next row is predicted as a first row. It
    // is raised whether or not the marker was found.
    if (info->mcus_since_restart == 0) *flag = 1;
    ++info->mcu_row_index;
    return result;
}

// Passes no output rows, so run_line skips reconstruction. The flag it raises is the one
// first_flag points at, which is how the fused zrhuff calls learn of a restart.
int fused_line(qvjpeg_info* info) {
    LosslessRows record{{}, info->line_out};
    return run_line(info, &info->pre_dc_value[0], &record, 0, nullptr);
}

}  // namespace

// Set-up order matters: the input buffer and tables must exist before the closing reset, which
// reads wide and initialises the zrhuff state. On failure, what was allocated stays in the decoder
// for termDecodeHuffmanForLossless to release.
int initDecodeHuffmanForLossless(qvjpeg_info* info) {
    LosslessDecoder* d = decoder_of(info);
    info->huffman_reset_func = resetHuffmanDecodeForLossless;
    _initReadRSTForLossless(info);
    if (!size_input(info, d)) return kNoMemory;
    const int built = build_tables(info, d);
    if (built != kOk) return built;
    const int p = static_cast<int>(info->bits_stored);
    // In a lossless scan the Ss field holds the predictor number. Fused decoding covers predictor
    // 1 without a point transform, for all components together, at 8 or 16 bits; a 12-bit frame
    // takes the plain path.
    if (scan_ss(info) == 1 && point_transform(info) == 0 && info->component_index < 0 &&
        (p == 8 || p == 16)) {
        d->fused = 1;
        d->first_flag = &info->pre_dc_value[0];
    }
    return info->huffman_reset_func(info);
}

// Chooses the row function from layout, depth and component count, then restarts the zrhuff state.
// The choice depends on nothing that run_line changes, so repeating it at a restart gives the same
// function. The input cursor is not moved.
int resetHuffmanDecodeForLossless(qvjpeg_info* info) {
    LosslessDecoder* d = decoder_of(info);
    const int slot = count_slot(info->channels);
    if (slot < 0) return kUnsupported;
    const RowChoice& rows = d->wide ? kWideRows : kNarrowRows;
    // Cleared first so that every plain choice leaves it at 0; the driver choice relies on it.
    info->huffpred = 0;
    // 8-bit samples with 16-bit-layout tables have no fused function and fall through to the plain
    // rows, although fused stays set.
    if (d->fused && !(d->wide && info->bits_stored == 8)) {
        info->huffman_decode_func = info->bits_stored == 8 ? rows.fused8[slot] : rows.fused16[slot];
        info->huffpred = 1;
    } else {
        // A frame of one component uses the ordinary single-component function even when a
        // component is selected.
        const bool select = info->component_index >= 0 && slot > 0;
        info->huffman_decode_func = rows.plain[select ? 3 : slot];
    }
    zrhuff_DecodeHuffmanStateInit(d->huffman);
    return kOk;
}

// Does nothing when no decoder was attached. The LosslessDecoder structure itself is not freed,
// and its pointers are cleared so that nothing later reaches the released memory.
void termDecodeHuffmanForLossless(qvjpeg_info* info) {
    LosslessDecoder* d = decoder_of(info);
    if (!d) return;
    qvjpeg_free(info, d->huffman);
    qvjpeg_free(info, d->buffer);
    d->huffman = nullptr;
    d->buffer = d->cursor = nullptr;
}

// The three fused drivers are the same; the row function chosen at reset accounts for the
// component count.
int _doDecompressLosslessJPEGGrayPred1Row(qvjpeg_info* info) { return fused_line(info); }
int _doDecompressLosslessJPEG3ChannelsPred1Row(qvjpeg_info* info) { return fused_line(info); }
int _doDecompressLosslessJPEG4ChannelsPred1Row(qvjpeg_info* info) { return fused_line(info); }

// Reconstructs 16-bit samples straight into the caller's line, which spares a copy from the
// current row. Only the difference and previous rows of the context are used.
int _doDecompressLosslessJPEGGrayRow(qvjpeg_info* info) {
    LineRows rows = line_rows(info);
    LosslessRows record{{rows.difference[0]}, nullptr};
    std::uint16_t* out[4] = {words(info->line_out)};
    return run_line(info, &info->pre_dc_value[0], &record, 0, out);
}

// Leaves the samples in the current row of each component, not in the caller's line. Components
// that are not decoded have null rows and are passed over.
int _doDecompressLosslessJPEGRow(qvjpeg_info* info) {
    LineRows rows = line_rows(info);
    LosslessRows record{};
    std::copy(rows.difference, rows.difference + 4, record.rows);
    return run_line(info, &info->pre_dc_value[0], &record, 0, rows.current);
}

// Works on component k alone, with its own first-row flag in pre_dc_value[k]. The other entries of
// the record stay null, so run_line leaves those components untouched.
int _doDecompressLosslessJPEGNonInterleaveRow(qvjpeg_info* info) {
    const int k = info->component_index;
    LineRows rows = line_rows(info);
    LosslessRows record{};
    record.rows[k] = rows.difference[k];
    return run_line(info, &info->pre_dc_value[k], &record, k, rows.current);
}

// The order of the tests matters: the fused case comes first, because its row functions expect a
// caller's line in the record and would find null there under the other drivers.
qvjpeg_context_func chooseLosslessDecodeDriver(const qvjpeg_info* info) {
    if (info->huffpred == 1) {
        if (info->channels == 1) return _doDecompressLosslessJPEGGrayPred1Row;
        return info->channels == 3 ? _doDecompressLosslessJPEG3ChannelsPred1Row
                                   : _doDecompressLosslessJPEG4ChannelsPred1Row;
    }
    // Tested before component_index, so a single-component 16-bit frame writes to the caller's
    // line even when a component is selected.
    if (info->channels == 1 && info->bits == 16) return _doDecompressLosslessJPEGGrayRow;
    if (info->component_index >= 0) return _doDecompressLosslessJPEGNonInterleaveRow;
    return _doDecompressLosslessJPEGRow;
}

}  // namespace qvjpeg
