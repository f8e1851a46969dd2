#pragma once

#include <cstdint>

#include "kel/src/core/operation/public/kel_oppixelsengine.h"
#include "kel/src/core/operation/public/kel_pixeloperator.h"

namespace kel {

// Base of the 1-bit operator engines: the covered bits S0..S1 of the rows R0..R1, the shift
// and edge masks that lay operand bit 0 onto base bit S0, and the engine's copy of the
// current operand row. Bit k of a row is pixel x channels + channel, most significant first.
template <class Op>
class KEL_OpPixels1Engine : public KEL_OpPixelsEngine {
public:
    explicit KEL_OpPixels1Engine(KEL_Manager& manager) : KEL_OpPixelsEngine(manager) {}
    ~KEL_OpPixels1Engine() override = default;

    // Gives the operand row back, then the base termination.
    bool terminate() override;
    using KEL_OpPixelsEngine::initiate;
    // x, y: where the operand's top-left pixel lands on the base.
    virtual bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                          const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                          unsigned long x, unsigned long y);

protected:
    // out bit p := combine(out bit p, operand bit p - S0, mask bit p - S0) for S0 <= p <= S1;
    // every other bit of out (spare bits too) stays. mask is read only when Masked.
    template <bool Masked>
    void walk(unsigned char* out, const unsigned char* mask) const;

    std::uint64_t n_ = 0;
    KEL_OpPixelsSpan span_;
    std::uint64_t shift_ = 0;
    std::uint64_t first_byte_ = 0;
    std::uint64_t last_byte_ = 0;
    std::uint8_t first_mask_ = 0;
    std::uint8_t last_mask_ = 0;
    unsigned char* operand_row_ = nullptr;
    std::uint64_t operand_row_bytes_ = 0;
};

template <class Op>
class KEL_OpPixels1UnMaskedEngine : public KEL_OpPixels1Engine<Op> {
public:
    explicit KEL_OpPixels1UnMaskedEngine(KEL_Manager& manager) : KEL_OpPixels1Engine<Op>(manager) {}
    ~KEL_OpPixels1UnMaskedEngine() override = default;

    bool execute() override;
};

// Overwrite through a 1-bit mask of the operand's size: operand bit where the mask bit is 1.
template <class Op>
class KEL_OpPixels1MaskedEngine : public KEL_OpPixels1Engine<Op> {
public:
    explicit KEL_OpPixels1MaskedEngine(KEL_Manager& manager) : KEL_OpPixels1Engine<Op>(manager) {}
    ~KEL_OpPixels1MaskedEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_OpPixels1Engine<Op>::initiate;
    bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                  const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst, unsigned long x,
                  unsigned long y) override;

private:
    unsigned char* mask_row_ = nullptr;
};

#define KEL_OPPIXELS1_OPERATORS(X, prefix)                                                \
    X(prefix, Add)                                                                        \
    X(prefix, Sub)                                                                        \
    X(prefix, Multiply) X(prefix, MultiplyWithNormalization) X(prefix, And) X(prefix, Or) \
        X(prefix, Xor) X(prefix, Overwrite)

#define KEL_OPPIXELS1_DECLARE(prefix, op) extern template class prefix<KEL_PixelOperator::op>;

KEL_OPPIXELS1_OPERATORS(KEL_OPPIXELS1_DECLARE, KEL_OpPixels1Engine)
KEL_OPPIXELS1_OPERATORS(KEL_OPPIXELS1_DECLARE, KEL_OpPixels1UnMaskedEngine)
extern template class KEL_OpPixels1MaskedEngine<KEL_PixelOperator::Overwrite>;

}  // namespace kel
