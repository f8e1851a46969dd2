/*
 * Encodes values in DER. The methods build a value from EncodeHeader(), which writes tag and
 * length, and EncodeBytes(), the one place here that reaches the sink. With a null sink nothing is
 * written and the size alone is returned, so a caller can measure first and write later. Results
 * are byte counts; a negative one reports refused input or a failed write.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/vrx_der.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace kvdlib {

namespace {

constexpr unsigned long kMaxArc = 0x7FFFFFFFUL;  // arcs below 2^31
constexpr int kMaxArcs = 64;

// Big-endian bytes of v, as few as possible (at least one); returns their count.
int bigEndian(unsigned long v, unsigned char* out) {
    unsigned char reversed[sizeof(unsigned long)];
    int k = 0;
    do {
        reversed[k++] = static_cast<unsigned char>(v & 0xFF);
        v >>= 8;
    } while (v != 0);
    for (int i = 0; i < k; ++i) out[i] = reversed[k - 1 - i];
    return k;
}

// Base-128 groups of v, most significant first, continuation bit on all but the last.
int base128(unsigned long v, unsigned char* out) {
    // Eight groups are enough: the largest value passed in is 41 * (2^31 - 1), below 2^37, which
    // takes six. 840 = 6 * 128 + 72 gives 0x86 0x48.
    unsigned char reversed[8];
    int k = 0;
    do {
        reversed[k++] = static_cast<unsigned char>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    for (int i = 0; i < k; ++i) {
        out[i] = static_cast<unsigned char>(reversed[k - 1 - i] | (i + 1 < k ? 0x80 : 0));
    }
    return k;
}

// Splits dotted decimal into arcs; the count, or -1 for another character, an empty arc, an
// arc of 2^31 or more, or fewer than two arcs.
int parseArcs(const char* text, unsigned long* arcs) {
    int count = 0;
    const char* p = text;
    for (;;) {
        // The digit test at the start of each arc refuses empty ones, as in 1..2 or after a final
        // dot; the count test stops a 65th arc before it is stored.
        if (*p < '0' || *p > '9' || count == kMaxArcs) {
            return -1;
        }
        unsigned long arc = 0;
        while (*p >= '0' && *p <= '9') {
            arc = arc * 10 + static_cast<unsigned long>(*p - '0');
            if (arc > kMaxArc) return -1;
            ++p;
        }
        arcs[count++] = arc;
        if (*p == '\0') break;
        if (*p != '.') return -1;
        ++p;
    }
    return count >= 2 ? count : -1;
}

}  // namespace

long VrxDer::EncodeBytes(const unsigned char* data, unsigned long n, WriteBuffer* sink) {
    if (n > static_cast<unsigned long>(INT_MAX)) {
        return -1;
    }
    // An empty value skips the sink, whose Write() returns -1 for a length of 0.
    if (sink == nullptr || n == 0) {
        return static_cast<long>(n);
    }
    return sink->Write(data, static_cast<int>(n));
}

// Below 128 the byte is the length itself; otherwise 0x80 plus the number of length bytes comes
// first, so 300 becomes 82 01 2C.
long VrxDer::EncodeLength(unsigned long n, WriteBuffer* sink) {
    unsigned char bytes[1 + sizeof(unsigned long)];
    int size = 1;
    if (n < 0x80) {
        bytes[0] = static_cast<unsigned char>(n);
    } else {
        const int k = bigEndian(n, bytes + 1);
        bytes[0] = static_cast<unsigned char>(0x80 + k);
        size += k;
    }
    return EncodeBytes(bytes, static_cast<unsigned long>(size), sink);
}

long VrxDer::EncodeHeader(unsigned char tag, unsigned long n, WriteBuffer* sink) {
    if (EncodeBytes(&tag, 1, sink) < 0) {
        return -1;
    }
    const long length = EncodeLength(n, sink);
    return length < 0 ? -1 : 1 + length;
}

long VrxDer::EncodeInteger(unsigned long v, WriteBuffer* sink) {
    unsigned char content[1 + sizeof(unsigned long)];
    // Room for the sign byte directly before the digits: 200 is sent from here as 00 C8, 127 from
    // the next byte as 7F.
    content[0] = 0;
    const int k = bigEndian(v, content + 1);
    // A leading zero keeps a value with its top bit set positive.
    const bool pad = (content[1] & 0x80) != 0;
    const unsigned long n = static_cast<unsigned long>(k + (pad ? 1 : 0));
    const long header = EncodeHeader(0x02, n, sink);
    if (header < 0 || EncodeBytes(pad ? content : content + 1, n, sink) < 0) {
        return -1;
    }
    return header + static_cast<long>(n);
}

long VrxDer::EncodeBitString(unsigned long length, unsigned char unusedBits,
                             const unsigned char* data, WriteBuffer* sink) {
    // length must stay below INT_MAX because the byte for unusedBits adds one to the encoded
    // length.
    if ((data == nullptr && length != 0) || length >= static_cast<unsigned long>(INT_MAX)) {
        return -1;
    }
    const long header = EncodeHeader(0x03, length + 1, sink);
    if (header < 0 || EncodeBytes(&unusedBits, 1, sink) < 0 ||
        EncodeBytes(data, length, sink) < 0) {
        return -1;
    }
    return header + 1 + static_cast<long>(length);
}

long VrxDer::BinarizeObjectIdentifier(const char* text, WriteBuffer* sink) {
    if (text == nullptr) {
        return -1;
    }
    if (text[0] == '\0') {
        return 0;
    }
    unsigned long arcs[kMaxArcs];
    const int count = parseArcs(text, arcs);
    if (count < 0) {
        return -1;
    }
    unsigned char content[kMaxArcs * 8];
    // The first two arcs share one number: 1.2 becomes 40 + 2 = 0x2A.
    int n = base128(40 * arcs[0] + arcs[1], content);
    for (int i = 2; i < count; ++i) {
        n += base128(arcs[i], content + n);
    }
    return EncodeBytes(content, static_cast<unsigned long>(n), sink);
}

long VrxDer::EncodeObjectIdentifier(const char* text, WriteBuffer* sink) {
    // The measuring pass checks the whole text before the header is written, so a bad identifier
    // leaves the sink untouched.
    const long n = BinarizeObjectIdentifier(text, nullptr);
    if (n < 0) {
        return -1;
    }
    const long header = EncodeHeader(0x06, static_cast<unsigned long>(n), sink);
    if (header < 0 || (sink != nullptr && n > 0 && BinarizeObjectIdentifier(text, sink) != n)) {
        return -1;
    }
    return header + n;
}

long VrxDer::EncodeUTCTime(int year, int month, int day, int hour, int minute, int second,
                           WriteBuffer* sink) {
    // month counts from 0, so 0 is written as 01, and year keeps two digits: 2024 becomes 24. Six
    // pairs and the Z make the 13 bytes that the header announces.
    const long fields[] = {year % 100, month + 1L, day, hour, minute, second};
    for (const long field : fields) {
        // Each field must take exactly its two characters.
        if (field < 0 || field > 99) return -1;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02ld%02ld%02ld%02ld%02ld%02ldZ", fields[0], fields[1],
                  fields[2], fields[3], fields[4], fields[5]);
    const long header = EncodeHeader(0x17, 13, sink);
    if (header < 0 || EncodeBytes(reinterpret_cast<const unsigned char*>(text), 13, sink) < 0) {
        return -1;
    }
    return header + 13;
}

}  // namespace kvdlib
