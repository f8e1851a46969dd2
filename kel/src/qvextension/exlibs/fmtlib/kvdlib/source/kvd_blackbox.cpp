// kvd_blackbox DIR: a caller of kvdlib alone. Writes DIR/t.bmp, a 10 x 10 24-bit thumbnail
// delivered raw by KvdThumb, DIR/in.ppm with the same pixels, and DIR/empty.kvd, a document
// without pages.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_thumb.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"

namespace {

// A size of 0 is raised to 1 because malloc(0) may return null, which a caller could take for a
// failure.
class MallocAllocator : public kvdlib::KvdAllocator {
public:
    void* alloc(unsigned long size) override { return std::malloc(size == 0 ? 1 : size); }
    void free(void* p) override { std::free(p); }
};

// Empties the buffer completely, so the next step of deliver starts with all its room free.
bool drainTo(kvdlib::KvdBuffer& buffer, std::FILE* out) {
    while (buffer.count() > 0) {
        void* p = nullptr;
        const long n = buffer.getData(p);
        if (std::fwrite(p, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
            return false;
        }
    }
    return true;
}

// Repeats step until it answers 0, writing what it leaves in the buffer.
template <typename Step>
bool deliver(kvdlib::KvdBuffer& buffer, const std::string& path, Step step) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = true;
    // An answer of 0 ends the loop as success; a negative answer or a short write clears ok. The
    // result of fclose counts as well, since buffered bytes may fail to reach the file only then.
    for (long r = step(); ok && r != 0; r = step()) ok = r > 0 && drainTo(buffer, out);
    return std::fclose(out) == 0 && ok;
}

bool writeThumbnail(kvdlib::KvdAllocator& allocator, const std::string& dir) {
    // The compressor is declared before the thumbnail that keeps its address, so it is destroyed
    // after it.
    kvdlib::KvdWRQEncodePublic compressor(allocator);
    kvdlib::KvdThumb thumb(allocator, &compressor, 8368, 8368);
    kvdlib::KvdBuffer buffer(allocator);
    if (compressor.initialize() != 0 || buffer.initialize(2048) != 0) return false;
    const std::string scratch = dir + "/thumb.tmp";
    thumb.setFileName(scratch.c_str());
    int rect[4];
    const int size[2] = {10, 10};
    const float res[2] = {12.5f, 12.5f};
    if (thumb.initialize(rect, size, 3, 8, 1, 0, res, 0) != 0) return false;
    std::string ppm = "P6\n10 10\n255\n";
    // The fixed seed makes both output files the same on every run. With a 32-bit unsigned the
    // first step gives 3554416254, and bits 16 to 23 of that are the first byte, 220.
    unsigned seed = 12345;
    for (int y = 0; y < 10; ++y) {
        unsigned char row[30];
        for (unsigned char& b : row) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<unsigned char>(seed >> 16);
        }
        // The same 30 bytes, ten pixels of three, go to the PPM text and to the thumbnail, so the
        // two files can be compared pixel by pixel.
        ppm.append(reinterpret_cast<const char*>(row), sizeof row);
        if (thumb.putLine(reinterpret_cast<const char*>(row)) != 0) return false;
    }
    // Noise does not compress: the bitmap goes out raw.
    if (thumb.terminate() < thumb.rawSize()) return false;
    std::FILE* in = std::fopen((dir + "/in.ppm").c_str(), "wb");
    if (in == nullptr || std::fwrite(ppm.data(), 1, ppm.size(), in) != ppm.size()) return false;
    std::fclose(in);
    return deliver(buffer, dir + "/t.bmp", [&] { return thumb.getThumbnail(&buffer); });
}

// No page is added although the document has room for 999, so the file consists of the header and
// trailer alone.
bool writeEmptyDocument(kvdlib::KvdAllocator& allocator, const std::string& dir) {
    kvdlib::KvdDoc doc(allocator);
    kvdlib::KvdBuffer buffer(allocator);
    if (buffer.initialize(2048) != 0 || doc.initialize(999) != 0) return false;
    doc.create(7, 0, "kvd_blackbox", 0);
    // The first step delivers the header and each later one asks for the trailer, until that
    // answers 0. A header answer of 0 would end the delivery before any trailer.
    bool header = true;
    return deliver(buffer, dir + "/empty.kvd", [&] {
        if (header) {
            header = false;
            return doc.getFileHeader(&buffer);
        }
        return doc.getFileTrailer(&buffer);
    });
}

}  // namespace

// Answers 2 for a wrong argument count and 1 for a failed output. The document is not tried once
// the thumbnail has failed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvd_blackbox DIR\n");
        return 2;
    }
    MallocAllocator allocator;
    if (!writeThumbnail(allocator, argv[1])) {
        std::fprintf(stderr, "kvd_blackbox: thumbnail failed\n");
        return 1;
    }
    if (!writeEmptyDocument(allocator, argv[1])) {
        std::fprintf(stderr, "kvd_blackbox: document failed\n");
        return 1;
    }
    return 0;
}
