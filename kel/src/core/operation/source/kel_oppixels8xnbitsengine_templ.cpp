/*
 * Combines rows of whole-byte samples of type T with an operator, or blends them through a mask.
 * initiate() checks that the base suits the operator and works out the covered span. execute()
 * borrows a pointer to an operand row (and a mask row in the masked engine), changes the output
 * row in place and then releases what it borrowed. The output row must hold the base samples
 * before that, since they are read as the left operand.
 */
#include "kel/src/core/operation/public/kel_oppixels8xnbitsengine_templ.h"

#include <cstring>
#include <type_traits>

#include "kel/src/core/operation/source/kel_pixelarithmetic.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

// Whether the base's depth and data type suit Op (the depth that T has rests on the front
// for the unsigned-only operators).
template <class Op, class T>
bool suits(const KEL_Header& base) {
    const bool unsigned_samples = base.data_type() == KEL_DataType::u_integer_id;
    if constexpr (std::is_same_v<Op, KEL_PixelOperator::MultiplyWithNormalization>) {
        return unsigned_samples && (base.bits == 8 || base.bits == 16 || base.bits == 32);
    } else if constexpr (std::is_same_v<Op, KEL_PixelOperator::And> ||
                         std::is_same_v<Op, KEL_PixelOperator::Or> ||
                         std::is_same_v<Op, KEL_PixelOperator::Xor>) {
        return unsigned_samples && (base.bits == 8 || base.bits == 16);
    } else {
        // Only the depth is compared here: a 32-bit base passes for int, unsigned int and float
        // alike, so whoever picks the engine must pick the matching T.
        return base.bits == sizeof(T) * 8;
    }
}

// Samples are read and written through memcpy: rows need not be aligned for T.
template <class T>
inline T load(const unsigned char* p) {
    // Going through memcpy also avoids reading the bytes through a pointer of another type.
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T>
inline void store(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

}  // namespace

template <class Op, class T>
bool KEL_OpPixels8xNBitsEngine<Op, T>::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                                const KEL_Vector<KEL_SrcBuffer*>& srcs,
                                                KEL_DstBuffer* dst, unsigned long x,
                                                unsigned long y) {
    static const char* const name = "KEL_OpPixels8xNBitsEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        this->manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_OpPixelsEngine::initiate(headers, srcs, dst)) {
        return false;
    }
    if (!suits<Op, T>(*this->src_hdr(0))) {
        this->manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    span_ = KEL_OpPixelsSpan::of(*this->src_hdr(0), *this->src_hdr(1), this->src_hdr(1)->channels,
                                 x, y);
    return true;
}

template <class Op, class T>
bool KEL_OpPixels8xNBitsUnMaskedEngine<Op, T>::execute() {
    return this->produce_row(this->n_, this->span_, [this](unsigned char* out) {
        const unsigned char* operand = this->src(1)->get(nullptr);
        if (operand == nullptr) {
            return false;
        }
        combine(out, operand);
        // The operand pointer is borrowed from the source, so release() comes only after combine()
        // has finished with it.
        return this->src(1)->release();
    });
}

template <class Op, class T>
void KEL_OpPixels8xNBitsUnMaskedEngine<Op, T>::combine(unsigned char* out,
                                                       const unsigned char* operand) const {
    const std::uint64_t count = this->covered_samples();
    // The span counts samples, so the offset is scaled to bytes: first sample 6 with 16-bit
    // samples starts at byte 12. The operand is read from its own first sample.
    unsigned char* __restrict__ a = out + this->span_.first_sample * sizeof(T);
    const unsigned char* __restrict__ b = operand;
    if constexpr (std::is_same_v<Op, KEL_PixelOperator::Overwrite>) {
        std::memcpy(a, b, count * sizeof(T));  // bit for bit, NaN payloads included
    } else {
        for (std::uint64_t i = 0; i < count; ++i) {
            // Base sample i is loaded before the same place is overwritten, and no other sample
            // depends on it.
            store<T>(a + i * sizeof(T),
                     pixel_arithmetic::Apply<Op, T>::of(load<T>(a + i * sizeof(T)),
                                                        load<T>(b + i * sizeof(T))));
        }
    }
}

template <class Op, class T>
bool KEL_OpPixels8xNBitsMaskedEngine<Op, T>::execute() {
    return this->produce_row(this->n_, this->span_, [this](unsigned char* out) {
        const unsigned char* operand = this->src(1)->get(nullptr);
        const unsigned char* mask = this->src(2)->get(nullptr);
        // Both rows are requested before either is checked, so one may have been obtained while
        // the other failed; that one must still be released.
        if (operand == nullptr || mask == nullptr) {
            if (operand != nullptr) {
                this->src(1)->release();
            }
            if (mask != nullptr) {
                this->src(2)->release();
            }
            return false;
        }
        blend(out, operand, mask);
        // The result is stored first so that a failed release here cannot skip the mask's release.
        const bool operand_released = this->src(1)->release();
        return this->src(2)->release() && operand_released;
    });
}

template <class Op, class T>
void KEL_OpPixels8xNBitsMaskedEngine<Op, T>::blend(unsigned char* out, const unsigned char* operand,
                                                   const unsigned char* mask) const {
    using U = std::make_unsigned_t<T>;
    const std::uint64_t count = this->covered_samples();
    unsigned char* __restrict__ a = out + this->span_.first_sample * sizeof(T);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = i * sizeof(U);
        // The mask works bit by bit, not as a yes or no per sample: mask 0xF0, operand 0xAB and
        // base 0xCD give 0xAD. Op plays no part. U exists only for integer types, so T cannot be
        // floating here.
        const U m = load<U>(mask + at);
        store<U>(a + at, static_cast<U>((load<U>(operand + at) & m) | (load<U>(a + at) & ~m)));
    }
}

#define KEL_OPPIXELS_DEFINE(prefix, op, type) template class prefix<KEL_PixelOperator::op, type>;

// The template bodies are in this source file, so an operator and type pair missing from these
// lists fails at link time.
KEL_OPPIXELS8XNBITS_PAIRS(KEL_OPPIXELS_DEFINE, KEL_OpPixels8xNBitsEngine)
KEL_OPPIXELS8XNBITS_PAIRS(KEL_OPPIXELS_DEFINE, KEL_OpPixels8xNBitsUnMaskedEngine)
KEL_OPPIXELS8XNBITS_MASKED_TYPES(KEL_OPPIXELS_DEFINE, KEL_OpPixels8xNBitsMaskedEngine)

}  // namespace kel
