/*
 * Holds an address book in memory as raw big-endian records, one list per info id, and converts it
 * to and from the bulk image that also serves as the file format. Incoming bytes are cut into
 * records by splitRecords(), which asks recordSize() where each one ends; after that the code
 * reads record numbers without checking lengths again. Changes are made on a copy of the list,
 * checked by consistent() and only then moved in, so a refused change leaves the book as it was.
 * The limits set through setLimit() apply to these checks, so they must be in place before records
 * are written or loaded.
 */
#include "tools/device-emulator/AddressBookStore.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace device_emulator {
namespace {

// Fixed record sizes by info id; 0 marks the group kinds (38 + 2n bytes).
constexpr std::size_t kRecordSize[AddressBookStore::kKinds] = {102, 0, 370, 90, 0, 52, 202, 4};
constexpr std::uint16_t kCapacity[AddressBookStore::kKinds] = {100, 10, 32, 200, 6, 1, 1, 1};
// Member limits and member-count offsets of the two group kinds.
constexpr std::uint16_t kEmailGroupMembers = 10;
constexpr std::uint16_t kFaxGroupMembers = 200;
// Order of the kinds in a bulk image.
constexpr std::uint8_t kImageOrder[AddressBookStore::kImageKinds] = {0, 3, 4, 1, 2, 5, 6};

bool numbered(std::uint8_t infoId) { return infoId <= 4; }

std::uint16_t recordNumber(const Bytes& record) { return readBe16(record.data()); }

// Checks the numbers and the capacity of a kind after a change.
bool consistent(std::uint8_t infoId, const std::vector<Bytes>& records, std::uint16_t limit) {
    // The whole list is checked, not just the new records. If a limit is lowered below a stored
    // number, writes to that kind are refused until that record is deleted.
    if (records.size() > limit) return false;
    if (!numbered(infoId)) return true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint16_t number = recordNumber(records[i]);
        if (number == 0 || number > limit) return false;
        // Comparing neighbours finds duplicates only because the callers sort the list first.
        if (i > 0 && recordNumber(records[i - 1]) == number) return false;
    }
    return true;
}

void sortByNumber(std::vector<Bytes>& records) {
    std::stable_sort(records.begin(), records.end(), [](const Bytes& a, const Bytes& b) {
        return recordNumber(a) < recordNumber(b);
    });
}

Bytes emptySingle(std::uint8_t infoId) { return Bytes(kRecordSize[infoId], 0); }

}  // namespace

std::uint16_t readBe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
std::uint32_t readBe32(const std::uint8_t* p) {
    // Each byte is widened to unsigned 32 bits before the shift; as a plain int, a first byte of
    // 0x80 or more would be shifted into the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}
void appendBe16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void appendBe32(Bytes& out, std::uint32_t v) {
    appendBe16(out, static_cast<std::uint16_t>(v >> 16));
    appendBe16(out, static_cast<std::uint16_t>(v));
}

std::uint32_t wordChecksum(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    // Testing i + 1 against the size avoids subtracting from a size of zero. Bytes 01 02 03 04 05
    // give 0x0102 + 0x0304 = 0x0406, and the 05 is left out.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) sum += readBe16(data.data() + i);
    return sum;
}

AddressBookStore::AddressBookStore() : kinds_(kKinds) {
    for (std::uint8_t id = 0; id < kKinds; ++id) limits_[id] = capacity(id);
    // The unnumbered kinds hold one zero-filled record from the start, so range() and image() have
    // something to return before the first write.
    for (std::uint8_t id = 5; id < kKinds; ++id) kinds_[id].push_back(emptySingle(id));
}

std::uint16_t AddressBookStore::capacity(std::uint8_t infoId) {
    return infoId < kKinds ? kCapacity[infoId] : 0;
}

std::uint16_t AddressBookStore::limit(std::uint8_t infoId) const {
    return infoId < kKinds ? limits_[infoId] : 0;
}

void AddressBookStore::setLimit(std::uint8_t infoId, std::uint16_t limit) {
    if (infoId < kKinds) limits_[infoId] = limit;
}

std::optional<std::size_t> AddressBookStore::recordSize(std::uint8_t infoId,
                                                        std::span<const std::uint8_t> data) {
    if (infoId >= kKinds) return std::nullopt;
    std::size_t size = kRecordSize[infoId];
    if (size == 0) {
        // Both possible count offsets, 2 and 36, lie inside these 38 bytes, so the count can be
        // read once this check has passed.
        if (data.size() < 38) return std::nullopt;
        // The e-mail group keeps its member count before the name, the fax group after it.
        const std::uint16_t members = readBe16(data.data() + (infoId == 1 ? 2 : 36));
        if (members > (infoId == 1 ? kEmailGroupMembers : kFaxGroupMembers)) return std::nullopt;
        // An e-mail group with 3 members takes 38 + 2 * 3 = 44 bytes.
        size = 38 + 2 * std::size_t{members};
    }
    if (data.size() < size) return std::nullopt;
    return size;
}

std::optional<std::vector<Bytes>> AddressBookStore::splitRecords(std::uint8_t infoId,
                                                                 std::uint16_t count,
                                                                 std::span<const std::uint8_t> data,
                                                                 std::size_t* used) {
    std::vector<Bytes> records;
    std::size_t pos = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        // recordSize() accepts only a record that fits in the rest, so pos cannot pass the end and
        // subspan() stays valid. A count of 0 gives an empty list with 0 bytes used.
        const auto size = recordSize(infoId, data.subspan(pos));
        if (!size) return std::nullopt;
        records.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(pos),
                             data.begin() + static_cast<std::ptrdiff_t>(pos + *size));
        pos += *size;
    }
    if (used != nullptr) *used = pos;
    return records;
}

std::vector<Bytes> AddressBookStore::range(std::uint8_t infoId, std::uint16_t start,
                                           std::uint16_t count) const {
    if (infoId >= kKinds) return {};
    if (!numbered(infoId)) return kinds_[infoId];
    std::vector<Bytes> out;
    // The end is computed in 32 bits: start 65535 with count 2 gives 65537, where 16 bits would
    // wrap to 1 and match nothing.
    const std::uint32_t end = std::uint32_t{start} + count;
    for (const auto& record : kinds_[infoId]) {
        const std::uint16_t number = recordNumber(record);
        if (number >= start && number < end) out.push_back(record);
    }
    return out;
}

std::uint8_t AddressBookStore::put(std::uint8_t infoId, const std::vector<Bytes>& records) {
    return removeAndPut(infoId, {}, records);
}

std::uint8_t AddressBookStore::removeAndPut(std::uint8_t infoId,
                                            const std::vector<std::uint16_t>& numbers,
                                            const std::vector<Bytes>& records) {
    if (infoId >= kKinds) return kPabIllegalRequest;
    std::vector<Bytes> next = kinds_[infoId];
    if (numbered(infoId)) {
        // Deletions come before writes, so a number found in both lists ends up with the new
        // record. Deleting a number that is not stored is no error.
        for (const std::uint16_t number : numbers) {
            std::erase_if(next, [&](const Bytes& r) { return recordNumber(r) == number; });
        }
        for (const auto& record : records) {
            const std::uint16_t number = recordNumber(record);
            // When the same number comes twice in one call, the later record replaces the earlier.
            // loadImage() differs: it refuses such a duplicate.
            std::erase_if(next, [&](const Bytes& r) { return recordNumber(r) == number; });
            next.push_back(record);
        }
        sortByNumber(next);
    } else {
        // An unnumbered kind cannot be deleted from and takes one record at most. With no record
        // given, the stored one stays.
        if (!numbers.empty() || records.size() > 1) return kPabConsistencyError;
        if (!records.empty()) next = records;
    }
    if (!consistent(infoId, next, limit(infoId))) return kPabConsistencyError;
    kinds_[infoId] = std::move(next);
    return kPabOk;
}

Bytes AddressBookStore::image() const {
    Bytes out;
    appendBe16(out, kImageKinds);
    out.push_back(3);  // block format version
    // These bytes bring the header to 2 + 1 + 11 = 14. The first of them is the checksum flag that
    // loadImage() tests, so zero marks an image without a checksum.
    out.insert(out.end(), 11, 0);
    for (const std::uint8_t id : kImageOrder) {
        out.push_back(1);
        out.push_back(id);
        appendBe16(out, 0);
        appendBe16(out, static_cast<std::uint16_t>(kinds_[id].size()));
        for (const auto& record : kinds_[id]) out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

std::uint8_t AddressBookStore::loadImage(std::span<const std::uint8_t> image) {
    if (image.size() < 14) return kPabIllegalRequest;
    const std::uint16_t sections = readBe16(image.data());
    // The sum covers what follows the 14-byte header, so the stored checksum at bytes 10 to 13 is
    // not part of it.
    if (image[3] == 1 && readBe32(image.data() + 10) != wordChecksum(image.subspan(14))) {
        return kPabChecksumError;
    }
    std::vector<std::vector<Bytes>> next(kKinds);
    // The new book starts with defaults: a numbered kind absent from the image ends up empty, the
    // subject and body kinds become zero-filled, and kind 7 is carried over because images do not
    // hold it.
    next[5].push_back(emptySingle(5));
    next[6].push_back(emptySingle(6));
    next[7] = kinds_[7];
    std::size_t pos = 14;
    for (std::uint16_t s = 0; s < sections; ++s) {
        // pos is at most the image size here, so the subtraction cannot wrap.
        if (image.size() - pos < 6) return kPabIllegalRequest;
        const std::uint8_t infoType = image[pos];
        const std::uint8_t infoId = image[pos + 1];
        const std::uint16_t count = readBe16(image.data() + pos + 4);
        pos += 6;
        if (infoType != 1 || infoId >= kImageKinds) return kPabIllegalRequest;
        std::size_t used = 0;
        auto records = splitRecords(infoId, count, image.subspan(pos), &used);
        if (!records) return kPabIllegalRequest;
        pos += used;
        // An empty section for an unnumbered kind keeps the zero-filled default, so the kind still
        // has its one record.
        if (!numbered(infoId) && records->empty()) continue;
        next[infoId] = std::move(*records);
        // Sorting has to come before the check, which finds duplicates only between neighbours.
        if (numbered(infoId)) sortByNumber(next[infoId]);
        if (!consistent(infoId, next[infoId], limit(infoId))) return kPabConsistencyError;
    }
    kinds_ = std::move(next);
    return kPabOk;
}

bool AddressBookStore::loadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) *error = "cannot open " + path;
        return false;
    }
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::uint8_t status = loadImage(bytes);
    if (status != kPabOk && error != nullptr) {
        *error = path + ": not a valid address-book image";
    }
    return status == kPabOk;
}

bool AddressBookStore::saveFile(const std::string& path, std::string* error) const {
    // Written beside the target and renamed, so a failed write keeps the old file.
    const std::string temporary = path + ".tmp";
    const Bytes bytes = image();
    bool ok = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the last buffered bytes, so the stream state is read afterwards to catch
        // a write that fails only at that point.
        out.close();
        ok = static_cast<bool>(out);
    }
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        if (error != nullptr) *error = "cannot write " + path;
    }
    return ok;
}

}  // namespace device_emulator
