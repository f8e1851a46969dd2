/*
 * Turns a JPEG storage into a registered decode engine. The short form loads the JPEG info first
 * and passes it to the long form, which checks it, makes the destination buffer and initiates the
 * decoder.
 */
#include "kel/src/core/jpeg/public/kel_readjpeg.h"

#include "kel/src/core/jpeg/public/kel_decodejpegengine.h"
#include "kel/src/core/jpeg/public/kel_jpeginfo.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

KEL_Engine* KEL_ReadJPEG::engine(KEL_InputStorage* storage, ScaleRatio ratio) {
    KEL_JPEGInfo info(manager());
    if (!info.load(storage)) {
        manager().status(KEL_ERROR_INVALID_FORMAT, "KEL_ReadJPEG::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    return engine(storage, info, ratio);
}

KEL_Engine* KEL_ReadJPEG::engine(KEL_InputStorage* storage, const KEL_JPEGInfo& info,
                                 ScaleRatio ratio) {
    if (!info.loaded() || !info.is_valid() || storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ReadJPEG::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* decoder = dst == nullptr ? nullptr : build<KEL_DecodeJPEGEngine>([&](auto& e) {
        return e.initiate(storage, info, dst, ratio, false);
    });
    // Reached on failure too, with a null decoder or buffer. The middle null is the reader: the
    // decoder takes its bytes from the storage, not from a previous engine.
    return add_engine(decoder, nullptr, dst);
}

}  // namespace kel
