#pragma once

#include <cstdint>
#include <iterator>

#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"
#include "kel/src/core/QVCCITT/public/QVHuffmanDecoder.h"

// A terminating code of one colour and the terminating code of the other colour after it,
// found with one look-up of the next 12 bits: the short runs of dithered pages cost one look-up
// a pair. FirstWidth and SecondWidth: the lookup widths of the two colours' tables.
template <std::int32_t FirstWidth, std::int32_t SecondWidth>
class QVCCITTRunPairs {
public:
    static constexpr std::int32_t index_width = 12;
    static_assert(FirstWidth >= index_width && SecondWidth >= index_width);

    struct Pair {
        std::uint8_t first = 0;
        std::uint8_t second = 0;
        std::uint8_t first_length = 0;
        std::uint8_t length = 0;  // 0: no pair
    };

    // Built once for the process from the first decoder's tables (every table of a colour holds
    // the same codes).
    static const QVCCITTRunPairs& of(const QVHuffmanDecoder::Lookup& first,
                                     const QVHuffmanDecoder::Lookup& second) {
        static const QVCCITTRunPairs pairs(first, second);
        return pairs;
    }

    // The pair at the reader, once in.fill(FirstWidth) has given available, when the decoders
    // would read both its codes without a refill in between; else no pair.
    [[gnu::always_inline]] Pair find(const QVCCITTDecoder::BitsGettableBuffer& in,
                                     std::int32_t available) const {
        if (available < FirstWidth) {
            return Pair();
        }
        const Pair pair = pairs_[in.peek(index_width)];
        return available - pair.first_length >= SecondWidth ? pair : Pair();
    }
    // Consumes the pair found, leaving in first and second (line decoders' last codes) the codes
    // and lengths that reading them one at a time leaves.
    template <class Code>
    [[gnu::always_inline]] static void take(QVCCITTDecoder::BitsGettableBuffer& in, Pair pair,
                                            Code& first, Code& second) {
        first.code = static_cast<std::int32_t>(in.peek(FirstWidth));
        first.length = pair.first_length;
        in.consume(pair.first_length);
        second.code = static_cast<std::int32_t>(in.peek(SecondWidth));
        second.length = pair.length - pair.first_length;
        in.consume(second.length);
    }

private:
    // Empty unless the tables have the widths given.
    QVCCITTRunPairs(const QVHuffmanDecoder::Lookup& first, const QVHuffmanDecoder::Lookup& second) {
        if (first.width != FirstWidth || second.width != SecondWidth) {
            return;
        }
        for (std::uint32_t bits = 0; bits < std::size(pairs_); ++bits) {
            const QVHuffmanLUT4Decoder::Entry f = first.entries[bits << (FirstWidth - index_width)];
            if (!terminating(f) || f.length >= index_width) {
                continue;
            }
            const std::int32_t rest = index_width - f.length;
            const std::uint32_t after = bits & ((1u << rest) - 1);
            const QVHuffmanLUT4Decoder::Entry s = second.entries[after << (SecondWidth - rest)];
            if (!terminating(s) || s.length > rest) {
                continue;
            }
            pairs_[bits] = {static_cast<std::uint8_t>(f.value), static_cast<std::uint8_t>(s.value),
                            static_cast<std::uint8_t>(f.length),
                            static_cast<std::uint8_t>(f.length + s.length)};
        }
    }

    static bool terminating(const QVHuffmanLUT4Decoder::Entry& e) {
        return e.length > 0 && e.value >= 0 && e.value <= 63;
    }

    Pair pairs_[1u << index_width];
};

// White run then black run, and black then white.
using QVCCITTWhiteBlackPairs =
    QVCCITTRunPairs<qvccitt_white_lookup_width, qvccitt_black_lookup_width>;
using QVCCITTBlackWhitePairs =
    QVCCITTRunPairs<qvccitt_black_lookup_width, qvccitt_white_lookup_width>;
