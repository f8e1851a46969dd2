/*
 * Builds the decoding engine for a JFIF stream in two steps. The first overload loads the header
 * into an information object; the second checks that object and hands it to KEL_ReadJPEG. A caller
 * that has already loaded the information can start at the second.
 */
#include "kel/src/core/jfif/public/kel_readjfif.h"

#include "kel/src/core/jfif/public/kel_jfifinfo.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ReadJFIF::engine(KEL_InputStorage* storage, ScaleRatio ratio) {
    KEL_JFIFInfo info(manager());
    if (!info.load(storage)) {
        manager().status(KEL_ERROR_INVALID_FORMAT, "KEL_ReadJFIF::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    // The local info goes on return; the codec context it loaded is shared, so the engine can
    // decode on from it.
    return engine(storage, info, ratio);
}

KEL_Engine* KEL_ReadJFIF::engine(KEL_InputStorage* storage, const KEL_JFIFInfo& info,
                                 ScaleRatio ratio) {
    if (!info.loaded()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ReadJFIF::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    // Before the header's own check: a four-channel stream labelled gray is a JFIF attribute
    // fault, not a bad parameter.
    const bool gray = info.channels == 1 && info.color_type() == KEL_ColorType::gray();
    // Count and label must agree: three channels labelled gray fail both tests.
    const bool ycbcr = info.channels == 3 && info.color_type() == KEL_ColorType::ycbcr();
    if ((!gray && !ycbcr) || info.bits != 8) {
        manager().status(KEL_ERROR_INVALID_ATTRIBUTE, "KEL_ReadJFIF::initiate()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    if (!info.is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ReadJFIF::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    return KEL_ReadJPEG(manager()).engine(storage, info, ratio);
}

}  // namespace kel
