/*
 * Runs a qvjpeg decoder over a storage that may hold JPEG tables without an image. initiate()
 * starts the codec, creates the decoder context and lets it take in the stream's start;
 * terminate() undoes this in reverse, context first. A failed context creation goes through
 * regist_error(), which renumbers two results before reporting them.
 */
#include "kel/src/core/jpeg/public/kel_jpegtableinfointernal.h"

#include "kel/src/core/jpeg/public/kel_jpegregiststatus.h"
#include "kel/src/core/jpeg/public/kel_qvjpeglock.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_JPEGTableInfoInternal* KEL_JPEGTableInfoInternal::create(KEL_Manager& manager,
                                                             KEL_InputStorage* storage) {
    return KEL_ObjectCreator<KEL_JPEGTableInfoInternal>::create(manager, storage);
}

bool KEL_JPEGTableInfoInternal::initiate(KEL_InputStorage* storage) {
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_JPEGTableInfoInternal::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    storage_ = storage;
    kel_qvjpeg_locked_init(allocator(), this);
    // Set before the steps that can fail, so that terminate() ends the codec exactly once even
    // after a half-done initiate().
    codec_started_ = true;
    const qvjpeg_read_funcs funcs = read_funcs(false);
    int error = 1;
    context_ = qvjpegdec_create_for_readfuncs(&funcs, allocator(), this, &error);
    if (context_ == nullptr) {
        regist_error(error, "initiate()");
        return false;
    }
    // A table stream ends without a frame: only a stream that is no JPEG at all fails.
    if (qvjpegdec_init(context_, 2, 0, nullptr) == -12) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_JPEGTableInfoInternal::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    return true;
}

bool KEL_JPEGTableInfoInternal::terminate() {
    qvjpegdec_end(context_);
    context_ = nullptr;
    if (codec_started_) {
        kel_qvjpeg_locked_end(allocator(), this);
        codec_started_ = false;
    }
    return true;
}

void KEL_JPEGTableInfoInternal::regist_error(int result, const char* method) const {
    // One pass over the codec's result: -3 is reported as -14 and -11 as -3, while -5, for
    // instance, stays -5. Mapping in sequence could turn -11 into -14.
    const int reported = result == -3 ? -14 : result == -11 ? -3 : result;
    KEL_JPEGRegistStatus::regist_error(manager(), reported, "KEL_JPEGTableInfoInternal::", method);
}

}  // namespace kel
