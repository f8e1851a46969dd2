/*
 * Codes bits, integers and symbol IDs into one MQ arithmetic code stream. Each call breaks its
 * value into binary decisions, each coded with an adaptive context byte; narrowing the interval
 * shifts the code register, which releases bytes to the output. The contexts live in tables apart
 * from the coder registers, so they outlast finish and restart, and another encoder can adopt some
 * of them. A stream ends with finish, and restart has to come before the next one.
 */
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_mq_encoder.h"

#include <iterator>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_mq_states.h"

Jbf2MqEncoder::Jbf2MqEncoder() = default;

// Tables are made on first use and only grow. New contexts are 0, meaning state 0 with 0 as the
// more probable symbol.
std::vector<std::uint8_t>& Jbf2MqEncoder::contexts(std::uint32_t table, std::size_t size) {
    std::vector<std::uint8_t>& contexts = tables[table];
    if (contexts.size() < size) {
        contexts.resize(size, 0);
    }
    return contexts;
}

void Jbf2MqEncoder::emit(std::uint8_t byte) {
    ++bp;
    if (bp == static_cast<std::int64_t>(out.size())) {
        out.push_back(byte);
    } else {
        out[static_cast<std::size_t>(bp)] = byte;
    }
}

// Moves the top bits of c to the output. After an 0xFF byte only seven new bits follow, which
// leaves the next byte's high bit free for a carry. Otherwise eight bits go out, and a carry in
// bit 27 is first added to the byte already written.
void Jbf2MqEncoder::byte_out() {
    const auto b = [this]() -> std::uint8_t { return bp < 0 ? 0 : out[bp]; };
    if (b() == 0xFF) {
        emit(static_cast<std::uint8_t>(c >> 20));
        c &= 0xFFFFF;
        ct = 7;
        return;
    }
    if (c < 0x8000000) {
        emit(static_cast<std::uint8_t>(c >> 19));
        c &= 0x7FFFF;
        ct = 8;
        return;
    }
    if (bp >= 0) {
        ++out[static_cast<std::size_t>(bp)];
    }
    if (b() == 0xFF) {
        // The carry has just gone into the last byte; left in c, it would be written again by the
        // shift of 20, which reaches bit 27.
        c &= 0x7FFFFFF;
        emit(static_cast<std::uint8_t>(c >> 20));
        c &= 0xFFFFF;
        ct = 7;
    } else {
        emit(static_cast<std::uint8_t>(c >> 19));
        c &= 0x7FFFF;
        ct = 8;
    }
}

// Doubles the interval until a is at least 0x8000 again, with ct counting the shifts left before a
// byte is due. Callers come here with a below 0x8000, so the first shift is always needed.
void Jbf2MqEncoder::renormalise() {
    do {
        a <<= 1;
        c <<= 1;
        --ct;
        if (ct == 0) {
            byte_out();
        }
    } while ((a & 0x8000) == 0);
}

// The low seven bits of a context are the state index and the top bit is the more probable symbol.
// That symbol normally takes the upper part of the interval and the other one the lower part of
// size qe. When the upper part has become smaller than qe the two swap, so the likelier symbol
// keeps the larger part.
void Jbf2MqEncoder::encode_bit(std::uint32_t bit, std::uint8_t& context) {
    const JBF2MqState& state = jbf2_mq_states[context & 0x7F];
    const std::uint32_t mps = context >> 7;
    a -= state.qe;
    if (bit == mps) {
        if ((a & 0x8000) != 0) {
            c += state.qe;
            return;
        }
        if (a < state.qe) {
            a = state.qe;
        } else {
            c += state.qe;
        }
        context = static_cast<std::uint8_t>(mps << 7 | state.nmps);
    } else {
        if (a < state.qe) {
            c += state.qe;
        } else {
            a = state.qe;
        }
        const std::uint32_t next_mps = state.switch_mps ? 1 - mps : mps;
        context = static_cast<std::uint8_t>(next_mps << 7 | state.nlps);
    }
    renormalise();
}

void Jbf2MqEncoder::encode(std::uint32_t bit, std::uint32_t cx, std::uint32_t table) {
    const std::size_t size = table == JBF2_ARITH_GB ? jbf2_arith_gb_size : jbf2_arith_gr_size;
    encode_bit(bit, contexts(table, size)[cx]);
}

void Jbf2MqEncoder::integer_bit(std::uint32_t bit, std::vector<std::uint8_t>& contexts,
                                std::uint32_t& prev) {
    encode_bit(bit, contexts[prev]);
    // prev holds the bits coded so far behind a leading 1. From 256 on it keeps the last eight
    // bits with bit 8 set, so it stays below the table size of 512.
    prev = prev < 256 ? (prev << 1) | bit : (((prev << 1) | bit) & 511) | 256;
}

// Codes the sign, a unary prefix that picks the range, then the offset within it. Magnitude 25
// lies in the range from 20, so the prefix is 1 1 0 and 25 - 20 = 5 follows in six bits. The last
// range has five ones and no closing 0, as nothing comes after it.
void Jbf2MqEncoder::integer(std::uint32_t sign, std::uint32_t magnitude, std::uint32_t table) {
    struct Range {
        std::uint32_t bits;
        std::uint32_t offset;
    };
    static constexpr Range ranges[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};
    std::vector<std::uint8_t>& table_contexts = contexts(table, 512);
    std::uint32_t prev = 1;
    integer_bit(sign, table_contexts, prev);
    std::size_t range = 0;
    while (range + 1 < std::size(ranges) && magnitude >= ranges[range + 1].offset) {
        ++range;
    }
    for (std::size_t i = 0; i < range; ++i) {
        integer_bit(1, table_contexts, prev);
    }
    if (range + 1 < std::size(ranges)) {
        integer_bit(0, table_contexts, prev);
    }
    const std::uint32_t value = magnitude - ranges[range].offset;
    for (std::uint32_t i = ranges[range].bits; i-- > 0;) {
        integer_bit((value >> i) & 1U, table_contexts, prev);
    }
}

void Jbf2MqEncoder::encode_integer(std::int32_t value, std::uint32_t table) {
    // Negating as unsigned also gives the right magnitude, 2^31, for the smallest int32, where a
    // signed negation would overflow.
    const std::uint32_t magnitude =
        value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    integer(value < 0 ? 1 : 0, magnitude, table);
}

// Out-of-band is a negative zero, which encode_integer cannot produce because its negative values
// have a magnitude of at least 1.
void Jbf2MqEncoder::encode_oob(std::uint32_t table) { integer(1, 0, table); }

void Jbf2MqEncoder::encode_id(std::uint32_t id, std::uint32_t code_length) {
    std::vector<std::uint8_t>& table_contexts =
        contexts(JBF2_ARITH_IAID, std::size_t{1} << (code_length + 1));
    // The leading 1 keeps prefixes of different lengths apart. ID 5 in three bits uses contexts 1,
    // 3 and 6; a code length of 0 codes nothing.
    std::uint32_t prev = 1;
    for (std::uint32_t i = code_length; i-- > 0;) {
        const std::uint32_t bit = (id >> i) & 1U;
        encode_bit(bit, table_contexts[prev]);
        prev = (prev << 1) | bit;
    }
}

std::vector<std::uint8_t> Jbf2MqEncoder::finish() {
    // Picks a value inside the final interval that ends in as many one bits as possible, then two
    // byte_out calls push it out.
    const std::uint32_t temp = c + a;
    c |= 0xFFFF;
    if (c >= temp) {
        c -= 0x8000;
    }
    c <<= ct;
    byte_out();
    c <<= ct;
    byte_out();
    // If the data already ends in 0xFF, that byte also serves as the first one of the marker.
    if (bp < 0 || out[static_cast<std::size_t>(bp)] != 0xFF) {
        emit(0xFF);
    }
    emit(0xAC);
    out.resize(static_cast<std::size_t>(bp + 1));
    return out;
}

void Jbf2MqEncoder::restart() {
    a = 0x8000;
    c = 0;
    ct = 12;
    out.clear();
    bp = -1;
}

void Jbf2MqEncoder::adopt_contexts(const Jbf2MqEncoder& other) {
    // Integer and symbol-ID contexts are not taken over, and a table that the other encoder never
    // used leaves this one's as it is.
    for (const std::uint32_t table : {JBF2_ARITH_GB, JBF2_ARITH_GR}) {
        const auto found = other.tables.find(table);
        if (found != other.tables.end()) {
            tables[table] = found->second;
        }
    }
}
