/*
 * Lets libtiff read and write a byte vector as if it were a file. open hands libtiff the callbacks
 * with the object itself as their handle, and they share one position, at, which reads, writes and
 * seeks move. The object must therefore stay alive and in place until the TIFF is closed.
 */
#pragma once

// Bench only: an in-memory TIFF file for libtiff's client interface.

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bench {

struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    toff_t at = 0;

    static tmsize_t read(thandle_t h, void* buffer, tmsize_t size) {
        auto* f = static_cast<MemoryFile*>(h);
        // Cuts a read to the bytes left: at 90 of 100, a request for 20 gives 10.
        const auto n = static_cast<tmsize_t>(std::min<toff_t>(
            static_cast<toff_t>(size), f->bytes.size() - std::min<toff_t>(f->at, f->bytes.size())));
        std::memcpy(buffer, f->bytes.data() + f->at, static_cast<std::size_t>(n));
        f->at += static_cast<toff_t>(n);
        return n;
    }
    static tmsize_t write(thandle_t h, void* buffer, tmsize_t size) {
        auto* f = static_cast<MemoryFile*>(h);
        const auto n = static_cast<std::size_t>(size);
        // Only a write past the end grows the file; one inside it overwrites, as when libtiff goes
        // back to patch an offset.
        if (f->at + n > f->bytes.size()) {
            f->bytes.resize(f->at + n);
        }
        std::memcpy(f->bytes.data() + f->at, buffer, n);
        f->at += n;
        return size;
    }
    static toff_t seek(thandle_t h, toff_t offset, int whence) {
        auto* f = static_cast<MemoryFile*>(h);
        f->at = whence == SEEK_SET   ? offset
                : whence == SEEK_CUR ? f->at + offset
                                     : f->bytes.size() + offset;
        return f->at;
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
    // 0 says that mapping is not available, so libtiff falls back to read and seek.
    static int map(thandle_t, void**, toff_t*) { return 0; }
    static void unmap(thandle_t, void*, toff_t) {}

    TIFF* open(const char* mode) {
        // Only the position is reset; the bytes stay, so a file just written can be opened again
        // for reading.
        at = 0;
        return TIFFClientOpen("memory", mode, this, read, write, seek, close, size, map, unmap);
    }
};

}  // namespace bench
