#pragma once

// What the coded-strip reader and the page reader share: the page warnings, the walk over
// the strips of every plane, the window of one strip and the look at a JPEG strip's start.

#include <algorithm>

#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// The status texts of one reader's page warnings.
struct KEL_TIFFPageWarningTexts {
    const char* plane_order;
    const char* sub_ifds;
};

// Records the planar-with-one-sample and SubIFDs warnings when they apply.
void kel_tiff_warn_page(KEL_Manager& manager, const KEL_TIFFInfo& info,
                        const KEL_TIFFPageWarningTexts& texts);

// Number of strip elements: 1 for old-style JPEG, else one per StripOffsets value.
unsigned int kel_tiff_strip_elements(const KEL_TIFFInfo& info);

// Visits the strips plane by plane, the list position running on across planes, while rows
// of the plane are left and values remain. visit(strip header, plane, index, position, size,
// rows left before the strip) returns false to stop the walk, which then fails.
template <class Visit>
bool kel_tiff_walk_strips(const KEL_TIFFInfo& info, KEL_InputStorage* storage,
                          KEL_Header& header, Visit&& visit) {
    const unsigned short planes =
        info.planar_configuration == KEL_TIFFAttributes::planar_separate
            ? info.samples_per_pixel
            : 1;
    const unsigned int values =
        static_cast<unsigned int>(std::min(info.strip_offsets.size(), info.strip_byte_counts.size()));
    const unsigned int elements = kel_tiff_strip_elements(info);
    unsigned int index = 0;
    for (unsigned short plane = 0; plane < planes; ++plane) {
        if (!KEL_TIFFStripUtility::set_strip_header(header, info, plane)) {
            return false;
        }
        std::uint64_t rows_left = info.image_length;
        while (rows_left > 0 && index < values && index < elements) {
            long long position = 0;
            long size = 0;
            KEL_TIFFStripUtility::set_strip_pos_and_size(position, size, info,
                                                         info.strip_offsets[index],
                                                         info.strip_byte_counts[index], storage);
            if (!visit(header, plane, index, position, size, rows_left)) {
                return false;
            }
            ++index;
            if (info.compression == KEL_TIFFAttributes::compression_ojpeg) {
                break;
            }
            rows_left = rows_left > info.rows_per_strip ? rows_left - info.rows_per_strip : 0;
        }
    }
    return true;
}

// A storage of size bytes from position of the shared storage (a move-in-move-out view under
// a bound); null after recording code/move_text when it cannot be placed there.
KEL_InputStorage* kel_tiff_strip_window(KEL_Manager& manager, KEL_InputStorage* shared,
                                        long long position, long size, const char* move_text);

// True when FillOrder 2 is to be undone on this strip: always, but for a JPEG strip that
// starts with a start-of-image marker, which is read as stored after the warning.
bool kel_tiff_reverse_strip(KEL_Manager& manager, const KEL_TIFFInfo& info,
                            KEL_InputStorage* shared, long long position,
                            const char* warning_text);

}  // namespace kel
