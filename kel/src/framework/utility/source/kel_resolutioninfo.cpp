/*
 * Converts a resolution between units and compares two resolutions. A missing value or unit is
 * replaced by 300 dpi before conversion; inch conversions go through KEL_UnitConverter, while
 * metric ones are plain powers of ten.
 */
#include "kel/src/framework/utility/public/kel_resolutioninfo.h"

#include <cmath>
#include <limits>

#include "kel/src/framework/utility/public/kel_unitconverter.h"

namespace kel {

namespace {
constexpr double kDefaultDpi = 300;
}

double KEL_ResolutionInfo::convert_unit_to(double value, Unit to) const {
    // Tested before the zero check, so asking for no unit gives the plain 300 whatever is stored.
    if (to == unit_none) {
        return kDefaultDpi;
    }
    // The temporary object holds 300 dpi, neither zero nor without a unit, so the call recurses
    // only once. A zero asked for in dpcm gives 300 * 10 / 25.4, about 118.11.
    if (value == 0 || unit_ == unit_none) {
        return KEL_ResolutionInfo(kDefaultDpi, kDefaultDpi, dpi).convert_unit_to(kDefaultDpi, to);
    }
    if (unit_ == to) {
        return value;
    }
    switch (unit_) {
        case dpi:
            switch (to) {
                case dpmm:
                    return KEL_UnitConverter::dpi_to_dpmm(value);
                case dpcm:
                    return KEL_UnitConverter::dpi_to_dpcm(value);
                case dpm:
                    return KEL_UnitConverter::dpi_to_dpm(value);
                default:
                    break;
            }
            break;
        case dpmm:
            switch (to) {
                case dpi:
                    return KEL_UnitConverter::dpmm_to_dpi(value);
                case dpcm:
                    return value * 10;
                case dpm:
                    return value * 1000;
                default:
                    break;
            }
            break;
        case dpcm:
            switch (to) {
                case dpi:
                    return KEL_UnitConverter::dpcm_to_dpi(value);
                case dpmm:
                    return value * 0.1;
                case dpm:
                    return value * 100;
                default:
                    break;
            }
            break;
        case dpm:
            switch (to) {
                case dpi:
                    return KEL_UnitConverter::dpm_to_dpi(value);
                case dpmm:
                    return value * 0.001;
                case dpcm:
                    return value * 0.01;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    // A unit value outside the enumeration on either side.
    return value * 1;
}

// The tolerance is absolute, about 2.2e-16. From 2 upwards neighbouring doubles lie further apart
// than that, so typical resolutions must match exactly. Equal resolutions in different units
// compare unequal, as nothing is converted.
bool KEL_ResolutionInfo::operator==(const KEL_ResolutionInfo& other) const {
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    return std::fabs(x_ - other.x_) <= epsilon && std::fabs(y_ - other.y_) <= epsilon &&
           unit_ == other.unit_;
}

}  // namespace kel
