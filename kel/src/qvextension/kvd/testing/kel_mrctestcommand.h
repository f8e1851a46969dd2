#pragma once

#include <cstdint>
#include <vector>

#include "kel/src/qvextension/amf/testing/kel_amfexample.h"
#include "kel/src/qvextension/pdf/public/kel_mrccommand.h"

namespace kel::testing {

// Test only: answers the two-layer example page whatever page it is given (which it leaves
// to the job). The coded bytes must outlive the pages it makes.
class MrcTestCommand : public KEL_MRCCommand {
public:
    MrcTestCommand(KEL_Manager& manager, const std::vector<std::uint8_t>& jpeg,
                   const amf_example::Mask& mask)
        : KEL_MRCCommand(manager), jpeg_(jpeg), mask_(mask) {}

    KEL_MLTImage* segment(KEL_Engine* upstream, double x_resolution, double y_resolution) override;

private:
    const std::vector<std::uint8_t>& jpeg_;
    const amf_example::Mask& mask_;
};

}  // namespace kel::testing
