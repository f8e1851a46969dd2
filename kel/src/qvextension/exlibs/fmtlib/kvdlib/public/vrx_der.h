#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/write_buffer.h"

namespace kvdlib {

// DER encoder of the security and signature records. Every operation returns the bytes it
// writes and writes only when the sink is not null, so a record is measured with a null sink
// and then written with one; -1 for input it cannot encode (nothing written then) or a sink
// that failed.
class VrxDer {
public:
    static long EncodeLength(unsigned long n, WriteBuffer* sink);
    static long EncodeInteger(unsigned long v, WriteBuffer* sink);
    static long EncodeBitString(unsigned long length, unsigned char unusedBits,
                                const unsigned char* data, WriteBuffer* sink);
    static long EncodeObjectIdentifier(const char* text, WriteBuffer* sink);
    static long BinarizeObjectIdentifier(const char* text, WriteBuffer* sink);
    static long EncodeUTCTime(int year, int month, int day, int hour, int minute, int second,
                              WriteBuffer* sink);

    // Tag and length of a content of n bytes.
    static long EncodeHeader(unsigned char tag, unsigned long n, WriteBuffer* sink);
    // Raw bytes through the sink (counted when measuring).
    static long EncodeBytes(const unsigned char* data, unsigned long n, WriteBuffer* sink);

    // A constructed value: content(sink) is measured first, then tag, length and content are
    // written. A content measured as 0 bytes gives -1, a negative result is passed on, and a
    // written content that differs from its measure gives -1.
    template <typename Content>
    static long EncodeConstructed(unsigned char tag, WriteBuffer* sink, Content&& content) {
        const long n = content(static_cast<WriteBuffer*>(nullptr));
        if (n <= 0) {
            return n == 0 ? -1 : n;
        }
        const long header = EncodeHeader(tag, static_cast<unsigned long>(n), sink);
        if (header < 0 || sink == nullptr) {
            return header < 0 ? header : header + n;
        }
        const long written = content(sink);
        if (written < 0) {
            return written;
        }
        return written == n ? header + n : -1;
    }

    // The parts one after another: the sum of their counts, or the first negative result (the
    // parts after it are not run).
    template <typename... Parts>
    static long EncodeParts(WriteBuffer* sink, Parts&&... parts) {
        long total = 0;
        auto run = [&](auto& part) {
            if (total < 0) return;
            const long n = part(sink);
            total = n < 0 ? n : total + n;
        };
        (run(parts), ...);
        return total;
    }
};

}  // namespace kvdlib
