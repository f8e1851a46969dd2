#pragma once

#include "kel/src/framework/io/public/kel_filestorage.h"

namespace kel {

// Reads a file named by a narrow path, or an adopted descriptor.
class KEL_FileInputStorage : public KEL_BasicFileInputStorage<char> {
public:
    using KEL_BasicFileInputStorage<char>::KEL_BasicFileInputStorage;
    using KEL_BasicFileInputStorage<char>::initiate;

    static KEL_FileInputStorage* create(KEL_Manager& manager, const char* path);
    static KEL_FileInputStorage* create(KEL_Manager& manager, const KEL_BasicString<char>& path);
    // Descriptor 0 is taken as no descriptor: the storage is made closed.
    static KEL_FileInputStorage* create(KEL_Manager& manager, int descriptor,
                                        bool close_on_terminate);

    virtual bool initiate(int descriptor, bool close_on_terminate);
};

// Reads a file named by a wide path (converted with the current locale).
class KEL_WFileInputStorage : public KEL_BasicFileInputStorage<wchar_t> {
public:
    using KEL_BasicFileInputStorage<wchar_t>::KEL_BasicFileInputStorage;

    static KEL_WFileInputStorage* create(KEL_Manager& manager, const wchar_t* path);
    static KEL_WFileInputStorage* create(KEL_Manager& manager,
                                         const KEL_BasicString<wchar_t>& path);
};

}  // namespace kel
