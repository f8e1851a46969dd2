/*
 * Binds engines to the storage they read from or write to. Each storage half sets up its base,
 * rejects a null or closed storage, registers the dependency with depend_on() and stores the
 * pointer last, so a failed step leaves storage_ unassigned. The write engines add an input half
 * for one reader or several.
 */
#include "kel/src/framework/engine/public/kel_storageengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

bool KEL_ReadEngine::initiate(KEL_InputStorage* storage, const KEL_Header* header,
                              KEL_DstBuffer* dst) {
    if (!KEL_BufferOutputEngine::initiate(header, dst)) {
        return false;
    }
    // The null test must stay first, since closed() is called through the pointer.
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ReadEngine::initiate()", __FILE__, __LINE__);
        return false;
    }
    if (!depend_on(storage)) {
        return false;
    }
    storage_ = storage;
    return true;
}

bool KEL_StorageOutputEngine::initiate(KEL_OutputStorage* storage) {
    if (!KEL_Engine::initiate()) {
        return false;
    }
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_StorageOutputEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    if (!depend_on(storage)) {
        return false;
    }
    storage_ = storage;
    return true;
}

bool KEL_WriteEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                               KEL_OutputStorage* storage) {
    // The storage half comes first because it also runs KEL_Engine::initiate(). The input half
    // only checks the header and reader and keeps the reader.
    return KEL_StorageOutputEngine::initiate(storage) &&
           KEL_BufferInputEngine::initiate(header, src);
}

bool KEL_MultiInputWriteEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                         const KEL_Vector<KEL_SrcBuffer*>& srcs,
                                         KEL_OutputStorage* storage) {
    return KEL_StorageOutputEngine::initiate(storage) &&
           KEL_NBuffersInputEngine::initiate(headers, srcs);
}

}  // namespace kel
