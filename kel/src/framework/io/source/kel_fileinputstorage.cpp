/*
 * Reads a file as an input storage, with one template serving both char and wchar_t paths. The
 * factories build the object through KEL_ObjectCreator, from a path or, for the char version only,
 * from an open descriptor. Reading goes through the inherited low-level calls, and the moves from
 * either end ask size() for the length on each call.
 */
#include "kel/src/framework/io/public/kel_fileinputstorage.h"

#include <unistd.h>

#include <type_traits>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

template <class Ch>
bool KEL_BasicFileInputStorage<Ch>::open(const Ch* path) {
    // The storage may already be open, so it is terminated before the new path is opened.
    this->terminate();
    return this->open_named(path, KEL_File::read_mode);
}

template <class Ch>
long KEL_BasicFileInputStorage<Ch>::read(unsigned char* buffer, long n) {
    if (n <= 0) {
        return 0;
    }
    // The base class must be named, since a plain read() would call this method again.
    const long r = this->KEL_PosixLowLevelIO::read(buffer, n);
    // The failure is reported and -1 is still returned, so callers must not add the result to a
    // count unchecked.
    if (r == -1) {
        this->manager().status(KEL_ERROR_IO_ERROR,
                               std::is_same_v<Ch, char> ? "KEL_FileInputStorage::read()"
                                                        : "KEL_WFileInputStorage::read()",
                               __FILE__, __LINE__);
    }
    return r;
}

template <class Ch>
bool KEL_BasicFileInputStorage<Ch>::move_from_begin(long long offset) {
    const long long n = size();
    // An offset past the end is cut to the size: 250 in a 100-byte file seeks to 100.
    return this->seek(offset > n ? n : offset, SEEK_SET) >= 0;
}

template <class Ch>
bool KEL_BasicFileInputStorage<Ch>::move_from_end(long long offset) {
    // In a 100-byte file, -1 gives 99, and -150 gives -50, which is raised to 0 below.
    long long target = size() + offset;
    return this->seek(target < 0 ? 0 : target, SEEK_SET) >= 0;
}

template <class Ch>
long long KEL_BasicFileInputStorage<Ch>::size() const {
    return const_cast<KEL_BasicFileInputStorage&>(*this).file_size();
}

// The template bodies are in this source file, so both versions are instantiated here for other
// files to link against.
template class KEL_BasicFileInputStorage<char>;
template class KEL_BasicFileInputStorage<wchar_t>;

KEL_FileInputStorage* KEL_FileInputStorage::create(KEL_Manager& manager, const char* path) {
    return KEL_ObjectCreator<KEL_FileInputStorage>::create(manager, path);
}

KEL_FileInputStorage* KEL_FileInputStorage::create(KEL_Manager& manager,
                                                   const KEL_BasicString<char>& path) {
    return create(manager, path.c_str());
}

KEL_FileInputStorage* KEL_FileInputStorage::create(KEL_Manager& manager, int descriptor,
                                                   bool close_on_terminate) {
    return KEL_ObjectCreator<KEL_FileInputStorage>::create(manager, descriptor, close_on_terminate);
}

bool KEL_FileInputStorage::initiate(int descriptor, bool close_on_terminate) {
    // The name and place are passed along so that an error from adopt() can point here.
    return adopt(descriptor, close_on_terminate, "KEL_FileInputStorage::initiate()", __FILE__,
                 __LINE__);
}

KEL_WFileInputStorage* KEL_WFileInputStorage::create(KEL_Manager& manager, const wchar_t* path) {
    return KEL_ObjectCreator<KEL_WFileInputStorage>::create(manager, path);
}

KEL_WFileInputStorage* KEL_WFileInputStorage::create(KEL_Manager& manager,
                                                     const KEL_BasicString<wchar_t>& path) {
    return create(manager, path.c_str());
}

}  // namespace kel
