/*
 * Growable arrays of pointers, 32-bit numbers and single bits, each reached through its own set of
 * thin functions over shared templates. Creation, growth and shrinking go through resize_storage,
 * which keeps length and storage in step and drops to an empty array when memory runs out. Element
 * access is bounds-checked: reads outside the length, or on a null array, give 0 or null, and such
 * writes are ignored. The bit array packs eight bits to a byte and has the extra duty of keeping
 * the unused bits of its last byte at 0.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_array.h"

#include <type_traits>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

// The three containers share one shape: owner, length, storage.
template <typename Element>
struct JBF2Container {
    JBF2Error* owner;
    // Counted in elements, but in bits for JBF2BitArray.
    std::uint32_t length;
    // Null exactly when length is 0, once a resize has finished.
    Element* elements;
};

struct JBF2Array : JBF2Container<void*> {};
struct JBF2NumArray : JBF2Container<std::uint32_t> {};
// A separate type rather than a plain byte container, because storage_count picks the
// bits-to-bytes rounding by container type.
struct JBF2BitArray : JBF2Container<std::uint8_t> {};

namespace {

// Storage elements for a length: one each, or one byte per 8 bits.
template <typename Container>
std::size_t storage_count(std::uint32_t length) {
    if constexpr (std::is_same_v<Container, JBF2BitArray>) {
        // Rounds up, so 20 bits take (20 + 7) / 8 = 3 bytes. The widening comes before the
        // addition, so that with a 64-bit size_t a length near 2^32 does not wrap to a tiny count.
        return (static_cast<std::size_t>(length) + 7) / 8;
    } else {
        return length;
    }
}

// Sets the length to n and makes the storage fit. The old size is worked out from the current
// length, so length must still describe the old contents on entry. Length 0 holds no storage at
// all.
template <typename Container>
void resize_storage(Container* array, std::uint32_t n) {
    using Element = std::remove_pointer_t<decltype(array->elements)>;
    const std::size_t old_bytes = storage_count<Container>(array->length) * sizeof(Element);
    const std::size_t new_bytes = storage_count<Container>(n) * sizeof(Element);
    if (new_bytes == 0) {
        jbf2_free(array->elements);
        array->elements = nullptr;
        array->length = 0;
        return;
    }
    auto* resized =
        static_cast<Element*>(jbf2_realloc0(array->owner, array->elements, old_bytes, new_bytes));
    // On failure the old contents are given up: the array ends empty instead of keeping its old
    // length, so later accesses fall out of range. Callers learn of it only from the length or the
    // owner's error.
    if (resized == nullptr) {
        jbf2_free(array->elements);
        array->elements = nullptr;
        array->length = 0;
        return;
    }
    array->elements = resized;
    array->length = n;
}

// The zeroed block gives resize_storage the length 0 and null elements it starts from. When only
// the storage fails, the result is a non-null array of length 0, so a non-null return does not
// prove that n elements exist.
template <typename Container>
Container* new_container(JBF2Error* owner, std::uint32_t n) {
    auto* array = static_cast<Container*>(jbf2_malloc0(owner, sizeof(Container)));
    if (array != nullptr) {
        array->owner = owner;
        resize_storage(array, n);
    }
    return array;
}

template <typename Container>
void free_container(Container* array) {
    if (array != nullptr) {
        jbf2_free(array->elements);
        jbf2_free(array);
    }
}

// Null counts as an array without elements, which lets the accessors do with this one test.
template <typename Container>
bool in_range(const Container* array, std::uint32_t i) {
    return array != nullptr && i < array->length;
}

// Trailing bits past the length stay 0, so a later resize shows 0 there.
void clear_bits_past_length(JBF2BitArray* array) {
    // For 20 bits the mask is (1 << 4) - 1 = 0x0F, applied to byte 2. A multiple of 8 has no
    // partial byte, and skipping it also keeps length 0 away from its null storage.
    if (array->length % 8 != 0) {
        array->elements[array->length / 8] &=
            static_cast<std::uint8_t>((1U << (array->length % 8)) - 1);
    }
}

}  // namespace

JBF2Array* jbf2_array_new(JBF2Error* owner, std::uint32_t n) noexcept {
    return new_container<JBF2Array>(owner, n);
}

// Releases the table of pointers only; whatever the elements point to remains the caller's to
// free.
void jbf2_array_free(JBF2Array* array) noexcept { free_container(array); }

void jbf2_array_resize(JBF2Array* array, std::uint32_t n) noexcept {
    if (array != nullptr) {
        resize_storage(array, n);
    }
}

std::uint32_t jbf2_array_length(const JBF2Array* array) noexcept {
    return array == nullptr ? 0 : array->length;
}

void* jbf2_array_get_nth(const JBF2Array* array, std::uint32_t i) noexcept {
    return in_range(array, i) ? array->elements[i] : nullptr;
}

void jbf2_array_set_nth(JBF2Array* array, std::uint32_t i, void* element) noexcept {
    if (in_range(array, i)) {
        array->elements[i] = element;
    }
}

void jbf2_array_foreach(const JBF2Array* array, void (*function)(void*)) noexcept {
    // The length is read again on each pass, and a null array has length 0, so it needs no test of
    // its own.
    for (std::uint32_t i = 0; function != nullptr && i < jbf2_array_length(array); ++i) {
        function(array->elements[i]);
    }
}

void jbf2_array_foreach_with(const JBF2Array* array, void (*function)(void*, void*),
                             void* user) noexcept {
    for (std::uint32_t i = 0; function != nullptr && i < jbf2_array_length(array); ++i) {
        function(array->elements[i], user);
    }
}

// Gives the first element for which the function returns nonzero. A matching element that is
// itself null cannot be told from no match.
void* jbf2_array_find(const JBF2Array* array, int (*function)(void*, void*), void* user) noexcept {
    for (std::uint32_t i = 0; function != nullptr && i < jbf2_array_length(array); ++i) {
        if (function(array->elements[i], user) != 0) {
            return array->elements[i];
        }
    }
    return nullptr;
}

JBF2NumArray* jbf2_numarray_new(JBF2Error* owner, std::uint32_t n) noexcept {
    return new_container<JBF2NumArray>(owner, n);
}

void jbf2_numarray_free(JBF2NumArray* array) noexcept { free_container(array); }

void jbf2_numarray_resize(JBF2NumArray* array, std::uint32_t n) noexcept {
    if (array != nullptr) {
        resize_storage(array, n);
    }
}

std::uint32_t jbf2_numarray_length(const JBF2NumArray* array) noexcept {
    return array == nullptr ? 0 : array->length;
}

std::uint32_t jbf2_numarray_get_nth(const JBF2NumArray* array, std::uint32_t i) noexcept {
    return in_range(array, i) ? array->elements[i] : 0;
}

void jbf2_numarray_set_nth(JBF2NumArray* array, std::uint32_t i, std::uint32_t value) noexcept {
    if (in_range(array, i)) {
        array->elements[i] = value;
    }
}

void jbf2_numarray_foreach(const JBF2NumArray* array, void (*function)(std::uint32_t)) noexcept {
    for (std::uint32_t i = 0; function != nullptr && i < jbf2_numarray_length(array); ++i) {
        function(array->elements[i]);
    }
}

void jbf2_numarray_foreach_with(const JBF2NumArray* array, void (*function)(std::uint32_t, void*),
                                void* user) noexcept {
    for (std::uint32_t i = 0; function != nullptr && i < jbf2_numarray_length(array); ++i) {
        function(array->elements[i], user);
    }
}

JBF2BitArray* jbf2_bitarray_new(JBF2Error* owner, std::uint32_t n) noexcept {
    return new_container<JBF2BitArray>(owner, n);
}

void jbf2_bitarray_free(JBF2BitArray* array) noexcept { free_container(array); }

void jbf2_bitarray_resize(JBF2BitArray* array, std::uint32_t n) noexcept {
    if (array == nullptr) {
        return;
    }
    // When shrinking, the dropped bits in the last kept byte must be cleared by hand, since a
    // later growth within that byte adds no new storage to be zeroed. The length is lowered first
    // because the clearing works from it.
    if (n < array->length) {
        array->length = n;
        clear_bits_past_length(array);
    }
    resize_storage(array, n);
}

std::uint32_t jbf2_bitarray_length(const JBF2BitArray* array) noexcept {
    return array == nullptr ? 0 : array->length;
}

std::uint32_t jbf2_bitarray_get_nth(const JBF2BitArray* array, std::uint32_t i) noexcept {
    // Bits count from the low end of each byte: bit 10 is bit 2 of byte 1.
    return in_range(array, i) ? (array->elements[i / 8] >> (i % 8)) & 1U : 0;
}

void jbf2_bitarray_set_nth(JBF2BitArray* array, std::uint32_t i, std::uint32_t value) noexcept {
    if (!in_range(array, i)) {
        return;
    }
    const auto bit = static_cast<std::uint8_t>(1U << (i % 8));
    if (value != 0) {
        array->elements[i / 8] |= bit;
    } else {
        array->elements[i / 8] &= static_cast<std::uint8_t>(~bit);
    }
}

std::uint8_t jbf2_bitarray_get_nth_8(const JBF2BitArray* array, std::uint32_t i) noexcept {
    // Here i counts bytes, and a partly used last byte is still readable: with 20 bits, byte 2
    // starts at bit 16 and is in range, byte 3 at bit 24 is not. The product is 64-bit because i =
    // 2^29 would otherwise wrap to 0 and pass.
    return array != nullptr && std::uint64_t{i} * 8 < array->length ? array->elements[i] : 0;
}

void jbf2_bitarray_set_nth_8(JBF2BitArray* array, std::uint32_t i, std::uint8_t value) noexcept {
    if (array != nullptr && std::uint64_t{i} * 8 < array->length) {
        array->elements[i] = value;
        // The value may carry bits beyond the length when this is the last byte.
        clear_bits_past_length(array);
    }
}
