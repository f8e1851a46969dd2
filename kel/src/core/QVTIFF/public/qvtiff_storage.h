#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_base.h"

// Byte streams implemented by the library's user.
class QVTIFF_Storage : public QVTIFF_Base {
public:
    using QVTIFF_Base::QVTIFF_Base;

    // Moves to an absolute position and returns the position reached.
    virtual long long seek(long long position) = 0;
    virtual long long tell() const = 0;
    virtual bool is_opened() const = 0;
    virtual void close() = 0;
};

class QVTIFF_InputStorage : public QVTIFF_Storage {
public:
    using QVTIFF_Storage::QVTIFF_Storage;

    // Number of bytes read.
    virtual unsigned long read(void* buffer, unsigned long size) = 0;
    // False at the end or on error.
    virtual bool get(unsigned char& byte) = 0;
    virtual bool get(char& byte);
};

class QVTIFF_OutputStorage : public QVTIFF_Storage {
public:
    using QVTIFF_Storage::QVTIFF_Storage;

    // Number of bytes written.
    virtual unsigned long write(const void* data, unsigned long size) = 0;
    virtual bool put(unsigned char byte) = 0;
    virtual bool put(char byte);
};
