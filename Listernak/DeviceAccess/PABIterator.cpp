/*
 * Steps through the header-2 blocks of a received address-book block and turns their bodies into
 * record objects. Header2Iterator sizes the records of the current block, without decoding them,
 * to find the next header. InfoIterator copies that header and then sizes and decodes one record
 * at a time. Both go through RecordCount and RecordSizeAt, so they agree on where a record ends.
 * They keep pointers into the received bytes, which therefore have to outlive them.
 */
#include "Listernak/DeviceAccess/PABIterator.h"

#include "Listernak/DeviceAccess/PABBytes.h"

namespace PAB {

namespace {

void RequireBytes(std::size_t needed, std::size_t available) {
    if (needed > available) throw MalformedBlock("PAB : block shorter than its counts.");
}

// The packed size of the record at data, checked against the bytes available.
std::size_t RecordSizeAt(const Header2& header, const std::uint8_t* data, std::size_t available) {
    std::size_t size = 0;
    // Zero means the record has no member list. No group count can sit there, because GroupID
    // occupies offset 0.
    std::size_t countOffset = 0;
    // Type is tested before kind, because a deletion also carries a kind: deleting an e-mail entry
    // has InfoID kEMail but a 2-byte record, not 102.
    if (header.InfoType == kInfoBook) {
        size = BookInfo::kPackedSize;
    } else if (header.InfoType == kInfoDelete) {
        size = DeleteInfo::kPackedSize;
    } else {
        switch (header.InfoID) {
            case kEMail:
                size = EMailInfo::kPackedSize;
                break;
            case kEMailGroup:
                size = EMailGroupInfo::kFixedSize;
                countOffset = EMailGroupInfo::kCountOffset;
                break;
            case kServerAddress:
                size = ServerAddressInfo::kPackedSize;
                break;
            case kFaxNumber:
                size = header.VersionFlag != 0 ? FaxNumberInfo::kPackedSize
                                               : FaxNumberInfo::kPackedSizeVersion0;
                break;
            case kFaxGroup:
                size = FaxGroupInfo::kFixedSize;
                countOffset = FaxGroupInfo::kCountOffset;
                break;
            case kEMailSubject:
                size = EMailSubjectInfo::kPackedSize;
                break;
            case kEMailBody:
                size = EMailBodyInfo::kPackedSize;
                break;
            // Stands for the password lock. Unknown kinds do not get here, since RecordCount gives
            // 0 for them.
            default:
                size = header.VersionFlag != 0 ? PasswordLockInfo::kPackedSize
                                               : PasswordLockInfo::kPackedSizeVersion0;
                break;
        }
    }
    // The fixed part is checked first because the count read below lies inside it. The second
    // check then covers the members: a count of 3 needs 38 + 6 = 44 bytes.
    RequireBytes(size, available);
    if (countOffset != 0) {
        size += 2 * std::size_t{Scaler<std::uint16_t>(data, countOffset)};
        RequireBytes(size, available);
    }
    return size;
}

// Has to choose by the same tests, in the same order, as RecordSizeAt; otherwise a constructor
// could read more bytes than were checked.
std::unique_ptr<Info> DecodeRecord(const Header2& header, const std::uint8_t* data) {
    if (header.InfoType == kInfoBook) return std::make_unique<BookInfo>(data);
    if (header.InfoType == kInfoDelete) return std::make_unique<DeleteInfo>(data);
    switch (header.InfoID) {
        case kEMail:
            return std::make_unique<EMailInfo>(data);
        case kEMailGroup:
            return std::make_unique<EMailGroupInfo>(data);
        case kServerAddress:
            return std::make_unique<ServerAddressInfo>(data);
        case kFaxNumber:
            return std::make_unique<FaxNumberInfo>(data, header.VersionFlag);
        case kFaxGroup:
            return std::make_unique<FaxGroupInfo>(data);
        case kEMailSubject:
            return std::make_unique<EMailSubjectInfo>(data);
        case kEMailBody:
            return std::make_unique<EMailBodyInfo>(data);
        default:
            return std::make_unique<PasswordLockInfo>(data, header.VersionFlag);
    }
}

}  // namespace

std::size_t RecordCount(const Header2& header) {
    if (!header.IsKnown()) return 0;
    if (header.InfoType == kInfoBook) return 1;
    // Relies on the subject, body and lock kinds having the highest numbers, as kIsNumbered does
    // too.
    if (header.InfoType == kInfoEntries && header.InfoID >= kEMailSubject) return 1;
    return header.Number;
}

Header2Iterator::Header2Iterator(const Header1& header1, const std::uint8_t* block,
                                 std::size_t length)
    : block_(block),
      length_(length),
      offset_(header1.GetPackedSize()),
      remaining_(header1.Sum),
      version_(header1.Version) {
    RequireBytes(offset_, length_);
    Decode();
}

void Header2Iterator::Decode() {
    // A Sum of 0 ends the walk at once, and bytes after the last announced block are ignored.
    if (remaining_ == 0) {
        current_.reset();
        return;
    }
    // Once this holds, the subtraction in RecordBytes cannot wrap below zero.
    RequireBytes(offset_ + Header2::kPackedSize, length_);
    current_.emplace(block_ + offset_, version_);
    --remaining_;
}

void Header2Iterator::Next() {
    if (!current_) return;
    if (!current_->IsKnown()) {
        current_.reset();
        return;
    }
    const std::uint8_t* records = Records();
    std::size_t available = RecordBytes();
    std::size_t body = 0;
    // Each size is at most available - body, so that difference cannot wrap. Two 90-byte fax
    // numbers give a body of 180, and the next header starts 6 + 180 = 186 bytes further on.
    for (std::size_t i = RecordCount(*current_); i > 0; --i) {
        const std::size_t size = RecordSizeAt(*current_, records + body, available - body);
        body += size;
    }
    offset_ += Header2::kPackedSize + body;
    Decode();
}

// A header-2 iterator at its end gives no records.
InfoIterator::InfoIterator(const Header2Iterator& header2)
    : header_(header2.IsEnd() ? Header2(0xFF, 0xFF, 0, 0) : *header2),
      records_(header2.IsEnd() ? nullptr : header2.Records()),
      length_(header2.IsEnd() ? 0 : header2.RecordBytes()),
      remaining_(RecordCount(header_)) {
    Decode();
}

void InfoIterator::Decode() {
    current_.reset();
    // The end needs its own flag: Release leaves current_ empty while the iterator still stands on
    // that record.
    atEnd_ = remaining_ == 0;
    if (atEnd_) return;
    // Kept apart from the record so that Next can step over it after Release.
    currentSize_ = RecordSizeAt(header_, records_ + offset_, length_ - offset_);
    current_ = DecodeRecord(header_, records_ + offset_);
    --remaining_;
}

void InfoIterator::Next() {
    offset_ += currentSize_;
    // Clearing the size keeps the offset in place when Next is called again at the end.
    currentSize_ = 0;
    Decode();
}

}  // namespace PAB
