/*
 * Gives file storages, for input and output and for both char and wchar_t paths, their opening,
 * positioning and shutdown on top of a POSIX descriptor. Positions live in the descriptor itself,
 * so a move reads the current offset, measures the file, clamps the target and seeks there. A
 * descriptor comes either from opening a path or from adopt(), and terminate() closes it only if
 * the storage was told to.
 */
#include "kel/src/framework/io/public/kel_filestorage.h"

#include <unistd.h>

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

template <class Storage, class Ch>
bool KEL_FileStorage<Storage, Ch>::terminate() {
    if (close_on_terminate_) {
        close();
    } else {
        set_descriptor(-1);
    }
    // Back to closing, so that a descriptor lent with false does not affect what is opened after
    // it.
    close_on_terminate_ = true;
    return true;
}

template <class Storage, class Ch>
long long KEL_FileStorage<Storage, Ch>::move(long long delta) {
    if (delta == 0) {
        return 0;
    }
    const long long here = KEL_PosixLowLevelIO::position();
    if (here < 0) {
        return 0;
    }
    long long target = here;
    // file_size() seeks to the end and back, so the position is read before it and set after it.
    const long long moved = kel_clamped_move(target, delta, file_size());
    if (seek(target, SEEK_SET) < 0) {
        return 0;
    }
    return moved;
}

template <class Storage, class Ch>
bool KEL_FileStorage<Storage, Ch>::to_begin() {
    return seek(0, SEEK_SET) == 0;
}

template <class Storage, class Ch>
bool KEL_FileStorage<Storage, Ch>::to_end() {
    return seek(0, SEEK_END) >= 0;
}

template <class Storage, class Ch>
bool KEL_FileStorage<Storage, Ch>::open_named(const Ch* path, int mode) {
    if (path == nullptr) {
        return false;
    }
    // The stored copy must hold the whole path.
    auto& name = this->stored_name();
    // The name is stored before the open, so it stays readable when the open fails.
    if (!name.assign(path) || !(name == path)) {
        return false;
    }
    return KEL_PosixStorage<KEL_PosixLowLevelFile>::open(path, mode);
}

template <class Storage, class Ch>
bool KEL_FileStorage<Storage, Ch>::adopt(int descriptor, bool close_on_terminate,
                                         const char* function, const char* file,
                                         unsigned int line) {
    if (descriptor < 0) {
        this->manager().status(KEL_ERROR_INVALID_PARAM, function, file, line);
        return false;
    }
    // Zero is accepted but sets nothing: the storage then exists in the closed state.
    if (descriptor > 0) {
        set_descriptor(descriptor);
        close_on_terminate_ = close_on_terminate;
    }
    return true;
}

template <class Storage, class Ch>
long long KEL_FileStorage<Storage, Ch>::file_size() {
    const long long here = KEL_PosixLowLevelIO::position();
    if (here < 0) {
        return 0;
    }
    const long long end = seek(0, SEEK_END);
    seek(here, SEEK_SET);
    return end < 0 ? 0 : end;
}

// The member bodies are visible only here, so another combination of storage and character type
// needs its own line.
template class KEL_FileStorage<KEL_InputStorage, char>;
template class KEL_FileStorage<KEL_InputStorage, wchar_t>;
template class KEL_FileStorage<KEL_OutputStorage, char>;
template class KEL_FileStorage<KEL_OutputStorage, wchar_t>;

}  // namespace kel
