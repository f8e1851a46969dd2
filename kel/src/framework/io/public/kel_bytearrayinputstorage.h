#pragma once

#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// Reads a block of memory the caller owns and keeps alive.
class KEL_ByteArrayInputStorage : public KEL_InputStorage {
public:
    using KEL_InputStorage::KEL_InputStorage;

    static KEL_ByteArrayInputStorage* create(KEL_Manager& manager, const unsigned char* data,
                                             long long size);
    static KEL_ByteArrayInputStorage* create(KEL_Manager& manager, const unsigned char* begin,
                                             const unsigned char* end);

    bool terminate() override;
    bool closed() const override { return data_ == nullptr; }
    int get() override;
    long read(unsigned char* buffer, long n) override;
    long long position() const override { return position_; }
    long long move(long long delta) override;
    bool move_from_begin(long long offset) override;
    bool move_from_end(long long offset) override;
    long long size() const override { return size_; }
    bool to_begin() override;
    bool to_end() override;

    virtual bool initiate(const unsigned char* data, long long size);
    virtual bool initiate(const unsigned char* begin, const unsigned char* end);

    // The caller's block (null once closed): its bytes may be read in place while it lives.
    const unsigned char* data() const { return data_; }

    // min(n, size - position).
    long long limit_size(long long n) const {
        return n < size_ - position_ ? n : size_ - position_;
    }

private:
    const unsigned char* data_ = nullptr;
    long long size_ = 0;
    long long position_ = 0;
};

}  // namespace kel
