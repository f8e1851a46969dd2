// The editor's string helpers: zero-terminated UTF-16 buffers, text encrypted under a caller's
// key, and the order of texts with numbers in them. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

// The units of the buffer up to, not including, its first zero unit; none for no buffer.
std::optional<std::string> stringWithNullTerminatedCharacters(const char16_t* buffer);
std::optional<std::string> initWithNullTerminatedCharacters(const char16_t* buffer);

// The first min(UTF-16 length, size - 1) units of the text, then a zero unit; `size` counts
// units. Nothing is written for no buffer or a size of 0.
void getNullTerminatedCharacters_bufferSize(const std::string& text, char16_t* buffer,
                                            std::size_t size);

// The text's UTF-8 bytes, Blowfish ECB under `key` with the last block zero-padded: the length
// rounded up to whole 8-byte blocks (empty for the empty text). None for a key the cipher
// refuses (4 to 16 bytes are taken).
std::optional<std::vector<std::uint8_t>> encryptedDataUsingKey(const std::string& text,
                                                               std::span<const std::uint8_t> key);

// The text of data made by encryptedDataUsingKey, up to its first zero byte. None for data that
// is not whole 8-byte blocks, a key the cipher refuses or a text that is not UTF-8.
std::optional<std::string> stringWithEncryptedData_key(std::span<const std::uint8_t> data,
                                                       std::span<const std::uint8_t> key);
std::optional<std::string> initWithEncryptedData_key(std::span<const std::uint8_t> data,
                                                     std::span<const std::uint8_t> key);

// Literal order, but runs of decimal digits compare by their value: "9" before "10".
MRVComparisonResult numericCompare(const std::string& text, const std::string& other);
// The same on UTF-16 units, for callers that convert their keys once.
MRVComparisonResult numericCompareUnits(std::u16string_view a, std::u16string_view b);
