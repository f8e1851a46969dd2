// Walking a received address-book block: the header-2 blocks one after another and the records
// of the current one. Every step is bounded by the bytes received; a count or size that runs
// past them throws MalformedBlock. A header 2 of unknown type or kind presents no record and
// ends the walk, since the length of its body is unknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "Listernak/DeviceAccess/PABHeaders.h"
#include "Listernak/DeviceAccess/PABInfo.h"

namespace PAB {

class Header2Iterator {
public:
    // block and length: the whole received block, header 1 included.
    Header2Iterator(const Header1& header1, const std::uint8_t* block, std::size_t length);

    bool IsEnd() const { return !current_.has_value(); }
    const Header2& operator*() const { return *current_; }
    const Header2* operator->() const { return &*current_; }
    void Next();

    // The records of the current block start here.
    const std::uint8_t* Records() const { return block_ + offset_ + Header2::kPackedSize; }
    std::size_t RecordBytes() const { return length_ - offset_ - Header2::kPackedSize; }

private:
    void Decode();

    const std::uint8_t* block_;
    std::size_t length_;
    std::size_t offset_;
    std::uint16_t remaining_;
    std::uint8_t version_;
    std::optional<Header2> current_;
};

class InfoIterator {
public:
    explicit InfoIterator(const Header2Iterator& header2);

    bool IsEnd() const { return atEnd_; }
    Info* operator->() const { return current_.get(); }
    Info& operator*() const { return *current_; }
    // The caller takes the presented record over.
    std::unique_ptr<Info> Release() { return std::move(current_); }
    void Next();

private:
    void Decode();

    Header2 header_;
    const std::uint8_t* records_;
    std::size_t length_;
    std::size_t offset_ = 0;
    std::size_t remaining_;
    std::size_t currentSize_ = 0;
    std::unique_ptr<Info> current_;
    bool atEnd_ = false;
};

// How many records follow a header 2: one for book information and for the subject, body and
// lock kinds whatever Number says, Number otherwise; none for an unknown type or kind.
std::size_t RecordCount(const Header2& header);

}  // namespace PAB
