/*
 * Makes the JPEG storage writer a JFIF writer by limiting the colours and handing the codec a
 * density. initiate() passes the option to the base as a plain JPEG option, and set_app_marker()
 * recovers the JFIF type from such a pointer to reach the resolution. An option can also be filled
 * from a loaded header, to write with the same sampling and resolution.
 */
#include "kel/src/core/jfif/public/kel_writejfifengine.h"

#include "kel/src/core/jfif/public/kel_jfifinfo.h"
#include "kel/src/core/jfif/public/kel_writejfif.h"
#include "kel/src/core/jpeg/public/kel_jpegregiststatus.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

// Only sampling and resolution come from the stream; the other base settings are constants. The
// casts narrow the resolutions to the 16 bits of a JFIF density field.
KEL_WriteJFIFOption::KEL_WriteJFIFOption(const KEL_JFIFInfo& info)
    : KEL_WriteJPEGOption(75, info.subsampling(), 0, false),
      x_resolution_(static_cast<std::uint16_t>(info.x_resolution())),
      y_resolution_(static_cast<std::uint16_t>(info.y_resolution())) {}

// The header must not be null, as it is read untested.
bool KEL_WriteJFIFEngine::check_src_condition(const KEL_Header* header) const {
    return header->color_type() == KEL_ColorType::gray() ||
           header->color_type() == KEL_ColorType::ycbcr();
}

bool KEL_WriteJFIFEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                   KEL_OutputStorage* storage, const KEL_WriteJFIFOption* option) {
    // Comes before the base call, so a version mismatch leaves the base not set up.
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, "KEL_WriteJFIFEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // The cast changes only the pointer's type: the object behind it is still a
    // KEL_WriteJFIFOption, so a later dynamic_cast can find it.
    if (!KEL_WriteJPEGEngine::initiate(header, src, storage,
                                       static_cast<const KEL_WriteJPEGOption*>(option))) {
        return false;
    }
    // The base is already initiated here, so a false return for a colour does not mean that
    // nothing was set up.
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_WriteJFIFEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    return true;
}

bool KEL_WriteJFIFEngine::set_app_marker(const KEL_Header*, const KEL_WriteJPEGOption* option) {
    // Gives null both for a null option and for one of another type, so the single test below
    // covers the two cases.
    const auto* jfif = dynamic_cast<const KEL_WriteJFIFOption*>(option);
    if (jfif == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_WriteJFIFEngine::set_app_marker()", __FILE__,
                         __LINE__);
        return false;
    }
    const int result =
        qvjpegenc_set_jfif_attributes(context(), jfif->x_resolution(), jfif->y_resolution());
    // The codec's success value is exactly 1; 0 counts as a failure too. Some results, such as
    // memory, record no status in regist_error(), so the false return is what callers must test.
    if (result != 1) {
        KEL_JPEGRegistStatus::regist_error(manager(), result,
                                           "KEL_WriteJFIFEngine::set_app_marker()");
        return false;
    }
    return true;
}

}  // namespace kel
