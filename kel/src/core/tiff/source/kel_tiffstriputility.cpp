#include <cstdint>

#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

bool KEL_TIFFStripUtility::set_strip_header(KEL_Header& header, const KEL_TIFFInfo& info,
                                            unsigned short plane) {
    if (!header.copy_from(info)) return false;
    header.height = info.rows_per_strip;
    if (info.planar_configuration == KEL_TIFFAttributes::planar_separate) {
        header.channels = 1;
        header.color_type(KEL_ColorType::unknown());
    } else if (info.encode_type() == KEL_EncodeType::raw() && info.subsampled()) {
        // Packed YCbCr data units, expanded later.
        header.encode_type(KEL_EncodeType::unknown());
    }
    if (info.compression == KEL_TIFFAttributes::compression_ojpeg) {
        // The page is one JPEG stream.
        header.height = info.height;
    } else if (plane != 0 && info.subsampled()) {
        const unsigned short horizontal = info.ycbcr_subsampling[0];
        const unsigned short vertical = info.ycbcr_subsampling[1];
        if (horizontal != 0) header.width = info.width / horizontal;
        if (vertical != 0) header.height = info.rows_per_strip / vertical;
    }
    return true;
}

void KEL_TIFFStripUtility::set_strip_pos_and_size(long long& position, long& size,
                                                  const KEL_TIFFInfo& info,
                                                  unsigned int strip_offset,
                                                  unsigned int strip_byte_count,
                                                  KEL_InputStorage* storage) {
    // In 64 bits and never below 0: a strip that cannot be placed is empty, and its decoder
    // reports invalid data.
    std::int64_t start = strip_offset;
    std::int64_t bytes = strip_byte_count;
    if (info.compression == KEL_TIFFAttributes::compression_ojpeg) {
        // From the first JPEG marker to the end of the last strip, or the declared length when
        // that reaches as far.
        start = info.jpeg_interchange_format;
        const std::int64_t end =
            info.strip_offsets.empty() || info.strip_byte_counts.empty()
                ? 0
                : std::int64_t{info.strip_offsets.back()} + info.strip_byte_counts.back();
        position = start;
        if (end < start) {
            size = 0;  // the strips end before the stream starts
            return;
        }
        bytes = start + info.jpeg_interchange_format_length < end
                    ? end - start
                    : info.jpeg_interchange_format_length;
    }
    if (bytes == 0) {
        // No count: the rest of the storage.
        const std::int64_t rest = storage != nullptr ? storage->size() - start : 0;
        bytes = rest > 0 ? rest : 0;
    }
    position = start;
    size = static_cast<long>(bytes);
}

}  // namespace kel
