#pragma once

#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/io/public/kel_namableimpl.h"
#include "kel/src/framework/io/public/kel_posixstorage.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// What the four file storages share: a descriptor, the file name, positioning by seeks. No
// buffering: every get and put is one system call (buffering is the decorators' job). Storage
// is the side served, KEL_InputStorage or KEL_OutputStorage.
template <class Storage, class Ch>
class KEL_FileStorage : public Storage,
                        public KEL_NamableImpl<KEL_BasicString<Ch>>,
                        public KEL_PosixStorage<KEL_PosixLowLevelFile> {
public:
    explicit KEL_FileStorage(KEL_Manager& manager)
        : Storage(manager),
          KEL_NamableImpl<KEL_BasicString<Ch>>(manager),
          KEL_PosixStorage<KEL_PosixLowLevelFile>(manager) {}

    // Closes the file; an adopted descriptor that its owner closes is only let go.
    bool terminate() override;
    bool closed() const override { return KEL_PosixLowLevelIO::closed(); }
    long long position() const override { return KEL_PosixLowLevelIO::position(); }
    // Moves within 0..size; the distance moved.
    long long move(long long delta) override;
    bool to_begin() override;
    bool to_end() override;

    virtual bool open(const Ch* path) = 0;
    bool open(const KEL_BasicString<Ch>& path) { return open(path.c_str()); }
    virtual bool initiate(const Ch* path) { return path == nullptr || open(path); }
    bool initiate(const KEL_BasicString<Ch>& path) { return initiate(path.c_str()); }

protected:
    // Keeps path as the name and opens it in mode; false for a null path or a name that could
    // not be copied whole.
    bool open_named(const Ch* path, int mode);
    // Takes descriptor over (0 is taken as none: the storage stays closed). A negative one is
    // refused with the status of function at file and line.
    bool adopt(int descriptor, bool close_on_terminate, const char* function, const char* file,
               unsigned int line);
    // The end's position, the position restored; 0 when the position cannot be read.
    long long file_size();

    // False only for an adopted descriptor that its owner closes.
    bool close_on_terminate_ = true;
};

template <class Ch>
class KEL_BasicFileInputStorage : public KEL_FileStorage<KEL_InputStorage, Ch> {
public:
    using KEL_FileStorage<KEL_InputStorage, Ch>::KEL_FileStorage;
    using KEL_FileStorage<KEL_InputStorage, Ch>::open;

    int get() override { return this->KEL_PosixLowLevelIO::get(); }
    // -1 on a system failure.
    long read(unsigned char* buffer, long n) override;
    bool move_from_begin(long long offset) override;
    bool move_from_end(long long offset) override;
    long long size() const override;

    // Closes what was open and opens path for reading; a null path leaves the storage closed.
    bool open(const Ch* path) override;
};

template <class Ch>
class KEL_BasicFileOutputStorage : public KEL_FileStorage<KEL_OutputStorage, Ch> {
public:
    using KEL_FileStorage<KEL_OutputStorage, Ch>::KEL_FileStorage;
    using KEL_FileStorage<KEL_OutputStorage, Ch>::open;

    int put(unsigned char byte) override { return this->KEL_PosixLowLevelIO::put(byte); }
    // The bytes that reached the file; 0 when the write failed.
    long write(const unsigned char* buffer, long n) override;
    // Past the end the file grows and the gap reads as zeros; bytes already in the file that
    // are passed over stay as they are.
    long skip(long n) override;
    // A reader with its own descriptor on the stored name.
    KEL_InputStorage* create_input() override;
    long long size() override { return this->file_size(); }

    // Creates or empties path; a null path leaves the storage closed.
    bool open(const Ch* path) override;
};

extern template class KEL_FileStorage<KEL_InputStorage, char>;
extern template class KEL_FileStorage<KEL_InputStorage, wchar_t>;
extern template class KEL_FileStorage<KEL_OutputStorage, char>;
extern template class KEL_FileStorage<KEL_OutputStorage, wchar_t>;
extern template class KEL_BasicFileInputStorage<char>;
extern template class KEL_BasicFileInputStorage<wchar_t>;
extern template class KEL_BasicFileOutputStorage<char>;
extern template class KEL_BasicFileOutputStorage<wchar_t>;

}  // namespace kel
