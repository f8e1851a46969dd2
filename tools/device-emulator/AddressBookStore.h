// The emulated device's address book: per record kind (info id) the records as the raw bytes
// that the address-book commands move. Records of the numbered kinds (0 to 4) are kept in
// record-number order; the subject, body and lock information are one record each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace device_emulator {

using Bytes = std::vector<std::uint8_t>;

// Operation statuses of the address-book replies.
inline constexpr std::uint8_t kPabOk = 0x00;
inline constexpr std::uint8_t kPabAuthError = 0x81;
inline constexpr std::uint8_t kPabIllegalRequest = 0x84;
inline constexpr std::uint8_t kPabConsistencyError = 0x85;
inline constexpr std::uint8_t kPabChecksumError = 0x86;

class AddressBookStore {
public:
    static constexpr std::uint8_t kKinds = 8;       // info ids 0 to 7
    static constexpr std::uint8_t kImageKinds = 7;  // the kinds a bulk image carries

    AddressBookStore();

    // The default maximum entries of a kind; limit() is this book's, which a model may change.
    static std::uint16_t capacity(std::uint8_t infoId);
    std::uint16_t limit(std::uint8_t infoId) const;
    void setLimit(std::uint8_t infoId, std::uint16_t limit);
    // Size of the record at the head of data, or none when it does not fit.
    static std::optional<std::size_t> recordSize(std::uint8_t infoId,
                                                 std::span<const std::uint8_t> data);
    // Splits count records of a kind off the head of data; none when they do not fit or are
    // malformed. *used receives the bytes taken.
    static std::optional<std::vector<Bytes>> splitRecords(std::uint8_t infoId, std::uint16_t count,
                                                          std::span<const std::uint8_t> data,
                                                          std::size_t* used);

    const std::vector<Bytes>& records(std::uint8_t infoId) const { return kinds_.at(infoId); }
    // The records of a numbered kind whose numbers lie in [start, start + count); the one
    // record of the other kinds.
    std::vector<Bytes> range(std::uint8_t infoId, std::uint16_t start, std::uint16_t count) const;

    // Writes records (a record with a known number replaces it). Status as in the replies;
    // nothing changes on failure.
    std::uint8_t put(std::uint8_t infoId, const std::vector<Bytes>& records);
    // Deletes and writes in one step; nothing changes on failure.
    std::uint8_t removeAndPut(std::uint8_t infoId, const std::vector<std::uint16_t>& numbers,
                              const std::vector<Bytes>& records);

    // The bulk image: header 1 (version 3, no checksum) and one section per kind.
    Bytes image() const;
    // Replaces kinds 0 to 6 from a bulk image; checks its checksum when header 1 has one.
    std::uint8_t loadImage(std::span<const std::uint8_t> image);

    // The file form is the bulk image.
    bool loadFile(const std::string& path, std::string* error);
    bool saveFile(const std::string& path, std::string* error) const;

private:
    std::vector<std::vector<Bytes>> kinds_;
    std::array<std::uint16_t, kKinds> limits_{};
};

std::uint16_t readBe16(const std::uint8_t* p);
std::uint32_t readBe32(const std::uint8_t* p);
void appendBe16(Bytes& out, std::uint16_t v);
void appendBe32(Bytes& out, std::uint32_t v);
// Sum of the big-endian 16-bit words with 32-bit wrap-around; a last odd byte is ignored.
std::uint32_t wordChecksum(std::span<const std::uint8_t> data);

}  // namespace device_emulator
