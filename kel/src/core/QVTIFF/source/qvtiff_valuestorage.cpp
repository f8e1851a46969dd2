/*
 * Converts numbers between host order and a file's byte order on top of plain byte storage. Single
 * values are assembled or split by shifting, so that path does not depend on the host's own order.
 * Block reads instead copy raw bytes and, for big-endian files, reverse each element in place,
 * which gives host order only on a little-endian machine. The little-endian and big-endian classes
 * differ just in the template flag they pass and in that reversal.
 */
#include "kel/src/core/QVTIFF/public/qvtiff_valuestorage.h"

#include <bit>
#include <cstdint>
#include <utility>

namespace {

// Assembles `bytes` bytes in file order; the output is only set when all arrived.
template <bool kBigEndian>
bool get_word(QVTIFF_InputStorage& storage, int bytes, std::uint64_t& value) {
    std::uint64_t word = 0;
    for (int k = 0; k < bytes; ++k) {
        unsigned char byte = 0;
        if (!storage.get(byte)) return false;
        // For the two bytes 12 34 (hex), big-endian shifts are 8 and then 0, giving 0x1234;
        // little-endian shifts are 0 and then 8, giving 0x3412.
        const int shift = kBigEndian ? 8 * (bytes - 1 - k) : 8 * k;
        word |= static_cast<std::uint64_t>(byte) << shift;
    }
    value = word;
    return true;
}

// Writes the low `bytes` bytes of the word and stops at the first failure, with the bytes before
// it already written.
template <bool kBigEndian>
bool put_word(QVTIFF_OutputStorage& storage, int bytes, std::uint64_t word) {
    for (int k = 0; k < bytes; ++k) {
        const int shift = kBigEndian ? 8 * (bytes - 1 - k) : 8 * k;
        // The cast keeps only the lowest byte of the shifted word, so higher bits need no mask.
        if (!storage.put(static_cast<unsigned char>(word >> shift))) return false;
    }
    return true;
}

// Reads sizeof(T) bytes, so the target type sets the width in the file. The value is left as it
// was when the read fails.
template <bool kBigEndian, class T>
bool get_typed(QVTIFF_InputStorage& storage, T& value) {
    std::uint64_t word = 0;
    if (!get_word<kBigEndian>(storage, sizeof(T), word)) return false;
    if constexpr (std::is_same_v<T, double>) {
        // A double has to take over the 64 bits as they are; a static_cast would convert the
        // integer's numeric value instead.
        value = std::bit_cast<double>(word);
    } else {
        value = static_cast<T>(word);
    }
    return true;
}

// Reverses the bytes within each element and keeps the elements in order: with size 2, 01 02 03 04
// becomes 02 01 04 03. Single bytes have no order to change.
void reverse_elements(void* buffer, unsigned long count, unsigned long size) {
    if (size < 2) return;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (unsigned long k = 0; k < count; ++k) {
        unsigned char* element = bytes + k * size;
        for (unsigned long j = 0; j < size / 2; ++j) std::swap(element[j], element[size - 1 - j]);
    }
}

}  // namespace

// The second word is read even if the first one fails, so after a failure one part may be new and
// the other old.
bool QVTIFF_ValueInputStorage::get(QVTIFF_Rational_T<unsigned int>& value) {
    const bool numerator = get_uint32(value.numerator);
    const bool denominator = get_uint32(value.denominator);
    return numerator && denominator;
}

bool QVTIFF_ValueInputStorage::get(QVTIFF_Rational_T<int>& value) {
    // Seeding the bits with the current parts keeps a part unchanged when its word does not
    // arrive; otherwise an unset word would be copied back.
    QVTIFF_Rational_T<unsigned int> bits{static_cast<unsigned int>(value.numerator),
                                         static_cast<unsigned int>(value.denominator)};
    const bool ok = get(bits);
    value.numerator = static_cast<int>(bits.numerator);
    value.denominator = static_cast<int>(bits.denominator);
    return ok;
}

// Numerator first, and a failed numerator keeps the denominator from being written.
bool QVTIFF_ValueOutputStorage::put(QVTIFF_Rational_T<unsigned int> value) {
    return put_uint32(value.numerator) && put_uint32(value.denominator);
}

// The casts keep the two's complement pattern, so -3 is written as 0xFFFFFFFD and comes back as
// -3.
bool QVTIFF_ValueOutputStorage::put(QVTIFF_Rational_T<int> value) {
    return put_uint32(static_cast<unsigned int>(value.numerator)) &&
           put_uint32(static_cast<unsigned int>(value.denominator));
}

unsigned long QVTIFF_LittleEndianValueInputStorage::read(void* buffer, unsigned long count,
                                                         unsigned long size) {
    // File order equals host order here, so the block needs no reordering and the element size
    // matters only for the total.
    return read(buffer, count * size);
}

bool QVTIFF_LittleEndianValueInputStorage::get_uint32(unsigned int& value) {
    return get_typed<false>(*this, value);
}

bool QVTIFF_LittleEndianValueInputStorage::get_uint16(unsigned short& value) {
    return get_typed<false>(*this, value);
}

bool QVTIFF_LittleEndianValueInputStorage::get_double(double& value) {
    return get_typed<false>(*this, value);
}

unsigned long QVTIFF_BigEndianValueInputStorage::read(void* buffer, unsigned long count,
                                                      unsigned long size) {
    // The result is the raw read's byte count, by which read_elements notices a short read. The
    // reversal covers count * size bytes, so the buffer must be that large.
    const unsigned long bytes = read(buffer, count * size);
    reverse_elements(buffer, count, size);
    return bytes;
}

bool QVTIFF_BigEndianValueInputStorage::get_uint32(unsigned int& value) {
    return get_typed<true>(*this, value);
}

bool QVTIFF_BigEndianValueInputStorage::get_uint16(unsigned short& value) {
    return get_typed<true>(*this, value);
}

bool QVTIFF_BigEndianValueInputStorage::get_double(double& value) {
    return get_typed<true>(*this, value);
}

bool QVTIFF_LittleEndianValueOutputStorage::put_uint32(unsigned int value) {
    return put_word<false>(*this, 4, value);
}

bool QVTIFF_LittleEndianValueOutputStorage::put_uint16(unsigned short value) {
    return put_word<false>(*this, 2, value);
}

bool QVTIFF_LittleEndianValueOutputStorage::put_double(double value) {
    // The bit pattern is written, not a converted number, so fractions, signed zeros and NaNs
    // survive.
    return put_word<false>(*this, 8, std::bit_cast<std::uint64_t>(value));
}

bool QVTIFF_BigEndianValueOutputStorage::put_uint32(unsigned int value) {
    return put_word<true>(*this, 4, value);
}

bool QVTIFF_BigEndianValueOutputStorage::put_uint16(unsigned short value) {
    return put_word<true>(*this, 2, value);
}

bool QVTIFF_BigEndianValueOutputStorage::put_double(double value) {
    return put_word<true>(*this, 8, std::bit_cast<std::uint64_t>(value));
}
