#pragma once

#include "kel/src/core/ccitt/public/kel_decodemrtoqvrle.h"

namespace kel {

// The MRToQVRLE decoder over the strips of a TIFF page: the page's strip byte counts and rows per
// strip let one decoder run over all strips stored back to back.
class KEL_DecodeMRToQVRLEForTIFF : public KEL_DecodeMRToQVRLE {
public:
    KEL_DecodeMRToQVRLEForTIFF(KEL_Manager& manager, const Option& option)
        : KEL_DecodeMRToQVRLE(manager, option) {}
    ~KEL_DecodeMRToQVRLEForTIFF() override = default;

    using KEL_DecodeMRToQVRLE::engine;
    virtual KEL_Engine* engine(KEL_Engine* upstream, const KEL_Vector<unsigned int>& strips,
                               unsigned int rows_per_strip);
};

}  // namespace kel
