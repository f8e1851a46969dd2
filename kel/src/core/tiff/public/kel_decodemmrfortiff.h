#pragma once

#include "kel/src/core/ccitt/public/kel_decodemmr.h"

namespace kel {

// The MMR decoder over the strips of a TIFF page: the page's strip byte counts and rows per
// strip let one decoder run over all strips stored back to back.
class KEL_DecodeMMRForTIFF : public KEL_DecodeMMR {
public:
    KEL_DecodeMMRForTIFF(KEL_Manager& manager, const Option& option)
        : KEL_DecodeMMR(manager, option) {}
    ~KEL_DecodeMMRForTIFF() override = default;

    using KEL_DecodeMMR::engine;
    virtual KEL_Engine* engine(KEL_Engine* upstream, const KEL_Vector<unsigned int>& strips,
                               unsigned int rows_per_strip);
};

}  // namespace kel
