/*
 * Seeks relative to either end of a storage by jumping to that end and then moving. Input storages
 * cap an offset that would pass the far end and demand the exact move, while output storages
 * accept a partial one.
 */
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

bool KEL_InputStorage::is_eos() const {
    const long long n = size();
    return n == 0 || position() == n;
}

bool KEL_InputStorage::move_from_begin(long long offset) {
    const long long n = size();
    if (offset > n) {
        offset = n;
    }
    if (!to_begin()) {
        return false;
    }
    return move(offset) == offset;
}

bool KEL_InputStorage::move_from_end(long long offset) {
    const long long n = size();
    // With a size of 100, an offset of -150 becomes -100 and lands on the first byte.
    if (offset < -n) {
        offset = -n;
    }
    if (!to_end()) {
        return false;
    }
    return move(offset) == offset;
}

bool KEL_OutputStorage::move_from_begin(long long offset) {
    if (!to_begin()) {
        return false;
    }
    return offset <= 0 || move(offset) > 0;
}

bool KEL_OutputStorage::move_from_end(long long offset) {
    if (!to_end()) {
        return false;
    }
    return offset >= 0 || move(offset) < 0;
}

}  // namespace kel
