#pragma once

#include <cstddef>

namespace kvdlib {

// Byte sink of the DER encoders: a memory area (the caller guarantees room) or a file made new.
// The files may hold key material, so they are created owner-only and never through a link.
class WriteBuffer {
public:
    static constexpr std::size_t kMaxPath = 299;

    explicit WriteBuffer(unsigned char* area);
    explicit WriteBuffer(const char* path);
    ~WriteBuffer();
    WriteBuffer(const WriteBuffer&) = delete;
    WriteBuffer& operator=(const WriteBuffer&) = delete;

    // length bytes, or -1 for null data, a length of 0 or below, or a short file write.
    int Write(const unsigned char* data, int length);
    // 1, or -1 when the byte could not be written.
    int Write(unsigned char byte);
    // Appends the whole content of another file; its size, or -1.
    long Write(const char* path);

    // False when the sink cannot take bytes (file not created, no area).
    bool isUsable() const;
    // Bytes written so far.
    long written() const { return written_; }

private:
    long appendFileToMemory(int in);
    long appendFileToFile(int in);

    unsigned char* area_ = nullptr;
    int fd_ = -1;
    bool fileMode_ = false;
    long written_ = 0;
};

}  // namespace kvdlib
