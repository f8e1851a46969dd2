/*
 * Builds rows of a turned page from the device page in memory. A half turn copies one device row
 * backwards, pixel by pixel. For quarter turns the constructor samples the floating-point formula
 * into column offsets and a row step, and rows are then built with integers alone, through a band
 * kept in the object. The band remembers its row range but not its page, so one object must serve
 * a single page and one caller at a time.
 */
#include "FWKImageProcess/MRVSIPRotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Rounding is needed because the sine or cosine of a quarter turn can come out as a tiny fraction
// instead of 0, leaving 2.9999999 where 3 is meant. Negative values return before the cast, which
// is undefined for them.
std::uint64_t roundedClamped(double v, std::uint64_t limit) {
    const double rounded = std::floor(v + 0.5);
    if (rounded <= 0) return 0;
    return std::min(static_cast<std::uint64_t>(rounded), limit);
}

}  // namespace

void MRVSIPRotation::quarterTurnSource(std::int32_t angle, std::uint64_t inWidth,
                                       std::uint64_t inHeight, std::uint64_t x, std::uint64_t r,
                                       std::uint64_t& column, std::uint64_t& deviceRow) {
    const double a = angle * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const auto turn = [&](double px, double py, double& tx, double& ty) {
        tx = px * c - py * s;
        ty = px * s + py * c;
    };
    double cornerX = 0;
    double cornerY = 0;
    turn(static_cast<double>(inWidth - 1), static_cast<double>(inHeight - 1), cornerX, cornerY);
    double tx = 0;
    double ty = 0;
    turn(static_cast<double>(x), static_cast<double>(r), tx, ty);
    // The far corner shows how far the turned page reaches below zero. At 90 degrees with inWidth
    // 3 and inHeight 4, corner (2, 3) lands on (-3, 2), so columns shift by 3; output pixel (1, 2)
    // turns to (-2, 1) and comes from column 1 of device row 1.
    tx -= std::min(cornerX, 0.0);
    ty -= std::min(cornerY, 0.0);
    column = roundedClamped(tx, inHeight - 1);
    deviceRow = roundedClamped(ty, inWidth - 1);
}

MRVSIPRotation::MRVSIPRotation(std::int32_t angle, std::uint64_t inWidth, std::uint64_t inHeight,
                               std::uint64_t bytesPerPixel)
    : angle_(angle), width_(inWidth), height_(inHeight), pixel_(bytesPerPixel) {
    // Half turns use no tables, and a size of zero would wrap in the formula's size minus 1.
    if (angle_ == 180 || width_ == 0 || height_ == 0) return;
    // The turn is exact, so a device column depends on the output row only and a device row
    // on the output column only: one offset per column and one step per row.
    const auto offset = [&](std::uint64_t x, std::uint64_t r) {
        std::uint64_t column = 0;
        std::uint64_t row = 0;
        quarterTurnSource(angle_, width_, height_, x, r, column, row);
        return pixel_ * (row * height_ + column);
    };
    columnOffsets_.resize(width_);
    for (std::uint64_t x = 0; x < width_; ++x) columnOffsets_[x] = offset(x, 0);
    if (height_ > 1) {
        // Signed, because the step is minus one pixel at 90 degrees and plus one at 270. A page of
        // one row keeps the step at 0.
        rowStep_ =
            static_cast<std::int64_t>(offset(0, 1)) - static_cast<std::int64_t>(offset(0, 0));
    }
}

void MRVSIPRotation::buildRow(const std::uint8_t* page, std::uint64_t row, std::uint8_t* out) {
    const std::uint64_t rowBytes = width_ * pixel_;
    if (angle_ == 180) {
        const std::uint8_t* source = page + (height_ - 1 - row) * rowBytes;
        for (std::uint64_t k = 0; k < width_; ++k) {
            std::memcpy(out + k * pixel_, source + (width_ - 1 - k) * pixel_, pixel_);
        }
        return;
    }
    // The band starts with no rows, so the first call fills it. Rising rows refill it once every
    // 32 rows; falling rows would refill it on every call.
    if (row < bandFirst_ || row >= bandFirst_ + bandRows_) fillBand(page, row);
    std::memcpy(out, band_.data() + (row - bandFirst_) * rowBytes, rowBytes);
}

// Output rows firstRow.. of one band: for each output column the band's pixels lie side by side
// in one device row (the turn walks a device row as the output row advances).
void MRVSIPRotation::fillBand(const std::uint8_t* page, std::uint64_t firstRow) {
    constexpr std::uint64_t kBandRows = 32;
    const std::uint64_t rowBytes = width_ * pixel_;
    bandFirst_ = firstRow;
    // The last band may be short: 70 rows give bands starting at 0, 32 and 64, the last with 6
    // rows.
    bandRows_ = std::min(kBandRows, height_ - firstRow);
    band_.resize(kBandRows * rowBytes);
    // Unsigned wrap-around adds a negative step exactly.
    const std::uint64_t shift =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(firstRow) * rowStep_);
    // A step of -3 is held as 2^64 - 3, and adding that to offset 9 gives 6.
    const std::uint64_t step = static_cast<std::uint64_t>(rowStep_);
    std::uint8_t* band = band_.data();
    for (std::uint64_t x = 0; x < width_; ++x) {
        const std::uint64_t at = columnOffsets_[x] + shift;
        std::uint8_t* column = band + x * pixel_;
        // The branches place the same bytes; they differ in that lengths 3 and 1 are known at
        // compile time, which spares a variable-length copy per pixel.
        if (pixel_ == 3) {
            for (std::uint64_t k = 0; k < bandRows_; ++k) {
                std::memcpy(column + k * rowBytes, page + (at + k * step), 3);
            }
        } else if (pixel_ == 1) {
            for (std::uint64_t k = 0; k < bandRows_; ++k)
                column[k * rowBytes] = page[at + k * step];
        } else {
            for (std::uint64_t k = 0; k < bandRows_; ++k) {
                std::memcpy(column + k * rowBytes, page + (at + k * step), pixel_);
            }
        }
    }
}
