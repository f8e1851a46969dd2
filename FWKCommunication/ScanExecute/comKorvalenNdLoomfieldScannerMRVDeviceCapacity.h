// What one scanner reports it can do: feeder and two-sided scanning, transfer formats, measure
// unit and the size limits of flatbed and feeder in device units.
#pragma once

#include <cstdint>

#include "FWKCommunication/ScanExecute/MRVScanParams.h"

// Bits of deviceSupportedImageType.
inline constexpr std::uint8_t kMRVImageTypeRaw = 0x1;
// The bits are combined with |: raw and VELL together make 0x3, the start value of
// deviceSupportedImageType_.
inline constexpr std::uint8_t kMRVImageTypeVell = 0x2;
inline constexpr std::uint8_t kMRVImageTypeJpeg = 0x4;

// A copyable record filled through its setters, which accept any value without checking. Derived
// values are computed from the fields at the time of the call, so nothing has to be refreshed
// after a change, and a bad unit pair or missing size shows up when a derived value is asked for.
class comKorvalenNdLoomfieldScannerMRVDeviceCapacity {
public:
    comKorvalenNdLoomfieldScannerMRVDeviceCapacity() = default;

    // 32 for the unit pair (1, 1200), 1 for (0, 254); any other pair is logged and gives 1.
    std::uint16_t transferWidthBase() const;
    // The maximum sizes; a zero size (logged) when a maximum is 0 or the unit pair is invalid.
    MRVSizeDouble maxSizeFlatbedInInch() const;
    MRVSizeDouble maxSizeAdfInInch() const;
    // The centimetre variants apply 2.54 to the raw device units, not to a rounded inch figure.
    MRVSizeDouble maxSizeFlatbedInCM() const;
    MRVSizeDouble maxSizeAdfInCM() const;
    // Every property as a debug line.
    void logInformation() const;

    bool duplex() const { return duplex_; }
    void setDuplex(bool value) { duplex_ = value; }
    bool supportADF() const { return supportADF_; }
    // Turning the feeder off leaves its size limits stored, so maxSizeAdfInInch still answers from
    // them; test supportADF first.
    void setSupportADF(bool value) { supportADF_ = value; }
    std::uint8_t backSideDirection() const { return backSideDirection_; }
    void setBackSideDirection(std::uint8_t value) { backSideDirection_ = value; }
    std::uint8_t deviceSupportedImageType() const { return deviceSupportedImageType_; }
    // Replaces the whole mask; to add one format, combine it with the current value.
    void setDeviceSupportedImageType(std::uint8_t value) { deviceSupportedImageType_ = value; }
    std::uint8_t basicMeasureUnit() const { return basicMeasureUnit_; }
    // Belongs together with setMeasureUnitDivisor: going from (1, 1200) to (0, 254) passes through
    // an invalid pair, so ask for no derived value between the two calls.
    void setBasicMeasureUnit(std::uint8_t value) { basicMeasureUnit_ = value; }
    std::uint16_t measureUnitDivisor() const { return measureUnitDivisor_; }
    void setMeasureUnitDivisor(std::uint16_t value) { measureUnitDivisor_ = value; }
    std::uint16_t minSizeFlatbedX() const { return minSizeFlatbedX_; }
    void setMinSizeFlatbedX(std::uint16_t value) { minSizeFlatbedX_ = value; }
    std::uint16_t minSizeFlatbedY() const { return minSizeFlatbedY_; }
    void setMinSizeFlatbedY(std::uint16_t value) { minSizeFlatbedY_ = value; }
    std::uint16_t minSizeAdfX() const { return minSizeAdfX_; }
    void setMinSizeAdfX(std::uint16_t value) { minSizeAdfX_ = value; }
    std::uint16_t minSizeAdfY() const { return minSizeAdfY_; }
    void setMinSizeAdfY(std::uint16_t value) { minSizeAdfY_ = value; }
    std::uint16_t maxSizeFlatbedX() const { return maxSizeFlatbedX_; }
    void setMaxSizeFlatbedX(std::uint16_t value) { maxSizeFlatbedX_ = value; }
    std::uint16_t maxSizeFlatbedY() const { return maxSizeFlatbedY_; }
    void setMaxSizeFlatbedY(std::uint16_t value) { maxSizeFlatbedY_ = value; }
    std::uint16_t maxSizeAdfX() const { return maxSizeAdfX_; }
    void setMaxSizeAdfX(std::uint16_t value) { maxSizeAdfX_ = value; }
    std::uint16_t maxSizeAdfY() const { return maxSizeAdfY_; }
    void setMaxSizeAdfY(std::uint16_t value) { maxSizeAdfY_ = value; }

private:
    // Silent check; the callers do the logging.
    bool validUnitPair() const;
    // x and y are in device units, factor converts inches to the wanted unit, and invalidMessage
    // is logged when either size is 0.
    MRVSizeDouble maxSize(std::uint16_t x, std::uint16_t y, double factor,
                          const char* invalidMessage) const;

    // The start values describe a device with feeder, two-sided scanning and a valid unit pair, so
    // transferWidthBase gives 32 even before a setter has run.
    bool duplex_ = true;
    bool supportADF_ = true;
    std::uint8_t backSideDirection_ = 1;
    std::uint8_t deviceSupportedImageType_ = kMRVImageTypeRaw | kMRVImageTypeVell;
    std::uint8_t basicMeasureUnit_ = 1;
    std::uint16_t measureUnitDivisor_ = 1200;
    // The minimum sizes are stored and logged, but no method of this class enforces them.
    std::uint16_t minSizeFlatbedX_ = 0;
    std::uint16_t minSizeFlatbedY_ = 0;
    std::uint16_t minSizeAdfX_ = 0;
    std::uint16_t minSizeAdfY_ = 0;
    // 0 stands for "not reported yet": until both values of a flatbed or feeder pair are set, its
    // maximum size comes back as zero and is logged.
    std::uint16_t maxSizeFlatbedX_ = 0;
    std::uint16_t maxSizeFlatbedY_ = 0;
    std::uint16_t maxSizeAdfX_ = 0;
    std::uint16_t maxSizeAdfY_ = 0;
};
