#pragma once

#include "kel/src/core/operation/public/kel_oppixels8xnbitsengine_templ.h"
#include "kel/src/core/operation/public/kel_oppixelsfamily.h"

namespace kel {

// Front of the multi-bit operator families: turns the prepared engines (base, operand and,
// masked, the mask) into readers of one row per block and registers the engine that
// create_engine builds. x, y: where the operand lands on the base, never negative.
class KEL_OpPixels8xNBits : public KEL_OpPixelsFamily {
public:
    explicit KEL_OpPixels8xNBits(KEL_Manager& manager) : KEL_OpPixelsFamily(manager) {}
    ~KEL_OpPixels8xNBits() override = default;

    // The registered engine, or null.
    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& sources, unsigned long x,
                               unsigned long y);

protected:
    virtual bool check_params(const KEL_Vector<KEL_Engine*>& sources, long x, long y) const = 0;
    // Exactly count engines, each with a header.
    static bool all_described(const KEL_Vector<KEL_Engine*>& sources, unsigned long count);
};

template <class Op, class T>
class KEL_OpPixels8xNBitsUnMasked : public KEL_OpPixels8xNBits {
public:
    explicit KEL_OpPixels8xNBitsUnMasked(KEL_Manager& manager) : KEL_OpPixels8xNBits(manager) {}
    ~KEL_OpPixels8xNBitsUnMasked() override = default;

protected:
    KEL_Engine* create_engine(const KEL_Vector<const KEL_Header*>& headers,
                              const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                              unsigned long x, unsigned long y) override {
        return initiated<KEL_OpPixels8xNBitsUnMaskedEngine<Op, T>>(headers, srcs, dst, x, y);
    }
    // Base and operand.
    bool check_params(const KEL_Vector<KEL_Engine*>& sources, long, long) const override {
        return all_described(sources, 2);
    }
};

template <class Op, class T>
class KEL_OpPixels8xNBitsMasked : public KEL_OpPixels8xNBits {
public:
    explicit KEL_OpPixels8xNBitsMasked(KEL_Manager& manager) : KEL_OpPixels8xNBits(manager) {}
    ~KEL_OpPixels8xNBitsMasked() override = default;

protected:
    KEL_Engine* create_engine(const KEL_Vector<const KEL_Header*>& headers,
                              const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                              unsigned long x, unsigned long y) override {
        return initiated<KEL_OpPixels8xNBitsMaskedEngine<Op, T>>(headers, srcs, dst, x, y);
    }
    // Base, operand and mask.
    bool check_params(const KEL_Vector<KEL_Engine*>& sources, long, long) const override {
        return all_described(sources, 3);
    }
};

}  // namespace kel
