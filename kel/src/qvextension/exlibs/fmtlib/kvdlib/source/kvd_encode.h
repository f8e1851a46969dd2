#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"

namespace kvdlib {

class KvdBuffer;

// A storage whose header announces its content: the content is measured with a counting
// encoder, then the header and the content go into asn. content(KvdAsn1&) answers its bytes.
template <typename Content>
long kvdEncodeStorage(KvdAsn1& asn, std::int64_t kind, std::int64_t id, Content&& content) {
    KvdAsn1 counter;
    const long n = content(counter);
    const long head = asn.encodeStorage(n, kind, id);
    return head + content(asn);
}

// The head of a page object (0x64): 0x81 INT value, then 0x82 length(n); n bytes follow.
long kvdEncodeObjectHead(KvdAsn1& asn, std::int64_t value, std::int64_t n);

// Puts all n bytes into the buffer or none: -1 when they do not fit.
long kvdPutWhole(KvdBuffer& buffer, const void* p, long n);

}  // namespace kvdlib
