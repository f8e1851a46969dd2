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

// The lookup widths of the decoding tables over the T.4 codes, the line decoders' constants.
inline constexpr std::int32_t qvccitt_white_lookup_width = 12;
inline constexpr std::int32_t qvccitt_black_lookup_width = 13;
inline constexpr std::int32_t qvccitt_mode_lookup_width = 7;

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

    // A code read: its value, and the bits and length that decode() leaves in code and length.
    struct Read {
        std::int32_t value;
        std::int32_t code;
        std::int32_t length;
    };

    // The code's value, end_value when no bit is left, bad_value when a code cannot be
    // completed, the table's invalid value (nothing consumed) when no code matches.
    std::int32_t decode() { return decode(*bits); }
    // The same from a copy of the bit reader that a line decoder keeps in registers.
    std::int32_t decode(QVCCITTDecoder::BitsGettableBuffer& in) {
        const Read r = read(in, code);
        code = r.code;
        length = r.length;
        return r.value;
    }
    // The table and values that reading a code needs, for a line decoder to hold in locals.
    struct Lookup {
        // As decode(in), the decoder left as it is (previous_code stands for the code when no
        // bit is left). Fixed: the table's width as a constant of the caller, 0 to take it from
        // the table.
        template <std::int32_t Fixed = 0>
        [[gnu::always_inline]] Read read(QVCCITTDecoder::BitsGettableBuffer& in,
                                         std::int32_t previous_code) const {
            return read_filled<Fixed>(in, in.fill(Fixed != 0 ? Fixed : width), previous_code);
        }
        // The same once in.fill(width) has given available.
        template <std::int32_t Fixed = 0>
        [[gnu::always_inline]] Read read_filled(QVCCITTDecoder::BitsGettableBuffer& in,
                                                std::int32_t available,
                                                std::int32_t previous_code) const {
            const std::int32_t width = Fixed != 0 ? Fixed : this->width;
            std::int32_t bits_read;
            if (available >= width) {
                bits_read = static_cast<std::int32_t>(in.peek(width));
            } else {
                if (available == 0) {
                    return {end_value, previous_code, 0};
                }
                bits_read = static_cast<std::int32_t>(in.peek(available) << (width - available));
                if (entries[bits_read].length > available) {
                    return {bad_value, bits_read, entries[bits_read].length};
                }
            }
            const QVHuffmanLUT4Decoder::Entry entry = entries[bits_read];
            if (entry.length <= width) {
                in.consume(entry.length);
                return {entry.value, bits_read, entry.length};
            }
            // On a copy of the reader, so that the caller's never has its address taken.
            QVCCITTDecoder::BitsGettableBuffer rest(in);
            const Read r = decoder->read_long_code(rest, bits_read);
            in.buffer = rest.buffer;
            in.count = rest.count;
            return r;
        }
        // A run: make-up codes summed up to the terminating code; the read of its last code.
        // A run past 2^31 - 1 gives the invalid value, so that a chain of make-up codes cannot
        // wrap.
        template <std::int32_t Fixed = 0>
        [[gnu::always_inline]] Read read_run(QVCCITTDecoder::BitsGettableBuffer& in,
                                             std::int32_t previous_code) const {
            return run_from<Fixed>(in, read<Fixed>(in, previous_code));
        }
        // The run that begins with the code already read as first.
        template <std::int32_t Fixed = 0>
        [[gnu::always_inline]] Read run_from(QVCCITTDecoder::BitsGettableBuffer& in,
                                             Read first) const {
            std::int64_t sum = 0;
            for (Read r = first;; r = read<Fixed>(in, r.code)) {
                if (r.value < 0) {
                    return r;
                }
                sum += r.value;
                if (sum > 0x7FFFFFFF) {
                    r.value = qvccitt_invalid_value;
                    return r;
                }
                if (r.value <= 63) {
                    r.value = static_cast<std::int32_t>(sum);
                    return r;
                }
            }
        }

        const QVHuffmanDecoder* decoder;
        const QVHuffmanLUT4Decoder::Entry* entries;
        std::int32_t width;
        std::int32_t end_value;
        std::int32_t bad_value;
    };

    Lookup lookup() const {
        return {this, entries, static_cast<std::int32_t>(lut_width), end_value, bad_value};
    }
    Read read(QVCCITTDecoder::BitsGettableBuffer& in, std::int32_t previous_code) const {
        return lookup().read(in, previous_code);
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
    // Codes longer than the lookup width (their first lut_width bits read), bit by bit over
    // the canonical code ranges.
    Read read_long_code(QVCCITTDecoder::BitsGettableBuffer& in, std::int32_t first_bits) const;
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
        const Read r = read_run(in, code);
        code = r.code;
        length = r.length;
        return r.value;
    }
    Read read_run(QVCCITTDecoder::BitsGettableBuffer& in, std::int32_t previous_code) const {
        return lookup().read_run(in, previous_code);
    }
};
