// Fixed-size records of a byte stream that arrives in blocks cut anywhere: a record that a
// block end cuts is gathered in a carry buffer and completed from the next block.
#pragma once

#include <cstdint>
#include <cstring>

namespace fmtlib_common {

// The first `n` bytes of the record at `*offset` of `block` (of `end` bytes), contiguous:
// straight from the block when nothing is carried and the block holds them, else gathered in
// `carry` (of at least `n` bytes, `*fill` of them held). Null when the block ended first; all
// of its rest is then carried. A record returned from the block is still unread there (drop
// it with `fmtlib_record_drop`); a carried one has been taken from it.
inline const uint8_t* fmtlib_record_gather(uint8_t* carry, int32_t* fill, const uint8_t* block,
                                           int32_t* offset, int32_t end, int32_t n) {
    const int32_t rest = end - *offset;
    if (*fill == 0 && rest >= n) return block + *offset;
    const int32_t want = n - *fill;
    const int32_t take = want < rest ? want : rest;
    if (take > 0) {
        std::memcpy(carry + *fill, block + *offset, static_cast<size_t>(take));
        *fill += take;
        *offset += take;
    }
    return *fill >= n ? carry : nullptr;
}

// Drops the record that `fmtlib_record_gather` just returned.
inline void fmtlib_record_drop(int32_t* fill, int32_t* offset, int32_t n) {
    if (*fill > 0) {
        *fill = 0;
    } else {
        *offset += n;
    }
}

}  // namespace fmtlib_common
