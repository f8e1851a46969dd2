/*
 * Puts the engine that expands subsampled YCbCr units to full pixels behind a given engine.
 * engine() wraps the previous engine in an input storage, because the upsamplers read bytes from a
 * storage, and create_engine() picks the class for the subsampling, initiates it and passes it to
 * add_engine() with its destination buffer.
 */
#include "kel/src/core/tiff/public/kel_upsamplechroma.h"

#include "kel/src/core/storage/public/kel_dstengineinputstorage.h"
#include "kel/src/core/tiff/public/kel_upsamplechroma420engine.h"
#include "kel/src/core/tiff/public/kel_upsamplechromaengine.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_Engine* KEL_UpsampleChroma::engine(KEL_Engine* previous, Subsample subsample) {
    if (previous == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_UpsampleChroma::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    // Nothing to expand: the caller gets its own engine back and no storage is created.
    if (subsample == subsample_none) {
        return previous;
    }
    KEL_DstEngineInputStorage* storage = KEL_DstEngineInputStorage::create(manager(), previous);
    if (storage == nullptr) {
        return nullptr;
    }
    return create_engine(storage, previous->header(), subsample);
}

KEL_Engine* KEL_UpsampleChroma::create_engine(KEL_InputStorage* storage, const KEL_Header* header,
                                              Subsample subsample) {
    KEL_DstBuffer* dst = nullptr;
    // The null pointer handed in only carries the engine type for decltype; it is not
    // dereferenced.
    auto make = [&](auto* typed) -> KEL_Engine* {
        using E = std::remove_pointer_t<decltype(typed)>;
        // Fetched here and not before the switch, so an unsupported subsampling reaches
        // add_engine() with both engine and buffer null.
        dst = manager().dst_buffer();
        return build<E>([&](E& e) { return e.initiate(storage, header, dst); });
    };
    KEL_Engine* engine = nullptr;
    switch (subsample) {
        case subsample_411:
            engine = make(static_cast<KEL_UpsampleChroma411Engine*>(nullptr));
            break;
        case subsample_420:
            engine = make(static_cast<KEL_UpsampleChroma420Engine*>(nullptr));
            break;
        case subsample_422:
            engine = make(static_cast<KEL_UpsampleChroma422Engine*>(nullptr));
            break;
        default:
            manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_UpsampleChroma::create_engine()",
                             __FILE__, __LINE__);
            break;
    }
    // Our reference goes; an engine that took the storage keeps it alive as its dependency.
    kel_destroy(storage);
    return add_engine(engine, nullptr, dst);
}

}  // namespace kel
