// Code-stream reader: frame header, scan header, restart interval and line count.
#include <algorithm>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// Parses the frame header, scan header, restart interval and line count into info. The frame
// header fixes the frame kind, component ids and channel count that the scan header then checks
// its selectors against, and the Huffman tables a scan names must already be loaded. Both headers
// are also written back as bytes, into frame_header and scan_header, holding the values finally
// accepted rather than those read. A frame without a height makes the reader look ahead for the
// line count and then seek back.
constexpr int kEOI = 0xD9, kDNL = 0xDC;

bool precision_allowed(int marker, int p) {
    if (marker == kBaselineMarker) return p == 8;
    if (marker == 0xC1 || marker == kProgressiveMarker) return p == 8 || p == 12;
    return p >= 2 && p <= 16;
}

// A frame of height 0 takes its height from the DNL segment after the first scan.
int height_from_dnl(qvjpeg_info* info) {
    // The search runs past data that must be read again, so input that cannot report and restore
    // its position is refused.
    if (info->input_buffer || !info->tell || !info->seek) return kIoFailed;
    // The caller has read the fixed fields but not the component specifications, so this is where
    // its reading resumes after the seek.
    const std::int64_t here = qvjpeg_tell(info);
    if (here < 0) return kIoFailed;
    for (;;) {
        const int m = _searchNextMarker(info);
        if (m < 0) return m;
        if (m == kEOI) return kMalformed;
        if (m == kDNL) break;
    }
    const int r = _inDNLData(info);
    if (r <= 0) return r;
    return qvjpeg_seek(info, here) < 0 ? kIoFailed : kOk;
}

// Expects n of at most 4, which the frame header checks beforehand. The maxima need a full pass of
// their own before a ratio can be formed.
int store_components(qvjpeg_info* info, const std::uint8_t* bytes, int n) {
    int h_max = 0, v_max = 0;
    int h[4] = {}, v[4] = {};
    for (int i = 0; i < n; ++i) {
        info->component_id[i] = bytes[3 * i];
        h[i] = bytes[3 * i + 1] >> 4;
        v[i] = bytes[3 * i + 1] & 0x0F;
        info->qtable_index[i] = bytes[3 * i + 2];
        h_max = std::max(h_max, h[i]);
        v_max = std::max(v_max, v[i]);
    }
    // Stored ahead of the range check, so sampling_factors shows the header's own values even when
    // the frame is rejected.
    for (int i = 0; i < n; ++i) {
        info->sampling_factors[i] = static_cast<std::uint8_t>(h[i]);
        info->sampling_factors[4 + i] = static_cast<std::uint8_t>(v[i]);
    }
    // Sampling factors run from 1 to 4 and a component names one of the four tables.
    for (int i = 0; i < n; ++i) {
        if (h[i] == 0 || v[i] == 0 || h[i] > 4 || v[i] > 4 || bytes[3 * i + 2] > 3)
            return kMalformed;
        // The zero test above guards this division. Horizontal factors 2, 1, 1 give h_max 2 and
        // ratios 1, 2, 2.
        info->h_ratio[i] = static_cast<std::uint8_t>(h_max / h[i]);
        info->v_ratio[i] = static_cast<std::uint8_t>(v_max / v[i]);
    }
    return kOk;
}

void put16(std::uint8_t* p, int v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

bool has_table(const qvjpeg_huffman_info* infos, int count, int index) {
    // An index comes from a four-bit field and can reach 15, hence the bound. A slot inside the
    // bound may still be empty, because growing the array for a higher index leaves zeroed entries
    // below it.
    return infos && index >= 0 && index < count && infos[index].code_table != nullptr;
}

int find_component(const qvjpeg_info* info, int id) {
    for (int i = 0; i < static_cast<int>(info->channels) && i < 4; ++i) {
        // With duplicate ids the first component wins.
        if (info->component_id[i] == id) return i;
    }
    return -1;
}

int ensure_non_interleaved_record(qvjpeg_info* info) {
    auto* record = static_cast<qvjpeg_non_interleaved*>(info->non_interleaved);
    // A count equal to the channels still passes here; the scan header refuses it when it comes to
    // add another entry.
    if (record) return record->count > info->channels ? kMalformed : kOk;
    record = static_cast<qvjpeg_non_interleaved*>(
        qvjpeg_calloc(info, 1, sizeof(qvjpeg_non_interleaved)));
    if (!record) return kNoMemory;
    // Attached to info before its arrays are allocated, so a partly built record stays reachable
    // through info if one of them fails.
    info->non_interleaved = record;
    record->free_func = qvjpeg_free_non_interleaved;
    record->scan_components =
        static_cast<std::uint64_t*>(qvjpeg_calloc(info, info->channels, sizeof(std::uint64_t)));
    record->decoders =
        static_cast<qvjpeg_info**>(qvjpeg_calloc(info, info->channels, sizeof(qvjpeg_info*)));
    return record->scan_components && record->decoders ? kOk : kNoMemory;
}

int read_selectors(qvjpeg_info* info, int ns, const std::uint8_t* pairs) {
    // Flags from the previous scan must go, since ac_tables_present looks at all four.
    std::memset(info->component_in_scan, 0, sizeof(info->component_in_scan));
    for (int j = 0; j < ns; ++j) {
        const int i = find_component(info, pairs[2 * j]);
        if (i < 0) return kMalformed;
        // The high four bits select the DC table and the low four the AC table: 0x10 means DC 1
        // and AC 0.
        info->dc_huffman_info_index[i] = pairs[2 * j + 1] >> 4;
        info->ac_huffman_info_index[i] = pairs[2 * j + 1] & 0x0F;
        info->component_in_scan[i] = 1;
        if (!has_table(info->dc_huffman_info, info->n_dc_huffman_info,
                       info->dc_huffman_info_index[i]))
            return kMalformed;
        // For a progressive frame the need for AC tables depends on the spectral band, so
        // check_spectral tests them once that is known.
        if (info->frame_marker == kBaselineMarker &&
            !has_table(info->ac_huffman_info, info->n_ac_huffman_info,
                       info->ac_huffman_info_index[i]))
            return kMalformed;
    }
    return kOk;
}

bool ac_tables_present(const qvjpeg_info* info) {
    for (int i = 0; i < 4; ++i) {
        if (info->component_in_scan[i] && !has_table(info->ac_huffman_info, info->n_ac_huffman_info,
                                                     info->ac_huffman_info_index[i]))
            return false;
    }
    return true;
}

// Ss, Se and the successive-approximation bits, judged by the kind of frame.
int check_spectral(qvjpeg_info* info, std::uint8_t* sse) {
    // A baseline scan covers the whole band 0 to 63. Other values are overwritten in the caller's
    // array, so the corrected ones reach scan_header, and the distinct result reports the change.
    if (info->frame_marker == kBaselineMarker) {
        if (sse[0] == 0 && sse[1] == 63) return kOk;
        sse[0] = 0;
        sse[1] = 63;
        return kCorrectedScan;
    }
    if (info->frame_marker == kProgressiveMarker) {
        // A progressive scan that starts at the DC coefficient may hold nothing else.
        if (sse[0] == 0 && sse[1] != 0) return kMalformed;
        // Shifts by Ah and Al beyond 13 bits have no meaning for 8- or 12-bit samples.
        if ((sse[2] >> 4) > 13 || (sse[2] & 0x0F) > 13) return kMalformed;
        // An AC band must satisfy Ss <= Se <= 63: 1 to 5 passes, 6 to 5 does not.
        if (sse[0] != 0 && (sse[1] < sse[0] || sse[1] > 63 || !ac_tables_present(info)))
            return kMalformed;
        return kOk;
    }
    return sse[0] > 63 || sse[1] > 63 ? kMalformed : kOk;
}

}  // namespace

int _inJIFFrameHeader(qvjpeg_info* info, int marker) {
    info->frame_marker = marker;
    const int lf = input_short(info);
    if (lf < 0) return kIoFailed;
    const int p = input_byte(info);
    if (p < 0) return kIoFailed;
    if (!precision_allowed(marker, p)) return kUnsupportedFrame;
    // The declarators are evaluated left to right, which matches the order of the fields in the
    // stream.
    const int y = input_short(info), x = input_short(info), nf = input_byte(info);
    if (y < 0 || x < 0 || nf < 0) return kIoFailed;
    if (y == 0) {
        const int r = height_from_dnl(info);
        if (r <= 0) return r;
    } else {
        info->height = static_cast<std::uint16_t>(y);
    }
    info->width = static_cast<std::uint16_t>(x);
    info->channels = static_cast<std::uint64_t>(nf);
    // Everything below relies on this limit: the twelve-byte buffer and the per-component arrays
    // have room for four components.
    if (nf > 4) return kUnsupported;
    info->bits_stored = static_cast<std::uint64_t>(p);
    info->bits = p <= 8 ? 8 : 16;
    // The length covers eight fixed bytes, its own two included, and three per component, so three
    // components need exactly 17.
    if (lf - 8 != 3 * nf) return kMalformed;
    std::uint8_t bytes[12] = {};
    if (!input_bytes(info, bytes, 3 * static_cast<std::uint64_t>(nf))) return kIoFailed;
    const int stored = store_components(info, bytes, nf);
    if (stored != kOk) return stored;
    std::uint8_t* h = info->frame_header;
    put16(h, lf);
    h[2] = static_cast<std::uint8_t>(p);
    h[3] = 0;
    // Taken from info and not from y, so a height found by the look-ahead replaces the zero in the
    // header.
    put16(h + 4, info->height);
    put16(h + 6, x);
    h[8] = static_cast<std::uint8_t>(nf);
    std::memcpy(h + 9, bytes, 3 * static_cast<std::size_t>(nf));
    return kOk;
}

int _inJIFScanHeader(qvjpeg_info* info) {
    const int ls = input_short(info);
    if (ls < 0) return kIoFailed;
    if (ls < 2) return kMalformed;
    const int ns = input_byte(info);
    if (ns < 0) return kIoFailed;
    if (ns == 0) return kMalformed;
    // A single-component scan in a sequential frame of several channels means that the components
    // arrive in separate scans, which the record tracks. A decoder already bound to one component
    // through component_index starts no record.
    if (ns == 1 && info->channels >= 2 && info->frame_marker != kProgressiveMarker &&
        info->component_index < 0) {
        const int r = ensure_non_interleaved_record(info);
        if (r != kOk) return r;
    }
    // Six bytes are fixed and each selector takes two, so three components need at least 12. The
    // bound on ns also keeps the selectors within the eight-byte buffer, given a frame of at most
    // four channels.
    if (static_cast<std::uint64_t>(ns) > info->channels || ls < 2 * ns + 6) return kMalformed;
    std::uint8_t pairs[8] = {};
    if (!input_bytes(info, pairs, 2 * static_cast<std::uint64_t>(ns))) return kIoFailed;
    const int selected = read_selectors(info, ns, pairs);
    if (selected != kOk) return selected;
    std::uint8_t sse[3] = {};
    if (!input_bytes(info, sse, 3)) return kIoFailed;
    const int result = check_spectral(info, sse);
    if (result < 0) return result;
    std::uint8_t* s = info->scan_header;
    put16(s, ls);
    s[2] = static_cast<std::uint8_t>(ns);
    // Room for four selectors is always cleared, so the spectral bytes sit at offset 11 whatever
    // ns is.
    std::memset(s + 3, 0, 8);
    std::memcpy(s + 3, pairs, 2 * static_cast<std::size_t>(ns));
    std::memcpy(s + 11, sse, 3);
    auto* record = static_cast<qvjpeg_non_interleaved*>(info->non_interleaved);
    if (record) {
        // scan_components has one entry per channel, so a fourth scan in a three-channel frame
        // stops here instead of writing past the end.
        if (record->count >= info->channels) return kUnsupported;
        record->scan_components[record->count++] = pairs[0];
    }
    // Passes kCorrectedScan on to the caller where the band was replaced.
    return result;
}

int _inJIFRSTInt(qvjpeg_info* info) {
    const int lr = input_short(info);
    if (lr < 0) return kIoFailed;
    if (lr != 4) return kMalformed;
    const int ri = input_short(info);
    if (ri < 0) return kIoFailed;
    info->restart_interval = ri;
    // Counting starts afresh with each new interval.
    info->rst_counter = 0;
    return kOk;
}

int _inDNLData(qvjpeg_info* info) {
    // With a height already known nothing is read, so the segment's length and payload are still
    // in the stream on return.
    if (info->height != 0) return kOk;
    const int ld = input_short(info);
    if (ld < 0) return kIoFailed;
    if (ld < 4) return kMalformed;
    const int nl = input_short(info);
    if (nl < 0) return kIoFailed;
    info->height = static_cast<std::uint16_t>(nl);
    return kOk;
}

}  // namespace qvjpeg
