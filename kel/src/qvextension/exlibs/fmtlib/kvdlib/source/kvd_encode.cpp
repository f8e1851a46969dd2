/*
 * Builds object heads and puts encoded or enciphered bytes into a KvdBuffer, measuring the free
 * room before anything is put. kvdPutStep and kvdPutEnciphered both hand their bytes to
 * kvdPutWhole, the one place that calls putBytes. kvdSecuredSink gives kvdPutEnciphered the shape
 * of a compressor callback. The cipher and the digest behind KvdSecuInfo are not started here, so
 * the caller must have done that first.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"

namespace kvdlib {

namespace {
constexpr unsigned kPageObject = 100;
constexpr unsigned kObjectValue = 129;
constexpr unsigned kObjectData = 130;
constexpr long kCipherPiece = 1024;
constexpr long kCipherCarry = 16;
}  // namespace

long kvdEncodeObjectHead(KvdAsn1& asn, std::int64_t value, std::int64_t n) {
    KvdAsn1 inner;
    // The outer header announces n plus the two inner fields, so those are measured first in an
    // encoder without an area.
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

bool kvdFillFilePattern(const char* pattern, int number, char* out, int size) {
    int conversions = 0;
    int n = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        // With size 8 a seventh character is refused, so the name and its zero byte take at most 7
        // bytes.
        if (n >= size - 2) return false;
        if (*p != '%') {
            out[n++] = *p;
        } else if (p[1] == '%') {
            out[n++] = '%';
            ++p;
        } else if (p[1] == 'd' && conversions++ == 0) {
            out[n++] = static_cast<char>('0' + number);
            ++p;
        } else {
            return false;
        }
    }
    out[n] = '\0';
    return conversions == 1;
}

long kvdPutStep(KvdBuffer& buffer, const KvdAsn1& asn) {
    const long n = static_cast<long>(asn.length());
    // length() goes on counting past the area, so a step that overran its own encoder is caught
    // here before area() is read.
    if (n > asn.capacity() || n > buffer.capacity()) {
        return -1;
    }
    if (buffer.capacity() - buffer.count() < n) {
        return 0;
    }
    return kvdPutWhole(buffer, asn.area(), n);
}

long kvdPutEnciphered(KvdBuffer& buffer, KvdSecuInfo& security, KvdObjectHash hash, const void* p,
                      long n) {
    if (p == nullptr || n < 0 || buffer.capacity() - buffer.count() < n + kCipherCarry) {
        return -1;
    }
    const char* plain = static_cast<const char*>(p);
    char out[kCipherPiece + kCipherCarry];
    // 2500 bytes go through as 1024, 1024 and 452; out has 16 bytes more than a piece for what the
    // cipher carries over.
    for (long at = 0; at < n;) {
        const long piece = n - at < kCipherPiece ? n - at : kCipherPiece;
        if (hash != nullptr && (security.*hash)(plain + at, piece) < 0) {
            return -101;
        }
        const long enciphered = security.proceedEncryption(plain + at, piece, out);
        if (enciphered < 0) {
            return enciphered;
        }
        const long put = kvdPutWhole(buffer, out, enciphered);
        if (put < 0) {
            return put;
        }
        at += piece;
    }
    return n;
}

long kvdSecuredSink(void* context, const void* data, unsigned long size) {
    auto& sink = *static_cast<KvdSecuredSink*>(context);
    return kvdPutEnciphered(*sink.buffer, *sink.security, sink.hash, data, static_cast<long>(size));
}

}  // namespace kvdlib
