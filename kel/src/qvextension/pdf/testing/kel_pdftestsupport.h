#pragma once

// Test only: an output storage that takes a fixed number of bytes, and the pieces that put
// pages into PDF storages.

#include <cstdint>
#include <string>
#include <vector>

#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"

namespace kel {
class KEL_Encode;
class KEL_Engine;
class KEL_Manager;
class KEL_WritePDFStorage;
}  // namespace kel

namespace kel::testing {

// Memory that takes at most limit bytes in all; counts the write calls that came short.
class ShortOutputStorage : public KEL_MemoryOutputStorage {
public:
    using KEL_MemoryOutputStorage::KEL_MemoryOutputStorage;
    static ShortOutputStorage* create(KEL_Manager& manager, long limit);
    using KEL_MemoryOutputStorage::initiate;
    bool initiate(long limit);
    long write(const unsigned char* buffer, long n) override;
    int short_writes() const { return short_writes_; }

private:
    long left_ = 0;
    int short_writes_ = 0;
};

// A raw page of width x height pixels, gray 8-bit or bilevel (gray_reverse), as a source.
struct RawPage {
    std::uint64_t width = 64;
    std::uint64_t height = 48;
    unsigned bits = 8;
    std::vector<std::uint8_t> rows;
};
KEL_Engine* raw_source(KEL_Manager& job, RawPage& page);

// The page's bytes as the encoder codes them; empty when the chain fails.
std::vector<std::uint8_t> coded_bytes(KEL_Manager& job, RawPage& page, KEL_Encode& encoder);

// The page through KEL_WritePDF, its sink run to the end and let go; false when refused.
bool write_raw_page(KEL_Manager& job, KEL_WritePDFStorage* storage, RawPage& page);

}  // namespace kel::testing
