#pragma once

#include <cstdio>
#include <string>

#include "kel/src/core/QVTIFF/public/qvtiff_storage.h"

// A file read through stdio; a seek past the end stops at the end.
class FileInputStorage : public QVTIFF_InputStorage {
public:
    explicit FileInputStorage(const std::string& path);
    ~FileInputStorage() override;
    using QVTIFF_InputStorage::get;

    long long seek(long long position) override;
    long long tell() const override { return position_; }
    bool is_opened() const override { return file_ != nullptr; }
    void close() override;
    unsigned long read(void* buffer, unsigned long size) override;
    bool get(unsigned char& byte) override;

private:
    std::FILE* file_ = nullptr;
    long long size_ = 0;
    long long position_ = 0;
};
