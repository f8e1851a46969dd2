#pragma once

#include "kel/src/core/ccitt/public/kel_decodemmrtoqvrle.h"

namespace kel {

// The MMRToQVRLE decoder over the strips of a TIFF page: the page's strip byte counts and rows per
// strip let one decoder run over all strips stored back to back.
class KEL_DecodeMMRToQVRLEForTIFF : public KEL_DecodeMMRToQVRLE {
public:
    KEL_DecodeMMRToQVRLEForTIFF(KEL_Manager& manager, const Option& option)
        : KEL_DecodeMMRToQVRLE(manager, option) {}
    ~KEL_DecodeMMRToQVRLEForTIFF() override = default;

    using KEL_DecodeMMRToQVRLE::engine;
    virtual KEL_Engine* engine(KEL_Engine* upstream, const KEL_Vector<unsigned int>& strips,
                               unsigned int rows_per_strip);
};

}  // namespace kel
