#pragma once

#include "kel/src/core/ccitt/public/kel_decodemhtoqvrle.h"

namespace kel {

// The MHToQVRLE decoder over the strips of a TIFF page: the page's strip byte counts and rows per
// strip let one decoder run over all strips stored back to back.
class KEL_DecodeMHToQVRLEForTIFF : public KEL_DecodeMHToQVRLE {
public:
    KEL_DecodeMHToQVRLEForTIFF(KEL_Manager& manager, const Option& option)
        : KEL_DecodeMHToQVRLE(manager, option) {}
    ~KEL_DecodeMHToQVRLEForTIFF() override = default;

    using KEL_DecodeMHToQVRLE::engine;
    virtual KEL_Engine* engine(KEL_Engine* upstream, const KEL_Vector<unsigned int>& strips,
                               unsigned int rows_per_strip);
};

}  // namespace kel
