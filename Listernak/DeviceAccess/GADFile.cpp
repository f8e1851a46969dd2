#include "Listernak/DeviceAccess/GADFile.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <exception>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/LstkFileBytes.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

namespace Lstk {
namespace {

constexpr std::size_t kHeaderUnitsKept = 64;

// A text's few dozen bytes, a word at a time: the string instructions an inlined memcpy
// becomes start too slowly for them.
void CopyUnits(UniChar* to, const std::uint8_t* from, std::size_t units) {
    auto* out = reinterpret_cast<unsigned char*>(to);
    const std::size_t bytes = 2 * units;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, from + i, 8);
        std::memcpy(out + i, &word, 8);
    }
    for (; i < bytes; i += 2) std::memcpy(out + i, from + i, 2);
}

// A cursor over the file's units. Once an expected tag is missing or the data ends, the stream
// is unreadable and every further read fails.
class GADReader {
public:
    explicit GADReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // From here on texts are checked and skipped, not stored: for counting records.
    void CountOnly() { countingOnly_ = true; }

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
        std::size_t units = 0;
        if (!FindEndOfField(units)) return readable_ = false;
        const std::uint8_t* p = bytes_.data() + position_;
        const std::size_t kept = countingOnly_ ? 0 : std::min(units, N - 1);
        if constexpr (std::endian::native == std::endian::little) {
            CopyUnits(text, p, kept);
        } else {
            for (std::size_t i = 0; i < kept; ++i)
                text[i] = static_cast<std::uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
        }
        position_ += 2 * (units + 1);
        return true;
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

private:
    // The number of units before the next tag 3, found by its low byte (a text's units rarely
    // hold it), then checked for alignment and the high byte.
    bool FindEndOfField(std::size_t& units) const {
        if (!readable_) return false;
        const std::uint8_t* p = bytes_.data() + position_;
        const std::size_t size = (bytes_.size() - position_) & ~std::size_t{1};
        for (std::size_t from = 0; from < size;) {
            const void* hit = std::memchr(p + from, kGADTagEndOfField, size - from);
            if (hit == nullptr) break;
            const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
            if (at % 2 == 0 && p[at + 1] == 0) {
                units = at / 2;
                return true;
            }
            from = at + 1;
        }
        return false;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool readable_ = true;
    bool countingOnly_ = false;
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
bool ReadAndAdd(GADReader& in, LSTKDATA& set, Record& spare, std::vector<std::uint16_t>& ids) {
    std::vector<Record>& records = set.Records<Record>();
    const bool room = static_cast<std::int64_t>(records.size()) < set.Limit<Record>();
    Record& record = room ? records.emplace_back() : (spare = Record{});
    if (ReadRecord(in, record)) {
        if (room) ids.push_back(record.id);
        return true;
    }
    if (room) records.pop_back();
    return false;
}

// The entries and groups the reading loop will find complete, read into scratch records: the
// arrays are then reserved once at their final size, never for what a damaged file only
// seems to hold.
struct RecordCounts {
    std::size_t entries = 0;
    std::size_t groups = 0;
};
RecordCounts CountCompleteRecords(GADReader in) {
    in.CountOnly();
    RecordCounts counts;
    tag_LSTK_MYFAX entry{};
    tag_LSTK_MYFAX_GROUP group{};
    for (std::uint16_t tag = 0; in.ReadUnit(tag);) {
        if (tag == kGADTagMyFax && ReadRecord(in, entry)) {
            ++counts.entries;
        } else if (tag == kGADTagMyFaxGroup && ReadRecord(in, group)) {
            ++counts.groups;
        } else {
            break;
        }
    }
    return counts;
}

// Tens of megabytes of records are written once, right after they are reserved: in pages of
// 2 MiB, where the system offers them, they cost a few dozen page faults, not thousands.
void AskForHugePages(const void* begin, const void* end) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

template <class Record>
void Reserve(LSTKDATA& set, std::size_t count) {
    std::vector<Record>& records = set.Records<Record>();
    const std::int64_t room =
        std::int64_t{set.Limit<Record>()} - static_cast<std::int64_t>(records.size());
    if (room > 0) records.reserve(records.size() + std::min<std::size_t>(count, room));
    AskForHugePages(records.data() + records.size(), records.data() + records.capacity());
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

// The ids of the records a set holds, to which a read adds those it appends: read while the
// records are at hand, not gathered from tens of megabytes of them afterwards.
template <class Record>
std::vector<std::uint16_t> HeldIds(const std::vector<Record>& records, std::size_t toCome) {
    std::vector<std::uint16_t> ids;
    ids.reserve(records.size() + toCome);
    for (const Record& record : records) ids.push_back(record.id);
    return ids;
}

// Logs every pair of the ids that are equal, by ascending id; repeated ids are kept. Only the
// repeats are sorted: an id met n times is repeated n - 1 times and has n (n - 1) / 2 pairs.
void LogIdConflicts(const std::vector<std::uint16_t>& ids, const char* summary) {
    std::bitset<std::size_t{1} << 16> seen;
    std::vector<std::uint16_t> repeats;
    for (const std::uint16_t id : ids) {
        if (seen[id]) {
            repeats.push_back(id);
        } else {
            seen[id] = true;
        }
    }
    if (repeats.empty()) return;
    std::sort(repeats.begin(), repeats.end());
    for (std::size_t run = 0, next = 0; run < repeats.size(); run = next) {
        while (next < repeats.size() && repeats[next] == repeats[run]) ++next;
        const std::size_t pairs = (next - run) * (next - run + 1) / 2;
        for (std::size_t i = 0; i < pairs; ++i)
            LSTK_LOG(kLogGADDebug, "ID conflicted. %d\n", repeats[run]);
    }
    LSTK_LOG(kLogGADFailure, "%s\n", summary);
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
    const RecordCounts counts = CountCompleteRecords(in);
    Reserve<tag_LSTK_MYFAX>(set, counts.entries);
    Reserve<tag_LSTK_MYFAX_GROUP>(set, counts.groups);
    std::vector<std::uint16_t> entryIds = HeldIds(set.Records<tag_LSTK_MYFAX>(), counts.entries);
    std::vector<std::uint16_t> groupIds =
        HeldIds(set.Records<tag_LSTK_MYFAX_GROUP>(), counts.groups);
    tag_LSTK_MYFAX spareEntry;
    tag_LSTK_MYFAX_GROUP spareGroup;
    for (std::uint16_t tag = 0; in.ReadUnit(tag);) {
        bool complete = false;
        if (tag == kGADTagMyFax) {
            complete = ReadAndAdd(in, set, spareEntry, entryIds);
        } else if (tag == kGADTagMyFaxGroup) {
            complete = ReadAndAdd(in, set, spareGroup, groupIds);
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
    LogIdConflicts(entryIds, "ReadGAD: myFax's id conflicted.");
    LogIdConflicts(groupIds, "ReadGAD: myFaxGroup's id conflicted.");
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
