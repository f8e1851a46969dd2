// Code-stream reader: the marker search, the header up to the first scan, the restart readers
// and the search for the next scan header.
#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

constexpr int kSOI = 0xD8, kEOI = 0xD9, kSOS = 0xDA, kDQT = 0xDB, kDNL = 0xDC, kDRI = 0xDD;
constexpr int kDHT = 0xC4, kCOM = 0xFE;

bool is_rst(int m) { return m >= 0xD0 && m <= 0xD7; }

// The byte after 0xFF and any fill bytes: the marker code, 0 for a stuffed zero, -1 at the end.
int byte_after_fill(qvjpeg_info* info) {
    int b = 0;
    do {
        b = input_byte(info);
    } while (b == 0xFF);
    return b;
}

// A marker that was read ahead is handed out once and then cleared; 0 means that none is waiting.
int take_found_marker(qvjpeg_info* info) {
    const int m = info->found_marker;
    info->found_marker = 0;
    return m;
}

int first_marker(qvjpeg_info* info) {
    int m = take_found_marker(info);
    if (m == 0) {
        const int b = input_byte(info);
        if (b < 0) return kIoFailed;
        // The stream has to begin with the start marker itself; no search is made for one further
        // on.
        if (b != 0xFF) return kNotJpeg;
        m = byte_after_fill(info);
        if (m < 0) return kIoFailed;
        if (m == 0) return kNotJpeg;
    }
    info->last_marker = static_cast<std::uint8_t>(m);
    return m == kSOI ? kOk : kNotJpeg;
}

int next_header_marker(qvjpeg_info* info) {
    int m = take_found_marker(info);
    if (m != 0) return m;
    // Normally a marker follows a segment directly. Stray bytes or a stuffed zero lead to the
    // search below, which passes over them.
    if (input_byte(info) == 0xFF) {
        m = byte_after_fill(info);
        if (m > 0) {
            info->last_marker = static_cast<std::uint8_t>(m);
            return m;
        }
    }
    return _searchNextMarker(info);
}

int skip_segment(qvjpeg_info* info) {
    const int length = input_short(info);
    if (length < 0) return kIoFailed;
    // The length counts its own two bytes, so a length of 16 leaves 14 to skip.
    const std::uint16_t rest = static_cast<std::uint16_t>(length - 2);
    const int skipped = input_skip(info, rest);
    return skipped == kOk ? kSkippedMarker : skipped;
}

int segment(qvjpeg_info* info, int m) {
    if (m == 0x01) return kSkippedMarker;
    if ((m >= 0x02 && m <= 0xBF) || (m >= 0xF0 && m <= 0xFD)) return skip_segment(info);
    // These codes must be refused ahead of the next test, whose range would take 0xC8 and 0xCC for
    // frame headers.
    if (m == 0xC8 || m == 0xCC || m == 0xDE || m == 0xDF) return kUnsupported;
    if (m >= 0xC0 && m <= 0xCF && m != kDHT) return _inJIFFrameHeader(info, m);
    if (is_rst(m) || m == kSOI) return kUnsupportedFrame;
    if (m >= 0xE0 && m <= 0xEF) return _inJIFApplication(info, m);
    switch (m) {
        case kDHT:
            return _inJIFHuffman(info);
        case kDQT:
            return _inJIFQuantization(info);
        case kDNL:
            return _inDNLData(info);
        case kDRI:
            return _inJIFRSTInt(info);
        case kCOM:
            return _inJIFComment(info);
        default:
            return kOk;
    }
}

// A per-scan decoder passes over the scans before its own, keeping the tables they bring.
int scan_of_per_scan_decoder(qvjpeg_info* info) {
    // The caller has met the first scan marker without reading its header, so counting starts at
    // the second scan. With component_index 2, the second scan makes read 1 and the third makes it
    // 2 and is returned. The search runs through the coded data between them, where a stuffed zero
    // does not count as a marker.
    for (int read = 0;;) {
        const int m = _searchNextMarker(info);
        if (m < 0) return m;
        int r = kOk;
        if (m == kDHT) r = _inJIFHuffman(info);
        if (m == kDQT) r = _inJIFQuantization(info);
        if (m == kDRI) r = _inJIFRSTInt(info);
        if (m == kEOI) return kMalformed;
        if (m == kSOS) {
            r = _inJIFScanHeader(info);
            if (++read == info->component_index || r <= 0) return r;
        }
        if (r <= 0) return r;
    }
}

std::uint32_t adjusted_cspace_hint(const qvjpeg_info* info) {
    const std::uint32_t hint = info->in_cspace;
    // A missing hint becomes a non-zero value, because header_result takes 0 to mean that no
    // colour space was set.
    if (hint == 0) return 99999;
    // With one channel these hints turn into 4 or 6, two of the values for which install_get_line
    // picks the grey line function.
    if (info->channels == 1 && hint == 2) return 4;
    if (info->channels == 1 && (hint == 3 || hint == 9)) return 6;
    return hint;
}

void clear_header_state(qvjpeg_info* info) {
    info->in_cspace = 0;
    // header_result tells from these two bytes whether a scan header was read, so they must be
    // cleared before parsing.
    info->scan_header[0] = info->scan_header[1] = 0;
    info->x_resolution = info->y_resolution = 0;
    info->restart_interval = 0;
    info->rst_counter = 0;
}

int header_result(const qvjpeg_info* info, int result) {
    // An error passes through unchanged. A header that ended without a colour space or a scan is
    // malformed even if each segment was read without error.
    if (result < 0) return result;
    const bool scan_read = info->scan_header[0] != 0 || info->scan_header[1] != 0;
    return info->in_cspace != 0 && scan_read ? result : kMalformed;
}

}  // namespace

int _searchNextMarker(qvjpeg_info* info) {
    int m = take_found_marker(info);
    // A result of 0 from a stuffed zero keeps the loop going: the bytes 12 FF 00 FF D9 yield D9. A
    // marker already waiting is returned without reading any input.
    while (m == 0) {
        const int b = input_byte(info);
        if (b < 0) return kIoFailed;
        if (b != 0xFF) continue;
        m = byte_after_fill(info);
        if (m < 0) return kIoFailed;
    }
    info->last_marker = static_cast<std::uint8_t>(m);
    return m;
}

int _inputJIFHeader(qvjpeg_info* info) {
    clear_header_state(info);
    int result = first_marker(info);
    if (result != kOk) return result;
    bool frame_read = false;
    for (;;) {
        // Segments are handled one by one until the first scan header has been read, or the scan
        // belonging to component_index when that is above 0. The input then stands at the coded
        // data.
        const int m = next_header_marker(info);
        if (m < 0) return m;
        if (m == kEOI) return header_result(info, result);
        int r = kOk;
        if (m == kSOS) {
            r = info->component_index > 0 ? scan_of_per_scan_decoder(info) : _inJIFScanHeader(info);
        } else {
            // One frame header an image: a second one would redefine the frame being decoded.
            const bool frame = m >= 0xC0 && m <= 0xCF && m != kDHT && m != 0xC8 && m != 0xCC;
            if (frame && frame_read) return kMalformed;
            frame_read = frame_read || frame;
            r = segment(info, m);
        }
        if (r < 0) return r;
        // A positive result above kOk does not stop the parsing but is remembered, and a later kOk
        // does not erase it.
        if (r > kOk) result = r;
        if (m == kSOS) {
            // The hint is adjusted only after the scan header, when the segments before it have
            // had their chance to set the colour space and the channel count.
            info->in_cspace = adjusted_cspace_hint(info);
            return header_result(info, result);
        }
    }
}

int _nextScanHead(qvjpeg_info* info) {
    for (;;) {
        const int m = _searchNextMarker(info);
        if (m < 0) return m;
        if (m == kSOS) return _inJIFScanHeader(info);
        if (m == kDHT || m == kDRI) {
            const int r = m == kDHT ? _inJIFHuffman(info) : _inJIFRSTInt(info);
            // Tables and restart intervals between scans have to be read before the next scan uses
            // them.
            if (r <= 0) return r;
        }
        if (m == kEOI) {
            const auto* record = static_cast<const qvjpeg_non_interleaved*>(info->non_interleaved);
            // The end of the image is the regular end only when the record counts as many entries
            // as there are channels; without a record, or with another count, it is malformed.
            return record && record->count == info->channels ? kPastEnd : kMalformed;
        }
    }
}

namespace {

// The marker that ends a restart interval, read as both restart readers need it.
int restart_marker(qvjpeg_info* info) {
    int m = take_found_marker(info);
    if (m == 0) {
        const int b = input_byte(info);
        if (b < 0) return kIoFailed;
        // Unlike _searchNextMarker, this does not skip anything: after an interval the next byte
        // has to start a marker, otherwise the coded data is out of step.
        if (b != 0xFF) return kMalformed;
        m = byte_after_fill(info);
        if (m < 0) return kIoFailed;
        if (m == 0) return kMalformed;
    }
    info->last_marker = static_cast<std::uint8_t>(m);
    return m;
}

}  // namespace

int _inJIFRST(qvjpeg_info* info) {
    const int m = restart_marker(info);
    if (m < 0) return m;
    if (m == kDNL) return _inDNLData(info);
    // The end marker is accepted as well, because the last interval is followed by it instead of a
    // restart marker.
    if (!is_rst(m) && m != kEOI) return kMalformed;
    info->last_rst = static_cast<std::uint8_t>(m);
    return kOk;
}

int _inJIFMultiscanRST(qvjpeg_info* info) {
    const int m = restart_marker(info);
    if (m < 0) return m;
    if (m == kDNL) return _inDNLData(info);
    // With several scans an interval may also end at the tables or the header of the next one.
    // That marker is put back, so that the next _searchNextMarker returns it instead of passing
    // over the segment.
    if (m == kDHT || m == kSOS || m == kDRI) info->found_marker = m;
    if (!is_rst(m) && m != kEOI && m != kDHT && m != kSOS && m != kDRI) return kMalformed;
    info->last_rst = static_cast<std::uint8_t>(m);
    return kOk;
}

int skip_one_rst(qvjpeg_info* info) { return _skipRST(info, 1); }

int _skipRST(qvjpeg_info* info, int count) {
    // Passes over coded data until count restart markers have gone by; last_rst then holds the
    // code of the last one. A count of 0 reads nothing.
    for (int i = 0; i < count; ++i) {
        for (;;) {
            const int m = _searchNextMarker(info);
            if (m < 0) return m;
            if (is_rst(m)) {
                info->last_rst = static_cast<std::uint8_t>(m);
                break;
            }
            // The image ended before enough restart markers were seen.
            if (m == kEOI) return kCorrupt;
            if (m == kDNL) {
                // The segment is still read for its data, but the skip has failed all the same.
                _inDNLData(info);
                return kCorrupt;
            }
        }
    }
    return kOk;
}

int _skipToJIFEOI(qvjpeg_info* info) {
    // If the end marker was the last one read, searching again would run past the image.
    if (info->last_marker == kEOI) return kOk;
    for (;;) {
        const int m = _searchNextMarker(info);
        if (m < 0) return m;
        if (m == kEOI) return kOk;
    }
}

}  // namespace qvjpeg
