/*
 * Reads bytes, big-endian integers and bit fields through a caller's callback, and supplies one
 * such callback over a block of memory. A byte comes from a small put-back stack first, then from
 * the source, and read_count follows bytes taken and put back. Bit reads pull whole bytes along
 * the same path into bit_buffer, which byte reads do not look at, so a caller going from bits to
 * bytes calls jbf2_io_reset_bits in between. A missing callback or an exhausted memory source
 * yields zeros and sets the end-of-file error in the owner.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_io.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

namespace {

constexpr std::uint32_t putback_slots = 8;
// As a length it means that no end is known; jbf2_io_data_left also returns it, so real results
// stay below it.
constexpr std::uint32_t no_end = 0xFFFFFFFF;

}  // namespace

struct JBF2Io {
    JBF2Error* owner;
    JBF2ReadCallback callback;
    void* user;
    // Bytes waiting in bit_buffer already count as read; putting a byte back lowers the count.
    std::uint32_t read_count;
    bool has_end;
    std::uint64_t data_end;  // a read count
    std::uint32_t putback_count;
    // 64 bits: a read of 32 bits may need five bytes when some bits are already held.
    std::uint64_t bit_buffer;
    // Only the lowest bits_available bits of bit_buffer are unread; the bits above them are spent
    // and get masked off.
    std::uint32_t bits_available;
    // A stack: the entry at putback_count - 1 is the next byte to be read.
    std::uint8_t putback[putback_slots];
};

// Borrows data, which must outlive it. position never passes size, so size - position cannot wrap.
struct JBF2IoBuffer {
    JBF2Error* owner;
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t position;
};

namespace {

std::uint8_t pop_putback(JBF2Io* io) {
    --io->putback_count;
    return io->putback[io->putback_count];
}

// Bytes from the source itself, after the put-back stack; zeros where nothing delivers.
void read_from_source(JBF2Io* io, std::uint8_t* buffer, std::uint32_t length) {
    // Cleared beforehand, so a callback that fills only part of the buffer leaves zeros in the
    // rest.
    if (buffer != nullptr) {
        std::memset(buffer, 0, length);
    }
    if (io->callback == nullptr) {
        jbf2_error_set(io->owner, JBF2_ERROR_UNEXPECTED_EOF);
        return;
    }
    io->callback(io->owner, buffer, length, io->user);
}

// A byte straight from a memory source that has one left: what its callback would deliver,
// without the call.
bool read_from_memory(JBF2Io* io, std::uint8_t& byte) {
    // user may be treated as a JBF2IoBuffer only while this very callback is installed.
    if (io->callback != jbf2_io_read_buffer_callback) {
        return false;
    }
    auto* source = static_cast<JBF2IoBuffer*>(io->user);
    // At the end the caller falls back to the callback, which is what sets the error.
    if (source == nullptr || source->position >= source->size) {
        return false;
    }
    byte = source->data[source->position++];
    return true;
}

std::uint8_t next_byte(JBF2Io* io) {
    std::uint8_t byte = 0;
    if (io->putback_count > 0) {
        byte = pop_putback(io);
    } else if (!read_from_memory(io, byte)) {
        read_from_source(io, &byte, 1);
    }
    ++io->read_count;
    return byte;
}

std::uint32_t read_big_endian(JBF2Io* io, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | next_byte(io);
    }
    return value;
}

// Returns whole unread bytes of the bit buffer, newest first so they come back in order.
void return_whole_bytes(JBF2Io* io) {
    // With 12 unread bits 0x234, whole is 1: the low byte 0x34 goes back and the four bits 0x2
    // remain.
    const std::uint32_t whole = io->bits_available / 8;
    for (std::uint32_t i = 0; i < whole; ++i) {
        jbf2_io_putback(io, static_cast<std::uint8_t>(io->bit_buffer >> (8 * i)));
    }
    io->bit_buffer >>= 8 * whole;
    io->bits_available %= 8;
}

// A shift by 64 would be undefined, hence the separate case; low_bits(3) is 7.
std::uint64_t low_bits(std::uint32_t n) { return n >= 64 ? ~0ULL : (1ULL << n) - 1; }

}  // namespace

JBF2Io* jbf2_io_new(JBF2Error* owner) noexcept {
    // Only owner is set below; the null callback and the zero counters rely on the memory arriving
    // cleared.
    auto* io = static_cast<JBF2Io*>(jbf2_malloc0(owner, sizeof(JBF2Io)));
    if (io != nullptr) {
        io->owner = owner;
    }
    return io;
}

void jbf2_io_free(JBF2Io* io) noexcept { jbf2_free(io); }

// Put-back bytes came from the former source and are dropped, while read_count runs on. user is
// not freed by the reader.
void jbf2_io_set_read_callback(JBF2Io* io, JBF2ReadCallback callback, void* user) noexcept {
    if (io == nullptr) {
        return;
    }
    io->callback = callback;
    io->user = user;
    io->putback_count = 0;
}

void jbf2_io_read(JBF2Io* io, void* buffer, std::uint32_t length) noexcept {
    if (io == nullptr) {
        return;
    }
    // Counts the full length up front, even if the source delivers less. A null buffer skips the
    // bytes.
    io->read_count += length;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (length > 0 && io->putback_count > 0) {
        const std::uint8_t byte = pop_putback(io);
        if (out != nullptr) {
            *out++ = byte;
        }
        --length;
    }
    // A callback call with length 0 is the end query and would write a flag into the buffer, so it
    // must not happen here.
    if (length > 0) {
        read_from_source(io, out, length);
    }
}

std::uint8_t jbf2_io_read_uint8(JBF2Io* io) noexcept {
    return io == nullptr ? 0 : static_cast<std::uint8_t>(read_big_endian(io, 1));
}

std::uint16_t jbf2_io_read_uint16(JBF2Io* io) noexcept {
    return io == nullptr ? 0 : static_cast<std::uint16_t>(read_big_endian(io, 2));
}

std::uint32_t jbf2_io_read_uint32(JBF2Io* io) noexcept {
    return io == nullptr ? 0 : read_big_endian(io, 4);
}

std::int16_t jbf2_io_read_int16(JBF2Io* io) noexcept {
    return static_cast<std::int16_t>(jbf2_io_read_uint16(io));
}

std::int32_t jbf2_io_read_int32(JBF2Io* io) noexcept {
    return static_cast<std::int32_t>(jbf2_io_read_uint32(io));
}

void jbf2_io_putback(JBF2Io* io, std::uint8_t byte) noexcept {
    if (io == nullptr) {
        return;
    }
    // When full, the oldest byte at the bottom gives way, as it would have been read last.
    if (io->putback_count == putback_slots) {
        std::memmove(io->putback, io->putback + 1, putback_slots - 1);
        --io->putback_count;
    }
    io->putback[io->putback_count++] = byte;
    --io->read_count;
}

std::uint32_t jbf2_io_putback_max(const JBF2Io* io) noexcept {
    return io == nullptr ? 0 : putback_slots;
}

std::uint32_t jbf2_io_read_count(const JBF2Io* io) noexcept {
    return io == nullptr ? 0 : io->read_count;
}

bool jbf2_io_is_eof(JBF2Io* io) noexcept {
    if (io == nullptr || io->callback == nullptr) {
        return true;
    }
    // Length 0 asks the callback for an end flag, written as a 32-bit integer. Put-back bytes and
    // held bits play no part in the answer.
    std::int32_t at_end = 0;
    io->callback(io->owner, &at_end, 0, io->user);
    return at_end != 0;
}

void jbf2_io_set_data_end(JBF2Io* io, std::uint32_t length) noexcept {
    if (io == nullptr) {
        return;
    }
    // The end is counted from the current read_count. Reads do not stop at it; only
    // jbf2_io_data_left uses it.
    io->has_end = length != no_end;
    io->data_end = std::uint64_t{io->read_count} + length;
}

std::uint32_t jbf2_io_data_left(const JBF2Io* io) noexcept {
    if (io == nullptr || !io->has_end) {
        return no_end;
    }
    // Whole bytes in the bit buffer are counted in read_count but still unread, so they are added
    // back. With data_end 7, read_count 4 and 12 bits held, 7 + 1 - 4 = 4 bytes are left.
    const std::uint64_t held = io->bits_available / 8;
    const std::uint64_t read = io->read_count;
    const std::uint64_t left = io->data_end + held > read ? io->data_end + held - read : 0;
    return left >= no_end ? no_end - 1 : static_cast<std::uint32_t>(left);
}

std::uint32_t jbf2_io_read_bits(JBF2Io* io, std::uint32_t n) noexcept {
    if (io == nullptr || n == 0) {
        return 0;
    }
    if (n > 32) {
        n = 32;
    }
    // Fewer than 32 bits are held on entry to the loop, so at most 39 are held after it.
    while (io->bits_available < n) {
        io->bit_buffer = (io->bit_buffer << 8) | next_byte(io);
        io->bits_available += 8;
    }
    io->bits_available -= n;
    // Highest bits come first: 3 bits of 0xB4 leave 5 available, and 0xB4 >> 5 gives 5.
    return static_cast<std::uint32_t>((io->bit_buffer >> io->bits_available) & low_bits(n));
}

void jbf2_io_reset_bits(JBF2Io* io) noexcept {
    if (io == nullptr) {
        return;
    }
    return_whole_bytes(io);
    io->bits_available = 0;
    io->bit_buffer = 0;
}

void jbf2_io_putback_bits(JBF2Io* io, std::uint32_t value, std::uint32_t n) noexcept {
    if (io == nullptr || n == 0) {
        return;
    }
    if (n > 32) {
        n = 32;
    }
    // Makes room by moving whole bytes to the put-back stack; at most 7 bits stay, so 32 more fit.
    if (io->bits_available + n > 64) {
        return_whole_bytes(io);
    }
    // Spent bits must be cleared before the new value is placed above the unread ones, where it is
    // read next. Putting back binary 10 over unread 101 gives 10101.
    const std::uint64_t unread = io->bit_buffer & low_bits(io->bits_available);
    io->bit_buffer = ((value & low_bits(n)) << io->bits_available) | unread;
    io->bits_available += n;
}

// The block passes to the caller. *size may be below length after an error, and its last piece may
// then end in zeros.
std::uint8_t* jbf2_io_read_block(JBF2Io* io, std::uint32_t length, std::uint32_t* size) noexcept {
    constexpr std::uint32_t first_piece = 64 * 1024;
    *size = 0;
    if (io == nullptr || length == 0) {
        return nullptr;
    }
    std::uint8_t* block = nullptr;
    std::uint32_t capacity = 0;
    // Memory grows only as pieces arrive without error, so a false huge length does not reserve it
    // all at once.
    while (*size < length && jbf2_error_get(io->owner) == 0) {
        const std::uint32_t left = length - *size;
        if (*size == capacity) {
            // A length of 200000 grows through 65536 and 131072 to 200000. Doubling happens only
            // when at least capacity bytes are left, so it never exceeds length.
            const std::uint32_t grown = capacity == 0
                                            ? (length < first_piece ? length : first_piece)
                                            : (left < capacity ? capacity + left : capacity * 2);
            auto* bigger = static_cast<std::uint8_t*>(jbf2_realloc(io->owner, block, grown));
            if (bigger == nullptr) {
                break;
            }
            block = bigger;
            capacity = grown;
        }
        const std::uint32_t piece = capacity - *size;
        jbf2_io_read(io, block + *size, piece);
        *size += piece;
    }
    return block;
}

JBF2IoBuffer* jbf2_io_buffer_new(JBF2Error* owner, const std::uint8_t* data,
                                 std::uint32_t size) noexcept {
    auto* source = static_cast<JBF2IoBuffer*>(jbf2_malloc0(owner, sizeof(JBF2IoBuffer)));
    if (source != nullptr) {
        source->owner = owner;
        jbf2_io_buffer_reset(source, data, size);
    }
    return source;
}

// Rewinds the source alone; a reader using it keeps its put-back bytes and held bits. Null data
// forces size 0, so nothing is copied from it.
void jbf2_io_buffer_reset(JBF2IoBuffer* source, const std::uint8_t* data,
                          std::uint32_t size) noexcept {
    if (source == nullptr) {
        return;
    }
    source->data = data;
    source->size = data == nullptr ? 0 : size;
    source->position = 0;
}

void jbf2_io_buffer_free(JBF2IoBuffer* source) noexcept { jbf2_free(source); }

void jbf2_io_read_buffer_callback(JBF2Error* owner, void* buffer, std::uint32_t length,
                                  void* user) noexcept {
    auto* source = static_cast<JBF2IoBuffer*>(user);
    // The end query: buffer points to a 32-bit flag here, not to bytes.
    if (length == 0) {
        if (buffer != nullptr) {
            *static_cast<std::int32_t*>(buffer) =
                source == nullptr || source->position >= source->size ? 1 : 0;
        }
        return;
    }
    const std::uint32_t left = source == nullptr ? 0 : source->size - source->position;
    const std::uint32_t delivered = length < left ? length : left;
    if (buffer != nullptr) {
        // Also keeps a null source from being dereferenced, since nothing is delivered then.
        if (delivered > 0) {
            std::memcpy(buffer, source->data + source->position, delivered);
        }
        std::memset(static_cast<std::uint8_t*>(buffer) + delivered, 0, length - delivered);
    }
    // Skipping with a null buffer moves the position just as a copy does.
    if (source != nullptr) {
        source->position += delivered;
    }
    if (delivered < length) {
        jbf2_error_set(owner, JBF2_ERROR_UNEXPECTED_EOF);
    }
}
