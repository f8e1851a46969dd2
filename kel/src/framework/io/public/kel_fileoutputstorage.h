#pragma once

#include "kel/src/framework/io/public/kel_filestorage.h"

namespace kel {

// Writes a file named by a narrow path, or an adopted descriptor.
class KEL_FileOutputStorage : public KEL_BasicFileOutputStorage<char> {
public:
    using KEL_BasicFileOutputStorage<char>::KEL_BasicFileOutputStorage;
    using KEL_BasicFileOutputStorage<char>::initiate;

    static KEL_FileOutputStorage* create(KEL_Manager& manager, const char* path);
    static KEL_FileOutputStorage* create(KEL_Manager& manager, const KEL_BasicString<char>& path);
    // Descriptor 0 is taken as no descriptor: the storage is made closed.
    static KEL_FileOutputStorage* create(KEL_Manager& manager, int descriptor,
                                         bool close_on_terminate);

    virtual bool initiate(int descriptor, bool close_on_terminate);
};

// Writes a file named by a wide path (converted with the current locale).
class KEL_WFileOutputStorage : public KEL_BasicFileOutputStorage<wchar_t> {
public:
    using KEL_BasicFileOutputStorage<wchar_t>::KEL_BasicFileOutputStorage;

    static KEL_WFileOutputStorage* create(KEL_Manager& manager, const wchar_t* path);
    static KEL_WFileOutputStorage* create(KEL_Manager& manager,
                                          const KEL_BasicString<wchar_t>& path);
};

}  // namespace kel
