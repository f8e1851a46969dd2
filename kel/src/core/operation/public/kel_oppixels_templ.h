#pragma once

#include <cstdint>

#include "kel/src/core/operation/public/kel_pixeloperator.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;
class KEL_Header;

// Lays an operand image with its top-left pixel at column x, row y (signed) of a base image
// and combines the covered samples; the rest of the base passes unchanged and the result is
// described as the base. The operand (and mask) are cut to the base by crops in the chain.
// The engines given are owned from here on: an operand that misses the base is destroyed
// (with the mask) and the base engine comes back.
class KEL_OpPixels : public KEL_EngineCreator {
public:
    explicit KEL_OpPixels(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_OpPixels() override = default;

    // The result engine, the base itself, or null; mask may be null.
    virtual KEL_Engine* engine(KEL_Engine* base, KEL_Engine* operand, KEL_Engine* mask,
                               std::int64_t x, std::int64_t y);

    // Whether the operand at (x, y) overlaps the base; the entries must have headers.
    bool has_effective_area(const KEL_Vector<KEL_Engine*>& sources, std::int64_t x,
                            std::int64_t y) const;

protected:
    virtual KEL_Engine* create_engine(KEL_Vector<KEL_Engine*>& sources, std::uint64_t x,
                                      std::uint64_t y) = 0;
    virtual bool check_params(const KEL_Vector<KEL_Engine*>& sources, std::int64_t x,
                              std::int64_t y) const = 0;
    // Puts the part of the operand that lies on the base into entry 1 and where it lands
    // into out_x, out_y; false when a crop fails.
    virtual bool adjust_src(KEL_Vector<KEL_Engine*>& sources, std::int64_t x, std::int64_t y,
                            std::uint64_t& out_x, std::uint64_t& out_y);

    // At least count entries, the first count of them with headers.
    static bool described(const KEL_Vector<KEL_Engine*>& sources, unsigned long count);
};

// Every operator without a mask; the family is chosen by the base's depth and data type.
template <class Op>
class KEL_OpPixelsUnMasked : public KEL_OpPixels {
public:
    explicit KEL_OpPixelsUnMasked(KEL_Manager& manager) : KEL_OpPixels(manager) {}
    ~KEL_OpPixelsUnMasked() override = default;

    using KEL_OpPixels::engine;
    virtual KEL_Engine* engine(KEL_Engine* base, KEL_Engine* operand, std::int64_t x,
                               std::int64_t y) {
        return KEL_OpPixels::engine(base, operand, nullptr, x, y);
    }

protected:
    KEL_Engine* create_engine(KEL_Vector<KEL_Engine*>& sources, std::uint64_t x,
                              std::uint64_t y) override;
    bool check_params(const KEL_Vector<KEL_Engine*>& sources, std::int64_t,
                      std::int64_t) const override {
        return described(sources, 2);
    }
};

// The overwrite through a 1-bit mask of the operand's size; T is the base's sample type
// (unsigned char also for 1-bit bases). The mask is cut with the operand, widened to the
// operand's depth and fanned out to its channels in the chain.
template <class Op, class T>
class KEL_OpPixelsMasked : public KEL_OpPixels {
public:
    explicit KEL_OpPixelsMasked(KEL_Manager& manager) : KEL_OpPixels(manager) {}
    ~KEL_OpPixelsMasked() override = default;

    KEL_Engine* engine(KEL_Engine* base, KEL_Engine* operand, KEL_Engine* mask, std::int64_t x,
                       std::int64_t y) override {
        return KEL_OpPixels::engine(base, operand, mask, x, y);
    }

protected:
    KEL_Engine* create_engine(KEL_Vector<KEL_Engine*>& sources, std::uint64_t x,
                              std::uint64_t y) override;
    bool check_params(const KEL_Vector<KEL_Engine*>& sources, std::int64_t,
                      std::int64_t) const override {
        return described(sources, 3);
    }
    bool adjust_src(KEL_Vector<KEL_Engine*>& sources, std::int64_t x, std::int64_t y,
                    std::uint64_t& out_x, std::uint64_t& out_y) override;

private:
    // The 1-bit mask as samples 0 or all ones of the operand's layout; null after a status.
    KEL_Engine* prepare_mask(KEL_Engine* mask, const KEL_Header& operand);
};

#define KEL_OPPIXELS_FRONT_OPERATORS(X) \
    X(Add) X(Sub) X(Multiply) X(MultiplyWithNormalization) X(And) X(Or) X(Xor) X(Overwrite)
#define KEL_OPPIXELS_FRONT_DECLARE(op) \
    extern template class KEL_OpPixelsUnMasked<KEL_PixelOperator::op>;
KEL_OPPIXELS_FRONT_OPERATORS(KEL_OPPIXELS_FRONT_DECLARE)

extern template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, unsigned char>;
extern template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, char>;
extern template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, unsigned short>;
extern template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, short>;
extern template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, unsigned int>;
extern template class KEL_OpPixelsMasked<KEL_PixelOperator::Overwrite, int>;

}  // namespace kel
