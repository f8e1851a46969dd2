/*
 * Moves texts between UTF-8 and zero-terminated UTF-16 buffers, encrypts them in whole cipher
 * blocks and orders them with digit runs taken as numbers. Encryption and decryption are a pair:
 * the padding is zero bytes and the reader stops at the first zero byte, so a text containing one
 * comes back shortened. Both refuse an unusable key before the cipher is called. For ordering,
 * numericCompare converts its texts and numericCompareUnits walks them, handing over to
 * compareDigitRuns where both have a digit. Nothing is kept between calls.
 */
#include "Contavel/Common/ContavelStringExtension.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "platform/text/Text.h"

namespace {

// Blowfish's block size in bytes, used both to round the output up and to refuse partial input.
constexpr std::size_t kBlock = 8;
// The key lengths the Blowfish schedule takes.
constexpr std::size_t kMinKey = 4;
constexpr std::size_t kMaxKey = 16;

// Shared by both directions, so a key length accepted for encrypting is accepted for decrypting
// too.
bool isUsableKey(std::span<const std::uint8_t> key) {
    return key.size() >= kMinKey && key.size() <= kMaxKey;
}

// ASCII digits only; digits of other scripts are compared as ordinary units.
bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

MRVComparisonResult order(int difference) {
    if (difference < 0) return MRVComparisonResult::OrderedAscending;
    if (difference > 0) return MRVComparisonResult::OrderedDescending;
    return MRVComparisonResult::OrderedSame;
}

// Compares the digit runs starting at a[i] and b[j] by value and moves past them.
int compareDigitRuns(std::u16string_view a, std::size_t& i, std::u16string_view b, std::size_t& j) {
    while (i < a.size() && a[i] == u'0') ++i;
    while (j < b.size() && b[j] == u'0') ++j;
    // Leading zeros are already skipped, so "007" and "7" compare as equal and a run of zeros has
    // length 0, below any other value.
    const std::size_t startA = i, startB = j;
    while (i < a.size() && isDigit(a[i])) ++i;
    while (j < b.size() && isDigit(b[j])) ++j;
    const std::size_t lengthA = i - startA, lengthB = j - startB;
    // Without leading zeros the longer run is the larger number, as with 100 and 99; equal lengths
    // compare digit by digit. No integer is built, so long runs cannot overflow.
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    return a.substr(startA, lengthA).compare(b.substr(startB, lengthB));
}

}  // namespace

std::optional<std::string> stringWithNullTerminatedCharacters(const char16_t* buffer) {
    if (buffer == nullptr) return std::nullopt;
    // The view's length is found by searching for the zero unit, so the buffer must contain one.
    return platform::text::utf8FromUtf16(std::u16string_view(buffer));
}

std::optional<std::string> initWithNullTerminatedCharacters(const char16_t* buffer) {
    return stringWithNullTerminatedCharacters(buffer);
}

void getNullTerminatedCharacters_bufferSize(const std::string& text, char16_t* buffer,
                                            std::size_t size) {
    if (buffer == nullptr || size == 0) return;
    const std::u16string units = platform::text::utf16FromUtf8(text);
    // One unit is held back for the terminator: "abcdef" with size 4 copies three units and puts
    // the zero at index 3. Units behind it are left as they were.
    const std::size_t count = std::min(units.size(), size - 1);
    std::copy_n(units.begin(), count, buffer);
    buffer[count] = 0;
}

std::optional<std::vector<std::uint8_t>> encryptedDataUsingKey(const std::string& text,
                                                               std::span<const std::uint8_t> key) {
    if (!isUsableKey(key)) return std::nullopt;
    // Comes after the key check, so a bad key is refused even for the empty text.
    if (text.empty()) return std::vector<std::uint8_t>();
    // Rounds up to whole blocks: 9 bytes give 16, while 8 stay 8 and gain no extra block.
    std::vector<std::uint8_t> out((text.size() + kBlock - 1) / kBlock * kBlock);
    const comKorvalenNdLoomfieldScannerMRVAddressBookCommon facade;
    const std::uint32_t written = facade.Lstk_Encode_inKeyLen_outByte_inByte_inSize(
        key.data(), static_cast<std::uint32_t>(key.size()), out.data(),
        reinterpret_cast<const std::uint8_t*>(text.data()),
        static_cast<std::uint32_t>(text.size()));
    // A count other than the full padded length means the encoder did not do its work, so no
    // partial result is handed out.
    if (written != out.size()) return std::nullopt;
    return out;
}

std::optional<std::string> stringWithEncryptedData_key(std::span<const std::uint8_t> data,
                                                       std::span<const std::uint8_t> key) {
    // The decoder deciphers a whole last block: a partial one would be read past its end.
    if (data.size() % kBlock != 0 || !isUsableKey(key)) return std::nullopt;
    if (data.empty()) return std::string();
    std::vector<std::uint8_t> plain(data.size());
    const comKorvalenNdLoomfieldScannerMRVAddressBookCommon facade;
    facade.Lstk_Decode_inKeyLen_outByte_inByte_inSize(
        key.data(), static_cast<std::uint32_t>(key.size()), plain.data(), data.data(),
        static_cast<std::uint32_t>(data.size()));
    const auto* chars = reinterpret_cast<const char*>(plain.data());
    // The bound matters when the text fills its last block: "12345678" has no zero byte behind it,
    // and the search must end with the buffer.
    const std::string_view view(chars, strnlen(chars, plain.size()));
    std::optional<std::string> text;
    if (platform::text::isValidUtf8(view)) text = std::string(view);
    // The view points into this buffer, so checking and copying the text must come before the
    // wipe.
    mfp::secureWipe(plain);
    return text;
}

std::optional<std::string> initWithEncryptedData_key(std::span<const std::uint8_t> data,
                                                     std::span<const std::uint8_t> key) {
    return stringWithEncryptedData_key(data, key);
}

MRVComparisonResult numericCompare(const std::string& text, const std::string& other) {
    return numericCompareUnits(platform::text::utf16FromUtf8(text),
                               platform::text::utf16FromUtf8(other));
}

MRVComparisonResult numericCompareUnits(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            if (const int runs = compareDigitRuns(a, i, b, j); runs != 0) return order(runs);
            // compareDigitRuns has already moved both positions past the runs; stepping on as well
            // would skip a unit.
            continue;
        }
        if (a[i] != b[j]) return order(a[i] < b[j] ? -1 : 1);
        ++i;
        ++j;
    }
    // At least one text is used up here, and the one with units left sorts later: "ab" against
    // "abc" gives 0 - 1, ascending.
    return order((i < a.size()) - (j < b.size()));
}
