/*
 * Starts an area pass on a source engine by choosing, from the bits and data type in its header,
 * which instantiation of the engine template E runs it. The link taken from src goes on to finish
 * for 8 and 16 bits, or to drop once any other width is reported.
 */
#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

template <template <class, class> class E>
KEL_Engine* KEL_ScaleCreator::area_pass(KEL_Engine* src, unsigned long size,
                                        const KEL_ScaleSite& site) {
    const KEL_Header& header = *src->header();
    const Link link = take_link(src);
    // Data that is not unsigned takes a signed engine, whose initiation refuses what is not
    // integer.
    const bool is_unsigned = header.data_type() == KEL_DataType::u_integer_id;
    if (header.bits == 8) {
        return is_unsigned ? finish<E<unsigned char, unsigned long>>(link, size)
                           : finish<E<char, long>>(link, size);
    }
    if (header.bits == 16) {
        return is_unsigned ? finish<E<unsigned short, unsigned long>>(link, size)
                           : finish<E<short, long>>(link, size);
    }
    // The error is reported at the site passed in, not at this line.
    manager().status(KEL_ERROR_NOT_SUPPORTED, site.name, site.file, site.line);
    return drop(link);
}

}  // namespace kel
