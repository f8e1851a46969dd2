#pragma once

namespace kel {

// Resolution conversions from and to dots per inch. The products are evaluated in the order
// written so that results are the same everywhere.
class KEL_UnitConverter {
public:
    static double dpi_to_dpmm(double v) { return v * kPerInch; }
    static double dpi_to_dpcm(double v) { return (v * 10) * kPerInch; }
    static double dpi_to_dpm(double v) { return (v * 1000) * kPerInch; }
    static double dpmm_to_dpi(double v) { return v * 25.4; }
    static double dpcm_to_dpi(double v) { return (v * 25.4) * 0.1; }
    static double dpm_to_dpi(double v) { return (v * 25.4) * 0.001; }

private:
    // 1 / 25.4
    static constexpr double kPerInch = 0.03937007874015748;
};

}  // namespace kel
