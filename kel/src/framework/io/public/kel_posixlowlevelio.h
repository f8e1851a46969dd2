#pragma once

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// One POSIX descriptor and the byte operations on it, one system call each (interrupted calls
// are repeated). Failures are recorded with the manager as KEL_ERROR_IO_ERROR.
class KEL_PosixLowLevelIO {
public:
    explicit KEL_PosixLowLevelIO(KEL_Manager& manager) : io_manager_(manager) {}
    KEL_PosixLowLevelIO(KEL_Manager& manager, int descriptor)
        : io_manager_(manager), descriptor_(descriptor) {}
    KEL_PosixLowLevelIO(const KEL_PosixLowLevelIO&) = delete;
    KEL_PosixLowLevelIO& operator=(const KEL_PosixLowLevelIO&) = delete;
    virtual ~KEL_PosixLowLevelIO() = default;

    bool closed() const { return descriptor_ == -1; }
    // The descriptor is -1 afterwards in every case.
    bool close();
    long long position() const;
    // whence: SEEK_SET, SEEK_CUR or SEEK_END. The new position, or -1.
    long long seek(long long offset, int whence);
    // The byte, or -1 at the end (no status) or on failure.
    int get();
    // The count, 0 at the end, -1 on failure.
    long read(unsigned char* buffer, long n);
    int put(unsigned char byte);
    // The bytes really written (partial writes are continued); -1 when nothing could be.
    long write(const unsigned char* buffer, long n);

    int descriptor() const { return descriptor_; }

protected:
    void set_descriptor(int descriptor) { descriptor_ = descriptor; }
    KEL_Manager& io_manager() const { return io_manager_; }

private:
    KEL_Manager& io_manager_;
    int descriptor_ = -1;
};

}  // namespace kel
