/*
 * Encodes tag, length and value records in a BER-like form, either into the caller's area or,
 * without an area, as a pure byte count. Output passes through put and copyBytes, which advance
 * length_ even when nothing is stored, so the same calls can first measure and then write. The
 * encoders return the number of bytes they produced. Since a length precedes its content, the
 * composite encoders work out the content size beforehand; those sums must change together with
 * the fields they describe.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"

#include <cstring>

namespace kvdlib {

namespace {

constexpr unsigned kContextClass = 0x80;
constexpr unsigned kPrivateClass = 0xC0;

// Three bytes leave 14 bits for the tag number, so t must not exceed 16383.
int localTagSize(unsigned t) { return t <= 30 ? 1 : (t <= 127 ? 2 : 3); }

// Counts units before the terminator, so the text must end in a 0 unit.
std::int64_t wideUnits(const std::uint16_t* w) {
    std::int64_t n = 0;
    while (w[n] != 0) {
        ++n;
    }
    return n;
}

// Bytes of "tag, integer content" for the tags of bulk references.
int taggedIntSize(std::int64_t v) { return 2 + KvdAsn1::intCount(v); }

}  // namespace

// The result includes the prefix byte. The limits sit one below the full width, so 255 already
// takes two value bytes: 82 00 FF. n must be non-negative and fit in 32 bits.
int KvdAsn1::lengthSize(std::int64_t n) {
    if (n < 0x80) return 1;
    if (n < 0xFF) return 2;
    if (n < 0xFFFF) return 3;
    if (n < 0xFFFFFF) return 4;
    return 5;
}

// Goes by magnitude, so -128 takes two bytes although one would hold it. Negating as unsigned
// keeps the smallest 64-bit value defined. Four bytes is the ceiling, and wider values lose their
// upper bits.
int KvdAsn1::intCount(std::int64_t v) {
    const std::uint64_t magnitude =
        v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    if (magnitude < 0x80) return 1;
    if (magnitude < 0x8000) return 2;
    if (magnitude < 0x800000) return 3;
    return 4;
}

// Counts the byte even when it is not stored, so length_ can pass capacity_ and then tells how
// large the area would have to be.
void KvdAsn1::put(std::uint8_t byte) {
    if (area_ != nullptr && length_ < capacity_) {
        area_[length_] = byte;
    }
    ++length_;
}

// The conversion to unsigned keeps the two's complement pattern, so leading bytes of a negative
// value come out as FF: -128 in two bytes is FF 80.
void KvdAsn1::putBigEndian(std::int64_t v, int count) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = count - 1; i >= 0; --i) {
        put(static_cast<std::uint8_t>(u >> (8 * i)));
    }
}

long KvdAsn1::encodeTag(unsigned tag) {
    put(static_cast<std::uint8_t>(tag));
    return 1;
}

// Lengths below 128 are a single byte. Longer ones start with 0x80 plus the number of value bytes,
// so 300 becomes 82 01 2C.
long KvdAsn1::encodeLength(std::int64_t n) {
    const int size = lengthSize(n);
    if (size > 1) {
        put(static_cast<std::uint8_t>(0x80 + size - 1));
    }
    putBigEndian(n, size == 1 ? 1 : size - 1);
    return size;
}

long KvdAsn1::encodeHeader(unsigned tag, std::int64_t n) {
    return encodeTag(tag) + encodeLength(n);
}

long KvdAsn1::encodeInt(unsigned tag, std::int64_t v) { return encodeTag(tag) + encodeInt(v); }

// intCount gives at most 4, so the length always fits in one plain byte.
long KvdAsn1::encodeInt(std::int64_t v) {
    const int k = intCount(v);
    put(static_cast<std::uint8_t>(k));
    putBigEndian(v, k);
    return 1 + k;
}

// Stores the part that still fits and counts all n bytes, as put does one at a time.
long KvdAsn1::copyBytes(const void* p, std::int64_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    if (area_ != nullptr && length_ < capacity_) {
        const std::int64_t stored = n < capacity_ - length_ ? n : capacity_ - length_;
        std::memcpy(area_ + length_, bytes, static_cast<std::size_t>(stored));
    }
    length_ += n;
    return static_cast<long>(n);
}

// Units go out low byte first whatever the host's byte order; n counts units, not bytes.
long KvdAsn1::copyWChars(const std::uint16_t* p, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        put(static_cast<std::uint8_t>(p[i]));
        put(static_cast<std::uint8_t>(p[i] >> 8));
    }
    return static_cast<long>(2 * n);
}

// Keeps the low 32 bits only: 0x1122334455 gives 55 44 33 22.
long KvdAsn1::copyLittleEndian(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 4; ++i) {
        put(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    return 4;
}

// Numbers up to 30 share a byte with the class. Above that, 0x1F in the low bits announces a
// number in groups of 7 bits: 2008 is 15 * 128 + 88, giving 9F 8F 58.
long KvdAsn1::encodeLocalTag(unsigned t, int isPrivate) {
    const unsigned cls = isPrivate != 0 ? kPrivateClass : kContextClass;
    if (t <= 30) {
        put(static_cast<std::uint8_t>(cls | t));
    } else if (t <= 127) {
        put(static_cast<std::uint8_t>(cls | 0x1F));
        put(static_cast<std::uint8_t>(t));
    } else {
        put(static_cast<std::uint8_t>(cls | 0x1F));
        put(static_cast<std::uint8_t>(0x80 | (t >> 7)));
        put(static_cast<std::uint8_t>(t & 0x7F));
    }
    return localTagSize(t);
}

long KvdAsn1::encodeLocalHeader(unsigned t, std::int64_t n, int isPrivate) {
    return encodeLocalTag(t, isPrivate) + encodeLength(n);
}

long KvdAsn1::encodeLocalInt(unsigned t, std::int64_t v) {
    return encodeLocalTag(t, 0) + encodeInt(v);
}

// The outer length covers the integer's own length byte as well: attribute 2001 with value 3 is 9F
// 8F 51, then 02, then 01 03.
long KvdAsn1::encodeIntAttr(unsigned t, std::int64_t v) {
    long n = encodeLocalTag(t, 0);
    put(static_cast<std::uint8_t>(intCount(v) + 1));
    return n + 1 + encodeInt(v);
}

long KvdAsn1::encodeDimAttr(unsigned t, std::int64_t a, std::int64_t b) {
    long n = encodeLocalTag(t, 0);
    put(static_cast<std::uint8_t>(intCount(a) + intCount(b) + 2));
    return n + 1 + encodeInt(a) + encodeInt(b);
}

// The terminating zero is counted and copied, so empty text still has a length of 1.
long KvdAsn1::encodeStringAttr(unsigned t, const char* s) {
    const std::int64_t m = static_cast<std::int64_t>(std::strlen(s)) + 1;
    return encodeLocalTag(t, 0) + encodeLength(m) + copyBytes(s, m);
}

// Two bytes per unit plus two for the terminator, which copyWChars copies as the extra unit.
long KvdAsn1::encodeWStringAttr(unsigned t, const std::uint16_t* w) {
    const std::int64_t units = wideUnits(w);
    return encodeLocalTag(t, 0) + encodeLength(2 * units + 2) + copyWChars(w, units + 1);
}

// These two bytes are what encodeLocalTag writes for tag 51 in the context class.
long KvdAsn1::encodeAttrTableHeader(std::int64_t n) {
    put(0x9F);
    put(0x33);
    return 2 + encodeLength(n);
}

// The name's size goes out twice, first as an integer and then as the length of the text: "dpi"
// gives 01 04, then 04, then the four bytes.
long KvdAsn1::encodeAttrTableEntry(std::int64_t id, std::int64_t type, const char* name) {
    const std::int64_t m = static_cast<std::int64_t>(std::strlen(name)) + 1;
    long n = encodeInt(id) + encodeInt(type);
    put(0x01);
    put(0xFF);
    return n + 2 + encodeInt(m) + encodeLength(m) + copyBytes(name, m);
}

long KvdAsn1::encodeStorageBody(std::int64_t kind, std::int64_t id) {
    return encodeInt(0x80, kind) + encodeInt(0x62, id);
}

long KvdAsn1::encodeStorageHeader(std::int64_t n) { return encodeHeader(0x62, n); }

// n is the size of what the caller will append after the kind and id. The 4 covers their two tags
// and two length bytes, so kind 1 with id 0x1303 adds 4 + 1 + 2 = 7.
long KvdAsn1::encodeStorage(std::int64_t n, std::int64_t kind, std::int64_t id) {
    const std::int64_t body = 4 + intCount(kind) + intCount(id);
    return encodeHeader(0x62, n + body) + encodeStorageBody(kind, id);
}

// The header needs the size of both integers first: object 3 takes 3 bytes and size 1000 takes 4,
// so the length is 7.
long KvdAsn1::encodeBulkRef(unsigned t, std::int64_t obj, std::int64_t size) {
    const std::int64_t n = taggedIntSize(obj) + taggedIntSize(size);
    return encodeLocalHeader(t, n, 1) + encodeInt(0x81, obj) + encodeInt(0x82, size);
}

long KvdAsn1::encodeCompressedBulkRef(unsigned t, std::int64_t obj, std::int64_t a,
                                      std::int64_t b) {
    const std::int64_t n = taggedIntSize(obj) + taggedIntSize(a) + taggedIntSize(b);
    return encodeLocalHeader(t, n, 1) + encodeInt(0x81, obj) + encodeInt(0x82, a) +
           encodeInt(0x83, b);
}

long KvdAsn1::securedTail(const void* p, const void* q, std::int64_t plen, std::int64_t qlen) {
    return encodeHeader(0x84, plen) + copyBytes(p, plen) + encodeHeader(0x86, qlen) +
           copyBytes(q, qlen);
}

namespace {
// Must match securedTail byte for byte; the 2 stands for its two tags.
std::int64_t securedTailSize(std::int64_t plen, std::int64_t qlen) {
    return 2 + KvdAsn1::lengthSize(plen) + plen + KvdAsn1::lengthSize(qlen) + qlen;
}
}  // namespace

long KvdAsn1::encodeBulkRefWithSecurity(unsigned t, std::int64_t obj, std::int64_t a,
                                        std::int64_t b, const void* p, const void* q,
                                        std::int64_t plen, std::int64_t qlen) {
    const std::int64_t n =
        taggedIntSize(obj) + taggedIntSize(a) + taggedIntSize(b) + securedTailSize(plen, qlen);
    return encodeLocalHeader(t, n, 1) + encodeInt(0x81, obj) + encodeInt(0x82, a) +
           encodeInt(0x85, b) + securedTail(p, q, plen, qlen);
}

// Differs from the uncompressed form by one more integer, tagged 0x83 ahead of 0x85, which has to
// be counted in n too.
long KvdAsn1::encodeCompressedBulkRefWithSecurity(unsigned t, std::int64_t obj, std::int64_t a,
                                                  std::int64_t b, std::int64_t c, const void* p,
                                                  const void* q, std::int64_t plen,
                                                  std::int64_t qlen) {
    const std::int64_t n = taggedIntSize(obj) + taggedIntSize(a) + taggedIntSize(b) +
                           taggedIntSize(c) + securedTailSize(plen, qlen);
    return encodeLocalHeader(t, n, 1) + encodeInt(0x81, obj) + encodeInt(0x82, a) +
           encodeInt(0x83, b) + encodeInt(0x85, c) + securedTail(p, q, plen, qlen);
}

}  // namespace kvdlib
