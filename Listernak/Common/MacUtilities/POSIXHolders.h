// Scope-bound holders of descriptors, temporary files, streams and pipes.
#pragma once

#include <cstdio>
#include <vector>

namespace MacUtilities {

class AutoFD {
public:
    explicit AutoFD(int fd = -1) : fd_(fd) {}
    AutoFD(const AutoFD&) = delete;
    AutoFD& operator=(const AutoFD&) = delete;
    virtual ~AutoFD() { AutoFD::Close(); }
    virtual void Close();
    int Get() const { return fd_; }

protected:
    int fd_;
};

// A unique file made from a template ending in "XXXXXX", removed when closed.
class AutoTempFile : public AutoFD {
public:
    AutoTempFile() = default;
    ~AutoTempFile() override { AutoTempFile::Close(); }
    // Closes any current file, then creates and opens a new one; false when that fails.
    bool Open(const char* pathTemplate);
    void Close() override;
    const char* Path() const { return path_.empty() ? "" : path_.data(); }

private:
    std::vector<char> path_;
    bool removeOnClose_ = false;
};

class AutoFILE {
public:
    explicit AutoFILE(FILE* stream = nullptr) : stream_(stream) {}
    AutoFILE(const AutoFILE&) = delete;
    AutoFILE& operator=(const AutoFILE&) = delete;
    ~AutoFILE() { Close(); }
    // Closes the stream it holds, then opens the path; false when that fails.
    bool Open(const char* path, const char* mode);
    void Close();
    FILE* Get() const { return stream_; }

private:
    FILE* stream_;
};

class AutoPipe {
public:
    AutoPipe() = default;
    AutoPipe(const AutoPipe&) = delete;
    AutoPipe& operator=(const AutoPipe&) = delete;
    ~AutoPipe() { Close(); }
    // A new pipe (close-on-exec); false when it cannot be made.
    bool Open();
    void Close();
    int ReadFD() const { return read_; }
    int WriteFD() const { return write_; }

private:
    int read_ = -1;
    int write_ = -1;
};

}  // namespace MacUtilities
