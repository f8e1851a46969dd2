/*
 * Declares the base classes for engines that have a storage at one end of the chain. A read engine
 * fills an output buffer from an input storage. The two write engines join the storage half with
 * one reader or with several through multiple inheritance. None of these classes declares
 * execute(), so a concrete engine supplies the actual transfer after initiate() has stored its
 * ends.
 */
#pragma once

#include "kel/src/framework/engine/public/kel_bufferoutputengine.h"
#include "kel/src/framework/engine/public/kel_inputengine.h"

namespace kel {

class KEL_InputStorage;
class KEL_OutputStorage;

// Reads its output from an input storage, which it holds through the dependency map.
class KEL_ReadEngine : public KEL_BufferOutputEngine {
public:
    explicit KEL_ReadEngine(KEL_Manager& manager) : KEL_BufferOutputEngine(manager) {}
    ~KEL_ReadEngine() override = default;

    using KEL_BufferOutputEngine::initiate;
    virtual bool initiate(KEL_InputStorage* storage, const KEL_Header* header, KEL_DstBuffer* dst);

protected:
    KEL_InputStorage* storage() const { return storage_; }

private:
    // Null until a storage has been set; the defaulted destructor does nothing to the storage.
    KEL_InputStorage* storage_ = nullptr;
};

// Writes into an output storage, which it holds through the dependency map.
class KEL_StorageOutputEngine : public KEL_NoOutputEngine {
public:
    explicit KEL_StorageOutputEngine(KEL_Manager& manager) : KEL_NoOutputEngine(manager) {}
    ~KEL_StorageOutputEngine() override = default;

    using KEL_NoOutputEngine::initiate;
    virtual bool initiate(KEL_OutputStorage* storage);

protected:
    KEL_OutputStorage* storage() const { return storage_; }

private:
    KEL_OutputStorage* storage_ = nullptr;
};

// One input written to an output storage.
class KEL_WriteEngine : public KEL_StorageOutputEngine, public KEL_BufferInputEngine {
public:
    explicit KEL_WriteEngine(KEL_Manager& manager)
        : KEL_StorageOutputEngine(manager), KEL_BufferInputEngine(manager) {}
    ~KEL_WriteEngine() override = default;

    using KEL_BufferInputEngine::terminate;
    // The input half learns through the argument whether this engine was created. Without the
    // using line above, this override would hide the base's overload that takes the flag.
    bool terminate() override { return KEL_BufferInputEngine::terminate(created()); }

    using KEL_BufferInputEngine::initiate;
    using KEL_StorageOutputEngine::initiate;
    // Both bases bring in functions named initiate; the two using lines merge them with this
    // overload, otherwise the declaration here would hide them.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_OutputStorage* storage);
};

// Several inputs written to an output storage.
class KEL_MultiInputWriteEngine : public KEL_StorageOutputEngine, public KEL_NBuffersInputEngine {
public:
    explicit KEL_MultiInputWriteEngine(KEL_Manager& manager)
        : KEL_StorageOutputEngine(manager), KEL_NBuffersInputEngine(manager) {}
    ~KEL_MultiInputWriteEngine() override = default;

    using KEL_NBuffersInputEngine::terminate;
    bool terminate() override { return KEL_NBuffersInputEngine::terminate(created()); }

    using KEL_NBuffersInputEngine::initiate;
    using KEL_StorageOutputEngine::initiate;
    // Entry i of headers describes entry i of srcs. The input base refuses empty lists and lists
    // of unequal length.
    virtual bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                          const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_OutputStorage* storage);
};

}  // namespace kel
