#pragma once

#include "kel/src/core/codec/public/kel_decode.h"

namespace kel {

// Expands qv_rle run-length lines into packed 1-bit rows.
class KEL_DecodeQVRLE : public KEL_Decode {
public:
    explicit KEL_DecodeQVRLE(KEL_Manager& manager) : KEL_Decode(manager) {}
    ~KEL_DecodeQVRLE() override = default;
    static KEL_DecodeQVRLE* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeQVRLE>(manager);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override;
    const KEL_EncodeType* type() const override;
};

}  // namespace kel
