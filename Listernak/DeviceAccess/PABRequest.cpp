/*
 * Collects records into header-2 blocks by type and kind, and packs them behind header 1 with a
 * checksum. CalcBufferSize estimates the reply from the counts in the headers, and Pack writes the
 * request itself. Both call UpdateNumber first, so that the counts match the filed records.
 * Records are held by plain pointer and have to stay alive until Pack returns.
 */
#include "Listernak/DeviceAccess/PABRequest.h"

#include <stdexcept>

#include "Listernak/DeviceAccess/PABBytes.h"

namespace PAB {

namespace {

// Largest packed size of one record of each kind (groups with 10 and 200 members).
constexpr std::size_t kMaxEntrySize[] = {102, 58, 370, 90, 438};

}  // namespace

// An empty block keeps the Number its header was given, which is how a get request says how many
// entries it wants. In a block that Pack accepts the count fits 16 bits, as the smallest record
// takes 2 bytes and the total stays below 64 KiB.
void RequestHeader2::UpdateNumber() {
    if (!elements_.empty()) header_.Number = static_cast<std::uint16_t>(elements_.size());
}

// Works from header_.Number, not from the records. For 10 fax numbers of the current form it gives
// 6 + 10 * 90 = 906.
std::size_t RequestHeader2::CalcBufferSize() const {
    const std::size_t number = header_.Number;
    switch (header_.InfoType) {
        case kInfoBook:
            return 10;
        case kInfoDelete:
            return 6 + 2 * number;
        case kInfoEntries:
            break;
        default:
            return 0;
    }
    switch (header_.InfoID) {
        case kFaxNumber:
            return 6 + number * (header_.VersionFlag != 0 ? FaxNumberInfo::kPackedSize
                                                          : FaxNumberInfo::kPackedSizeVersion0);
        case kEMail:
        case kEMailGroup:
        case kServerAddress:
        case kFaxGroup:
            // The table is indexed by the kind's number, so its order has to follow the kinds. Its
            // group sizes are 38 + 2 * 10 = 58 and 38 + 2 * 200 = 438.
            return 6 + number * kMaxEntrySize[header_.InfoID];
        case kEMailSubject:
            return 58;
        case kEMailBody:
            return 208;
        case kPasswordLock:
            return header_.VersionFlag != 0 ? 10 : 8;
        default:
            return 0;
    }
}

std::uint8_t* RequestHeader2::Pack(std::uint8_t* out) const {
    header_.Pack(out);
    out += Header2::kPackedSize;
    for (const Info* info : elements_) {
        info->Pack(out);
        out += info->GetPackedSize();
    }
    return out;
}

void Request::insert(const Header2& header) {
    elements_.push_back(std::make_unique<RequestHeader2>(header));
}

void Request::insert(Info* info) {
    insert(kInfoEntries, static_cast<std::uint8_t>(info->GetInfoID()), info);
}

void Request::insert(std::uint8_t infoID, DeleteInfo* info) { insert(kInfoDelete, infoID, info); }

void Request::insert(std::uint8_t infoType, std::uint8_t infoID, Info* info) {
    for (const auto& block : elements_) {
        const Header2& header = block->GetHeader();
        if (header.InfoType == infoType && header.InfoID == infoID) {
            block->insert(info);
            return;
        }
    }
    // The zero count is replaced by UpdateNumber before the block is sized or packed.
    elements_.push_back(std::make_unique<RequestHeader2>(Header2(infoType, infoID, 0, 0)));
    elements_.back()->insert(info);
}

std::size_t Request::CalcBufferSize() {
    std::size_t size = header_.GetPackedSize();
    for (const auto& block : elements_) {
        block->UpdateNumber();
        size += block->CalcBufferSize();
    }
    return size;
}

std::size_t Request::Pack(std::span<std::uint8_t> out) {
    // Both limits are tested before the first byte is written, so a refused request leaves the
    // buffer untouched.
    const std::size_t size = GetPackedSize();
    if (size > kMaxPackedSize) throw std::length_error("PAB::Request : block too large.");
    if (out.size() < size) throw std::length_error("PAB::Request : buffer too small.");

    if (!elements_.empty()) header_.Sum = static_cast<std::uint16_t>(elements_.size());
    // The body has to be packed before its checksum can be computed, so header 1 goes out with
    // both fields zero and SetCheckSum fills them in afterwards.
    header_.CheckSum = 0;
    header_.CheckSumData = 0;
    header_.Pack(out.data());
    const std::size_t bodyStart = header_.GetPackedSize();
    std::uint8_t* cursor = out.data() + bodyStart;
    for (const auto& block : elements_) {
        block->UpdateNumber();
        cursor = block->Pack(cursor);
    }
    header_.CheckSum = 1;
    // Covers the bytes after header 1 only, so writing the result into header 1 does not alter the
    // sum.
    header_.CheckSumData = CalcCheckSum(out.data() + bodyStart, size - bodyStart);
    SetCheckSum(out.data(), header_.CheckSum, header_.CheckSumData);
    return size;
}

}  // namespace PAB
