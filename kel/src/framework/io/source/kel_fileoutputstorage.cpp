/*
 * Writes a file as an output storage for char and wchar_t paths, opened by name or, for the char
 * version, around an existing descriptor. write() hands a null buffer to skip(), which lengthens
 * the file when it passes the end. create_input() opens the same file again by its stored name, so
 * it depends on the storage having been opened from a path.
 */
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"

#include <unistd.h>

#include <type_traits>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

template <class Ch>
bool KEL_BasicFileOutputStorage<Ch>::open(const Ch* path) {
    // A descriptor that is not ours is let go, never closed.
    if (!this->close_on_terminate_) {
        this->set_descriptor(-1);
        // The file opened by name next is our own, so closing is switched back on for it.
        this->close_on_terminate_ = true;
    }
    return this->open_named(path, KEL_File::write_mode);
}

template <class Ch>
long KEL_BasicFileOutputStorage<Ch>::write(const unsigned char* buffer, long n) {
    if (n <= 0 || buffer == nullptr) {
        return n > 0 ? skip(n) : 0;
    }
    const long r = this->KEL_PosixLowLevelIO::write(buffer, n);
    // A failed write becomes 0, so callers see a short count and never a negative one.
    return r < 0 ? 0 : r;
}

template <class Ch>
long KEL_BasicFileOutputStorage<Ch>::skip(long n) {
    if (n <= 0 || this->closed()) {
        return 0;
    }
    const long long here = this->KEL_PosixLowLevelIO::position();
    if (here < 0) {
        return 0;
    }
    // Inside the existing file a seek is enough, and the skipped bytes keep their contents.
    if (here + n <= this->file_size()) {
        return this->seek(here + n, SEEK_SET) < 0 ? 0 : n;
    }
    // Seeking past the end does not lengthen a file, so a zero is written as the last skipped
    // byte. At position 8 of a 10-byte file, skip(5) seeks to 12 and the file becomes 13 bytes
    // long. That byte lies at or beyond the old end, so no existing data is overwritten.
    if (this->seek(here + n - 1, SEEK_SET) < 0) {
        return 0;
    }
    // If the zero cannot be written, the position has still advanced by n - 1.
    return this->KEL_PosixLowLevelIO::put(0) == 0 ? n : n - 1;
}

template <class Ch>
KEL_InputStorage* KEL_BasicFileOutputStorage<Ch>::create_input() {
    KEL_Manager& m = this->manager();
    if constexpr (std::is_same_v<Ch, char>) {
        // A borrowed descriptor or an empty name gives no path to reopen. The wide version has no
        // such check, as its factories take only paths.
        if (!this->close_on_terminate_ || this->stored_name().empty()) {
            m.status(KEL_ERROR_NOT_SUPPORTED, "KEL_FileOutputStorage::create_input()", __FILE__,
                     __LINE__);
            return nullptr;
        }
        return KEL_FileInputStorage::create(m, this->stored_name().c_str());
    } else {
        return KEL_WFileInputStorage::create(m, this->stored_name().c_str());
    }
}

// Both versions are instantiated here because the template bodies are not visible to other source
// files.
template class KEL_BasicFileOutputStorage<char>;
template class KEL_BasicFileOutputStorage<wchar_t>;

KEL_FileOutputStorage* KEL_FileOutputStorage::create(KEL_Manager& manager, const char* path) {
    return KEL_ObjectCreator<KEL_FileOutputStorage>::create(manager, path);
}

KEL_FileOutputStorage* KEL_FileOutputStorage::create(KEL_Manager& manager,
                                                     const KEL_BasicString<char>& path) {
    return create(manager, path.c_str());
}

KEL_FileOutputStorage* KEL_FileOutputStorage::create(KEL_Manager& manager, int descriptor,
                                                     bool close_on_terminate) {
    return KEL_ObjectCreator<KEL_FileOutputStorage>::create(manager, descriptor,
                                                            close_on_terminate);
}

bool KEL_FileOutputStorage::initiate(int descriptor, bool close_on_terminate) {
    return adopt(descriptor, close_on_terminate, "KEL_FileOutputStorage::initiate()", __FILE__,
                 __LINE__);
}

KEL_WFileOutputStorage* KEL_WFileOutputStorage::create(KEL_Manager& manager, const wchar_t* path) {
    return KEL_ObjectCreator<KEL_WFileOutputStorage>::create(manager, path);
}

KEL_WFileOutputStorage* KEL_WFileOutputStorage::create(KEL_Manager& manager,
                                                       const KEL_BasicString<wchar_t>& path) {
    return create(manager, path.c_str());
}

}  // namespace kel
