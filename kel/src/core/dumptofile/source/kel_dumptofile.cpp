/*
 * Splits a chain in two, runs one branch to its end into a file and returns the other. dump()
 * opens the storage that fits the path's character type, and writer() builds the sink for the file
 * kind. The sink is destroyed before the storage it was built on.
 */
#include "kel/src/core/dumptofile/public/kel_dumptofile.h"

#include <type_traits>

#include "kel/src/core/internal/public/kel_writeinternal.h"
#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/core/tiff/public/kel_writetiff.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"

namespace kel {

namespace {

constexpr const char* operation_text = "kel_create_dumptofile_engine()";

}  // namespace

KEL_Engine* KEL_DumpToFile::engine(KEL_Engine* input, const char* path, FileType type) {
    return dump(input, path, type);
}

KEL_Engine* KEL_DumpToFile::engine(KEL_Engine* input, const wchar_t* path, FileType type) {
    return dump(input, path, type);
}

KEL_Engine* KEL_DumpToFile::writer(KEL_Engine* branch, KEL_OutputStorage* storage, FileType type) {
    switch (type) {
        case tiff:
            return KEL_WriteTIFF(manager()).engine(branch, storage);
        case internal:
            return KEL_WriteInternal(manager()).engine(branch, storage);
        case raw:
            return KEL_WriteStorage(manager()).engine(branch, storage, 0, 0, 0, KEL_Endian::little);
    }
    // Reached when a caller casts a number outside the enumerators to FileType.
    manager().status(KEL_ERROR_INVALID_PARAM, operation_text, __FILE__, __LINE__);
    return nullptr;
}

template <class Path>
KEL_Engine* KEL_DumpToFile::dump(KEL_Engine* input, const Path* path, FileType type) {
    if (input == nullptr || path == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, operation_text, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Vector<KEL_Engine*> branches(manager());
    branches = input->branch(2);
    // Nothing has been created yet, so this exit has nothing to release.
    if (branches.size() != 2) {
        return nullptr;
    }
    KEL_OutputStorage* storage = nullptr;
    // Each instantiation compiles only the create() call for its own path type.
    if constexpr (std::is_same_v<Path, char>) {
        storage = KEL_FileOutputStorage::create(manager(), path);
    } else {
        storage = KEL_WFileOutputStorage::create(manager(), path);
    }
    if (storage == nullptr) {
        return nullptr;
    }
    KEL_Engine* sink = writer(branches[0], storage, type);
    if (sink == nullptr) {
        // The storage is opened before the kind is checked, so an unknown kind still leaves an
        // empty file behind.
        storage->destroy();
        return nullptr;
    }
    // A failed step stays recorded in the job; the chain still gets its branch.
    while (sink->execute()) {
    }
    sink->destroy();
    storage->destroy();
    // A non-null result does not prove that the file was written; the job's status tells.
    return branches[1];
}

}  // namespace kel
