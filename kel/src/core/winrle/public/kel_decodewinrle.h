/*
 * Offers the decode operations that put a BMP run-length engine behind an upstream engine; the two
 * concrete classes differ in the encode type they report, while the engine picks its decoder from
 * the input header's encode type, not from the operation.
 */
#pragma once

#include "kel/src/core/codec/public/kel_decode.h"

namespace kel {

// Decodes BMP RLE8 or RLE4 data into one palette index per byte, rows in stream order.
class KEL_DecodeWinRLE : public KEL_Decode {
public:
    explicit KEL_DecodeWinRLE(KEL_Manager& manager) : KEL_Decode(manager) {}
    ~KEL_DecodeWinRLE() override = default;

    // A null upstream gives null, with this method's name as the status message.
    KEL_Engine* engine(KEL_Engine* upstream) override;
};

class KEL_DecodeWinRLE8 : public KEL_DecodeWinRLE {
public:
    explicit KEL_DecodeWinRLE8(KEL_Manager& manager) : KEL_DecodeWinRLE(manager) {}
    ~KEL_DecodeWinRLE8() override = default;
    static KEL_DecodeWinRLE8* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeWinRLE8>(manager);
    }
    const KEL_EncodeType* type() const override;
};

class KEL_DecodeWinRLE4 : public KEL_DecodeWinRLE {
public:
    explicit KEL_DecodeWinRLE4(KEL_Manager& manager) : KEL_DecodeWinRLE(manager) {}
    ~KEL_DecodeWinRLE4() override = default;
    static KEL_DecodeWinRLE4* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeWinRLE4>(manager);
    }
    const KEL_EncodeType* type() const override;
};

}  // namespace kel
