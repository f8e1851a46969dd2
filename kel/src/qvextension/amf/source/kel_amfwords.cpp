/*
 * Moves 32-bit words and float bit patterns between memory and a storage in little-endian byte
 * order, whatever the byte order of the host. Words pass through a fixed stack buffer, so one call
 * handles a bounded count, and reading goes through the byte reader, which puts up with partial
 * reads.
 */
#include "kel/src/qvextension/amf/public/kel_amfwords.h"

#include <cstring>

#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

namespace {

constexpr unsigned kMaxWords = 32;

}  // namespace

bool kel_amf_write_words(KEL_OutputStorage* storage, const std::uint32_t* words, unsigned count) {
    unsigned char bytes[kMaxWords * 4];
    // Refused before the loop, which would otherwise run past the buffer.
    if (count > kMaxWords) {
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        for (unsigned k = 0; k < 4; ++k) {
            // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
            bytes[i * 4 + k] = static_cast<unsigned char>(words[i] >> (8 * k));
        }
    }
    const long n = static_cast<long>(count) * 4;
    return storage->write(bytes, n) == n;
}

bool kel_amf_read_bytes(KEL_InputStorage* storage, unsigned char* bytes, long n) {
    long done = 0;
    while (done < n) {
        const long got = storage->read(bytes + done, n - done);
        // Zero counts as failure too, so an early end of data cannot loop forever.
        if (got <= 0) {
            return false;
        }
        done += got;
    }
    return true;
}

bool kel_amf_read_words(KEL_InputStorage* storage, std::uint32_t* words, unsigned count) {
    unsigned char bytes[kMaxWords * 4];
    if (count > kMaxWords || !kel_amf_read_bytes(storage, bytes, static_cast<long>(count) * 4)) {
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* p = bytes + i * 4;
        // The top byte is widened first, since shifting 0x80 or more by 24 would overflow a signed
        // int.
        words[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    return true;
}

std::uint32_t kel_amf_float_bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float kel_amf_bits_float(std::uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace kel
