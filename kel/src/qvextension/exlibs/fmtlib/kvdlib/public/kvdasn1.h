#pragma once

#include <cstdint>

namespace kvdlib {

// Tag-length-value encoder of the KVD file. With no area it only counts, so a writer can
// measure a content before emitting the header that announces its length. Every encoder
// appends and answers the bytes it added; a byte at or beyond the capacity is counted but not
// stored.
class KvdAsn1 {
public:
    KvdAsn1() = default;
    KvdAsn1(std::uint8_t* area, std::int64_t capacity) : area_(area), capacity_(capacity) {}

    std::uint8_t* area() const { return area_; }
    std::int64_t capacity() const { return capacity_; }
    std::int64_t length() const { return length_; }

    long encodeTag(unsigned tag);
    long encodeLength(std::int64_t n);
    long encodeHeader(unsigned tag, std::int64_t n);
    long encodeInt(unsigned tag, std::int64_t v);
    long encodeInt(std::int64_t v);
    long copyBytes(const void* p, std::int64_t n);
    long copyWChars(const std::uint16_t* p, std::int64_t n);
    long copyLittleEndian(std::int64_t v);
    long encodeLocalTag(unsigned t, int isPrivate);
    long encodeLocalHeader(unsigned t, std::int64_t n, int isPrivate);
    long encodeLocalInt(unsigned t, std::int64_t v);
    long encodeIntAttr(unsigned t, std::int64_t v);
    long encodeDimAttr(unsigned t, std::int64_t a, std::int64_t b);
    long encodeStringAttr(unsigned t, const char* s);
    long encodeWStringAttr(unsigned t, const std::uint16_t* w);
    long encodeAttrTableHeader(std::int64_t n);
    long encodeAttrTableEntry(std::int64_t id, std::int64_t type, const char* name);
    long encodeStorageBody(std::int64_t kind, std::int64_t id);
    long encodeStorageHeader(std::int64_t n);
    long encodeStorage(std::int64_t n, std::int64_t kind, std::int64_t id);
    long encodeBulkRef(unsigned t, std::int64_t obj, std::int64_t size);
    long encodeCompressedBulkRef(unsigned t, std::int64_t obj, std::int64_t a, std::int64_t b);
    long encodeBulkRefWithSecurity(unsigned t, std::int64_t obj, std::int64_t a, std::int64_t b,
                                   const void* p, const void* q, std::int64_t plen,
                                   std::int64_t qlen);
    long encodeCompressedBulkRefWithSecurity(unsigned t, std::int64_t obj, std::int64_t a,
                                             std::int64_t b, std::int64_t c, const void* p,
                                             const void* q, std::int64_t plen, std::int64_t qlen);

    // Sizes of the forms, for headers that announce what follows.
    static int lengthSize(std::int64_t n);
    static int intCount(std::int64_t v);

private:
    void put(std::uint8_t byte);
    void putBigEndian(std::int64_t v, int count);
    long securedTail(const void* p, const void* q, std::int64_t plen, std::int64_t qlen);

    std::uint8_t* area_ = nullptr;
    std::int64_t capacity_ = 0;
    std::int64_t length_ = 0;
};

}  // namespace kvdlib
