/*
 * Turns the descriptor layer's -1 and errno into a bool and a recorded status.
 */
#pragma once

#include <cerrno>
#include <cstdio>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_posixlowlevelfile.h"

namespace kel {

// Left undefined, so that any File type without a specialisation fails to compile.
template <class File>
class KEL_PosixStorage;

// Opening with the system error number in the status.
template <>
class KEL_PosixStorage<KEL_PosixLowLevelFile> : public KEL_PosixLowLevelFile {
public:
    using KEL_PosixLowLevelFile::KEL_PosixLowLevelFile;

    template <class Ch>
    bool open(const Ch* path, int mode) {
        if (path == nullptr) {
            io_manager().status(KEL_ERROR_INVALID_PARAM, "KEL_PosixStorage::open()", __FILE__,
                                __LINE__);
            return false;
        }
        // The qualified name is needed, as plain open() would call this template again. Only -1 is
        // failure: 0 is a good result, for write mode or an empty file.
        if (KEL_PosixLowLevelFile::open(path, mode) == -1) {
            char text[64];
            // errno is read before any other call can change it.
            std::snprintf(text, sizeof text, "KEL_PosixStorage::open() - errno = %d", errno);
            io_manager().status(KEL_ERROR_IO_ERROR, text, __FILE__, __LINE__);
            return false;
        }
        return true;
    }
};

}  // namespace kel
