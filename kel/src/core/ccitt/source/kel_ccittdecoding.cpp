/*
 * Sets up and tears down the state of one decode, and tells which pages the coders accept.
 */
#include "kel/src/core/ccitt/public/kel_ccittdecoding.h"

#include "kel/src/framework/base/public/kel_datatype.h"

namespace kel {

bool KEL_CCITTDecoding::open(KEL_SrcBuffer* src, const KEL_Vector<unsigned int>& strips,
                             unsigned int strip_rows, std::uint64_t image_height) {
    height = image_height;
    rows_per_strip = strip_rows;
    stream = kel_construct_plain<KEL_CCITTDataInStream>(manager(), src, strips);
    return stream != nullptr;
}

// Destroying the stream releases a source block it still holds, so the source must still exist
// here.
void KEL_CCITTDecoding::close() {
    kel_destroy_plain(manager(), decoder);
    decoder = nullptr;
    kel_destroy_plain(manager(), stream);
    stream = nullptr;
}

// Takes only 1-bit, one-channel unsigned pages; a width of 2147483648 is one too many.
bool kel_ccitt_page_accepted(const KEL_Header* header) {
    return header->data_type() == KEL_DataType::u_integer_id && header->bits == 1 &&
           header->channels == 1 && header->width <= 0x7FFFFFFFu && header->height <= 0xFFFFFFFFu;
}

}  // namespace kel
