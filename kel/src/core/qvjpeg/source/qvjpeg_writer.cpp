// Code-stream writer: the marker segments from SOI to the scan header, restart markers, EOI,
// and the APP segments an encoder carries.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

constexpr int kMarkerPrefix = 0xFF;
// Payload sizes only. The two bytes of the length field are added when the segment is written, so
// a 14-byte payload goes out with a length of 16.
constexpr std::uint16_t kJfifLength = 14;
constexpr std::uint16_t kG3faxLength = 10;

// A byte whose failure ends the segment.
bool guarded(qvjpeg_info* info, int byte) { return qvjpeg_put_char(info, byte) != 0; }

// A short write counts as failure, since the returned count must equal n exactly. An error value
// below zero fails the same test.
bool guarded_block(qvjpeg_info* info, const void* data, std::uint64_t n) {
    return qvjpeg_write(info, data, n) == static_cast<std::int64_t>(n);
}

bool marker(qvjpeg_info* info, int code) {
    qvjpeg_put_char(info, kMarkerPrefix);
    return guarded(info, code);
}

// A stream without tell has no positions to report.
std::int64_t position(qvjpeg_info* info) {
    return qvjpeg_has_tellfunc(info) ? qvjpeg_tell(info) : -1;
}

void record_position(qvjpeg_info* info, int slot) {
    // A null slot means no position is wanted for it. Without a tell function the -1 is stored as
    // the largest unsigned 64-bit value.
    if (info->table_pos[slot]) *info->table_pos[slot] = static_cast<std::uint64_t>(position(info));
}

int write_app_segments(qvjpeg_info* info) {
    for (std::uint64_t i = 0; i < info->n_app_markers; ++i) {
        const qvjpeg_app_marker& app = info->app_markers[i];
        if (!marker(info, app.marker & 0xFF)) return kIoFailed;
        // The length field counts its own two bytes. qvjpegenc_set_app_marker caps the payload at
        // 65533, so the sum still fits 16 bits.
        qvjpeg_put_short(info, app.length + 2);
        if (!guarded_block(info, app.data, app.length)) return kIoFailed;
    }
    return kOk;
}

// All tables share one segment. Each takes 65 bytes, an id byte and 64 values, so two tables give
// a length of 2 * 65 + 2 = 132.
int write_dqt(qvjpeg_info* info) {
    qvjpeg_put_char(info, kMarkerPrefix);
    qvjpeg_put_char(info, 0xDB);
    qvjpeg_put_short(info, info->n_qtables * 65 + 2);
    const std::int32_t* zigzag = _getZigzagTable();
    for (int t = 0; t < info->n_qtables; ++t) {
        // The position is taken before the table is written, so it points at the id byte. Huffman
        // positions differ: they point past the id, at the counts.
        if (t == 0) record_position(info, 0);
        if (t == 1) {
            record_position(info, 1);
            record_position(info, 2);
        }
        std::uint8_t segment[65];
        segment[0] = t == 0 ? 0x00 : 0x01;
        const std::int32_t* values = info->qtable[t == 0 ? 0 : 1].value;
        // Output place k takes the entry at zigzag[k], which turns the stored order into stream
        // order. Entries have to fit a byte, because the cast keeps only the low eight bits.
        for (int k = 0; k < 64; ++k) segment[1 + k] = static_cast<std::uint8_t>(values[zigzag[k]]);
        if (!guarded_block(info, segment, sizeof(segment))) return kIoFailed;
    }
    return kOk;
}

void write_dri(qvjpeg_info* info) {
    // Zero or a negative interval means no restarts, and the segment is left out altogether.
    if (info->restart_interval <= 0) return;
    qvjpeg_put_char(info, kMarkerPrefix);
    qvjpeg_put_char(info, 0xDD);
    qvjpeg_put_short(info, 4);
    qvjpeg_put_short(info, static_cast<int>(info->restart_interval));
}

int write_sof(qvjpeg_info* info) {
    const int n = static_cast<int>(info->channels);
    if (!marker(info, info->frame_marker & 0xFF)) return kIoFailed;
    // Eight fixed bytes (length 2, precision 1, height 2, width 2, component count 1) plus three
    // for each component: 17 for three components.
    qvjpeg_put_short(info, 3 * n + 8);
    qvjpeg_put_char(info, static_cast<int>(info->bits_stored));
    // Has to stay directly before the height is put, so that it holds the offset of the first
    // height byte. It is -1 for a stream without tell.
    info->sof_height_pos = static_cast<std::int32_t>(position(info));
    qvjpeg_put_short(info, info->height);
    qvjpeg_put_short(info, info->width);
    qvjpeg_put_char(info, n);
    for (int c = 0; c < n; ++c) {
        // Component ids count from 1. write_sos numbers them the same way, and the two must agree
        // for a decoder to match the scan to the frame.
        qvjpeg_put_char(info, c + 1);
        if (info->frame_marker == kLosslessMarker) {
            // Lossless coding has no quantisation and this writer does not subsample it: factors
            // 1x1 and table 0 for each component.
            qvjpeg_put_char(info, 0x11);
            if (!guarded(info, 0)) return kIoFailed;
            continue;
        }
        // Sampling factors in blocks of 8 samples, horizontal in the high four bits. A component
        // with 16 by 8 samples in the MCU gives 2 * 16 + 1 = 0x21.
        qvjpeg_put_char(info, (info->mcu_width[c] / 8) * 16 + info->mcu_height[c] / 8);
        if (!guarded(info, info->qtable_index[c])) return kIoFailed;
    }
    return kOk;
}

int write_sos(qvjpeg_info* info) {
    const int n = static_cast<int>(info->channels);
    qvjpeg_put_char(info, kMarkerPrefix);
    qvjpeg_put_char(info, 0xDA);
    // Six fixed bytes (length 2, component count 1, three closing parameters) plus two for each
    // component: 12 for three components.
    qvjpeg_put_short(info, 2 * n + 6);
    qvjpeg_put_char(info, n);
    for (int c = 0; c < n; ++c) {
        qvjpeg_put_char(info, c + 1);
        // DC table in the high four bits, AC table in the low four. The indexes refer to the ids
        // that _outJIFDHT hands out, counted separately for DC and AC.
        qvjpeg_put_char(info, info->dc_huffman_info_index[c] * 16 + info->ac_huffman_info_index[c]);
    }
    if (info->frame_marker == kLosslessMarker) {
        // Ss is the predictor, Se 0, Ah and Al as set.
        qvjpeg_put_char(info, info->scan_header[11]);
        qvjpeg_put_char(info, 0);
        return guarded(info, info->scan_header[13]) ? kOk : kIoFailed;
    }
    // The stored header is brought in line with the bytes written below: a sequential scan covers
    // coefficients 0 to 63 with no successive approximation.
    info->scan_header[11] = 0;
    info->scan_header[12] = 63;
    info->scan_header[13] = 0;
    qvjpeg_put_char(info, 0);
    qvjpeg_put_char(info, 63);
    return guarded(info, 0) ? kOk : kIoFailed;
}

// counts[l] is the number of codes of length l + 1, so the sum is the number of value bytes that
// follow the 16 counts.
std::uint64_t value_count(const std::uint8_t* counts) {
    std::uint64_t n = 0;
    for (int l = 0; l < 16; ++l) n += counts[l];
    return n;
}

// Stream positions of table j's counts: DC and AC of component 0, then of components 1 and 2.
void record_huffman_position(qvjpeg_info* info, int j) {
    // A lossless frame's tables are the DC tables of components 0 to 2 in turn.
    if (info->frame_marker == kLosslessMarker) {
        if (j < 3) record_position(info, 3 + j);
        return;
    }
    // Indexed by table, which relies on the order DC, AC, DC, AC and on j below 4. Table 2 fills
    // slots 4 and 5 because two components share it; -1 marks an unused second place.
    static constexpr int kSlots[4][2] = {{3, -1}, {6, -1}, {4, 5}, {7, 8}};
    for (int slot : kSlots[j]) {
        if (slot >= 0) record_position(info, slot);
    }
}

// The 14-byte JFIF or 10-byte G3FAX payload.
void fill_jfif(std::uint8_t* p, std::uint16_t x_density, std::uint16_t y_density) {
    // Version 1.2, density unit 1 (dots per inch), no thumbnail. Densities go high byte first: 300
    // becomes 0x01, 0x2C.
    const std::uint8_t payload[kJfifLength] = {'J',
                                               'F',
                                               'I',
                                               'F',
                                               0,
                                               1,
                                               2,
                                               1,
                                               static_cast<std::uint8_t>(x_density >> 8),
                                               static_cast<std::uint8_t>(x_density),
                                               static_cast<std::uint8_t>(y_density >> 8),
                                               static_cast<std::uint8_t>(y_density),
                                               0,
                                               0};
    std::memcpy(p, payload, kJfifLength);
}

void fill_g3fax(std::uint8_t* p, std::uint16_t resolution) {
    const std::uint8_t payload[kG3faxLength] = {'G',
                                                '3',
                                                'F',
                                                'A',
                                                'X',
                                                0,
                                                0x07,
                                                0xCA,
                                                static_cast<std::uint8_t>(resolution >> 8),
                                                static_cast<std::uint8_t>(resolution)};
    std::memcpy(p, payload, kG3faxLength);
}

// Header and payload share one allocation, so a single qvjpeg_free of the entry releases both and
// data must not be freed by itself. The payload is left unfilled for the caller.
qvjpeg_app_marker* new_marker_block(qvjpeg_info* info, std::uint32_t code, std::uint16_t length) {
    auto* entry =
        static_cast<qvjpeg_app_marker*>(qvjpeg_malloc(info, sizeof(qvjpeg_app_marker) + length));
    if (!entry) return nullptr;
    entry->marker = code;
    entry->length = length;
    entry->data = reinterpret_cast<std::uint8_t*>(entry + 1);
    return entry;
}

// Replaces every held segment with the one given (JFIF or G3FAX).
int set_only_marker(qvjpeg_info* info, qvjpeg_app_marker* entry) {
    // Tested before anything is released, so a failed allocation leaves the held segments in
    // place.
    if (!entry) return kNoMemory;
    release_app_markers(info);
    const int result = info->state == 1 ? qvjpegenc_set_app_marker(info, entry) : kWrongState;
    // The list holds its own copy of the payload by now, so the temporary entry can go whether or
    // not it was accepted.
    qvjpeg_free(info, entry);
    return result;
}

}  // namespace

// Writes the segments in stream order and stops at the first reported failure. SOI must come
// first, APP segments directly after it, where JFIF readers look for theirs, and the scan header
// last, because coded data follows it.
int _outputJIFHeader(qvjpeg_info* info) {
    if (!marker(info, 0xD8)) return kIoFailed;
    if (info->frame_marker == kLosslessMarker) {
        // Lossless frames carry neither APP nor DQT segments.
        const int tables = _outJIFDHT(info);
        if (tables != kOk) return tables;
        write_dri(info);
        const int frame = write_sof(info);
        return frame == kOk ? write_sos(info) : frame;
    }
    int result = write_app_segments(info);
    if (result == kOk) result = _outJIFDHT(info);
    if (result == kOk) result = write_dqt(info);
    if (result != kOk) return result;
    write_dri(info);
    result = write_sof(info);
    return result == kOk ? write_sos(info) : result;
}

int _outJIFDHT(qvjpeg_info* info) {
    qvjpeg_put_char(info, kMarkerPrefix);
    qvjpeg_put_char(info, 0xC4);
    // With no tables the segment is still written, holding nothing but its own length.
    if (info->dht_num <= 0) {
        qvjpeg_put_short(info, 2);
        return kOk;
    }
    // Each table costs 17 bytes, an id and 16 counts, plus its values. Four tables with 12, 162,
    // 12 and 162 values give 2 + 68 + 348 = 418.
    std::uint64_t length = 2 + 17 * static_cast<std::uint64_t>(info->dht_num);
    for (int j = 0; j < info->dht_num; ++j) length += value_count(info->dht_length_table[j]);
    qvjpeg_put_short(info, static_cast<int>(length));
    // The high four bits hold the class, the low four the number within it. Tables in the order
    // DC, AC, DC, AC get ids 0x00, 0x10, 0x01, 0x11.
    int next_dc = 0x00, next_ac = 0x10;
    for (int j = 0; j < info->dht_num; ++j) {
        const int id = info->dht_is_dc[j] ? next_dc++ : next_ac++;
        if (!guarded(info, id)) return kIoFailed;
        record_huffman_position(info, j);
        if (!guarded_block(info, info->dht_length_table[j], 16) ||
            !guarded_block(info, info->dht_value_table[j], value_count(info->dht_length_table[j])))
            return kIoFailed;
    }
    return kOk;
}

int _outJIFRST(qvjpeg_info* info) {
    // Restart markers cycle through 0xD0 to 0xD7: a counter of 10 writes 0xD2. The counter moves
    // on only after a successful write.
    if (!marker(info, 0xD0 + static_cast<int>(info->rst_counter % 8))) return kIoFailed;
    ++info->rst_counter;
    return kOk;
}

int _outJIFEOI(qvjpeg_info* info) { return marker(info, 0xD9) ? kOk : kIoFailed; }

void release_app_markers(qvjpeg_info* info) {
    for (std::uint64_t i = 0; i < info->n_app_markers; ++i) {
        qvjpeg_free(info, info->app_markers[i].data);
        // Clearing the entry drops the freed pointer, and the count of zero below makes a second
        // call do nothing.
        info->app_markers[i] = {};
    }
    info->n_app_markers = 0;
}

}  // namespace qvjpeg

int qvjpegenc_set_jfif_attributes(qvjpeg_info* info, std::uint64_t x_density,
                                  std::uint64_t y_density) {
    // Only the low 16 bits are tested, as only those reach the payload. 65536 is refused like 0,
    // while 65836 would be written as 300.
    if (!info || (x_density & 0xFFFF) == 0 || (y_density & 0xFFFF) == 0) return qvjpeg::kInvalid;
    return qvjpeg::set_only_marker(info, qvjpegenc_create_jfif_marker(info, x_density, y_density));
}

int qvjpegenc_set_g3fax_attributes(qvjpeg_info* info, std::uint64_t resolution) {
    if (!info || (resolution & 0xFFFF) == 0) return qvjpeg::kInvalid;
    return qvjpeg::set_only_marker(info, qvjpegenc_create_g3fax_marker(info, resolution));
}

// The caller owns the returned block and releases it with one qvjpeg_free; null means the
// allocation failed. Densities are not checked here, only in qvjpegenc_set_jfif_attributes.
qvjpeg_app_marker* qvjpegenc_create_jfif_marker(qvjpeg_info* info, std::uint64_t x_density,
                                                std::uint64_t y_density) {
    qvjpeg_app_marker* entry = qvjpeg::new_marker_block(info, 0xE0, qvjpeg::kJfifLength);
    if (entry)
        qvjpeg::fill_jfif(entry->data, static_cast<std::uint16_t>(x_density),
                          static_cast<std::uint16_t>(y_density));
    return entry;
}

qvjpeg_app_marker* qvjpegenc_create_g3fax_marker(qvjpeg_info* info, std::uint64_t resolution) {
    qvjpeg_app_marker* entry = qvjpeg::new_marker_block(info, 0xE1, qvjpeg::kG3faxLength);
    if (entry) qvjpeg::fill_g3fax(entry->data, static_cast<std::uint16_t>(resolution));
    return entry;
}

int qvjpegenc_set_app_marker(qvjpeg_info* info, const qvjpeg_app_marker* entry) {
    if (!info || info->state != 1) return qvjpeg::kWrongState;
    // The segment length field holds the payload and itself.
    if (!entry || (entry->length > 0 && !entry->data) || entry->length > 0xFFFF - 2 ||
        entry->marker < 0xE0 || entry->marker > 0xEF)
        return qvjpeg::kInvalid;
    // A full list stores nothing and returns 0, so the count from qvjpegenc_get_n_app_markers
    // shows whether the segment was added.
    if (info->n_app_markers >= kQvjpegMaxAppMarkers) return 0;
    // An empty payload still gets one byte, so a null result can only mean failure and each held
    // entry has a block of its own to free.
    auto* copy = static_cast<std::uint8_t*>(qvjpeg_malloc(info, entry->length ? entry->length : 1));
    if (!copy) return qvjpeg::kNoMemory;
    if (entry->length > 0) std::memcpy(copy, entry->data, entry->length);
    // Added only once the copy exists, so a failure leaves the list unchanged. The caller keeps
    // ownership of entry; release_app_markers frees the copy.
    info->app_markers[info->n_app_markers++] = {entry->marker, entry->length, copy};
    return qvjpeg::kOk;
}

// Unlike the setters, this reads info without a null test, so it needs a valid one.
std::uint64_t qvjpegenc_get_n_app_markers(const qvjpeg_info* info) { return info->n_app_markers; }
