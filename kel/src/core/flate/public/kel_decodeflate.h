/*
 * Offers zlib decoding as a KEL_Decode operation: it is made with a manager, engine() links the
 * decoding to upstream, and type() names the coding.
 */
#pragma once

#include "kel/src/core/codec/public/kel_decode.h"

namespace kel {

// Inflates zlib-coded rows.
class KEL_DecodeFlate : public KEL_Decode {
public:
    explicit KEL_DecodeFlate(KEL_Manager& manager) : KEL_Decode(manager) {}
    ~KEL_DecodeFlate() override = default;
    static KEL_DecodeFlate* create(KEL_Manager& manager) {
        return kel_construct<KEL_DecodeFlate>(manager);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override;
    const KEL_EncodeType* type() const override;
};

}  // namespace kel
