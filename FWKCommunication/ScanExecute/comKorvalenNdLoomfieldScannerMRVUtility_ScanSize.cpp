// Scan geometry of comKorvalenNdLoomfieldScannerMRVUtility: a requested area in inches or
// centimetres to the device's measure unit, and the row geometry of a request.
#include <cmath>
#include <cstring>
#include <limits>

#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"

using Utility = comKorvalenNdLoomfieldScannerMRVUtility;

namespace {

// Truncation toward zero; false for values a 32-bit number cannot hold (and NaN), which would
// otherwise be undefined behaviour.
bool truncateToInt32(double value, std::int32_t* out) {
    const double t = std::trunc(value);
    // The test is written as a negated "in range" because every comparison with NaN is false, so
    // NaN lands in the failure branch. Truncating first lets a value such as 2147483647.5 pass,
    // and both limits are exact in a double.
    if (!(t >= std::numeric_limits<std::int32_t>::min() &&
          t <= std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    *out = static_cast<std::int32_t>(t);
    return true;
}

// Unsigned counterpart for the 0.1 mm branch, where a negative size has to be refused. A fraction
// above -1 truncates to negative zero, which compares equal to 0.0 and yields 0.
bool truncateToUInt32(double value, std::uint32_t* out) {
    const double t = std::trunc(value);
    if (!(t >= 0.0 && t <= std::numeric_limits<std::uint32_t>::max())) return false;
    *out = static_cast<std::uint32_t>(t);
    return true;
}

// A device-unit value: pixels times pixels-per-unit; false when negative or beyond 32 bits.
bool toDeviceUnits(std::int64_t pixels, std::int64_t k, std::uint32_t* out) {
    // Callers pass pixels that started as 32-bit values and a k of at most 65535, so the 64-bit
    // product cannot overflow before it is compared with the 32-bit limit.
    const std::int64_t value = pixels * k;
    if (pixels < 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
    *out = static_cast<std::uint32_t>(value);
    return true;
}

// Compositions listed here are treated as one 8-bit component per pixel; any other value, 0
// included, counts as three components.
bool isGrayComposition(std::int32_t composition) {
    switch (composition) {
        case 2:
        case 3:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 66:
        case 67:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Must run before a size calculation, which reads the unit, divisor and width base stored here.
// Calling it on a record already in use wipes its areas and composition and resets both
// resolutions to 150.
void Utility::initMRVScanParams_basicMeasureUnit_measureUnitDivisor_transferWidthBase(
    _MRVScanParams* params, std::uint8_t basicMeasureUnit, std::uint16_t measureUnitDivisor,
    std::uint16_t transferWidthBase) {
    if (!params) return;
    std::memset(params, 0, sizeof *params);
    params->resolutionX = 150;
    params->resolutionY = 150;
    params->basicMeasureUnit = basicMeasureUnit;
    params->measureUnitDivisor = measureUnitDivisor;
    params->transferWidthBase = transferWidthBase;
}

// Works back from device units to pixels: area * resolution / divisor, so 1000 units at 300 dpi
// with divisor 1200 make 250 pixels. A null record or a zero divisor returns the all-zero
// structure, so callers can recognise failure by a component count of 0.
_MRVOutputImageInfor Utility::getOutPutImageInfor(const _MRVScanParams* params) {
    _MRVOutputImageInfor info{};
    if (!params) return info;
    const std::uint32_t d = params->measureUnitDivisor;
    if (d == 0) {
        MRV_LOG_ERROR("getOutPutImageInfor: measureUnitDivisor is 0");
        return info;
    }
    const bool gray = isGrayComposition(params->imageComposition);
    info.bitmapNumComponents = gray ? 1 : 3;
    info.bitmapBitsPerComponent = 8;
    info.bitmapBitsPerPixel = gray ? 8 : 24;
    info.bitmapBytePerPixel = gray ? 1 : 3;
    const std::uint32_t bpp = info.bitmapBitsPerPixel;
    // Multiplying before dividing matters in integers: 300 / 1200 on its own would be 0. Fractions
    // of a pixel are dropped.
    info.tran_bitmapPixelWidth = params->transferAreaWidth * params->resolutionX / d;
    info.tran_bitmapPixelHeight = params->transferArealength * params->resolutionY / d;
    // Rows are counted without padding: 250 pixels take 250 bytes in gray and 750 in colour.
    info.tran_bitmapBytesPerRow = info.tran_bitmapPixelWidth * bpp / 8;
    // The image area may be narrower than the transfer area, whose width can be rounded up, so it
    // gets its own pixel and row sizes.
    info.imageArea_bitmapPixelWidth = params->imageAreaWidth * params->resolutionX / d;
    info.imageArea_bitmapPixelHeight = params->imageArealength * params->resolutionY / d;
    info.imageArea_bitmapBytesPerRow = info.imageArea_bitmapPixelWidth * bpp / 8;
    return info;
}

// Turns a requested area into a pixel rectangle at requestDPI and into device-unit areas in
// params. Unit 0 is delegated to the 0.1 mm variant; unit 1 is handled here by converting to
// inches, then to native pixels, clamping, rounding the width and scaling to device units. On
// failure params is left unchanged, but outPixelRect may already be written, so callers must go by
// the return value.
bool Utility::
    caculateScanSizeInformation_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
        std::uint32_t requestDPI, __RectDouble area, std::int32_t lengthUnit, MRVSizeDouble maxSize,
        std::uint32_t nativeDPI, __RectInt* outPixelRect, _MRVScanParams* params) {
    if (!outPixelRect || !params) {
        MRV_LOG_ERROR("caculateScanSizeInformation parameter nil error");
        return false;
    }
    if (params->basicMeasureUnit == 0) {
        if (!caculateScanSizeInformationFor_0_1_MM_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
                requestDPI, area, lengthUnit, maxSize, nativeDPI, outPixelRect, params)) {
            MRV_LOG_ERROR("MRVUtility caculateScanSizeInformationFor_0_1_MM return error");
            return false;
        }
        return true;
    }
    if (params->basicMeasureUnit != 1) {
        MRV_LOG_ERRORF("out_scanParam->basicMeasureUnit is invalid: %d", params->basicMeasureUnit);
        return false;
    }

    // The maximum is converted together with the area, since both are expected in the caller's
    // unit and are compared later.
    if (lengthUnit == kMRVScanLengthUnitCentimetre) {
        MRV_LOG_DEBUG("input unit is cm");
        area.x /= 2.54;
        area.y /= 2.54;
        area.width /= 2.54;
        area.height /= 2.54;
        maxSize.width /= 2.54;
        maxSize.height /= 2.54;
    } else if (lengthUnit == kMRVScanLengthUnitInch) {
        MRV_LOG_DEBUG("input unit is inch");
    } else {
        MRV_LOG_ERRORF("unsupported requestLengthUnit = %d", lengthUnit);
        return false;
    }

    const double req = requestDPI;
    // The conversion goes through a local so that the caller's rectangle is replaced whole or not
    // at all. It uses the request before clamping: a negative origin or an oversized width appears
    // in it unchanged.
    __RectInt pixelRect{};
    if (!truncateToInt32(area.x * req, &pixelRect.x) ||
        !truncateToInt32(area.y * req, &pixelRect.y) ||
        !truncateToInt32(area.width * req, &pixelRect.width) ||
        !truncateToInt32(area.height * req, &pixelRect.height)) {
        MRV_LOG_ERROR("caculateScanSizeInformation: requested area out of range");
        return false;
    }
    *outPixelRect = pixelRect;

    // The device unit is K native pixels; without a native resolution, a divisor or a width
    // base there is no transfer area to compute, and a native resolution above the divisor
    // gives K = 0, which would turn every area into 0.
    if (nativeDPI == 0 || params->measureUnitDivisor == 0 || params->transferWidthBase == 0 ||
        nativeDPI > params->measureUnitDivisor) {
        MRV_LOG_ERRORF(
            "caculateScanSizeInformation: invalid request (native dpi %u, divisor %u, width "
            "base %u)",
            nativeDPI, params->measureUnitDivisor, params->transferWidthBase);
        return false;
    }

    // From here on the area is counted in whole native pixels, so clamping and width rounding act
    // on what the device scans, not on the requested resolution.
    const double native = nativeDPI;
    std::int32_t x = 0, y = 0, w = 0, h = 0, maxW = 0, maxH = 0;
    if (!truncateToInt32(area.x * native, &x) || !truncateToInt32(area.y * native, &y) ||
        !truncateToInt32(area.width * native, &w) || !truncateToInt32(area.height * native, &h) ||
        !truncateToInt32(maxSize.width * native, &maxW) ||
        !truncateToInt32(maxSize.height * native, &maxH)) {
        MRV_LOG_ERROR("caculateScanSizeInformation: scan size out of range");
        return false;
    }
    // The origin is clamped before the size, because the cuts below subtract it from the maximum.
    // An origin past the edge ends on the edge: at 300 dpi, 9 in against 8.5 in moves from 2700 to
    // 2550 and leaves a width of 0, which is accepted.
    if (x < 0) x = 0;
    if (x > maxW) x = maxW;
    if (y < 0) y = 0;
    if (y > maxH) y = maxH;
    // The sum is widened to 64 bits because two valid 32-bit values can overflow when added.
    if (static_cast<std::int64_t>(x) + w > maxW) {
        MRV_LOG_DEBUGF("input size is too big: need set to max value: x = %d, w = %d, max = %d", x,
                       w, maxW);
        w = maxW - x;
    }
    if (static_cast<std::int64_t>(y) + h > maxH) {
        MRV_LOG_DEBUGF("input size is too big: need set to max value: y = %d, h = %d, max = %d", y,
                       h, maxH);
        h = maxH - y;
    }

    const std::int64_t base = params->transferWidthBase;
    std::int64_t t = w;
    // Rounds the transfer width up to the next multiple of the base: 300 with base 32 becomes (9 +
    // 1) * 32 = 320. An exact multiple stays as it is. The image width w keeps its unrounded
    // value, so the transfer can be wider than the image and even than the clamped maximum.
    if (base != 1 && w % base != 0) t = (w / base + 1) * base;

    // Device units per native pixel, for example 1200 / 300 = 4. The checks above ensure a
    // non-zero nativeDPI and a result of at least 1.
    const std::int64_t k = params->measureUnitDivisor / nativeDPI;
    std::uint32_t ox = 0, oy = 0, iw = 0, tw = 0, ih = 0;
    // A negative width or height is not clamped earlier and is refused here. Converting into
    // locals first keeps params untouched until all five values are known to fit.
    if (!toDeviceUnits(x, k, &ox) || !toDeviceUnits(y, k, &oy) || !toDeviceUnits(w, k, &iw) ||
        !toDeviceUnits(t, k, &tw) || !toDeviceUnits(h, k, &ih)) {
        MRV_LOG_ERRORF("caculateScanSizeInformation: invalid area (%d, %d, %d, %d)", x, y, w, h);
        return false;
    }
    // The narrowing loses nothing, as nativeDPI was checked to be no larger than the 16-bit
    // divisor.
    params->resolutionX = static_cast<std::uint16_t>(nativeDPI);
    params->resolutionY = static_cast<std::uint16_t>(nativeDPI);
    params->imageAreaOriginX = params->transferAreaOriginX = ox;
    params->imageAreaOriginY = params->transferAreaOriginY = oy;
    params->imageAreaWidth = iw;
    params->transferAreaWidth = tw;
    params->imageArealength = params->transferArealength = ih;
    MRV_LOG_DEBUGF("resolutionX = resolutionY = %u", nativeDPI);
    MRV_LOG_DEBUGF("imageAreaOriginX = transferAreaOriginX = %u", ox);
    MRV_LOG_DEBUGF("imageAreaOriginY = transferAreaOriginY = %u", oy);
    MRV_LOG_DEBUGF("imageAreaWidth = %u", iw);
    MRV_LOG_DEBUGF("transferAreaWidth = %u", tw);
    MRV_LOG_DEBUGF("imageArealength = transferArealength = %u", ih);
    return true;
}

// Variant for devices whose unit is 0.1 mm. It clamps in the caller's length unit, scales straight
// to device units and derives pixels from those, so the pixel rectangle reflects the clamped area.
// No width base is applied: image and transfer widths are equal.
bool Utility::
    caculateScanSizeInformationFor_0_1_MM_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
        std::uint32_t requestDPI, __RectDouble area, std::int32_t lengthUnit, MRVSizeDouble maxSize,
        std::uint32_t nativeDPI, __RectInt* outPixelRect, _MRVScanParams* params) {
    if (!outPixelRect || !params) {
        MRV_LOG_ERROR("caculateScanSizeInformationForMM parameter nil error");
        return false;
    }
    // Only the origin moves to 0; the width is kept, so an area from -1 to 1 in becomes one from 0
    // to 2 in.
    if (area.x < 0) {
        area.x = 0;
        MRV_LOG_DEBUGF("      Need Fix:  request_imageAreaRect.x = %f", area.x);
    }
    if (area.y < 0) {
        area.y = 0;
        MRV_LOG_DEBUGF("      Need Fix:  request_imageAreaRect.y = %f", area.y);
    }
    // Area and maximum are still in the same unit here, so this must come before scaling. The
    // origin itself is not limited: if it lies past the maximum, the width turns negative and
    // truncateToUInt32 refuses it once it reaches a whole unit.
    if (area.x + area.width > maxSize.width) {
        MRV_LOG_DEBUGF("input size is too big: need set to max value: x = %f, width = %f, max = %f",
                       area.x, area.width, maxSize.width);
        area.width = maxSize.width - area.x;
    }
    if (area.y + area.height > maxSize.height) {
        MRV_LOG_DEBUGF(
            "input size is too big: need set to max value: y = %f, height = %f, max = %f", area.y,
            area.height, maxSize.height);
        area.height = maxSize.height - area.y;
    }

    // Number of 0.1 mm steps in one length unit: 100 in a centimetre, 254 in an inch.
    double factor = 0;
    if (lengthUnit == kMRVScanLengthUnitCentimetre) {
        factor = 100;
        MRV_LOG_DEBUG("input unit is cm -> 0.1mm");
    } else if (lengthUnit == kMRVScanLengthUnitInch) {
        factor = 254;
        MRV_LOG_DEBUG("input unit is inch -> 0.1mm");
    } else {
        MRV_LOG_ERRORF("unsupported requestLengthUnit = %d", lengthUnit);
        return false;
    }

    // The divisor is used as a denominator by the pixel conversion below, so zero has to be
    // refused before that point.
    if (params->measureUnitDivisor == 0 || nativeDPI == 0) {
        MRV_LOG_ERRORF(
            "caculateScanSizeInformationForMM: invalid request (native dpi %u, "
            "divisor %u)",
            nativeDPI, params->measureUnitDivisor);
        return false;
    }
    std::uint32_t X = 0, Y = 0, Wd = 0, Ht = 0;
    if (!truncateToUInt32(area.x * factor, &X) || !truncateToUInt32(area.y * factor, &Y) ||
        !truncateToUInt32(area.width * factor, &Wd) ||
        !truncateToUInt32(area.height * factor, &Ht)) {
        MRV_LOG_ERROR("caculateScanSizeInformationForMM: scan size out of range");
        return false;
    }
    MRV_LOG_DEBUGF("SetWindow size (unit 0.1mm): %u, %u, %u, %u", X, Y, Wd, Ht);

    const std::uint32_t d = params->measureUnitDivisor;
    // Same relation as in getOutPutImageInfor: 254 units at 200 dpi with divisor 254 give 200
    // pixels, fractions dropped.
    const auto pixels = [d](std::uint32_t value, std::uint32_t dpi) { return value * dpi / d; };
    outPixelRect->x = static_cast<std::int32_t>(pixels(X, requestDPI));
    outPixelRect->y = static_cast<std::int32_t>(pixels(Y, requestDPI));
    outPixelRect->width = static_cast<std::int32_t>(pixels(Wd, requestDPI));
    outPixelRect->height = static_cast<std::int32_t>(pixels(Ht, requestDPI));
    MRV_LOG_DEBUGF("real pixel size output from device: %u, %u, %u, %u", pixels(X, nativeDPI),
                   pixels(Y, nativeDPI), pixels(Wd, nativeDPI), pixels(Ht, nativeDPI));

    // Reached only after every check has passed, so a failed call leaves the record as it was.
    params->resolutionX = static_cast<std::uint16_t>(nativeDPI);
    params->resolutionY = static_cast<std::uint16_t>(nativeDPI);
    params->imageAreaOriginX = params->transferAreaOriginX = X;
    params->imageAreaOriginY = params->transferAreaOriginY = Y;
    params->imageAreaWidth = params->transferAreaWidth = Wd;
    params->imageArealength = params->transferArealength = Ht;
    return true;
}
