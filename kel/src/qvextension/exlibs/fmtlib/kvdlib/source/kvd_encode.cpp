#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"

namespace kvdlib {

namespace {
constexpr unsigned kPageObject = 100;
constexpr unsigned kObjectValue = 129;
constexpr unsigned kObjectData = 130;
}  // namespace

long kvdEncodeObjectHead(KvdAsn1& asn, std::int64_t value, std::int64_t n) {
    KvdAsn1 inner;
    const long m = inner.encodeInt(kObjectValue, value) + inner.encodeHeader(kObjectData, n);
    return asn.encodeHeader(kPageObject, n + m) + asn.encodeInt(kObjectValue, value) +
           asn.encodeHeader(kObjectData, n);
}

long kvdPutWhole(KvdBuffer& buffer, const void* p, long n) {
    if (n < 0 || buffer.capacity() - buffer.count() < n) {
        return -1;
    }
    const long put = buffer.putBytes(p, n);
    if (put < 0) {
        return put;
    }
    return put == n ? n : -1;
}

}  // namespace kvdlib
