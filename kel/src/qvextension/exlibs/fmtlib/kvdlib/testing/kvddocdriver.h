#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"

namespace kvdlib {
class KvdAllocator;
class KvdBuffer;
class KvdSecuInfo;
class KvdSigInfo;
}  // namespace kvdlib

namespace kvdlib::testing {

// Test only: one page as a caller of the format library's KVD interface hands it over.
struct PageInput {
    int pageSize[2] = {21000, 29700};
    int rotate = 0;
    int offset[2] = {0, 0};
    int margin[2] = {0, 0};
    float zoom[2] = {100.0f, 100.0f};
    int size[2] = {8, 8};
    int channels = 1;
    int bits = 8;
    int colourFlag = 0;
    int dataKind = 0;
    float resolution[2] = {300.0f, 300.0f};
    std::vector<std::uint8_t> data;
    bool sizeLater = false;  // the data size comes through setDataSize
    // Thumbnail rows at 12.5 dpi; none: no thumbnail.
    std::vector<std::vector<std::uint8_t>> thumbRows;
    int thumbSize[2] = {0, 0};
    int thumbChannels = 3;
    int thumbBits = 8;
    int thumbFlag = 0;
    std::string navo;  // NAVO file of the page (deleted by the page)
    int takeRotation = 0;
};

struct DocInput {
    int maxPages = 8;
    int version = 7;
    int reverse = 0;
    int flags = 0;
    std::string creator = "kvdtest";
    std::string thumbFile;  // empty: the builder keeps the bitmap in memory
    struct Attribute {
        int type;
        std::u16string name;
        std::u16string text;
        std::int32_t value;
    };
    std::vector<Attribute> attributes;
    std::vector<PageInput> pages;
    // Layers attached as the format library attaches them once configured (null: none).
    KvdSecuInfo* security = nullptr;
    std::string secuPattern;
    KvdSigInfo* signature = nullptr;
};

struct DocOutput {
    int status = 0;  // 0, or the first negative result met
    std::string failedStep;
    std::vector<std::uint8_t> file;
    int finalVersion = 0;
    std::vector<int> attributeResults;
    int ocrResult = 0;
    long ocrTextResult = 0;
    std::int64_t firstTrailerEnd = -1;  // the file end reported when the first trailer ended
};

// Empties the buffer into out.
void drain(KvdBuffer& buffer, std::vector<std::uint8_t>& out);

// Drives KvdDoc, KvdPage and KvdThumb through a whole document into a 2048-byte ring, in the
// order of the format library's interface.
DocOutput writeDocument(KvdAllocator& allocator, const DocInput& input);

}  // namespace kvdlib::testing

namespace kvdlib::testing {

// Runs python checks on a KVD file through testdata/kvd/kvd_read.py: the checks see `s` (the
// reader's summary), `data` (the file's bytes) and `dump` (a folder with the objects' data).
// Answers "" when the reader accepts the file and every check holds, else what failed.
std::string checkWithReader(const std::vector<std::uint8_t>& file, const std::string& checks);

}  // namespace kvdlib::testing
