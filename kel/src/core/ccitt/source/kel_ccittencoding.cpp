/*
 * Holds the output stream and line encoder of one page: open makes just the stream, and close
 * warns about missing lines before it frees both.
 */
#include "kel/src/core/ccitt/public/kel_ccittencoding.h"

namespace kel {

bool KEL_CCITTEncoding::open(KEL_DstBuffer* dst, std::uint64_t image_height) {
    height = image_height;
    stream = kel_construct_plain<KEL_CCITTDataOutStream>(manager(), dst);
    return stream != nullptr;
}

void KEL_CCITTEncoding::close(const char* name) {
    // Skipped without an encoder, so a repeated close reports nothing.
    if (encoder != nullptr && encoder->line_count < height) {
        manager().status(KEL_WARNING_INVALID_DATA, name, __FILE__, __LINE__);
    }
    kel_destroy_plain(manager(), encoder);
    encoder = nullptr;
    kel_destroy_plain(manager(), stream);
    stream = nullptr;
}

}  // namespace kel
