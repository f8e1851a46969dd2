/*
 * Turns an upstream engine of PackBits data into an engine of raw rows; the object can be built
 * through the manager or, as for a single engine() call, on the stack.
 */
#pragma once

#include "kel/src/core/codec/public/kel_decode.h"

namespace kel {

// Decodes PackBits (TIFF compression 32773) into raw rows.
class KEL_DecodePackBits : public KEL_Decode {
public:
    explicit KEL_DecodePackBits(KEL_Manager& manager) : KEL_Decode(manager) {}
    ~KEL_DecodePackBits() override = default;
    static KEL_DecodePackBits* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodePackBits>(manager);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override;
    const KEL_EncodeType* type() const override;
};

}  // namespace kel
