#pragma once

#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

class KEL_Engine;
class KEL_MLTImage;

// Splits a raw page into a layered image (text mask, colours, background). Supplied from
// outside the library: nothing here implements it.
class KEL_MRCCommand : public KEL_Utility {
public:
    explicit KEL_MRCCommand(KEL_Manager& manager) : KEL_Utility(manager) {}
    ~KEL_MRCCommand() override = default;

    // The layered image of upstream's page at the given resolution, or null.
    virtual KEL_MLTImage* segment(KEL_Engine* upstream, double x_resolution,
                                  double y_resolution) = 0;
};

}  // namespace kel
