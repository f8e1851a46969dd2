/*
 * Derives the maximum scan sizes and the transfer width base from raw device numbers, and prints
 * the lot for debugging. Each derived value depends on the pair of basic unit and divisor, of
 * which two combinations are accepted. The four public size methods go through maxSize and differ
 * in the fields, the factor and the message they pass. Failures are logged and answered with a
 * fallback value, not an exception.
 */
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"

#include "Logger/Logger.h"

using Capacity = comKorvalenNdLoomfieldScannerMRVDeviceCapacity;

// Unit and divisor are judged together: (1, 254) fails although each number occurs in a valid
// pair.
bool Capacity::validUnitPair() const {
    return (basicMeasureUnit_ == 1 && measureUnitDivisor_ == 1200) ||
           (basicMeasureUnit_ == 0 && measureUnitDivisor_ == 254);
}

// Lists the same two pairs as validUnitPair; a new pair has to be added in both places. The
// fallback of 1 leaves a width unchanged when it is rounded up to a multiple.
std::uint16_t Capacity::transferWidthBase() const {
    if (basicMeasureUnit_ == 1 && measureUnitDivisor_ == 1200) return 32;
    if (basicMeasureUnit_ == 0 && measureUnitDivisor_ == 254) return 1;
    MRV_LOG_FATALF(
        "transferWidthBase fail: basicMeasureUnit (%d) and measureUnitDivisor (%d)  invalid",
        basicMeasureUnit_, measureUnitDivisor_);
    return 1;
}

MRVSizeDouble Capacity::maxSize(std::uint16_t x, std::uint16_t y, double factor,
                                const char* invalidMessage) const {
    if (x == 0 || y == 0) {
        MRV_LOG_FATAL(invalidMessage);
        return {0.0, 0.0};
    }
    if (!validUnitPair()) {
        MRV_LOG_FATALF(
            "transferWidthBase fail: basicMeasureUnit (%d) and measureUnitDivisor (%d)  invalid",
            basicMeasureUnit_, measureUnitDivisor_);
        return {0.0, 0.0};
    }
    // validUnitPair has ruled out a zero divisor by now. Holding it as a double keeps the fraction
    // in the quotient.
    const double divisor = measureUnitDivisor_;
    return {x * factor / divisor, y * factor / divisor};
}

MRVSizeDouble Capacity::maxSizeFlatbedInInch() const {
    return maxSize(maxSizeFlatbedX_, maxSizeFlatbedY_, 1.0,
                   "maxSizeFlatbedX and maxSizeFlatbedY getting from device is invalid");
}

MRVSizeDouble Capacity::maxSizeAdfInInch() const {
    return maxSize(maxSizeAdfX_, maxSizeAdfY_, 1.0,
                   "maxSizeAdfX and maxSizeAdfY getting from device is invalid");
}

// Both valid divisors count units per inch, so the factor 2.54 gives centimetres for either pair.
MRVSizeDouble Capacity::maxSizeFlatbedInCM() const {
    return maxSize(maxSizeFlatbedX_, maxSizeFlatbedY_, 2.54,
                   "maxSizeFlatbedX and maxSizeFlatbedY getting from device is invalid");
}

MRVSizeDouble Capacity::maxSizeAdfInCM() const {
    return maxSize(maxSizeAdfX_, maxSizeAdfY_, 2.54,
                   "maxSizeAdfX and maxSizeAdfY getting from device is invalid");
}

void Capacity::logInformation() const {
    MRV_LOG_DEBUGF("     duplex = %d", duplex_ ? 1 : 0);
    MRV_LOG_DEBUGF("     supportADF = %d", supportADF_ ? 1 : 0);
    MRV_LOG_DEBUGF("     backSideDirection = %d", backSideDirection_);
    MRV_LOG_DEBUGF("     deviceSupportedImageType = 0x%x", deviceSupportedImageType_);
    MRV_LOG_DEBUGF("     basicMeasureUnit = %d", basicMeasureUnit_);
    MRV_LOG_DEBUGF("     measureUnitDivisor = %d", measureUnitDivisor_);
    // With an invalid unit pair this call adds its own fatal line to the output before the
    // fallback value 1 is printed.
    MRV_LOG_DEBUGF("     transferWidthBase = %d", transferWidthBase());
    struct Line {
        const char* name;
        std::uint16_t value;
        bool trailingSpace;
    };
    const Line lines[] = {
        {"maxSizeFlatbedX", maxSizeFlatbedX_, false}, {"maxSizeFlatbedY", maxSizeFlatbedY_, true},
        {"maxSizeAdfX", maxSizeAdfX_, true},          {"maxSizeAdfY", maxSizeAdfY_, true},
        {"minSizeFlatbedX", minSizeFlatbedX_, true},  {"minSizeFlatbedY", minSizeFlatbedY_, true},
        {"minSizeAdfX", minSizeAdfX_, true},          {"minSizeAdfY", minSizeAdfY_, true},
    };
    for (const Line& line : lines) {
        // Unlike maxSize, this accepts any unit pair, so a zero divisor has to be caught here; the
        // size then prints as 0.
        const float inches = measureUnitDivisor_ == 0 ? 0.0f
                                                      : static_cast<float>(line.value) /
                                                            static_cast<float>(measureUnitDivisor_);
        MRV_LOG_DEBUGF("     %s = %d (unit: measureUnitDivisor; in inch: %f)%s", line.name,
                       line.value, static_cast<double>(inches), line.trailingSpace ? " " : "");
    }
}
