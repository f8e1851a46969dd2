// The passcode's scrambled form and the escape form of texts, both over bytes in the
// printer's encoding.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Common/MRVSecureWipe.h"
#include "QTRLib/library/qtrenclib.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDTextEncoding.h"
#include "VRT-CocoaPDE/common/FaxUtilities.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

constexpr std::size_t kBufferSize = 256;
constexpr std::size_t kMaxCString = 255;
constexpr std::size_t kMaxEncoded = 1023;

// Returns null for an encoding not listed here, which makes both conversions below answer with
// nothing.
const char* iconvNameOf(TextEncoding encoding) {
    switch (encoding) {
        case kTextEncodingUTF8:
            return "UTF-8";
        case kTextEncodingShiftJIS_X0213:
            return "SHIFT_JISX0213";
        case kTextEncodingISOLatin1:
            return "ISO-8859-1";
        case kTextEncodingWindowsLatin1:
            return "WINDOWS-1252";
        default:
            return nullptr;
    }
}

std::optional<std::string> toEncoding(std::string_view text, TextEncoding encoding) {
    const char* name = iconvNameOf(encoding);
    if (name == nullptr) return std::nullopt;
    return trav::convertText(text, "UTF-8", name);
}

std::optional<std::string> fromEncoding(std::string_view bytes, TextEncoding encoding) {
    const char* name = iconvNameOf(encoding);
    if (name == nullptr) return std::nullopt;
    return trav::convertText(bytes, name, "UTF-8");
}

// Reads the length from the lead byte: 0xC3 gives 2 and 0xE3 gives 3. A stray continuation byte
// counts as 1, so a caller's loop still moves forward.
std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// The characters of the text in the encoding, up to the first that does not convert or does
// not fit in `capacity` bytes.
std::string leadingBytesIn(const std::string& text, TextEncoding encoding, std::size_t capacity) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        // The length is cut to what is left, so a sequence broken off at the end of the text is
        // not read past it.
        const std::size_t length =
            std::min(utf8SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        const auto converted = toEncoding(std::string_view(text).substr(at, length), encoding);
        // Conversion goes one character at a time, so the limit cannot split a multi-byte
        // character: with one byte left, a two-byte character is dropped whole.
        if (!converted || bytes.size() + converted->size() > capacity) break;
        bytes += *converted;
        at += length;
    }
    return bytes;
}

// Clears the bytes of a buffer that held a passcode.
template <class Buffer>
void wipe(Buffer& buffer) {
    mfp::secureWipe(buffer.data(), buffer.size());
}

}  // namespace

// Converts the text to the printer's encoding, scrambles the bytes and turns them into text with
// QtrBinToB64. Nothing comes back for a missing text, for one whose first character does not
// convert, or when either library step fails.
std::optional<std::string> CreateEncryptedString(const std::optional<std::string>& text,
                                                 TextEncoding encoding) {
    if (!text) return std::nullopt;
    std::string plain = leadingBytesIn(*text, encoding, kBufferSize);
    if (plain.empty()) return std::nullopt;
    std::string scrambled(kMaxCString, '\0');
    std::int32_t scrambledLength = 0;
    const bool scrambledOk =
        QtrEncrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                   static_cast<std::int32_t>(plain.size()),
                   reinterpret_cast<unsigned char*>(scrambled.data()), &scrambledLength,
                   static_cast<std::int32_t>(kMaxCString)) == QTR_OK;
    // The readable passcode is cleared as soon as it has been scrambled, whether or not that
    // worked.
    wipe(plain);
    std::optional<std::string> result;
    char encoded[kMaxCString];
    std::int32_t encodedLength = 0;
    if (scrambledOk &&
        QtrBinToB64(reinterpret_cast<const unsigned char*>(scrambled.data()), scrambledLength,
                    encoded, &encodedLength, static_cast<std::int32_t>(sizeof encoded)) == QTR_OK) {
        result = std::string(encoded, static_cast<std::size_t>(encodedLength));
    }
    // A failed step leaves result empty and does not return early, so this wipe is reached on
    // success and failure alike.
    wipe(scrambled);
    return result;
}

std::optional<std::string> CreateDecryptedString(const std::optional<std::string>& text,
                                                 TextEncoding encoding) {
    if (!text || text->empty() || text->size() > kBufferSize) return std::nullopt;
    // The scrambled form is plain ASCII, so any higher byte is turned down before decoding starts.
    for (unsigned char c : *text) {
        if (c >= 0x80) return std::nullopt;
    }
    std::string bytes(kMaxCString, '\0');
    std::int32_t length = 0;
    std::optional<std::string> result;
    // Undoes CreateEncryptedString in reverse order. The second step calls QtrEncrypt again, since
    // the same function both scrambles and restores, and it works in place with bytes as input and
    // output.
    if (QtrB64ToBin(text->data(), static_cast<std::int32_t>(text->size()),
                    reinterpret_cast<unsigned char*>(bytes.data()), &length,
                    static_cast<std::int32_t>(kMaxCString)) == QTR_OK &&
        QtrEncrypt(reinterpret_cast<const unsigned char*>(bytes.data()), length,
                   reinterpret_cast<unsigned char*>(bytes.data()), &length,
                   static_cast<std::int32_t>(kMaxCString)) == QTR_OK) {
        // The encoding must be the one used for scrambling, or the restored bytes are read as
        // other characters.
        result = fromEncoding(std::string_view(bytes.data(), static_cast<std::size_t>(length)),
                              encoding);
    }
    wipe(bytes);
    return result;
}

// Returns the text unchanged unless its bytes include a comma, apostrophe, backslash or slash.
// Otherwise each byte becomes a slash and its signed decimal value: "a,b" gives "/97/44/98", and
// the byte 0xE9 gives "/-23".
std::optional<std::string> CopyEncodedString(const std::optional<std::string>& text,
                                             TextEncoding encoding) {
    if (!text) return std::nullopt;
    const auto bytes = toEncoding(*text, encoding);
    if (!bytes || bytes->size() > kMaxCString || bytes->find('\0') != std::string::npos) {
        std::fputs("CopyEncodedString : CFStringGetCString failed.\n", stderr);
        return std::nullopt;
    }
    // The search runs over converted bytes, so a Shift JIS character whose second byte is 0x5C
    // also brings on the escape form.
    if (bytes->find_first_of(",'\\/") == std::string::npos) return text;
    std::string encoded;
    for (char byte : *bytes) {
        const std::string value = std::to_string(static_cast<signed char>(byte));
        // Stops before a number that would not fit whole. With five characters a byte, as in
        // "/-128", 204 bytes take 1020 and the next would need 1025.
        if (encoded.size() + 1 + value.size() > kMaxEncoded) break;
        encoded += '/';
        encoded += value;
    }
    return encoded;
}

std::optional<std::string> CopyDecodedString(const std::optional<std::string>& text,
                                             TextEncoding encoding) {
    if (!text) {
        std::fputs("CopyDecodedString : an argument is NULL.\n", stderr);
        return std::nullopt;
    }
    // A leading slash marks the escape form. The encoder escapes any text with a slash in it, so
    // "/a" is stored as "/47/97" and cannot be mistaken for plain text.
    if (text->empty() || text->front() != '/') return text;
    const auto bytes = toEncoding(*text, encoding);
    if (!bytes || bytes->size() > kMaxCString || bytes->find('\0') != std::string::npos) {
        std::fputs("CopyDecodedString : CFStringGetCString failed.\n", stderr);
        return std::nullopt;
    }
    // A lone slash has no number after it and is kept as text.
    if (bytes->size() < 2) return fromEncoding(*bytes, encoding);
    std::string decoded;
    std::size_t at = 0;
    while (at < bytes->size()) {
        const std::size_t from = bytes->find_first_not_of('/', at);
        if (from == std::string::npos) break;
        // The last number has no slash behind it; find then gives npos, which min turns into the
        // end of the text.
        const std::size_t end = std::min(bytes->find('/', from), bytes->size());
        const int value = std::min(std::atoi(bytes->substr(from, end - from).c_str()), 255);
        // atoi gives 0 for something that is not a number, so decoding ends there and keeps what
        // came before.
        if (value == 0) break;
        // The cast brings negative values back to their byte: -23 becomes 233, or 0xE9.
        decoded += static_cast<char>(static_cast<unsigned char>(value));
        at = end;
    }
    // Converted only once the bytes are together, because one character may be spread over several
    // numbers.
    return fromEncoding(decoded, encoding);
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
