#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"

namespace kvdlib {

class KvdBuffer;
class KvdSecuInfo;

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

// Puts one whole encoded step: its size, 0 when the buffer must be emptied first, -1 when it
// can never fit.
long kvdPutStep(KvdBuffer& buffer, const KvdAsn1& asn);

// Puts all n bytes into the buffer or none: -1 when they do not fit.
long kvdPutWhole(KvdBuffer& buffer, const void* p, long n);

// A temporary file's name from a pattern with one integer conversion ("%d", a single digit
// here; "%%" escapes a percent sign). The pattern is filled, never used as a format: false for
// any other conversion, a missing one, or a name that does not fit size bytes.
bool kvdFillFilePattern(const char* pattern, int number, char* out, int size);

// The digest one kind of secured object feeds (body, icon, OCR text or rectangles); null: none.
using KvdObjectHash = int (KvdSecuInfo::*)(const char*, long);

// Hashes n plain bytes, enciphers them and puts the result whole: n, -1 when the buffer lacks
// room for the bytes and the cipher's carry-over, or the security layer's negative result.
long kvdPutEnciphered(KvdBuffer& buffer, KvdSecuInfo& security, KvdObjectHash hash, const void* p,
                      long n);

// Compressor sink that enciphers what it is handed into the buffer (context: this record).
struct KvdSecuredSink {
    KvdBuffer* buffer;
    KvdSecuInfo* security;
    KvdObjectHash hash;
};
long kvdSecuredSink(void* context, const void* data, unsigned long size);

}  // namespace kvdlib
