// The codec's own file and memory callbacks and the stream operations over a context's
// callbacks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace {

FILE* file_of(void* handle) { return static_cast<FILE*>(handle); }
qvjpeg_mem_stream* stream_of(void* handle) { return static_cast<qvjpeg_mem_stream*>(handle); }

std::uint64_t bytes_left(const qvjpeg_mem_stream* s) {
    // The cursor has to stay between base and base + size. The subtraction is unsigned, so a
    // cursor past the end would yield a huge count instead of zero.
    return s->size - static_cast<std::uint64_t>(s->cursor - s->base);
}

}  // namespace

// End of file comes back as a negative value, which qvjpeg_get_short relies on to tell it from a
// byte.
int my_get(void* handle) { return std::fgetc(file_of(handle)); }

std::int64_t my_read(void* handle, void* buffer, std::uint64_t n) {
    // An element size of 1 makes the result a byte count. At the end of the file it is 0, whereas
    // my_mem_read answers -1.
    return static_cast<std::int64_t>(std::fread(buffer, 1, n, file_of(handle)));
}

std::int64_t my_tell(void* handle) { return std::ftell(file_of(handle)); }

std::int64_t my_seek(void* handle, std::int64_t position) {
    // The result is fseek's status, 0 on success, not the position reached.
    return std::fseek(file_of(handle), position, SEEK_SET);
}

std::int64_t my_size(void* handle) {
    FILE* f = file_of(handle);
    const long here = std::ftell(f);
    // A stream that cannot report its position or seek to its end gives -1.
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(f);
    // Puts the position back, so asking for the size does not disturb reading.
    std::fseek(f, here, SEEK_SET);
    return end;
}

// fputc returns the byte written, which may itself be 0, so success is mapped to 1 and failure to
// 0.
int my_put(void* handle, int byte) { return std::fputc(byte, file_of(handle)) >= 0 ? 1 : 0; }

std::int64_t my_write(void* handle, const void* data, std::uint64_t n) {
    return static_cast<std::int64_t>(std::fwrite(data, 1, n, file_of(handle)));
}

int my_mem_get(void* handle) {
    qvjpeg_mem_stream* s = stream_of(handle);
    if (bytes_left(s) == 0) return -1;
    return *s->cursor++;
}

std::int64_t my_mem_read(void* handle, void* buffer, std::uint64_t n) {
    qvjpeg_mem_stream* s = stream_of(handle);
    const std::uint64_t left = bytes_left(s);
    // At the end the answer is -1 even for n = 0. A short read is no error: 8 bytes asked of 3
    // return 3, and the next call returns -1.
    if (left == 0) return -1;
    const std::uint64_t count = std::min(n, left);
    std::memcpy(buffer, s->cursor, count);
    s->cursor += count;
    return static_cast<std::int64_t>(count);
}

std::int64_t my_mem_tell(void* handle) {
    const qvjpeg_mem_stream* s = stream_of(handle);
    return s->cursor - s->base;
}

std::int64_t my_mem_seek(void* handle, std::int64_t position) {
    qvjpeg_mem_stream* s = stream_of(handle);
    // Positions are clamped, not refused: with 3 bytes, 100 lands on 3 and a negative one on 0.
    // The result is the position actually reached.
    const std::uint64_t target =
        position < 0 ? 0 : std::min(static_cast<std::uint64_t>(position), s->size);
    s->cursor = s->base + target;
    return static_cast<std::int64_t>(target);
}

std::int64_t my_mem_size(void* handle) {
    return static_cast<std::int64_t>(stream_of(handle)->size);
}

int qvjpeg_set_readfilefuncs(const char* path, qvjpeg_read_funcs* funcs) {
    FILE* f = std::fopen(path, "rb");
    // Stored before the check, so a failed open leaves a null handle and the callbacks untouched.
    funcs->handle = f;
    if (!f) return qvjpeg::kOpenFailed;
    funcs->get = my_get;
    funcs->read = my_read;
    funcs->tell = my_tell;
    funcs->seek = my_seek;
    funcs->size = my_size;
    return qvjpeg::kOk;
}

int qvjpeg_set_writefilefuncs(const char* path, qvjpeg_write_funcs* funcs) {
    // Opening for writing empties a file that already exists.
    FILE* f = std::fopen(path, "wb");
    funcs->handle = f;
    if (!f) return qvjpeg::kOpenFailed;
    funcs->put = my_put;
    funcs->write = my_write;
    funcs->tell = my_tell;
    funcs->seek = my_seek;
    return qvjpeg::kOk;
}

int qvjpeg_get_char(qvjpeg_info* info) { return info->get(info->handle); }

// High byte first: 0x12, 0x34 gives 0x1234. If only the second byte is missing, the first has
// still been consumed.
int qvjpeg_get_short(qvjpeg_info* info) {
    const int high = info->get(info->handle);
    if (high < 0) return -1;
    const int low = info->get(info->handle);
    if (low < 0) return -1;
    return (high << 8) | low;
}

std::int64_t qvjpeg_read(qvjpeg_info* info, void* buffer, std::uint64_t n) {
    return info->read(info->handle, buffer, n);
}

std::int64_t qvjpeg_tell(qvjpeg_info* info) { return info->tell(info->handle); }

std::int64_t qvjpeg_seek(qvjpeg_info* info, std::int64_t position) {
    return info->seek(info->handle, position);
}

int qvjpeg_put_char(qvjpeg_info* info, int byte) { return info->put(info->handle, byte); }

int qvjpeg_put_short(qvjpeg_info* info, int value) {
    if (!info->put(info->handle, (value >> 8) & 0xFF)) return 0;
    // When this second put fails, the high byte has already been written.
    return info->put(info->handle, value & 0xFF) ? 1 : 0;
}

std::int64_t qvjpeg_write(qvjpeg_info* info, const void* data, std::uint64_t n) {
    return info->write(info->handle, data, n);
}

// Lets callers check first, because qvjpeg_tell and qvjpeg_seek call through the pointer without
// testing it.
int qvjpeg_has_tellfunc(const qvjpeg_info* info) { return info->tell ? 1 : 0; }

int qvjpeg_has_seekfunc(const qvjpeg_info* info) { return info->seek ? 1 : 0; }

std::int64_t qvjpeg_codestream_size(qvjpeg_info* info) {
    // The bytes from the current position to the end. The two calls may run in either order, since
    // my_size and my_mem_size leave the position as it was.
    return info->size(info->handle) - info->tell(info->handle);
}
