/*
 * Builds the tables that turn code bits into values and reads the codes too long for the first
 * look-up. A decoding table pairs a look-up array, indexed by the next width bits, with a range of
 * codes per length for what lies beyond it. The white, black and mode tables are each built once
 * and shared, with a build in the caller's allocator as the fallback. A QVHuffmanDecoder keeps
 * direct pointers into such a table, and read_long_code continues bit by bit where the look-up
 * ends.
 */
#include "kel/src/core/QVCCITT/public/QVHuffmanDecoder.h"

#include <algorithm>

QVHuffmanLUT4Decoder::QVHuffmanLUT4Decoder(std::uint32_t width, const QVHuffmanTable& table,
                                           std::int32_t invalid_value, QVCCITTAllocator* allocator)
    : QVCCITTBase(allocator != nullptr ? allocator : table.allocator),
      width(width),
      entries(QVCCITTSTDAllocator<Entry>(this->allocator)) {
    try {
        // Slots that no code reaches keep invalid_value. The allocation may throw, which becomes
        // status -1 here.
        entries.assign(std::size_t{1} << width, Entry(invalid_value));
    } catch (...) {
        status.code = -1;
        return;
    }
    // A code no longer than the width fills every slot that begins with it; a longer one marks
    // the slot of its first width bits.
    for (const QVHuffmanCode& c : *table.codes) {
        // An unused code. With length 0 it would pass the width test below and be spread over 1 <<
        // width slots.
        if (c.length == 0) {
            continue;
        }
        const Entry entry(static_cast<std::int32_t>(c.length), c.value);
        if (c.length <= width) {
            // With width 4, the 2-bit code 10 fills the four slots 8 to 11, whatever the two bits
            // after it are.
            std::fill_n(entries.begin() + (c.code << (width - c.length)),
                        std::size_t{1} << (width - c.length), entry);
        } else {
            // With width 4, the 6-bit code 101101 marks slot 1011. Long codes with the same first
            // bits overwrite each other there, so such an entry tells that the code is longer, not
            // which code it is.
            entries[c.code >> (c.length - width)] = entry;
        }
    }
}

QVCCITTHuffmanMinMaxCodeTable::QVCCITTHuffmanMinMaxCodeTable(QVCCITTAllocator* allocator)
    : QVCCITTBase(allocator),
      QVCCITTVector<QVCCITTHuffmanMinMaxCode>(
          QVCCITTSTDAllocator<QVCCITTHuffmanMinMaxCode>(allocator)) {}

// Derives the first and last code of each length from the counts alone, which holds for tables
// that number the codes of a length consecutively and go on from there at the next length. Counts
// 0, 1, 2 for lengths 1 to 3 give no codes, then 0 to 0, then 2 to 3: after length 2 the next code
// is 1, doubled to 2.
void QVCCITTHuffmanMinMaxCodeTable::build(const QVHuffmanTable& table) {
    try {
        clear();
        std::uint32_t code = 0;
        for (const std::uint8_t count : table.length_counts) {
            code <<= 1;
            if (count == 0) {
                // This range excludes no value, so a reader must also check the number of values
                // of the length.
                push_back({0, 0xFFFFFFFFu});
            } else {
                push_back({code, code + count - 1});
            }
            code += count;
        }
    } catch (...) {
        status.code = -1;
    }
}

QVHuffmanTable4Decoder::QVHuffmanTable4Decoder(QVCCITTAllocator* allocator)
    : QVHuffmanTable(allocator), min_max(allocator) {}

QVHuffmanTable4Decoder::QVHuffmanTable4Decoder(const QVHuffmanTable& table, std::uint32_t width,
                                               std::int32_t invalid_value)
    : QVHuffmanTable(table), min_max(table.allocator) {
    // The ranges come from this object's own copy of the table, so the source table may be deleted
    // afterwards.
    min_max.build(*this);
    if (min_max.status.code != 1) {
        status.code = -1;
        return;
    }
    create_lut(width, invalid_value);
}

QVHuffmanTable4Decoder::~QVHuffmanTable4Decoder() { destroy_lut(); }

// A shared look-up belongs to another owner, so only the pointer is dropped.
void QVHuffmanTable4Decoder::destroy_lut() {
    if (!lut_shared) {
        QVCCITTDelete(allocator, lut);
    }
    lut = nullptr;
}

bool QVHuffmanTable4Decoder::create_lut(std::uint32_t width, std::int32_t invalid_value) {
    // Checked before the old look-up is destroyed, so a bad width leaves it in use. The upper
    // limit keeps the array at 65536 entries or fewer.
    if (width < 1 || width > 16) {
        status.code = -2;
        return false;
    }
    // destroy_lut reads lut_shared to decide on deletion, so the flag may change only after it;
    // the new look-up is owned by this table.
    destroy_lut();
    lut_shared = false;
    lut = QVCCITTNew<QVHuffmanLUT4Decoder>(allocator, width, *this, invalid_value, allocator);
    if (lut == nullptr || lut->status.code != 1) {
        QVCCITTDelete(allocator, lut);
        lut = nullptr;
        status.code = -1;
        return false;
    }
    return true;
}

namespace {

// Takes ownership of table and deletes it whether or not the decoding table could be built. The
// caller gets either a complete decoding table or null, never one with an error status.
QVHuffmanTable4Decoder* make_decoding_table(QVHuffmanTable* table, std::uint32_t width,
                                            std::int32_t invalid_value,
                                            QVCCITTAllocator* allocator) {
    if (table == nullptr) {
        return nullptr;
    }
    auto* decoding = QVCCITTNew<QVHuffmanTable4Decoder>(allocator, *table, width, invalid_value);
    QVCCITTDelete(allocator, table);
    if (decoding != nullptr && decoding->status.code != 1) {
        QVCCITTDelete(allocator, decoding);
        return nullptr;
    }
    return decoding;
}

}  // namespace

QVHuffmanTable4Decoder* QVCCITTTables4Decoder::white_huffman_table(std::int32_t invalid_value,
                                                                   QVCCITTAllocator* allocator) {
    return make_decoding_table(QVCCITTTables::mh_white_table(allocator), qvccitt_white_lookup_width,
                               invalid_value, allocator);
}

QVHuffmanTable4Decoder* QVCCITTTables4Decoder::black_huffman_table(std::int32_t invalid_value,
                                                                   QVCCITTAllocator* allocator) {
    return make_decoding_table(QVCCITTTables::mh_black_table(allocator), qvccitt_black_lookup_width,
                               invalid_value, allocator);
}

QVHuffmanTable4Decoder* QVCCITTTables4Decoder::mode_huffman_table(std::int32_t invalid_value,
                                                                  QVCCITTAllocator* allocator) {
    return make_decoding_table(QVCCITTTables::mr_mode_table(allocator), qvccitt_mode_lookup_width,
                               invalid_value, allocator);
}

namespace {

using TableMaker = QVHuffmanTable4Decoder* (*)(std::int32_t, QVCCITTAllocator*);

template <TableMaker make>
QVCCITTDecodingTable shared_decoding_table(QVCCITTAllocator* allocator) {
    // One static per maker, initialised on first use. If that build fails, the null stays, and
    // later callers each get a table in their own allocator.
    static const QVCCITTDecodingTable shared(nullptr, make(qvccitt_invalid_value, nullptr));
    if (shared.get() != nullptr) {
        return shared;
    }
    return QVCCITTDecodingTable(allocator, make(qvccitt_invalid_value, allocator));
}

}  // namespace

QVCCITTDecodingTable qvccitt_white_decoding_table(QVCCITTAllocator* allocator) {
    return shared_decoding_table<&QVCCITTTables4Decoder::white_huffman_table>(allocator);
}

QVCCITTDecodingTable qvccitt_black_decoding_table(QVCCITTAllocator* allocator) {
    return shared_decoding_table<&QVCCITTTables4Decoder::black_huffman_table>(allocator);
}

QVCCITTDecodingTable qvccitt_mode_decoding_table(QVCCITTAllocator* allocator) {
    return shared_decoding_table<&QVCCITTTables4Decoder::mode_huffman_table>(allocator);
}

QVHuffmanDecoder::QVHuffmanDecoder(QVCCITTDecoder::BitsGettableBuffer* bits,
                                   const QVCCITTDecodingTable& table, QVCCITTAllocator* allocator,
                                   std::int32_t end_value, std::int32_t bad_value)
    : QVCCITTBase(allocator), bits(bits), end_value(end_value), bad_value(bad_value), table(table) {
    if (table.get() == nullptr || table->lut == nullptr) {
        status.code = -1;
        return;
    }
    // These point into the table's look-up, so create_lut must not replace it while a decoder is
    // using it.
    lut_decoder = table->lut;
    lut_width = lut_decoder->width;
    entries = lut_decoder->entries.data();
}

// Finishes a code longer than the look-up. first_bits are the lut_width bits already looked at but
// not consumed. The result goes back in Read, with the bits and length reached, also when the
// input ends (end_value) or no length matches (bad_value).
QVHuffmanDecoder::Read QVHuffmanDecoder::read_long_code(QVCCITTDecoder::BitsGettableBuffer& in,
                                                        std::int32_t first_bits) const {
    const auto w = static_cast<std::int32_t>(lut_width);
    in.consume(w);
    Read r{bad_value, first_bits, w};
    auto value = static_cast<std::uint32_t>(first_bits);
    const auto& min_max = table->min_max;
    // Index i holds the codes of length i + 1, so the first bit read here makes a code of
    // lut_width + 1 bits.
    for (std::size_t i = lut_width;
         i < table->length_counts.size() && i < min_max.size() && i < table->length_values.size();
         ++i) {
        std::uint32_t bit = 0;
        if (!in.get_bit(bit)) {
            r.value = end_value;
            return r;
        }
        // With a width of 4, first bits 1011 and a next bit of 1 give value 23 at length 5; if
        // that length starts at 22, the result is values[1].
        value = value * 2 + bit;
        ++r.length;
        r.code = static_cast<std::int32_t>(value);
        const auto& range = min_max[i];
        // A length without codes never matches.
        const auto& values = table->length_values[i];
        if (value >= range.min && value <= range.max && value - range.min < values.size()) {
            r.value = values[value - range.min];
            return r;
        }
    }
    return r;
}
