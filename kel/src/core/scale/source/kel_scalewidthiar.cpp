#include "kel/src/core/scale/public/kel_scalewidthiar.h"

#include "kel/src/core/scale/public/kel_scalewidthiarengine_templ.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthIAR::engine(KEL_Engine* src, unsigned long factor) {
    static const char* const name = "KEL_ScaleWidthIAR::engine()";
    if (!check_source(src, {name, __FILE__, __LINE__})) {
        return nullptr;
    }
    if (factor == 1) {
        return src;
    }
    if (factor == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    const KEL_Header& header = *src->header();
    // The output width is a 32-bit pixel count.
    std::uint64_t width = header.width / factor;
    if (width > 0xFFFFFFFFu) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return nullptr;
    }
    width = width == 0 ? 1 : width;
    const Link link = take_link(src);
    // Data that is not unsigned takes a signed engine, whose initiation refuses what is not
    // integer.
    const bool is_unsigned = header.data_type() == KEL_DataType::u_integer_id;
    if (header.bits == 8) {
        return is_unsigned
                   ? finish<KEL_ScaleWidthIAREngine<unsigned char, unsigned long>>(link, width)
                   : finish<KEL_ScaleWidthIAREngine<char, long>>(link, width);
    }
    if (header.bits == 16) {
        return is_unsigned
                   ? finish<KEL_ScaleWidthIAREngine<unsigned short, unsigned long>>(link, width)
                   : finish<KEL_ScaleWidthIAREngine<short, long>>(link, width);
    }
    manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
    return drop(link);
}

}  // namespace kel
