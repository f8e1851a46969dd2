/*
 * Turns a layered page into an engine that delivers the coded AMF stream. The whole stream is
 * first written into a memory storage, then a reader is built over that storage with a header
 * describing the page. The page is consumed on success and on failure alike, so callers must not
 * touch it after the call.
 */
#include "kel/src/qvextension/amf/public/kel_mltimagetoamf.h"

#include "kel/src/core/storage/public/kel_readstorage.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/qvextension/amf/public/kel_writeamf.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"

namespace kel {

namespace {

// The stream written into storage; false (status recorded) when any part failed.
bool write_stream(KEL_Manager& manager, KEL_MLTImage* image, KEL_OutputStorage* storage,
                  const KEL_WriteAMFOption& option) {
    // A null writer has not taken the image, so it is destroyed here; otherwise the writer owns
    // it.
    KEL_Engine* writer = KEL_WriteAMF(manager).engine(image, storage, option);
    if (writer == nullptr) {
        image->destroy();
        return false;
    }
    while (writer->execute()) {
    }
    return (manager.status().code() & KEL_ERROR) == 0;
}

}  // namespace

KEL_Engine* KEL_MLTImageToAMF::engine(KEL_MLTImage* image, const KEL_WriteAMFOption& option) {
    if (image == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTImageToAMF::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(manager(), 4096);
    if (memory == nullptr) {
        image->destroy();
        return nullptr;
    }
    KEL_Header header(manager());
    // Copied from the image now, because write_stream() gives the image away.
    header.width = image->width();
    header.height = image->height();
    header.bits = image->color().bits();
    header.channels = image->color().channels();
    const bool described = header.color_type(image->color().color_type()) &&
                           header.data_type(KEL_DataType::u_integer_id) &&
                           header.encode_type(KEL_EncodeType::qv_mrcs());
    // write_stream() stands first so that the image is consumed even when the header could not be
    // described.
    if (!write_stream(manager(), image, memory, option) || !described) {
        memory->destroy();
        return nullptr;
    }
    KEL_InputStorage* input = memory->create_input();
    KEL_Engine* reader = nullptr;
    if (input != nullptr) {
        reader = KEL_ReadStorage(manager()).engine(input, header, 0, 0, KEL_Endian::little);
    }
    // The reader works on bytes held by memory, so without this tie it is not handed out.
    if (reader != nullptr && !depend(reader, memory)) {
        reader = nullptr;
    }
    kel_destroy(input);
    memory->destroy();
    return reader;
}

}  // namespace kel
