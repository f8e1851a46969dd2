// Code-stream reader: application segments (with the JFIF and G3FAX resolutions) and comments.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// Consumes one application or comment segment, starting at its two-byte length, which counts
// itself. An application payload is copied to the heap and listed in info->app_markers; the stored
// copy is then parsed for resolution and in_cspace when the marker is 0xE0 or 0xE1. Comment
// payloads are joined into one NUL-terminated string whose length and capacity are kept in info.
int be16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

void read_jfif(qvjpeg_info* info, const std::uint8_t* p, int n) {
    // The last read below is p[10] and p[11], so twelve bytes are the least that will do. The five
    // compared bytes include the zero after the name.
    if (n < 12 || std::memcmp(p, "JFIF\0", 5) != 0 || p[5] != 1) return;
    info->x_resolution = static_cast<std::uint64_t>(be16(p + 8));
    info->y_resolution = static_cast<std::uint64_t>(be16(p + 10));
    info->resolution_unit = p[7] <= 2 ? p[7] : 0;
    info->in_cspace = 2;
}

void read_g3fax(qvjpeg_info* info, const std::uint8_t* p, int n) {
    if (n < 10 || std::memcmp(p, "G3FAX\0", 6) != 0 || p[6] != 0x07 || p[7] != 0xCA) return;
    info->resolution_unit = 1;
    info->x_resolution = info->y_resolution = static_cast<std::uint64_t>(be16(p + 8));
    info->in_cspace = 3;
}

// Room for `needed` bytes of comment text; grows geometrically so that many small comments
// cost linear time.
bool reserve_comment(qvjpeg_info* info, std::uint64_t needed) {
    if (needed <= info->comment_capacity) return true;
    std::uint64_t capacity = info->comment_capacity * 2;
    if (capacity < needed) capacity = needed;
    auto* grown = static_cast<char*>(qvjpeg_malloc(info, capacity));
    if (!grown) return false;
    // The extra byte carries the terminating NUL along with the old text.
    if (info->comment) std::memcpy(grown, info->comment, info->comment_length + 1);
    qvjpeg_free(info, info->comment);
    info->comment = grown;
    info->comment_capacity = capacity;
    return true;
}

}  // namespace

int _inJIFApplication(qvjpeg_info* info, int marker) {
    const int lp = input_short(info);
    if (lp < 0) return kIoFailed;
    if (lp < 2) return kMalformed;
    if (lp == 2) return kOk;
    const int n = lp - 2;
    std::uint8_t* copy = nullptr;
    if (info->n_app_markers < kQvjpegMaxAppMarkers)
        copy = static_cast<std::uint8_t*>(qvjpeg_malloc(info, static_cast<std::uint64_t>(n)));
    // A full marker list or a failed allocation is not an error: the payload is skipped and its
    // resolution fields are not parsed.
    if (!copy) return input_skip(info, static_cast<std::uint64_t>(n));
    qvjpeg_app_marker& entry = info->app_markers[info->n_app_markers];
    entry.marker = static_cast<std::uint32_t>(marker);
    entry.length = static_cast<std::uint16_t>(n);
    entry.data = copy;
    if (!input_bytes(info, copy, static_cast<std::uint64_t>(n))) {
        qvjpeg_free(info, copy);
        entry.data = nullptr;
        return kIoFailed;
    }
    // Counted only once the payload has arrived, so a failed read leaves the slot outside the
    // list.
    ++info->n_app_markers;
    if (marker == 0xE0) read_jfif(info, copy, n);
    if (marker == 0xE1) read_g3fax(info, copy, n);
    return kOk;
}

int _inJIFComment(qvjpeg_info* info) {
    const int lc = input_short(info);
    if (lc < 0) return kIoFailed;
    if (lc < 2) return kMalformed;
    if (lc == 2) return kOk;
    const std::uint64_t n = static_cast<std::uint64_t>(lc - 2);
    const std::uint64_t separator = info->comment ? 1 : 0;
    // With "ab" stored and three new bytes, length is 2 + 1 + 3 = 6 and seven bytes are reserved
    // for the NUL.
    const std::uint64_t length = info->comment_length + separator + n;
    if (!reserve_comment(info, length + 1)) return kNoMemory;
    char* text = info->comment;
    if (separator) text[info->comment_length] = '\n';
    if (!input_bytes(info, text + info->comment_length + separator, n)) {
        // Puts the terminator back over the separator; comment_length has not moved, so the
        // earlier text stays intact.
        text[info->comment_length] = '\0';
        return kIoFailed;
    }
    text[length] = '\0';
    info->comment_length = length;
    return kOk;
}

}  // namespace qvjpeg
