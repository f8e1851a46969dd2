/*
 * Holds the checks and set-up shared by the coverage engines for widening and reducing rows.
 * initiate() runs the general width set-up first, then turns away headers the sample type T cannot
 * serve, and last derives the ratio and signedness that the derived engines build their tables and
 * choose their rounding from.
 */
#include "kel/src/core/scale/public/kel_scalewidthppengine.h"

#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

template <class T, class R>
bool KEL_ScaleWidthPPEngine<T, R>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                            KEL_DstBuffer* dst, unsigned long width) {
    if (!KEL_ScaleWidthEngine::initiate(header, src, dst, width)) {
        return false;
    }
    // Source pixel indexes are 32-bit.
    if (!header->palette().is_empty() || header->encode_type() != KEL_EncodeType::raw() ||
        !kel_integer_sample_of<T>(*header) || header->width > 0xFFFFFFFFu) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleWidthPPEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // Input samples per output sample: 5 -> 3 gives 1.667, 3 -> 5 gives 0.6. Both widths are
    // converted first, since an integer division would drop the fraction.
    ratio = static_cast<double>(src_width) / static_cast<double>(dst_width);
    is_unsigned = header->data_type() == KEL_DataType::u_integer_id;
    return true;
}

template class KEL_ScaleWidthPPEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleWidthPPEngine<char, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleWidthPPEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleWidthPPEngine<short, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleWidthPPEngine<unsigned char, double>;
template class KEL_ScaleWidthPPEngine<char, double>;
template class KEL_ScaleWidthPPEngine<unsigned short, double>;
template class KEL_ScaleWidthPPEngine<short, double>;

}  // namespace kel
