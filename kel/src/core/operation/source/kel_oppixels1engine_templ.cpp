/*
 * Combines rows of 1-bit samples, packed eight to a byte with the first sample in the highest bit,
 * by a bitwise operator or through a mask. initiate() checks the base, turns the covered span into
 * byte positions, a shift and two edge masks, and allocates a row for the operand. execute()
 * fetches an operand row into it (and a mask row in the masked engine), then walk() merges it into
 * the output row in place, so that row must already hold the base samples. The row buffers live
 * until terminate().
 */
#include "kel/src/core/operation/public/kel_oppixels1engine_templ.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

constexpr const char* engine_name = "KEL_OpPixels1Engine::initiate()";

// The operator on 8 or 64 bits at once.
template <class Op, class W>
inline W bits_of(W a, W b) {
    using P = KEL_PixelOperator;
    // On one bit, saturation makes Add the same as Or (1 + 1 stays 1) and turns Sub into a & ~b (0
    // - 1 stays 0). The casts drop the extra bits that integer promotion brings in when W is a
    // byte.
    if constexpr (std::is_same_v<Op, P::Add> || std::is_same_v<Op, P::Or>) {
        return static_cast<W>(a | b);
    } else if constexpr (std::is_same_v<Op, P::Sub>) {
        return static_cast<W>(a & ~b);
    } else if constexpr (std::is_same_v<Op, P::Multiply> || std::is_same_v<Op, P::And>) {
        return static_cast<W>(a & b);
    } else if constexpr (std::is_same_v<Op, P::Xor>) {
        return static_cast<W>(a ^ b);
    } else if constexpr (std::is_same_v<Op, P::Overwrite>) {
        return b;
    } else {
        return a;  // normalised multiply: refused at initiation, never run
    }
}

// Whether a base of this layout can take Op.
template <class Op>
bool suits(const KEL_Header& base) {
    if constexpr (std::is_same_v<Op, KEL_PixelOperator::MultiplyWithNormalization>) {
        return false;
    } else if constexpr (std::is_same_v<Op, KEL_PixelOperator::Overwrite>) {
        return base.bits == 1;
    } else {
        return base.bits == 1 && base.channels == 1;
    }
}

template <class W>
inline W merged(W taken, W kept, W take_mask) {
    return static_cast<W>((taken & take_mask) | (kept & ~take_mask));
}

// Eight bytes as one number, the first byte most significant.
inline std::uint64_t load_be64(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // A right shift must carry bits from one byte into the next one in memory. That works only
    // with the first byte on top, hence the swap on little-endian machines.
    if constexpr (std::endian::native == std::endian::little) {
        w = __builtin_bswap64(w);
    }
    return w;
}

inline void store_be64(unsigned char* p, std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::little) {
        w = __builtin_bswap64(w);
    }
    std::memcpy(p, &w, 8);
}

// Output bytes j..j+7 of a row shifted right by s (1..7) bits: its bytes j..j+7 and the low
// bits of byte j - 1.
inline std::uint64_t shifted_be64(const unsigned char* row, std::uint64_t j, unsigned s) {
    // With s = 3 the word moves down three places and the low three bits of row[j - 1] fill the
    // gap from bit 61 up. s = 0 would shift by 64, which is undefined, and j = 0 would read before
    // the row.
    return (load_be64(row + j) >> s) | (std::uint64_t{row[j - 1]} << (64 - s));
}

}  // namespace

template <class Op>
bool KEL_OpPixels1Engine<Op>::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                       const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                                       unsigned long x, unsigned long y) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        this->manager().status(KEL_ERROR_VERSION_MISMATCH, engine_name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_OpPixelsEngine::initiate(headers, srcs, dst)) {
        return false;
    }
    const KEL_Header& base = *this->src_hdr(0);
    if (!suits<Op>(base)) {
        this->manager().status(KEL_ERROR_NOT_SUPPORTED, engine_name, __FILE__, __LINE__);
        return false;
    }
    span_ = KEL_OpPixelsSpan::of(base, *this->src_hdr(1), base.channels, x, y);
    // Samples 3 to 10, for example, give end 11, shift 3, bytes 0 and 1, first_mask_ 0x1F and
    // last_mask_ 0xE0.
    const std::uint64_t end = span_.last_sample + 1;
    shift_ = span_.first_sample % 8;
    first_byte_ = span_.first_sample / 8;
    last_byte_ = span_.last_sample / 8;
    first_mask_ = static_cast<std::uint8_t>(0xFF >> shift_);
    last_mask_ = end % 8 == 0 ? 0xFF : static_cast<std::uint8_t>(~(0xFF >> (end % 8)));
    // With both edges in one byte, only the bits under both masks may change: samples 2 to 5 give
    // 0x3F & 0xFC = 0x3C.
    if (first_byte_ == last_byte_) {
        first_mask_ &= last_mask_;
        last_mask_ = static_cast<std::uint8_t>(~first_mask_);
    }
    if (!this->src_hdr(1)->row_bytes(operand_row_bytes_)) {
        return false;
    }
    operand_row_ = static_cast<unsigned char*>(this->manager().allocate(operand_row_bytes_));
    return operand_row_ != nullptr;
}

template <class Op>
bool KEL_OpPixels1Engine<Op>::terminate() {
    this->manager().deallocate(operand_row_);
    operand_row_ = nullptr;
    return KEL_OpPixelsEngine::terminate();
}

template <class Op>
template <bool Masked>
void KEL_OpPixels1Engine<Op>::walk(unsigned char* out, const unsigned char* mask) const {
    // An empty span can have its last byte before its first (samples 8 to 7 give bytes 1 and 0),
    // and the unsigned difference below would then wrap to a huge count.
    if (span_.first_sample > span_.last_sample) {
        return;
    }
    // The rows are the engine's own buffers and the output block: they never overlap.
    const unsigned char* __restrict__ operand = operand_row_;
    // A masked walk takes the operand bit where k is 1 and keeps the output bit where k is 0,
    // whatever Op is; an unmasked walk ignores k.
    const auto op = []<class W>(W a, W b, W k) {
        if constexpr (Masked) {
            return merged(b, a, k);
        } else {
            return bits_of<Op>(a, b);
        }
    };
    const auto op8 = [op](unsigned a, unsigned b, unsigned k) {
        return op(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                  static_cast<std::uint8_t>(k));
    };
    const unsigned s = static_cast<unsigned>(shift_);
    unsigned char* __restrict__ d = out + first_byte_;
    const std::uint64_t last = last_byte_ - first_byte_;
    const auto k_at = [mask](std::uint64_t j) -> std::uint8_t {
        if constexpr (Masked) {
            return mask[j];
        } else {
            (void)mask;  // unmasked pixels take no mask byte
            (void)j;
            return 0;
        }
    };
    // The first byte (and a span that lies in one byte) takes the bits under first_mask_.
    d[0] = merged<std::uint8_t>(op8(d[0], operand[0] >> s, k_at(0) >> s), d[0], first_mask_);
    if (last == 0) {
        return;
    }
    // Output byte j gathers the low s bits of operand byte j - 1 and the high 8 - s of byte j.
    const auto gathered = [s](const unsigned char* row, std::uint64_t j, bool has_j) {
        return static_cast<std::uint8_t>((row[j - 1] << (8 - s)) | (has_j ? row[j] >> s : 0));
    };
    // Aligned rows pair up byte for byte. They need their own path because the word loop's shift
    // by 64 - s is not valid for s = 0.
    if (s == 0) {
        for (std::uint64_t j = 1; j < last; ++j) {
            d[j] = op8(d[j], operand[j], k_at(j));
        }
        d[last] =
            merged<std::uint8_t>(op8(d[last], operand[last], k_at(last)), d[last], last_mask_);
        return;
    }
    // Whole words of eight bytes first, then byte by byte.
    std::uint64_t j = 1;
    // The last byte stays out of both loops because it needs last_mask_. With last = 20 the words
    // start at bytes 1 and 9, and bytes 17 to 19 are left for the byte loop.
    for (; j + 8 <= last; j += 8) {
        std::uint64_t k = 0;
        if constexpr (Masked) {
            k = shifted_be64(mask, j, s);
        }
        store_be64(d + j, op(load_be64(d + j), shifted_be64(operand, j, s), k));
    }
    for (; j < last; ++j) {
        std::uint8_t k = 0;
        if constexpr (Masked) {
            k = gathered(mask, j, true);
        }
        d[j] = op8(d[j], gathered(operand, j, true), k);
    }
    // A shifted row can reach one byte further than the operand row. A one-byte operand at shift 3
    // ends in output byte 1, which takes its three bits from operand[0] alone; operand[1] must not
    // be read.
    const bool has_last = last < operand_row_bytes_;
    std::uint8_t k = 0;
    if constexpr (Masked) {
        k = gathered(mask, last, has_last);
    }
    d[last] = merged<std::uint8_t>(op8(d[last], gathered(operand, last, has_last), k), d[last],
                                   last_mask_);
}

template <class Op>
bool KEL_OpPixels1UnMaskedEngine<Op>::execute() {
    return this->produce_row(this->n_, this->span_, [this](unsigned char* out) {
        if (!this->src(1)->get(this->operand_row_, nullptr)) {
            return false;
        }
        this->template walk<false>(out, nullptr);
        return this->src(1)->release();
    });
}

template <class Op>
bool KEL_OpPixels1MaskedEngine<Op>::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                             const KEL_Vector<KEL_SrcBuffer*>& srcs,
                                             KEL_DstBuffer* dst, unsigned long x, unsigned long y) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        this->manager().status(KEL_ERROR_VERSION_MISMATCH, engine_name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_OpPixels1Engine<Op>::initiate(headers, srcs, dst, x, y)) {
        return false;
    }
    std::uint64_t bytes = 0;
    if (!this->src_hdr(2)->row_bytes(bytes)) {
        return false;
    }
    // operand_row_ is already held here; if this allocation fails, it is terminate() that gives it
    // back.
    mask_row_ = static_cast<unsigned char*>(this->manager().allocate(bytes));
    return mask_row_ != nullptr;
}

template <class Op>
bool KEL_OpPixels1MaskedEngine<Op>::terminate() {
    this->manager().deallocate(mask_row_);
    mask_row_ = nullptr;
    return KEL_OpPixels1Engine<Op>::terminate();
}

template <class Op>
bool KEL_OpPixels1MaskedEngine<Op>::execute() {
    return this->produce_row(this->n_, this->span_, [this](unsigned char* out) {
        if (!this->src(1)->get(this->operand_row_, nullptr)) {
            return false;
        }
        if (!this->src(2)->get(mask_row_, nullptr)) {
            this->src(1)->release();
            return false;
        }
        this->template walk<true>(out, mask_row_);
        // Both releases must run: storing the first result keeps a failure there from skipping the
        // second through &&.
        const bool operand_released = this->src(1)->release();
        return this->src(2)->release() && operand_released;
    });
}

#define KEL_OPPIXELS1_DEFINE(prefix, op) template class prefix<KEL_PixelOperator::op>;

// The templates are defined in this source file, so an operator absent from the list has no code
// to link to. The masked engine exists for Overwrite alone, which fits walk<true>() as that never
// consults Op.
KEL_OPPIXELS1_OPERATORS(KEL_OPPIXELS1_DEFINE, KEL_OpPixels1Engine)
KEL_OPPIXELS1_OPERATORS(KEL_OPPIXELS1_DEFINE, KEL_OpPixels1UnMaskedEngine)
template class KEL_OpPixels1MaskedEngine<KEL_PixelOperator::Overwrite>;

}  // namespace kel
