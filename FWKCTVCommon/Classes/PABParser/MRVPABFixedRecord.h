// The image every fixed-size record packer owns: zeroed at creation, or the head of received
// bytes (initWithDataRecord), handed out directly.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "FWKCTVCommon/Classes/PABParser/MRVPABImage.h"

template <std::size_t Size>
class MRVPABFixedRecord {
public:
    static constexpr std::size_t kSize = Size;

    MRVPABFixedRecord() = default;
    explicit MRVPABFixedRecord(std::span<const std::uint8_t> data) {
        mrv_pab::loadImage(image_, data);
    }

    std::int32_t getDataLength() const { return static_cast<std::int32_t>(Size); }
    const std::uint8_t* data() const { return image_.data(); }
    std::span<const std::uint8_t> bytes() const { return image_; }

protected:
    std::array<std::uint8_t, Size> image_{};
};
