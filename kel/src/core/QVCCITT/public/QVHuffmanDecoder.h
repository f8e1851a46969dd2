#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"
#include "kel/src/core/QVCCITT/public/QVHuffmanTable.h"

// Every decoding table of the library uses this value for "no code here".
inline constexpr std::int32_t qvccitt_invalid_value = -9999;

// The lookup table: 2^width entries indexed by the next width input bits.
class QVHuffmanLUT4Decoder : public QVCCITTBase {
public:
    struct Entry {
        Entry() = default;
        explicit Entry(std::int32_t value) : value(value) {}
        Entry(std::int32_t length, std::int32_t value) : length(length), value(value) {}

        std::int32_t length = 0;  // 0: no code begins with these bits
        std::int32_t value = 0;
    };

    QVHuffmanLUT4Decoder(std::uint32_t width, const QVHuffmanTable& table,
                         std::int32_t invalid_value, QVCCITTAllocator* allocator);

    std::uint32_t width;
    QVCCITTVector<Entry> entries;
};

struct QVCCITTHuffmanMinMaxCode {
    std::uint32_t min;
    std::uint32_t max;
};

// Per code length, the first and last canonical code; empty for tables built with add().
class QVCCITTHuffmanMinMaxCodeTable : public QVCCITTBase,
                                      public QVCCITTVector<QVCCITTHuffmanMinMaxCode> {
public:
    explicit QVCCITTHuffmanMinMaxCodeTable(QVCCITTAllocator* allocator);
    void build(const QVHuffmanTable& table);
};

class QVHuffmanTable4Decoder : public QVHuffmanTable {
public:
    explicit QVHuffmanTable4Decoder(QVCCITTAllocator* allocator);
    QVHuffmanTable4Decoder(const QVHuffmanTable& table, std::uint32_t width,
                           std::int32_t invalid_value);
    ~QVHuffmanTable4Decoder() override;
    QVHuffmanTable4Decoder(const QVHuffmanTable4Decoder&) = delete;

    bool create_lut(std::uint32_t width, std::int32_t invalid_value);

    QVHuffmanLUT4Decoder* lut = nullptr;
    bool lut_shared = false;
    QVCCITTHuffmanMinMaxCodeTable min_max;

private:
    void destroy_lut();
};

// Decoding tables over the T.4 codes, lookup widths 12 (white), 13 (black) and 7 (mode): every
// code resolves with one lookup. Null when memory cannot be had.
class QVCCITTTables4Decoder : public QVCCITTBase {
public:
    static QVHuffmanTable4Decoder* white_huffman_table(std::int32_t invalid_value,
                                                       QVCCITTAllocator* allocator);
    static QVHuffmanTable4Decoder* black_huffman_table(std::int32_t invalid_value,
                                                       QVCCITTAllocator* allocator);
    static QVHuffmanTable4Decoder* mode_huffman_table(std::int32_t invalid_value,
                                                      QVCCITTAllocator* allocator);
};

using QVCCITTDecodingTable = QVCCITTSmartPointer<QVHuffmanTable4Decoder>;

// The line decoders' tables (invalid value qvccitt_invalid_value): built once for the process
// in default memory and shared, read only, by every decoder; made in the allocator's memory
// only when that first one could not be had.
QVCCITTDecodingTable qvccitt_white_decoding_table(QVCCITTAllocator* allocator);
QVCCITTDecodingTable qvccitt_black_decoding_table(QVCCITTAllocator* allocator);
QVCCITTDecodingTable qvccitt_mode_decoding_table(QVCCITTAllocator* allocator);

// One code at a time from the shared bit reader.
class QVHuffmanDecoder : public QVCCITTBase {
public:
    QVHuffmanDecoder(QVCCITTDecoder::BitsGettableBuffer* bits, const QVCCITTDecodingTable& table,
                     QVCCITTAllocator* allocator, std::int32_t end_value, std::int32_t bad_value);

    // The code's value, end_value when no bit is left, bad_value when a code cannot be
    // completed, the table's invalid value (nothing consumed) when no code matches.
    std::int32_t decode() { return decode(*bits); }
    // The same from a copy of the bit reader that a line decoder keeps in registers.
    std::int32_t decode(QVCCITTDecoder::BitsGettableBuffer& in) {
        length = 0;
        const auto w = static_cast<std::int32_t>(lut_width);
        const std::int32_t available = in.fill(w);
        const QVHuffmanLUT4Decoder::Entry* entry;
        if (available >= w) {
            code = static_cast<std::int32_t>(in.peek(w));
            entry = &entries[code];
            length = entry->length;
        } else {
            if (available == 0) {
                return end_value;
            }
            code = static_cast<std::int32_t>(in.peek(available) << (w - available));
            entry = &entries[code];
            length = entry->length;
            if (length > available) {
                return bad_value;
            }
        }
        if (entry->length <= w) {
            in.consume(entry->length);
            return entry->value;
        }
        return decode_long_code(in);
    }

    QVCCITTDecoder::BitsGettableBuffer* bits;
    std::int32_t code = 0;
    std::int32_t length = 0;
    std::int32_t end_value;
    std::int32_t bad_value;
    std::uint32_t lut_width = 0;
    const QVHuffmanLUT4Decoder::Entry* entries = nullptr;
    QVCCITTDecodingTable table;
    QVHuffmanLUT4Decoder* lut_decoder = nullptr;

private:
    // Codes longer than the lookup width, bit by bit over the canonical code ranges.
    std::int32_t decode_long_code(QVCCITTDecoder::BitsGettableBuffer& in);
};

// A run: make-up codes summed up to the terminating code.
class QVMHRunDecoder : public QVHuffmanDecoder {
public:
    using QVHuffmanDecoder::QVHuffmanDecoder;

    // The run length, or the negative value that ended it (EOL -1000, no code -9999, end of
    // data or truncated code: the end and bad values). A run past 2^31 - 1 gives the invalid
    // value, so that a chain of make-up codes cannot wrap.
    std::int32_t decode() { return decode(*bits); }
    std::int32_t decode(QVCCITTDecoder::BitsGettableBuffer& in) {
        std::int64_t sum = 0;
        for (;;) {
            const std::int32_t value = QVHuffmanDecoder::decode(in);
            if (value < 0) {
                return value;
            }
            sum += value;
            if (sum > 0x7FFFFFFF) {
                return qvccitt_invalid_value;
            }
            if (value <= 63) {
                return static_cast<std::int32_t>(sum);
            }
        }
    }
};
