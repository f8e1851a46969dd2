/*
 * Implements the typed half of a tag, where the values form a packed array of T. Getting and
 * setting convert each element between T and the caller's type. Reading and writing rely on the
 * base class to check sizes, find memory and position the storage, then move the elements through
 * a storage that handles the file's byte order. The template bodies live here, so the
 * instantiations at the end decide which element types other code can use.
 */
#include "kel/src/core/QVTIFF/public/qvtiff_tag_t.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kel/src/core/QVTIFF/source/qvtiff_convert.h"

// Values are held in host order and the block reads assume it.
static_assert(std::endian::native == std::endian::little);

// Copies at most n converted values and returns how many were written to out, so a caller asking
// for 10 of 3 values gets 3.
template <class T>
template <class D>
unsigned int QVTIFF_Tag_T<T>::get_converted(D* out, unsigned int n) const {
    // A tag whose values failed to arrive has a count but no values.
    if (values_ == nullptr) return 0;
    const unsigned int k = std::min(n, count_);
    const auto* bytes = static_cast<const unsigned char*>(values_);
    for (unsigned int i = 0; i < k; ++i) {
        T element;
        // Elements are copied bytewise because the value memory, which may be the inline area, is
        // only handled as raw bytes.
        std::memcpy(&element, bytes + std::size_t{i} * sizeof(T), sizeof(T));
        out[i] = qvtiff_convert::convert<D>(element);
    }
    return k;
}

// Replaces the whole value set, including the count, and returns n, or 0 when memory for the
// values could not be had.
template <class T>
template <class D>
unsigned int QVTIFF_Tag_T<T>::set_converted(const D* in, unsigned int n) {
    if (!assign_values_address(n)) return 0;
    auto* bytes = static_cast<unsigned char*>(values_);
    for (unsigned int i = 0; i < n; ++i) {
        const T element = qvtiff_convert::convert<T>(in[i]);
        std::memcpy(bytes + std::size_t{i} * sizeof(T), &element, sizeof(T));
    }
    return n;
}

// Each use defines one pair of get_values and set_values overloads that forward to the shared
// templates. The parameter type selects the conversion, independent of the tag's own element type.
#define QVTIFF_TAG_T_CONVERSIONS(D)                                          \
    template <class T>                                                       \
    unsigned int QVTIFF_Tag_T<T>::get_values(D* out, unsigned int n) const { \
        return get_converted(out, n);                                        \
    }                                                                        \
    template <class T>                                                       \
    unsigned int QVTIFF_Tag_T<T>::set_values(const D* in, unsigned int n) {  \
        return set_converted(in, n);                                         \
    }

QVTIFF_TAG_T_CONVERSIONS(unsigned char)
QVTIFF_TAG_T_CONVERSIONS(char)
QVTIFF_TAG_T_CONVERSIONS(unsigned short)
QVTIFF_TAG_T_CONVERSIONS(short)
QVTIFF_TAG_T_CONVERSIONS(unsigned int)
QVTIFF_TAG_T_CONVERSIONS(int)
QVTIFF_TAG_T_CONVERSIONS(double)
QVTIFF_TAG_T_CONVERSIONS(QVTIFF_Rational_T<unsigned int>)
QVTIFF_TAG_T_CONVERSIONS(QVTIFF_Rational_T<int>)
#undef QVTIFF_TAG_T_CONVERSIONS

template <class T>
bool QVTIFF_Tag_T<T>::read_elements(QVTIFF_ValueInputStorage& storage) {
    // Rationals come as pairs of 32-bit words, each brought to host order on its own.
    constexpr unsigned long kWords = qvtiff_convert::kIsRational<T> ? 2 : 1;
    // An 8-byte rational is read as two 4-byte words. Reversing it as one 8-byte unit in a
    // big-endian file would swap numerator and denominator.
    constexpr unsigned long kWordSize = sizeof(T) / kWords;
    const unsigned long bytes = storage.read(values_, kWords * count_, kWordSize);
    // The division drops a partly read element: 5 bytes of three 2-byte values give 2, which
    // differs from 3, so the read fails.
    return bytes / sizeof(T) == count_;
}

template <class T>
bool QVTIFF_Tag_T<T>::write_elements(QVTIFF_ValueOutputStorage& storage) {
    const auto* bytes = static_cast<const unsigned char*>(values_);
    for (unsigned int i = 0; i < count_; ++i) {
        T element;
        std::memcpy(&element, bytes + std::size_t{i} * sizeof(T), sizeof(T));
        bool written = false;
        // The element type, not the tag's type number, selects the call. Signed integers and
        // 32-bit floats travel as the unsigned patterns that hold them.
        if constexpr (std::is_same_v<T, unsigned char>) {
            written = storage.put(element);
        } else if constexpr (std::is_same_v<T, unsigned short>) {
            written = storage.put_uint16(element);
        } else if constexpr (std::is_same_v<T, unsigned int>) {
            written = storage.put_uint32(element);
        } else if constexpr (std::is_same_v<T, double>) {
            written = storage.put_double(element);
        } else {
            // Both rational types end up here, and the overloads of put write the numerator and
            // then the denominator.
            written = storage.put(element);
        }
        if (!written) return false;
    }
    return true;
}

// The storage must be the one the entry was read from, as the recorded entry position and offset
// refer to it. Elements are read only after the base class has checked the length, taken memory
// and moved to the first value.
template <class T>
QVTIFF_Status QVTIFF_Tag_T<T>::read_values(QVTIFF_ValueInputStorage& storage) {
    const QVTIFF_Status begun = begin_values_read(storage);
    if (!begun.succeeded()) return begun;
    return read_elements(storage) ? QVTIFF_Status::kSuccess : QVTIFF_Status::kStorageFailed;
}

template <class T>
QVTIFF_Status QVTIFF_Tag_T<T>::write_values(QVTIFF_ValueOutputStorage& storage) {
    // A tag made and never given values writes none.
    if (values_ == nullptr && count_ != 0) return QVTIFF_Status::kInvalid;
    // begin_values_write fills this in and end_values_write uses it to return from the inline
    // field. With a count of 0 the elements in between are simply none.
    long long resume = 0;
    const QVTIFF_Status begun = begin_values_write(storage, resume);
    if (!begun.succeeded()) return begun;
    if (!write_elements(storage)) return QVTIFF_Status::kStorageFailed;
    return end_values_write(storage, resume);
}

// These are the element types the tag factory creates; a type added there needs a line here as
// well.
template class QVTIFF_Tag_T<unsigned char>;
template class QVTIFF_Tag_T<unsigned short>;
template class QVTIFF_Tag_T<unsigned int>;
template class QVTIFF_Tag_T<double>;
template class QVTIFF_Tag_T<QVTIFF_Rational_T<unsigned int> >;
template class QVTIFF_Tag_T<QVTIFF_Rational_T<int> >;
