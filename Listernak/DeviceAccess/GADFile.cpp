#include "Listernak/DeviceAccess/GADFile.h"

#include <algorithm>
#include <exception>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/LstkFileBytes.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

namespace Lstk {
namespace {

constexpr std::size_t kHeaderUnitsKept = 64;

// A cursor over the file's units. Once an expected tag is missing or the data ends, the stream
// is unreadable and every further read fails.
class GADReader {
public:
    explicit GADReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ReadUnit(std::uint16_t& unit) {
        if (!readable_ || bytes_.size() - position_ < 2) return readable_ = false;
        unit = static_cast<std::uint16_t>(bytes_[position_] | bytes_[position_ + 1] << 8);
        position_ += 2;
        return true;
    }
    bool AssertTag(std::uint16_t tag) {
        std::uint16_t unit = 0;
        if (ReadUnit(unit) && unit == tag) return true;
        return readable_ = false;
    }
    bool ReadField(std::uint16_t& value) { return ReadUnit(value) && AssertTag(kGADTagEndOfField); }
    bool ReadField(std::int64_t& value) {
        std::uint64_t bits = 0;
        for (int shift = 0; shift < 64; shift += 16) {
            std::uint16_t unit = 0;
            if (!ReadUnit(unit)) return false;
            bits |= std::uint64_t{unit} << shift;
        }
        value = static_cast<std::int64_t>(bits);
        return AssertTag(kGADTagEndOfField);
    }
    // Units up to tag 3; the first N-1 are kept, zero after them.
    template <std::size_t N>
    bool ReadStr(UniChar (&text)[N]) {
        std::size_t kept = 0;
        for (std::uint16_t unit = 0; ReadUnit(unit);) {
            if (unit == kGADTagEndOfField) return true;
            if (kept + 1 < N) text[kept++] = unit;
        }
        return false;
    }
    // The count, tag 3, count ids of which the first N are kept, tag 3.
    template <std::size_t N>
    bool ReadArray(std::uint16_t& count, std::uint16_t (&ids)[N]) {
        std::uint16_t stored = 0;
        if (!ReadField(stored)) return false;
        for (std::uint16_t i = 0; i < stored; ++i) {
            std::uint16_t id = 0;
            if (!ReadUnit(id)) return false;
            if (i < N) ids[i] = id;
        }
        count = static_cast<std::uint16_t>(std::min<std::size_t>(stored, N));
        return AssertTag(kGADTagEndOfField);
    }
    bool AtEnd() const { return position_ >= bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool readable_ = true;
};

bool ReadRecord(GADReader& in, tag_LSTK_MYFAX& entry) {
    std::uint16_t commMode = 0;
    const bool read = in.ReadField(entry.id) && in.ReadStr(entry.name) &&
                      in.ReadStr(entry.faxNumber) && in.ReadStr(entry.company) &&
                      in.ReadStr(entry.note) && in.ReadField(commMode) &&
                      in.ReadField(entry.timestamp) && in.ReadStr(entry.reserved) &&
                      in.AssertTag(kGADTagEndOfRecord);
    entry.commMode = static_cast<std::uint8_t>(commMode);
    return read;
}

bool ReadRecord(GADReader& in, tag_LSTK_MYFAX_GROUP& group) {
    return in.ReadField(group.id) && in.ReadStr(group.name) && in.ReadField(group.timestamp) &&
           in.ReadArray(group.memberCount, group.memberIds) && in.AssertTag(kGADTagEndOfRecord);
}

// Reads the record in place at the end of the kind's array; a record beyond the limit is read
// and dropped, as the Add rule would.
template <class Record>
bool ReadAndAdd(GADReader& in, LSTKDATA& set, Record& spare) {
    std::vector<Record>& records = set.Records<Record>();
    const bool room = static_cast<std::int64_t>(records.size()) < set.Limit<Record>();
    Record& record = room ? records.emplace_back() : (spare = Record{});
    if (ReadRecord(in, record)) return true;
    if (room) records.pop_back();
    return false;
}

// The fewest bytes of an entry: its tag, the id field, five empty texts, the mode and time
// fields and the end tag.
constexpr std::size_t kMinEntryBytes = 2 + 4 + 5 * 2 + 4 + 10 + 2;
// Room reserved up front at most: what a device holds. A larger file grows the array as its
// entries are really read.
constexpr std::size_t kMaxReservedEntries = Lstk::RecordTraits<tag_LSTK_MYFAX>::kDefaultLimit;

// Room for the entries the bytes appear to hold (a tag 1 after a tag 4), within the limit and
// what the bytes can hold, so that a file of usual size is not copied as the array grows.
void ReserveEntries(std::span<const std::uint8_t> bytes, LSTKDATA& set) {
    std::size_t starts = 0;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        starts += bytes[i] == kGADTagMyFax && bytes[i + 1] == 0 &&
                  bytes[i - 2] == kGADTagEndOfRecord && bytes[i - 1] == 0;
    }
    starts = std::min({starts, bytes.size() / kMinEntryBytes, kMaxReservedEntries});
    std::vector<tag_LSTK_MYFAX>& entries = set.Records<tag_LSTK_MYFAX>();
    const std::int64_t room =
        std::int64_t{set.Limit<tag_LSTK_MYFAX>()} - static_cast<std::int64_t>(entries.size());
    if (room > 0) entries.reserve(entries.size() + std::min<std::size_t>(starts, room));
}

std::uint32_t ReadHeader(GADReader& in) {
    std::string header;
    for (std::uint16_t unit = 0;;) {
        if (!in.ReadUnit(unit)) {
            LSTK_LOG(kLogGADFailure, "ReadGAD: header read failed.\n");
            return LSTKERR_FILE_FORMAT;
        }
        if (unit == kGADTagEndOfRecord) break;
        if (header.size() < kHeaderUnitsKept) header.push_back(static_cast<char>(unit & 0xFF));
    }
    if (header == kGADHeader) return LSTKERR_NOERR;
    LSTK_LOG(kLogGADFailure, "ReadGAD: bad header.\n");
    return LSTKERR_FILE_FORMAT;
}

// Logs every pair of records of the array that share an id; repeated ids are kept.
template <class Record>
void LogIdConflicts(const std::vector<Record>& records, const char* summary) {
    std::vector<std::uint16_t> ids;
    ids.reserve(records.size());
    for (const Record& record : records) ids.push_back(record.id);
    std::sort(ids.begin(), ids.end());
    bool conflicted = false;
    for (std::size_t run = 0, next = 0; run < ids.size(); run = next) {
        while (next < ids.size() && ids[next] == ids[run]) ++next;
        const std::size_t pairs = (next - run) * (next - run - 1) / 2;
        for (std::size_t i = 0; i < pairs; ++i)
            LSTK_LOG(kLogGADDebug, "ID conflicted. %d\n", ids[run]);
        conflicted |= pairs > 0;
    }
    if (conflicted) LSTK_LOG(kLogGADFailure, "%s\n", summary);
}

class GADWriter {
public:
    void Unit(std::uint16_t unit) {
        bytes_.push_back(static_cast<std::uint8_t>(unit));
        bytes_.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    void Field(std::uint16_t value) {
        Unit(value);
        Unit(kGADTagEndOfField);
    }
    void Field(std::int64_t value) {
        const auto bits = static_cast<std::uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 16)
            Unit(static_cast<std::uint16_t>(bits >> shift));
        Unit(kGADTagEndOfField);
    }
    // Units up to the terminator or the field's end, tags left out, then tag 3.
    template <std::size_t N>
    void Str(const UniChar (&text)[N]) {
        for (std::size_t i = 0; i < N && text[i] != 0; ++i) {
            if (text[i] != kGADTagEndOfField && text[i] != kGADTagEndOfRecord) Unit(text[i]);
        }
        Unit(kGADTagEndOfField);
    }
    // The count, tag 3, the ids within the array's capacity, tag 3.
    template <std::size_t N>
    void Array(std::uint16_t count, const std::uint16_t (&ids)[N]) {
        const std::uint16_t written = static_cast<std::uint16_t>(std::min<std::size_t>(count, N));
        Field(written);
        for (std::uint16_t i = 0; i < written; ++i) Unit(ids[i]);
        Unit(kGADTagEndOfField);
    }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

void WriteRecord(GADWriter& out, const tag_LSTK_MYFAX& entry) {
    out.Unit(kGADTagMyFax);
    out.Field(entry.id);
    out.Str(entry.name);
    out.Str(entry.faxNumber);
    out.Str(entry.company);
    out.Str(entry.note);
    out.Field(std::uint16_t{entry.commMode});
    out.Field(entry.timestamp);
    out.Str(entry.reserved);
    out.Unit(kGADTagEndOfRecord);
}

void WriteRecord(GADWriter& out, const tag_LSTK_MYFAX_GROUP& group) {
    out.Unit(kGADTagMyFaxGroup);
    out.Field(group.id);
    out.Str(group.name);
    out.Field(group.timestamp);
    out.Array(group.memberCount, group.memberIds);
    out.Unit(kGADTagEndOfRecord);
}

}  // namespace

std::uint32_t GADReadBytes(std::span<const std::uint8_t> bytes, LSTKDATA& set, bool* completeFile) {
    if (completeFile != nullptr) *completeFile = true;
    GADReader in(bytes);
    if (const std::uint32_t status = ReadHeader(in); status != LSTKERR_NOERR) return status;
    ReserveEntries(bytes, set);
    tag_LSTK_MYFAX spareEntry;
    tag_LSTK_MYFAX_GROUP spareGroup;
    for (std::uint16_t tag = 0; in.ReadUnit(tag);) {
        bool complete = false;
        if (tag == kGADTagMyFax) {
            complete = ReadAndAdd(in, set, spareEntry);
        } else if (tag == kGADTagMyFaxGroup) {
            complete = ReadAndAdd(in, set, spareGroup);
        } else {
            LSTK_LOG(kLogGADFailure, "ReadGAD: unknown tag %d\n", tag);
            return LSTKERR_FILE_FORMAT;
        }
        if (!complete) {
            LSTK_LOG(kLogGADFailure, "ReadGAD: damaged record, reading ends here.\n");
            if (completeFile != nullptr) *completeFile = false;
            break;
        }
    }
    LogIdConflicts(set.Records<tag_LSTK_MYFAX>(), "ReadGAD: myFax's id conflicted.");
    LogIdConflicts(set.Records<tag_LSTK_MYFAX_GROUP>(), "ReadGAD: myFaxGroup's id conflicted.");
    return LSTKERR_NOERR;
}

std::uint32_t GADFileRead(const std::string& path, LSTKDATA& set, bool* complete) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const MacUtilities::POSIXException& error) {
        LSTK_LOG(kLogGADFailure, "GADFileRead: file \"%s\" open or read failed. (errno %d)\n",
                 path.c_str(), static_cast<int>(error.GetErrorCode()));
        return LSTKERR_FILE_IO;
    } catch (const std::exception&) {
        LSTK_LOG(kLogGADFailure, "GADFileRead: file \"%s\" open or read failed.\n", path.c_str());
        return LSTKERR_FILE_IO;
    }
    return GADReadBytes(bytes, set, complete);
}

std::vector<std::uint8_t> GADWriteBytes(const LSTKDATA& set) {
    GADWriter out;
    for (const char* c = kGADHeader; *c != 0; ++c) out.Unit(static_cast<unsigned char>(*c));
    out.Unit(kGADTagEndOfRecord);
    for (const auto& entry : set.Records<tag_LSTK_MYFAX>()) WriteRecord(out, entry);
    for (const auto& group : set.Records<tag_LSTK_MYFAX_GROUP>()) WriteRecord(out, group);
    return std::move(out.Bytes());
}

std::uint32_t GADFileWrite(const std::string& path, const LSTKDATA& set) {
    return ReplaceFileBytes(path, GADWriteBytes(set), "GADFileWrite", kLogGADFailure);
}

}  // namespace Lstk
