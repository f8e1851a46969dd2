#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"

// The byte source of a reader: length > 0 with a buffer reads exactly length bytes, without a
// buffer skips them; length 0 is the end query, where buffer points to a 32-bit flag (set to 0
// by the reader) that the callback sets to 1 when no input is left. A callback that cannot
// deliver records error 16 in the owner; the bytes not delivered must read as 0.
using JBF2ReadCallback = void (*)(JBF2Error* owner, void* buffer, std::uint32_t length, void* user);

struct JBF2Io;
struct JBF2IoBuffer;

JBF2Io* jbf2_io_new(JBF2Error* owner) noexcept;
void jbf2_io_free(JBF2Io* io) noexcept;
void jbf2_io_set_read_callback(JBF2Io* io, JBF2ReadCallback callback, void* user) noexcept;

void jbf2_io_read(JBF2Io* io, void* buffer, std::uint32_t length) noexcept;
std::uint8_t jbf2_io_read_uint8(JBF2Io* io) noexcept;
std::uint16_t jbf2_io_read_uint16(JBF2Io* io) noexcept;
std::uint32_t jbf2_io_read_uint32(JBF2Io* io) noexcept;
std::int16_t jbf2_io_read_int16(JBF2Io* io) noexcept;
std::int32_t jbf2_io_read_int32(JBF2Io* io) noexcept;

// Up to 8 bytes wait for the next reads, the byte pushed last coming first; a ninth push
// drops the oldest.
void jbf2_io_putback(JBF2Io* io, std::uint8_t byte) noexcept;
std::uint32_t jbf2_io_putback_max(const JBF2Io* io) noexcept;
std::uint32_t jbf2_io_read_count(const JBF2Io* io) noexcept;
// Put-back bytes are not considered.
bool jbf2_io_is_eof(JBF2Io* io) noexcept;

// The current segment's data ends length bytes from here (0xFFFFFFFF: no known end), so that
// readers size their work by what is left of it rather than by a declared size.
void jbf2_io_set_data_end(JBF2Io* io, std::uint32_t length) noexcept;
// Bytes left of the current segment's data, bits already buffered included; 0xFFFFFFFF
// without a known end.
std::uint32_t jbf2_io_data_left(const JBF2Io* io) noexcept;

// n from 0 to 32 bits, most significant first.
std::uint32_t jbf2_io_read_bits(JBF2Io* io, std::uint32_t n) noexcept;
// Whole unread bytes go back to the put-back stack; the rest of a started byte is dropped.
void jbf2_io_reset_bits(JBF2Io* io) noexcept;
// Gives back the last n bits read, whose values are the low n bits of value.
void jbf2_io_putback_bits(JBF2Io* io, std::uint32_t value, std::uint32_t n) noexcept;

// Reads length bytes into a block that grows as they arrive, so a length field larger than
// the input costs no more memory than the input. Null with *size 0 for length 0; after a
// short input the block holds what arrived and error 16 is recorded.
std::uint8_t* jbf2_io_read_block(JBF2Io* io, std::uint32_t length, std::uint32_t* size) noexcept;

// A memory source over [data, data + size).
JBF2IoBuffer* jbf2_io_buffer_new(JBF2Error* owner, const std::uint8_t* data,
                                 std::uint32_t size) noexcept;
void jbf2_io_buffer_reset(JBF2IoBuffer* source, const std::uint8_t* data,
                          std::uint32_t size) noexcept;
void jbf2_io_buffer_free(JBF2IoBuffer* source) noexcept;
// The read callback of a memory source; user is the JBF2IoBuffer.
void jbf2_io_read_buffer_callback(JBF2Error* owner, void* buffer, std::uint32_t length,
                                  void* source) noexcept;
