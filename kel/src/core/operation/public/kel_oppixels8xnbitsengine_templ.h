/*
 * Declares the engines that combine an operand image with a base image, one template instance per
 * pair of operator and sample type. A common base class holds the covered span, which initiate has
 * to set before rows are produced; the derived engines differ in whether a mask decides which
 * samples change. All of them inherit produce_row, which copies the base row to the output before
 * the covered part is altered. The macros at the end list the supported pairs and declare their
 * instances extern, so the list here and the explicit instantiations must stay in step.
 */
#pragma once

#include <cstdint>

#include "kel/src/core/operation/public/kel_oppixelsengine.h"
#include "kel/src/core/operation/public/kel_pixeloperator.h"

namespace kel {

// Base of the engines that combine samples of type T (8 to 64 bits) under Op: checks the
// base's sample layout for the operator and fixes the covered rectangle at initiation.
template <class Op, class T>
class KEL_OpPixels8xNBitsEngine : public KEL_OpPixelsEngine {
public:
    explicit KEL_OpPixels8xNBitsEngine(KEL_Manager& manager) : KEL_OpPixelsEngine(manager) {}
    ~KEL_OpPixels8xNBitsEngine() override = default;

    using KEL_OpPixelsEngine::initiate;
    // x, y: where the operand's top-left pixel lands on the base.
    virtual bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                          const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                          unsigned long x, unsigned long y);

protected:
    // Samples of the covered part of a row (0 when nothing is covered).
    std::uint64_t covered_samples() const {
        // Both ends are inclusive, hence the + 1: samples 6 to 11 count as 6, and equal ends as 1.
        // The comparison must come first because the values are unsigned: a span from 7 to 4 would
        // otherwise wrap round to a huge count.
        return span_.first_sample > span_.last_sample ? 0
                                                      : span_.last_sample - span_.first_sample + 1;
    }

    std::uint64_t n_ = 0;
    // A default span is not empty: its ends are all 0, which covers sample 0 of row 0. Only the
    // values set at initiation are meaningful.
    KEL_OpPixelsSpan span_;
};

// Every covered sample becomes Op(base, operand); the operand row is read in place.
template <class Op, class T>
class KEL_OpPixels8xNBitsUnMaskedEngine : public KEL_OpPixels8xNBitsEngine<Op, T> {
public:
    explicit KEL_OpPixels8xNBitsUnMaskedEngine(KEL_Manager& manager)
        : KEL_OpPixels8xNBitsEngine<Op, T>(manager) {}
    ~KEL_OpPixels8xNBitsUnMaskedEngine() override = default;

    bool execute() override;

private:
    // No separate base pointer is passed: out holds the base samples on entry and the results on
    // return, so the base row must be copied into it first.
    void combine(unsigned char* out, const unsigned char* operand) const;
};

// The covered samples take the operand's bits where the prepared mask (0 or all ones per
// sample) is set: (b AND m) OR (a AND NOT m).
template <class Op, class T>
class KEL_OpPixels8xNBitsMaskedEngine : public KEL_OpPixels8xNBitsEngine<Op, T> {
public:
    explicit KEL_OpPixels8xNBitsMaskedEngine(KEL_Manager& manager)
        : KEL_OpPixels8xNBitsEngine<Op, T>(manager) {}
    ~KEL_OpPixels8xNBitsMaskedEngine() override = default;

    bool execute() override;

private:
    // For a base sample of 200 and an operand sample of 50, a mask of 0xFF gives 50 and a mask of
    // 0 gives 200. Any other mask value would mix bits of both, so the mask must be widened to
    // whole samples beforehand.
    void blend(unsigned char* out, const unsigned char* operand, const unsigned char* mask) const;
};

// Add, Sub, Multiply and Overwrite cover all eight types. MultiplyWithNormalization is limited to
// the three unsigned ones, and And, Or and Xor to unsigned char and unsigned short.
#define KEL_OPPIXELS8XNBITS_PAIRS(X, prefix)                                                       \
    X(prefix, Add, unsigned char)                                                                  \
    X(prefix, Add, char)                                                                           \
    X(prefix, Add, unsigned short) X(prefix, Add, short) X(prefix, Add, unsigned int)              \
        X(prefix, Add, int) X(prefix, Add, float) X(prefix, Add, double)                           \
            X(prefix, Sub, unsigned char) X(prefix, Sub, char) X(prefix, Sub, unsigned short) X(   \
                prefix, Sub, short) X(prefix, Sub, unsigned int) X(prefix, Sub, int)               \
                X(prefix, Sub, float) X(prefix, Sub, double) X(prefix, Multiply, unsigned char) X( \
                    prefix, Multiply, char) X(prefix, Multiply, unsigned short)                    \
                    X(prefix, Multiply, short) X(prefix, Multiply, unsigned int) X(                \
                        prefix, Multiply, int) X(prefix, Multiply, float) X(prefix, Multiply,      \
                                                                            double)                \
                        X(prefix, MultiplyWithNormalization,                                       \
                          unsigned char) X(prefix, MultiplyWithNormalization, unsigned short)      \
                            X(prefix, MultiplyWithNormalization, unsigned int)                     \
                                X(prefix, And, unsigned char) X(prefix, And, unsigned short)       \
                                    X(prefix, Or, unsigned char) X(prefix, Or, unsigned short) X(  \
                                        prefix, Xor, unsigned char) X(prefix, Xor, unsigned short) \
                                        X(prefix, Overwrite, unsigned char)                        \
                                            X(prefix, Overwrite, char)                             \
                                                X(prefix, Overwrite, unsigned short)               \
                                                    X(prefix, Overwrite, short)                    \
                                                        X(prefix, Overwrite, unsigned int)         \
                                                            X(prefix, Overwrite, int)              \
                                                                X(prefix, Overwrite, float)        \
                                                                    X(prefix, Overwrite, double)

// These six integer types match the ones declared for KEL_OpPixelsMasked, so a type added to one
// list is needed in the other. Floating-point samples have no masked engine here.
#define KEL_OPPIXELS8XNBITS_MASKED_TYPES(X, prefix)                  \
    X(prefix, Overwrite, unsigned char)                              \
    X(prefix, Overwrite, char)                                       \
    X(prefix, Overwrite, unsigned short) X(prefix, Overwrite, short) \
        X(prefix, Overwrite, unsigned int) X(prefix, Overwrite, int)

// An extern declaration stops implicit instantiation in the including files, so each listed pair
// needs one explicit instantiation elsewhere or linking fails.
#define KEL_OPPIXELS_DECLARE(prefix, op, type) \
    extern template class prefix<KEL_PixelOperator::op, type>;

// The common base is declared as well, because instantiating a derived engine explicitly does not
// instantiate its base's members. The masked pairs are a subset of the full list, so their base is
// covered too.
KEL_OPPIXELS8XNBITS_PAIRS(KEL_OPPIXELS_DECLARE, KEL_OpPixels8xNBitsEngine)
KEL_OPPIXELS8XNBITS_PAIRS(KEL_OPPIXELS_DECLARE, KEL_OpPixels8xNBitsUnMaskedEngine)
KEL_OPPIXELS8XNBITS_MASKED_TYPES(KEL_OPPIXELS_DECLARE, KEL_OpPixels8xNBitsMaskedEngine)

}  // namespace kel
