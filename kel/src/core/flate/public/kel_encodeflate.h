#pragma once

#include "kel/src/core/codec/public/kel_encode.h"

namespace kel {

// Deflates raw rows into one zlib stream, byte-aligned after every row.
class KEL_EncodeFlate : public KEL_Encode {
public:
    explicit KEL_EncodeFlate(KEL_Manager& manager) : KEL_Encode(manager) {}
    ~KEL_EncodeFlate() override = default;
    static KEL_EncodeFlate* create(KEL_Manager& manager) {
        return kel_construct<KEL_EncodeFlate>(manager);
    }

    KEL_Engine* engine(KEL_Engine* upstream) override;
    const KEL_EncodeType* type() const override;
};

}  // namespace kel
