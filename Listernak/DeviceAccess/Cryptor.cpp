/*
 * Moves bytes between caller-owned memory and a cipher: each call copies what fits, then advances
 * the pointer and shrinks the remaining count, so successive calls continue where the last one
 * stopped.
 */
#include "Listernak/DeviceAccess/Cryptor.h"

#include <openssl/err.h>

#include <algorithm>
#include <cstring>

// ERR_get_error removes the oldest error from the calling thread's queue, so the code has to be
// kept here.
openssl_error::openssl_error() : std::runtime_error("cryptor : bad key"), code_(ERR_get_error()) {}

long CrypterDataProvider::GetData(std::uint8_t* buffer, std::size_t size) {
    if (left_ == 0) return -1;
    const std::size_t count = std::min(size, left_);
    std::memcpy(buffer, data_, count);
    data_ += count;
    left_ -= count;
    return static_cast<long>(count);
}

void CrypterDataConsumer::SetData(const std::uint8_t* data, std::size_t size) {
    const std::size_t count = std::min(size, left_);
    if (count == 0) return;
    std::memmove(data_, data, count);
    data_ += count;
    left_ -= count;
}
