// Rows of a turned page, built from the whole device page held in memory. The device page of a
// quarter turn has inWidth rows of inHeight pixels; rows handed on have inWidth pixels.
#pragma once

#include <cstdint>
#include <vector>

class MRVSIPRotation {
public:
    // angle is 90, 180 or 270; bytesPerPixel at least 1.
    MRVSIPRotation(std::int32_t angle, std::uint64_t inWidth, std::uint64_t inHeight,
                   std::uint64_t bytesPerPixel);

    // Output row `row` of the turned page into `out` (inWidth pixels). Quarter turns build a
    // band of rows at once, so each device row is visited once per band, not once per row.
    void buildRow(const std::uint8_t* page, std::uint64_t row, std::uint8_t* out);

    // The device pixel (column, row) that output pixel (x, r) of a quarter turn comes from,
    // by turning the point about the origin and shifting the turned page back into place.
    static void quarterTurnSource(std::int32_t angle, std::uint64_t inWidth, std::uint64_t inHeight,
                                  std::uint64_t x, std::uint64_t r, std::uint64_t& column,
                                  std::uint64_t& deviceRow);

private:
    void fillBand(const std::uint8_t* page, std::uint64_t firstRow);

    std::int32_t angle_;
    std::uint64_t width_;
    std::uint64_t height_;
    std::uint64_t pixel_;
    // Quarter turns: byte offset of output column x in output row 0, and the step per row.
    std::vector<std::uint64_t> columnOffsets_;
    std::int64_t rowStep_ = 0;
    std::vector<std::uint8_t> band_;
    std::uint64_t bandFirst_ = 0;
    std::uint64_t bandRows_ = 0;
};
