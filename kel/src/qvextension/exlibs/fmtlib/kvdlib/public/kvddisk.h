#pragma once

#include <cstdint>

namespace kel {
class KEL_MemoryOutputStorage;
class KEL_InputStorage;
}  // namespace kel

namespace kvdlib {

class KvdAllocator;

// Temporary byte store: a file once a name is given, else memory of the image library's
// manager (which needs a KVD_KELAllocator). Results are 0 or a byte count, -1 on failure.
class KvdDisk {
public:
    static constexpr int kMaxName = 1024;

    explicit KvdDisk(KvdAllocator& allocator);
    virtual ~KvdDisk();
    KvdDisk(const KvdDisk&) = delete;
    KvdDisk& operator=(const KvdDisk&) = delete;

    // Null selects memory mode; a name over 1024 characters answers -2 and leaves the store
    // refusing to open until a usable name or memory mode is given.
    int initialize(const char* name);
    int open();
    int openForRead();
    long read(void* p, long n, long offset);
    long write(const void* p, long n, long offset);
    long seek(long offset);
    void rewind();
    int reset();
    int close();
    int remove();

    std::int64_t size() const { return size_; }
    std::int64_t position() const { return position_; }
    bool isOpen() const;

private:
    long readFile(void* p, long n);
    long writeFile(const void* p, long n, std::int64_t at);
    long writeMemory(const void* p, long n, std::int64_t at);
    int openMemory();

    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    int fd_ = -1;
    char name_[kMaxName + 1] = {};
    kel::KEL_MemoryOutputStorage* memory_ = nullptr;
    kel::KEL_InputStorage* reader_ = nullptr;
    int memoryMode_ = 1;
    bool nameRefused_ = false;
    KvdAllocator& allocator_;
};

}  // namespace kvdlib
