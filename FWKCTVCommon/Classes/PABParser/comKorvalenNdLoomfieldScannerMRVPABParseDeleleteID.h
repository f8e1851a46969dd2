// A delete list: record numbers, 2 bytes each, big-endian, in the order written.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

class comKorvalenNdLoomfieldScannerMRVPABParseDeleleteID {
public:
    explicit comKorvalenNdLoomfieldScannerMRVPABParseDeleleteID(std::size_t count)
        : list_(2 * count, 0) {}

    // Indexes past the size the list was made for are ignored.
    void setIDByIndex_forIndex(std::int32_t number, std::size_t index);
    std::int32_t getDataLength() const { return static_cast<std::int32_t>(2 * (highest_ + 1)); }
    const std::uint8_t* data() const { return list_.data(); }
    std::span<const std::uint8_t> bytes() const {
        return std::span<const std::uint8_t>(list_).first(
            std::min(list_.size(), static_cast<std::size_t>(getDataLength())));
    }

private:
    std::vector<std::uint8_t> list_;
    std::size_t highest_ = 0;
};

// The device's password-lock information (info id 7): administrator, fax and scan lock bytes.
class comKorvalenNdLoomfieldScannerMRVPABParsePasswLock {
public:
    explicit comKorvalenNdLoomfieldScannerMRVPABParsePasswLock(std::span<const std::uint8_t> data) {
        for (std::size_t i = 0; i < image_.size() && i < data.size(); ++i) image_[i] = data[i];
    }
    std::int32_t isAdminLock() const { return image_[0]; }
    std::int32_t isFaxLock() const { return image_[1]; }
    std::int32_t isScanLock() const { return image_[2]; }

private:
    std::array<std::uint8_t, 4> image_{};
};
