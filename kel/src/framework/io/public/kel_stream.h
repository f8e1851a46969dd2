#pragma once

#include "kel/src/framework/base/public/kel_object.h"

namespace kel {

class KEL_InputStorage;

// Marker base of every byte source and sink.
class KEL_Stream {};

// Moves position by delta, clamped to [0, limit]; gives the distance moved. Storages share it
// so that a move past either end behaves the same everywhere.
inline long long kel_clamped_move(long long& position, long long delta, long long limit) {
    long long target;
    if (delta < -position) {
        target = 0;
    } else if (delta > limit - position) {
        target = limit;
    } else {
        target = position + delta;
    }
    const long long moved = target - position;
    position = target;
    return moved;
}

// Sequential byte input. get() gives 0..255 or -1; read() and skip() give byte counts, which
// may be short without the input having ended (only 0 means the end).
class KEL_InputStream : public KEL_Object, public KEL_Stream {
public:
    using KEL_Object::KEL_Object;

    virtual bool closed() const = 0;
    virtual int get() = 0;
    virtual long read(unsigned char* buffer, long n) = 0;
    virtual long skip(long n) = 0;
};

// Input with a position and relative moves; move() gives the distance actually moved.
class KEL_MovableInputStream : public KEL_InputStream {
public:
    using KEL_InputStream::KEL_InputStream;

    long skip(long n) override { return static_cast<long>(move(n)); }
    virtual long long position() const = 0;
    virtual long long move(long long delta) = 0;
};

// Random-access input of a known size.
class KEL_InputStorage : public KEL_MovableInputStream {
public:
    using KEL_MovableInputStream::KEL_MovableInputStream;

    virtual bool is_eos() const;
    // The offset is cut to the size; a negative one fails (the move from the start is 0).
    virtual bool move_from_begin(long long offset);
    // The offset is raised to -size; a positive one fails.
    virtual bool move_from_end(long long offset);
    virtual long long size() const = 0;
    virtual bool to_begin() = 0;
    virtual bool to_end() = 0;
};

// Sequential byte output. put() gives the byte or -1; write() and skip() give byte counts.
class KEL_OutputStream : public KEL_Object, public KEL_Stream {
public:
    using KEL_Object::KEL_Object;

    virtual bool closed() const = 0;
    virtual int put(unsigned char byte) = 0;
    virtual long write(const unsigned char* buffer, long n) = 0;
    virtual long skip(long n) = 0;
};

// Random-access output; size() is the largest position ever written.
class KEL_OutputStorage : public KEL_OutputStream {
public:
    using KEL_OutputStream::KEL_OutputStream;

    // A new reader of what has been written so far (the caller destroys it), or null.
    virtual KEL_InputStorage* create_input() = 0;
    virtual long long move(long long delta) = 0;
    // An offset of 0 or less stays at the start; otherwise true when the move went forward.
    virtual bool move_from_begin(long long offset);
    // An offset of 0 or more stays at the end; otherwise true when the move went backward.
    virtual bool move_from_end(long long offset);
    virtual long long position() const = 0;
    virtual long long size() = 0;
    virtual bool to_begin() = 0;
    virtual bool to_end() = 0;
};

}  // namespace kel
