#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kel/src/core/QVTIFF/public/qvtiff_storage.h"

namespace qvtiff_testing {

// Reads a byte array it does not own; a seek past the end stops at the end.
class ByteInputStorage : public QVTIFF_InputStorage {
public:
    explicit ByteInputStorage(std::span<const std::uint8_t> bytes)
        : QVTIFF_InputStorage(nullptr), bytes_(bytes) {}
    using QVTIFF_InputStorage::get;

    long long seek(long long position) override;
    long long tell() const override { return position_; }
    bool is_opened() const override { return opened_; }
    void close() override { opened_ = false; }
    unsigned long read(void* buffer, unsigned long size) override;
    bool get(unsigned char& byte) override;

private:
    std::span<const std::uint8_t> bytes_;
    long long position_ = 0;
    bool opened_ = true;
};

// Writes into a growing byte array; writing in the middle overwrites, a seek stops at the end.
class ByteOutputStorage : public QVTIFF_OutputStorage {
public:
    ByteOutputStorage() : QVTIFF_OutputStorage(nullptr) {}
    using QVTIFF_OutputStorage::put;

    long long seek(long long position) override;
    long long tell() const override { return position_; }
    bool is_opened() const override { return opened_; }
    void close() override { opened_ = false; }
    unsigned long write(const void* data, unsigned long size) override;
    bool put(unsigned char byte) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    long long position_ = 0;
    bool opened_ = true;
};

}  // namespace qvtiff_testing
