#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"

struct JBF2Array;     // untyped pointers
struct JBF2NumArray;  // unsigned 32-bit numbers
struct JBF2BitArray;  // bit n in bit n mod 8 of byte n / 8

// New elements are 0; a resize whose storage cannot be had leaves length 0. Reads outside the
// length give null or 0, writes there are ignored.
JBF2Array* jbf2_array_new(JBF2Error* owner, std::uint32_t n) noexcept;
void jbf2_array_free(JBF2Array* array) noexcept;
void jbf2_array_resize(JBF2Array* array, std::uint32_t n) noexcept;
std::uint32_t jbf2_array_length(const JBF2Array* array) noexcept;
void* jbf2_array_get_nth(const JBF2Array* array, std::uint32_t i) noexcept;
void jbf2_array_set_nth(JBF2Array* array, std::uint32_t i, void* element) noexcept;
void jbf2_array_foreach(const JBF2Array* array, void (*function)(void*)) noexcept;
void jbf2_array_foreach_with(const JBF2Array* array, void (*function)(void*, void*),
                             void* user) noexcept;
// The first element for which function gives non-zero, or null.
void* jbf2_array_find(const JBF2Array* array, int (*function)(void*, void*), void* user) noexcept;

JBF2NumArray* jbf2_numarray_new(JBF2Error* owner, std::uint32_t n) noexcept;
void jbf2_numarray_free(JBF2NumArray* array) noexcept;
void jbf2_numarray_resize(JBF2NumArray* array, std::uint32_t n) noexcept;
std::uint32_t jbf2_numarray_length(const JBF2NumArray* array) noexcept;
std::uint32_t jbf2_numarray_get_nth(const JBF2NumArray* array, std::uint32_t i) noexcept;
void jbf2_numarray_set_nth(JBF2NumArray* array, std::uint32_t i, std::uint32_t value) noexcept;
void jbf2_numarray_foreach(const JBF2NumArray* array, void (*function)(std::uint32_t)) noexcept;
void jbf2_numarray_foreach_with(const JBF2NumArray* array, void (*function)(std::uint32_t, void*),
                                void* user) noexcept;

JBF2BitArray* jbf2_bitarray_new(JBF2Error* owner, std::uint32_t n) noexcept;
void jbf2_bitarray_free(JBF2BitArray* array) noexcept;
void jbf2_bitarray_resize(JBF2BitArray* array, std::uint32_t n) noexcept;
std::uint32_t jbf2_bitarray_length(const JBF2BitArray* array) noexcept;
std::uint32_t jbf2_bitarray_get_nth(const JBF2BitArray* array, std::uint32_t i) noexcept;
void jbf2_bitarray_set_nth(JBF2BitArray* array, std::uint32_t i, std::uint32_t value) noexcept;
// Byte i of the storage (bits 8i to 8i + 7), valid while 8i is below the length.
std::uint8_t jbf2_bitarray_get_nth_8(const JBF2BitArray* array, std::uint32_t i) noexcept;
void jbf2_bitarray_set_nth_8(JBF2BitArray* array, std::uint32_t i, std::uint8_t value) noexcept;
