/*
 * Expands one-channel gray rows to sRGB by writing each sample three times. initiate must succeed
 * before process runs: it admits only plain unsigned gray whose depth matches T, then sets up the
 * three-channel output header and the output block size. process relies on those checks and does
 * none itself.
 */
#include "kel/src/core/colorspace/public/kel_colorspacegraytorgb.h"
#include "kel/src/core/colorspace/source/kel_colorspacestatus.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace cs = colorspace_status;

template <class T>
bool KEL_ColorSpaceGrayToRGBEngine<T>::check_src_condition(const KEL_Header* header) const {
    // The depth must equal the size of T exactly, so a 12-bit image sent to the unsigned short
    // form is refused because 12 is not 16.
    return header->palette().is_empty() && header->color_type() == KEL_ColorType::gray() &&
           header->channels == 1 && header->bits == sizeof(T) * 8 &&
           header->data_type() == KEL_DataType::u_integer_id &&
           header->encode_type() == KEL_EncodeType::raw();
}

template <class T>
bool KEL_ColorSpaceGrayToRGBEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return cs::gray_to_rgb_engine.refuse(manager(), KEL_ERROR_VERSION_MISMATCH,
                                             cs::gray_to_rgb_engine_version);
    }
    if (!KEL_ProcessLineToLineWSEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        return cs::gray_to_rgb_engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED,
                                             cs::gray_to_rgb_engine_input);
    }
    // The channel count has to change before row_bytes is asked for, so that the block holds three
    // samples per pixel. A 16-bit row 100 pixels wide needs 600 bytes of samples, against 200 in
    // the input.
    output_header().channels = 3;
    output_header().color_type(KEL_ColorType::s_rgb());
    std::uint64_t row_bytes = 0;
    return output_header().row_bytes(row_bytes) && dst->block_bytes(row_bytes);
}

template <class T>
bool KEL_ColorSpaceGrayToRGBEngine<T>::process(const unsigned char* src_row,
                                               unsigned char* dst_row) {
    const T* src = reinterpret_cast<const T*>(src_row);
    T* dst = reinterpret_cast<T*>(dst_row);
    const std::uint64_t width = output_header().width;
    for (std::uint64_t i = 0; i < width; ++i, dst += 3) {
        // Samples 10, 200 become 10, 10, 10, 200, 200, 200. The rows must not overlap: in place,
        // the first pixel would overwrite src[1] before it is read.
        dst[0] = dst[1] = dst[2] = src[i];
    }
    return true;
}

template class KEL_ColorSpaceGrayToRGBEngine<unsigned char>;
template class KEL_ColorSpaceGrayToRGBEngine<unsigned short>;

}  // namespace kel
