#include "kel/src/core/scale/public/kel_scaleheightiar.h"

#include "kel/src/core/scale/public/kel_scaleheightiarengine_templ.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightIAR::engine(KEL_Engine* src, unsigned long factor) {
    static const char* const name = "KEL_ScaleHeightIAR::engine()";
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
    const std::uint64_t quotient = header.height / factor;
    const unsigned long height = quotient == 0 ? 1 : quotient;
    const Link link = take_link(src);
    // Data that is not unsigned takes a signed engine, whose initiation refuses what is not
    // integer.
    const bool is_unsigned = header.data_type() == KEL_DataType::u_integer_id;
    if (header.bits == 8) {
        return is_unsigned
                   ? finish<KEL_ScaleHeightIAREngine<unsigned char, unsigned long>>(link, height)
                   : finish<KEL_ScaleHeightIAREngine<char, long>>(link, height);
    }
    if (header.bits == 16) {
        return is_unsigned
                   ? finish<KEL_ScaleHeightIAREngine<unsigned short, unsigned long>>(link, height)
                   : finish<KEL_ScaleHeightIAREngine<short, long>>(link, height);
    }
    manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
    return drop(link);
}

}  // namespace kel
