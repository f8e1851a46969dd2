#pragma once

#include "kel/src/core/operation/public/kel_oppixels1engine_templ.h"
#include "kel/src/core/operation/public/kel_oppixelsfamily.h"

namespace kel {

// Front of the 1-bit operator families: the prepared engines become readers of one row per
// block and the engine that create_engine builds is registered. x, y: where the operand
// lands on the base, never negative.
class KEL_OpPixels1 : public KEL_OpPixelsFamily {
public:
    explicit KEL_OpPixels1(KEL_Manager& manager) : KEL_OpPixelsFamily(manager) {}
    ~KEL_OpPixels1() override = default;

    // The registered engine, or null.
    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& sources, unsigned long x,
                               unsigned long y);

protected:
    virtual bool check_params(const KEL_Vector<KEL_Engine*>& sources, unsigned long x,
                              unsigned long y) const = 0;
};

template <class Op>
class KEL_OpPixels1UnMasked : public KEL_OpPixels1 {
public:
    explicit KEL_OpPixels1UnMasked(KEL_Manager& manager) : KEL_OpPixels1(manager) {}
    ~KEL_OpPixels1UnMasked() override = default;

protected:
    KEL_Engine* create_engine(const KEL_Vector<const KEL_Header*>& headers,
                              const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                              unsigned long x, unsigned long y) override {
        return initiated<KEL_OpPixels1UnMaskedEngine<Op>>(headers, srcs, dst, x, y);
    }
    // Base and operand; the front has checked the entries.
    bool check_params(const KEL_Vector<KEL_Engine*>& sources, unsigned long,
                      unsigned long) const override {
        return sources.size() == 2;
    }
};

template <class Op>
class KEL_OpPixels1Masked : public KEL_OpPixels1 {
public:
    explicit KEL_OpPixels1Masked(KEL_Manager& manager) : KEL_OpPixels1(manager) {}
    ~KEL_OpPixels1Masked() override = default;

protected:
    KEL_Engine* create_engine(const KEL_Vector<const KEL_Header*>& headers,
                              const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                              unsigned long x, unsigned long y) override {
        return initiated<KEL_OpPixels1MaskedEngine<Op>>(headers, srcs, dst, x, y);
    }
    // Base, operand and mask.
    bool check_params(const KEL_Vector<KEL_Engine*>& sources, unsigned long,
                      unsigned long) const override {
        return sources.size() == 3;
    }
};

}  // namespace kel
