/*
 * Arithmetic decoding for JBIG2 data: bytes from a JBF2Io become binary decisions, signed integers
 * and symbol numbers. A JBF2Arith holds the code register, two lookahead bytes and the context
 * tables, and the decode functions run a JBF2MqDecoder over that shared state. jbf2_arith_initdec
 * has to load the registers before the first decision; it leaves the contexts alone, so what they
 * have learned carries over a restart. The GB and GR contexts can also be copied out to a
 * JBF2ArithStat and back into another decoder.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"

#include <cstring>
#include <iterator>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_arith_body.h"

// One block holds both tables, GB first and GR from offset jbf2_arith_gb_size; save and restore
// must agree on that split. Integer and IAID contexts are not kept.
struct JBF2ArithStat {
    std::uint8_t contexts[jbf2_arith_gb_size + jbf2_arith_gr_size];
};

namespace {

constexpr std::uint32_t integer_table_size = 512;
// A coded segment needs no more than a few fill bytes after its end marker; a decoder that
// goes on past them decodes a damaged stream, whose loops must not run on (error 16). Each
// fill can serve 2^18 decisions in the most skewed state, so the allowance stays small.
constexpr std::uint32_t max_marker_fills = 8;
// Symbol code lengths beyond this would need a table of gigabytes.
constexpr std::uint32_t max_id_length = 28;

}  // namespace

JBF2MqCodeBits jbf2_arith_byte_in(JBF2Arith* arith, std::uint32_t c) noexcept {
    if (arith->b == 0xFF) {
        // After 0xFF, a byte up to 0x8F continues the data and a larger one is a marker. In the
        // marker case b and b1 stay as they are, so later calls end up here again and io is not
        // read any further.
        if (arith->b1 > 0x8F) {
            // A marker: the data has ended and 1-bits are fed, which in this complemented
            // register add nothing (the encoder's flush set the bits it left to 1).
            if (++arith->marker_fills > max_marker_fills) {
                // Fills one to eight pass silently and the ninth records the error. Bits are still
                // supplied, so a decoding loop stops early only if it checks the owner's error.
                jbf2_error_set(arith->owner, JBF2_ERROR_UNEXPECTED_EOF);
            }
            return {c, 8};
        }
        arith->b = arith->b1;
        arith->b1 = jbf2_io_read_uint8(arith->io);
        // The byte after 0xFF brings only seven new bits, its top bit being room for a carry,
        // hence the shift by 9. For b = 0x7F this adds 0xFE00 - 0xFE00 = 0.
        return {c + 0xFE00 - (std::uint32_t{arith->b} << 9), 7};
    }
    arith->b = arith->b1;
    arith->b1 = jbf2_io_read_uint8(arith->io);
    // Subtracting from 0xFF00 adds the complement of the byte: b = 0x12 adds 0xED00.
    return {c + 0xFF00 - (std::uint32_t{arith->b} << 8), 8};
}

namespace {

// The table, made at first use with size bytes.
std::uint8_t* table_of(JBF2Arith* arith, std::uint32_t index, std::uint32_t size) {
    // The size counts only when the table is made; an existing table keeps its own, which is why
    // jbf2_arith_decode_id grows its table first. After a failed allocation the next call tries
    // again.
    if (arith->tables[index] == nullptr) {
        arith->tables[index] = static_cast<std::uint8_t*>(jbf2_malloc0(arith->owner, size));
        arith->sizes[index] = arith->tables[index] == nullptr ? 0 : size;
    }
    return arith->tables[index];
}

std::uint32_t integer_bit(JBF2MqDecoder& decoder, std::uint8_t* table, std::uint32_t& prev) {
    const std::uint32_t bit = decoder.decode(table[prev]);
    // Once nine bits long, prev keeps its last eight bits below a fixed 256, so it stays within
    // the 512 contexts: 257 followed by bit 1 gives 515, masked to 3, then 259.
    prev = prev < 256 ? (prev << 1) | bit : (((prev << 1) | bit) & 511) | 256;
    return bit;
}

}  // namespace

JBF2Arith* jbf2_arith_new(JBF2Error* owner, JBF2Io* io) noexcept {
    auto* arith = static_cast<JBF2Arith*>(jbf2_malloc0(owner, sizeof(JBF2Arith)));
    if (arith == nullptr) {
        return nullptr;
    }
    arith->owner = owner;
    arith->io = io;
    // If either table cannot be made the decoder is still returned; decoding from that table then
    // gives 0.
    table_of(arith, JBF2_ARITH_GB, jbf2_arith_gb_size);
    table_of(arith, JBF2_ARITH_GR, jbf2_arith_gr_size);
    return arith;
}

void jbf2_arith_free(JBF2Arith* arith) noexcept {
    if (arith == nullptr) {
        return;
    }
    for (std::uint8_t* table : arith->tables) {
        jbf2_free(table);
    }
    jbf2_free(arith);
}

// A Huffman code takes at least one bit, so 10 bytes left allow at most 80 codes. Arithmetic
// decisions can cost far less than a bit and need their own bound.
std::uint64_t jbf2_max_decisions_left(const JBF2Io* io, bool huffman) noexcept {
    const std::uint32_t left = jbf2_io_data_left(io);
    return huffman ? std::uint64_t{left} * 8 : jbf2_arith_max_decisions(left);
}

const JBF2Io* jbf2_arith_get_io(const JBF2Arith* arith) noexcept {
    return arith == nullptr ? nullptr : arith->io;
}

void jbf2_arith_initdec(JBF2Arith* arith) noexcept {
    if (arith == nullptr) {
        return;
    }
    arith->marker_fills = 0;
    arith->b = jbf2_io_read_uint8(arith->io);
    arith->b1 = jbf2_io_read_uint8(arith->io);
    // The first byte enters complemented, matching what jbf2_arith_byte_in adds for those that
    // follow.
    const JBF2MqCodeBits in = jbf2_arith_byte_in(arith, (std::uint32_t{arith->b} ^ 0xFF) << 16);
    arith->c = in.c << 7;
    // The shift above used up seven of the bits just fetched, leaving 1, or 0 after a 0xFF byte.
    arith->ct = in.ct - 7;
    arith->a = 0x8000;
}

std::uint32_t jbf2_arith_decode(JBF2Arith* arith, std::uint32_t cx, std::uint32_t table) noexcept {
    if (arith == nullptr || table >= JBF2_ARITH_TABLES || arith->tables[table] == nullptr ||
        cx >= arith->sizes[table]) {
        return 0;
    }
    JBF2MqDecoder decoder(arith);
    return decoder.decode(arith->tables[table][cx]);
}

std::int32_t jbf2_arith_decode_integer(JBF2Arith* arith, bool* oob, std::uint32_t table) noexcept {
    if (oob != nullptr) {
        *oob = false;
    }
    // IAID is refused because its table is sized by code length and indexed differently.
    if (arith == nullptr || table < JBF2_ARITH_IAAI || table >= JBF2_ARITH_TABLES ||
        table == JBF2_ARITH_IAID) {
        return 0;
    }
    std::uint8_t* contexts = table_of(arith, table, integer_table_size);
    if (contexts == nullptr) {
        return 0;
    }
    struct Range {
        std::uint32_t bits;
        std::uint32_t offset;
    };
    // Each offset is the previous one plus the values its bits can hold: 4 + 16 = 20, 20 + 64 =
    // 84.
    static constexpr Range ranges[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};
    JBF2MqDecoder decoder(arith);
    std::uint32_t prev = 1;
    const std::uint32_t sign = integer_bit(decoder, contexts, prev);
    std::size_t range = 0;
    // Each 1 moves to the next range and a 0 stops; the last range needs no closing 0. Sign 0,
    // prefix 1 0 and bits 0101 give 5 + 4 = 9.
    while (range + 1 < std::size(ranges) && integer_bit(decoder, contexts, prev) != 0) {
        ++range;
    }
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < ranges[range].bits; ++i) {
        value = (value << 1) | integer_bit(decoder, contexts, prev);
    }
    value += ranges[range].offset;  // wraps like the 32-bit value of the standard
    // Minus zero is not needed as a number, so it stands for OOB.
    if (sign != 0 && value == 0) {
        if (oob != nullptr) {
            *oob = true;
        }
        return 0;
    }
    return static_cast<std::int32_t>(sign != 0 ? 0U - value : value);
}

std::uint32_t jbf2_arith_decode_id(JBF2Arith* arith, std::uint32_t code_length) noexcept {
    if (arith == nullptr) {
        return 0;
    }
    // This has to come before the shift below, which is undefined for large lengths.
    if (code_length > max_id_length) {
        jbf2_error_set(arith->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return 0;
    }
    const std::uint32_t size = 1U << (code_length + 1);
    // A longer code than the table was first made for grows it rather than overrunning it.
    if (arith->tables[JBF2_ARITH_IAID] != nullptr && arith->sizes[JBF2_ARITH_IAID] < size) {
        // Contexts are indexed by the bits read so far, whatever the code length, so the old
        // entries stay valid in the larger table.
        auto* grown = static_cast<std::uint8_t*>(jbf2_realloc0(
            arith->owner, arith->tables[JBF2_ARITH_IAID], arith->sizes[JBF2_ARITH_IAID], size));
        if (grown == nullptr) {
            return 0;
        }
        arith->tables[JBF2_ARITH_IAID] = grown;
        arith->sizes[JBF2_ARITH_IAID] = size;
    }
    std::uint8_t* contexts = table_of(arith, JBF2_ARITH_IAID, size);
    if (contexts == nullptr) {
        return 0;
    }
    JBF2MqDecoder decoder(arith);
    std::uint32_t prev = 1;
    for (std::uint32_t i = 0; i < code_length; ++i) {
        prev = (prev << 1) | decoder.decode(contexts[prev]);
    }
    // prev began with a leading 1 that marks the depth, removed here: bits 1, 0, 1 take it through
    // 3, 6 and 13, and 13 - 8 = 5. Length 0 gives 0.
    return prev - (1U << code_length);
}

JBF2ArithStat* jbf2_arith_stat_new(JBF2Error* owner) noexcept {
    return static_cast<JBF2ArithStat*>(jbf2_malloc0(owner, sizeof(JBF2ArithStat)));
}

void jbf2_arith_stat_free(JBF2ArithStat* stat) noexcept { jbf2_free(stat); }

void jbf2_arith_stat_save(JBF2ArithStat* stat, const JBF2Arith* arith) noexcept {
    if (stat == nullptr || arith == nullptr || arith->tables[JBF2_ARITH_GB] == nullptr ||
        arith->tables[JBF2_ARITH_GR] == nullptr) {
        return;
    }
    std::memcpy(stat->contexts, arith->tables[JBF2_ARITH_GB], jbf2_arith_gb_size);
    std::memcpy(stat->contexts + jbf2_arith_gb_size, arith->tables[JBF2_ARITH_GR],
                jbf2_arith_gr_size);
}

void jbf2_arith_stat_restore(const JBF2ArithStat* stat, JBF2Arith* arith) noexcept {
    if (stat == nullptr || arith == nullptr || arith->tables[JBF2_ARITH_GB] == nullptr ||
        arith->tables[JBF2_ARITH_GR] == nullptr) {
        return;
    }
    std::memcpy(arith->tables[JBF2_ARITH_GB], stat->contexts, jbf2_arith_gb_size);
    std::memcpy(arith->tables[JBF2_ARITH_GR], stat->contexts + jbf2_arith_gb_size,
                jbf2_arith_gr_size);
}
