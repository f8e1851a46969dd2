/*
 * Gives the QVTIFF classes a stdio file to read from. The position is kept beside the stream's own
 * and is updated by seek, read and get, so tell need not ask the stream. Without an open file,
 * seek and read return 0 and get returns false.
 */
#include "tools/kel-tiff/FileInputStorage.h"

#include <algorithm>

FileInputStorage::FileInputStorage(const std::string& path) : QVTIFF_InputStorage(nullptr) {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return;
    // The size is measured once, by seeking to the end and back; if any step fails the file is
    // closed, so is_opened reports it.
    if (fseeko(file_, 0, SEEK_END) != 0 || (size_ = ftello(file_)) < 0 ||
        fseeko(file_, 0, SEEK_SET) != 0) {
        close();
    }
}

FileInputStorage::~FileInputStorage() { close(); }

void FileInputStorage::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

long long FileInputStorage::seek(long long position) {
    if (file_ == nullptr) return 0;
    const long long target = std::clamp<long long>(position, 0, size_);
    if (fseeko(file_, target, SEEK_SET) == 0) position_ = target;
    return position_;
}

unsigned long FileInputStorage::read(void* buffer, unsigned long size) {
    if (file_ == nullptr) return 0;
    const unsigned long n = std::fread(buffer, 1, size, file_);
    position_ += static_cast<long long>(n);
    return n;
}

bool FileInputStorage::get(unsigned char& byte) {
    if (file_ == nullptr) return false;
    const int c = std::fgetc(file_);
    if (c == EOF) return false;
    byte = static_cast<unsigned char>(c);
    ++position_;
    return true;
}
