// The image of a group record: fixed part, then 2 bytes per member number. The image is sized
// for the layout's largest group; a count read from a device may announce more, so every member
// access and the packed length stay within that capacity.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "FWKCTVCommon/Classes/PABParser/MRVPABImage.h"

struct MRVPABGroupLayout {
    std::size_t idOffset;
    std::size_t countOffset;
    std::size_t nameOffset;
    std::size_t nameCapacity;
    std::size_t membersOffset;
    std::size_t capacity;
};

template <const MRVPABGroupLayout& L>
class MRVPABGroupRecord {
public:
    static constexpr std::size_t kFixedSize = L.membersOffset;
    static constexpr std::size_t kCapacity = L.capacity;
    static constexpr std::size_t kImageSize = L.membersOffset + 2 * L.capacity;

    MRVPABGroupRecord() = default;
    explicit MRVPABGroupRecord(std::span<const std::uint8_t> data) {
        mrv_pab::loadImage(image_, data);
    }

    void setId(std::int32_t number) { mrv_pab::putBig16(image_, L.idOffset, number); }
    std::int32_t getId() const { return mrv_pab::getBig16(image_, L.idOffset); }
    void setName(const mrv_pab::Text& name) {
        mrv_pab::writeText(image_, L.nameOffset, L.nameCapacity, name);
    }
    mrv_pab::Text getName() const {
        return mrv_pab::readText(image_, L.nameOffset, L.nameCapacity);
    }
    void setGroupEntry(std::int32_t count) { mrv_pab::putBig16(image_, L.countOffset, count); }
    std::int32_t getGroupEntry() const { return mrv_pab::getBig16(image_, L.countOffset); }
    // Whether the announced count fits the layout.
    bool hasValidGroupEntry() const {
        return static_cast<std::size_t>(getGroupEntry()) <= L.capacity;
    }

    void setMemId_withIndex(std::int32_t number, std::int32_t index) {
        if (!isMemberIndex(index)) return;
        mrv_pab::putBig16(image_, L.membersOffset + 2 * static_cast<std::size_t>(index), number);
    }
    std::int32_t getMemId(std::int32_t index) const {
        if (!isMemberIndex(index)) return 0;
        return mrv_pab::getBig16(image_, L.membersOffset + 2 * static_cast<std::size_t>(index));
    }

    // The fixed part and the members the image can hold.
    std::int32_t getDataLength() const {
        return static_cast<std::int32_t>(L.membersOffset + 2 * packedMembers());
    }
    // A copy of the packed record; the previous one is replaced.
    const std::uint8_t* data() {
        packed_.assign(image_.begin(), image_.begin() + getDataLength());
        return packed_.data();
    }
    std::span<const std::uint8_t> bytes() const {
        return std::span<const std::uint8_t>(image_).first(
            static_cast<std::size_t>(getDataLength()));
    }

protected:
    std::size_t packedMembers() const {
        return std::min<std::size_t>(static_cast<std::size_t>(getGroupEntry()), L.capacity);
    }
    bool isMemberIndex(std::int32_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < packedMembers();
    }

    std::array<std::uint8_t, kImageSize> image_{};
    std::vector<std::uint8_t> packed_;
};

inline constexpr MRVPABGroupLayout kMRVPABEmailGroupLayout{0, 2, 4, 32, 38, 10};
inline constexpr MRVPABGroupLayout kMRVPABFaxGroupLayout{0, 36, 2, 32, 38, 200};
inline constexpr MRVPABGroupLayout kMRVPABGenericGroupLayout{2, 94, 4, 64, 96, 120};
