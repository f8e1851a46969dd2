// Building an address-book request block: header 1, then header-2 blocks each with the records
// filed under it, packed with the checksum of the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Listernak/DeviceAccess/PABHeaders.h"
#include "Listernak/DeviceAccess/PABInfo.h"

namespace PAB {

// One header and an ordered list of elements held through Holder.
template <class Header, class Element, class Holder = Element*>
class RequestList {
public:
    explicit RequestList(const Header& header) : header_(header) {}

    Header& GetHeader() { return header_; }
    const Header& GetHeader() const { return header_; }
    std::size_t size() const { return elements_.size(); }
    Element& operator[](std::size_t index) const { return *elements_[index]; }

    // The header's size plus every element's packed size.
    std::size_t GetPackedSize() const {
        std::size_t size = header_.GetPackedSize();
        for (const Holder& element : elements_) size += element->GetPackedSize();
        return size;
    }

protected:
    Header header_;
    std::vector<Holder> elements_;
};

// One header-2 block: the header and the records filed under it, not owned.
class RequestHeader2 : public RequestList<Header2, Info> {
public:
    using RequestList::RequestList;
    void insert(Info* info) { elements_.push_back(info); }
    // A block that holds records announces their number.
    void UpdateNumber();
    // The largest reply this block can bring back.
    std::size_t CalcBufferSize() const;
    std::uint8_t* Pack(std::uint8_t* out) const;
};

class Request : public RequestList<Header1, RequestHeader2, std::unique_ptr<RequestHeader2>> {
public:
    // Blocks of 64 KiB or more are refused: the checksum of such a block is not readable by
    // both address-book sides.
    static constexpr std::size_t kMaxPackedSize = 0xFFFF;

    Request(SecurityCheck securityCheck, std::uint16_t password)
        : RequestList(Header1(securityCheck, password)) {}

    // A get request's header, copied.
    void insert(const Header2& header);
    // Entries of the record's own kind.
    void insert(Info* info);
    // A deletion of an entry of the kind.
    void insert(std::uint8_t infoID, DeleteInfo* info);
    // Files the record under the first block of that type and kind, appending one when none.
    void insert(std::uint8_t infoType, std::uint8_t infoID, Info* info);

    std::size_t CalcBufferSize();
    // Writes the whole block and its checksum; std::length_error when the buffer is smaller than
    // the packed size or the block reaches 64 KiB. Answers the packed size.
    std::size_t Pack(std::span<std::uint8_t> out);
};

}  // namespace PAB
