#pragma once

#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/io/public/kel_namableimpl.h"
#include "kel/src/framework/io/public/kel_posixstorage.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// What the four file storages share: a descriptor, the file name, positioning by seeks. No
// buffering: every get and put is one system call (buffering is the decorators' job).
template <class Ch>
class KEL_BasicFileInputStorage : public KEL_InputStorage,
                                  public KEL_NamableImpl<KEL_BasicString<Ch>>,
                                  public KEL_PosixStorage<KEL_PosixLowLevelFile> {
public:
    explicit KEL_BasicFileInputStorage(KEL_Manager& manager)
        : KEL_InputStorage(manager),
          KEL_NamableImpl<KEL_BasicString<Ch>>(manager),
          KEL_PosixStorage<KEL_PosixLowLevelFile>(manager) {}

    bool terminate() override;
    bool closed() const override { return KEL_PosixLowLevelIO::closed(); }
    int get() override { return KEL_PosixLowLevelIO::get(); }
    // -1 on a system failure.
    long read(unsigned char* buffer, long n) override;
    long long position() const override;
    long long move(long long delta) override;
    bool move_from_begin(long long offset) override;
    bool move_from_end(long long offset) override;
    long long size() const override;
    bool to_begin() override;
    bool to_end() override;

    // Closes what was open and opens path for reading; a null path leaves the storage closed.
    virtual bool open(const Ch* path);
    bool open(const KEL_BasicString<Ch>& path) { return open(path.c_str()); }
    virtual bool initiate(const Ch* path) { return path == nullptr || open(path); }
    bool initiate(const KEL_BasicString<Ch>& path) { return initiate(path.c_str()); }

protected:
    // False only for an adopted descriptor that its owner closes.
    bool close_on_terminate_ = true;
};

template <class Ch>
class KEL_BasicFileOutputStorage : public KEL_OutputStorage,
                                   public KEL_NamableImpl<KEL_BasicString<Ch>>,
                                   public KEL_PosixStorage<KEL_PosixLowLevelFile> {
public:
    explicit KEL_BasicFileOutputStorage(KEL_Manager& manager)
        : KEL_OutputStorage(manager),
          KEL_NamableImpl<KEL_BasicString<Ch>>(manager),
          KEL_PosixStorage<KEL_PosixLowLevelFile>(manager) {}

    bool terminate() override;
    bool closed() const override { return KEL_PosixLowLevelIO::closed(); }
    int put(unsigned char byte) override { return KEL_PosixLowLevelIO::put(byte); }
    // The bytes that reached the file; 0 when the write failed.
    long write(const unsigned char* buffer, long n) override;
    // Past the end the file grows and the gap reads as zeros; bytes already in the file that
    // are passed over stay as they are.
    long skip(long n) override;
    // A reader with its own descriptor on the stored name.
    KEL_InputStorage* create_input() override;
    long long move(long long delta) override;
    long long position() const override;
    long long size() override;
    bool to_begin() override;
    bool to_end() override;

    // Creates or empties path; a null path leaves the storage closed.
    virtual bool open(const Ch* path);
    bool open(const KEL_BasicString<Ch>& path) { return open(path.c_str()); }
    virtual bool initiate(const Ch* path) { return path == nullptr || open(path); }
    bool initiate(const KEL_BasicString<Ch>& path) { return initiate(path.c_str()); }

protected:
    bool close_on_terminate_ = true;
};

extern template class KEL_BasicFileInputStorage<char>;
extern template class KEL_BasicFileInputStorage<wchar_t>;
extern template class KEL_BasicFileOutputStorage<char>;
extern template class KEL_BasicFileOutputStorage<wchar_t>;

}  // namespace kel
