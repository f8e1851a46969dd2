#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_io.h"

// The MQ arithmetic decoder with its context tables.
struct JBF2Arith;
// A saved copy of the generic and refinement context tables.
struct JBF2ArithStat;

// Context tables by index.
enum : std::uint32_t {
    JBF2_ARITH_GB = 0,
    JBF2_ARITH_GR = 1,
    JBF2_ARITH_IAAI = 2,
    JBF2_ARITH_IADH = 3,
    JBF2_ARITH_IADS = 4,
    JBF2_ARITH_IADT = 5,
    JBF2_ARITH_IADW = 6,
    JBF2_ARITH_IAEX = 7,
    JBF2_ARITH_IAFS = 8,
    JBF2_ARITH_IAID = 9,
    JBF2_ARITH_IAIT = 10,
    JBF2_ARITH_IARDH = 11,
    JBF2_ARITH_IARDW = 12,
    JBF2_ARITH_IARDX = 13,
    JBF2_ARITH_IARDY = 14,
    JBF2_ARITH_IARI = 15,
    JBF2_ARITH_TABLES = 16,
};

inline constexpr std::uint32_t jbf2_arith_gb_size = 65536;
inline constexpr std::uint32_t jbf2_arith_gr_size = 8192;

// The most decisions that length bytes of MQ-coded data can carry: the most skewed state
// codes about 2^15 decisions in one bit, and the decoder holds up to four bytes ahead.
inline constexpr std::uint64_t jbf2_arith_max_decisions(std::uint32_t length) {
    return (std::uint64_t{length} + 4) << 18;
}

// The most decisions, or Huffman codes of a bit or more, the rest of the segment can carry.
std::uint64_t jbf2_max_decisions_left(const JBF2Io* io, bool huffman) noexcept;

JBF2Arith* jbf2_arith_new(JBF2Error* owner, JBF2Io* io) noexcept;
void jbf2_arith_free(JBF2Arith* arith) noexcept;
void jbf2_arith_initdec(JBF2Arith* arith) noexcept;
// The reader the decoder takes its bytes from.
const JBF2Io* jbf2_arith_get_io(const JBF2Arith* arith) noexcept;
// One bit with context cx of the table; 0 for a context outside the table.
std::uint32_t jbf2_arith_decode(JBF2Arith* arith, std::uint32_t cx, std::uint32_t table) noexcept;
// An integer with one of the integer tables; OOB (returned as 0) sets *oob when given.
std::int32_t jbf2_arith_decode_integer(JBF2Arith* arith, bool* oob, std::uint32_t table) noexcept;
// A symbol ID of code_length bits.
std::uint32_t jbf2_arith_decode_id(JBF2Arith* arith, std::uint32_t code_length) noexcept;

JBF2ArithStat* jbf2_arith_stat_new(JBF2Error* owner) noexcept;
void jbf2_arith_stat_free(JBF2ArithStat* stat) noexcept;
void jbf2_arith_stat_save(JBF2ArithStat* stat, const JBF2Arith* arith) noexcept;
void jbf2_arith_stat_restore(const JBF2ArithStat* stat, JBF2Arith* arith) noexcept;
