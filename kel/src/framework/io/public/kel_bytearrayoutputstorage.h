#pragma once

#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// Writes into a block of memory the caller owns and sizes; it never grows. Skipped bytes keep
// what the caller's array held.
class KEL_ByteArrayOutputStorage : public KEL_OutputStorage {
public:
    using KEL_OutputStorage::KEL_OutputStorage;

    static KEL_ByteArrayOutputStorage* create(KEL_Manager& manager, unsigned char* data,
                                              long long capacity);
    static KEL_ByteArrayOutputStorage* create(KEL_Manager& manager, unsigned char* begin,
                                              unsigned char* end);

    bool terminate() override;
    bool closed() const override { return data_ == nullptr; }
    int put(unsigned char byte) override;
    long write(const unsigned char* buffer, long n) override;
    long skip(long n) override;
    // Reads the whole array, written or not.
    KEL_InputStorage* create_input() override;
    long long move(long long delta) override;
    bool move_from_end(long long offset) override;
    long long position() const override { return position_; }
    long long size() override { return size_; }
    bool to_begin() override;
    bool to_end() override;

    virtual bool initiate(unsigned char* data, long long capacity);
    virtual bool initiate(unsigned char* begin, unsigned char* end);

    // min(n, capacity - position).
    long long limit_size(long long n) const {
        return n < capacity_ - position_ ? n : capacity_ - position_;
    }

private:
    void raise_size() {
        if (position_ > size_) {
            size_ = position_;
        }
    }

    unsigned char* data_ = nullptr;
    long long capacity_ = 0;
    long long position_ = 0;
    long long size_ = 0;
};

}  // namespace kel
