/*
 * Scrambles bytes by XOR with a repeating four-byte key and converts bytes to and from Base64
 * text, behind a C interface that returns QTR status codes. The scramble undoes itself when run
 * again with the same key, so one function serves both directions. The steps are separate: to get
 * scrambled text a caller hands the scrambled bytes to the encoder, and on the way back decodes
 * first. Callers own the buffers, and the two converters report the size they need when the
 * capacity is 0 or too small.
 */
#include "QTRLib/library/qtrenclib.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "Logger/Logger.h"

namespace {

// Used when MFP_QTR_KEY is not set. Scrambled data comes back only under the key it was made with,
// so other bytes here would make existing default-key data unreadable.
constexpr std::array<unsigned char, 4> kDefaultKey = {'k', 'q', 'z', 'j'};

// The key in *key; false (logged by the setting's name only) when the setting is set but not
// four bytes: a silent fall-back would scramble with a key the peers do not use.
bool scrambleKey(std::array<unsigned char, 4>* key) {
    // Read at every call so that a changed setting takes effect without a restart.
    const char* setting = std::getenv("MFP_QTR_KEY");
    if (setting == nullptr) {
        *key = kDefaultKey;
        return true;
    }
    // An empty setting has length 0 and is refused here too. The check also keeps the copy below
    // within the setting's text.
    if (std::strlen(setting) != key->size()) {
        MRV_LOG_ERROR("the setting MFP_QTR_KEY is not a key of 4 bytes");
        return false;
    }
    std::memcpy(key->data(), setting, key->size());
    return true;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// These marks lie above 63, the highest six-bit code, so they cannot be mistaken for one.
constexpr unsigned char kInvalid = 0xFF;
constexpr unsigned char kSpace = 0xFE;
constexpr unsigned char kPad = 0xFD;

constexpr std::array<unsigned char, 256> makeDecodeTable() {
    std::array<unsigned char, 256> table{};
    for (auto& v : table) v = kInvalid;
    // Stops at 64 to leave out the terminating zero of kAlphabet.
    for (unsigned i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = kSpace;
    table['='] = kPad;
    return table;
}

constexpr std::array<unsigned char, 256> kDecode = makeDecodeTable();

}  // namespace

extern "C" {

std::int32_t QtrEncrypt(const unsigned char* input, std::int32_t inputLength, unsigned char* output,
                        std::int32_t* outLength, std::int32_t capacity) {
    if (input == nullptr || output == nullptr || outLength == nullptr) return QTR_ERR_NULL_POINTER;
    if (inputLength <= 0 || capacity <= 0) return QTR_ERR_RANGE;
    std::array<unsigned char, 4> key{};
    const mfp::WipeOnExit wipeKey(key);
    if (!scrambleKey(&key)) return QTR_ERR_KEY_SETTING;
    *outLength = 0;
    // pos moves in steps of four, so byte n meets key byte n % 4. Capacity is checked per group: 6
    // bytes into a capacity of 5 write the first four, leave *outLength at 4 and return
    // QTR_ERR_CAPACITY.
    for (std::int32_t pos = 0; pos < inputLength; pos += 4) {
        const std::int32_t group = inputLength - pos < 4 ? inputLength - pos : 4;
        if (group > capacity - *outLength) return QTR_ERR_CAPACITY;
        for (std::int32_t i = 0; i < group; ++i) output[pos + i] = input[pos + i] ^ key[i];
        *outLength += group;
    }
    return QTR_OK;
}

std::int32_t QtrBinToB64(const unsigned char* input, std::int32_t inputLength, char* output,
                         std::int32_t* outLength, std::int32_t capacity) {
    if (input == nullptr || outLength == nullptr || (output == nullptr && capacity != 0)) {
        return QTR_ERR_NULL_POINTER;
    }
    if (inputLength <= 0 || capacity < 0) return QTR_ERR_RANGE;
    // Each started group of three bytes takes four characters: 4 bytes give 4 * (6 / 3) = 8. Long
    // input can push the result past 32 bits, hence the wider type. No terminating zero is counted
    // or written.
    const std::int64_t needed = 4 * ((static_cast<std::int64_t>(inputLength) + 2) / 3);
    if (needed > INT32_MAX) return QTR_ERR_RANGE;
    if (capacity == 0 || capacity < needed) {
        *outLength = static_cast<std::int32_t>(needed);
        return QTR_ERR_CAPACITY;
    }
    char* out = output;
    std::int32_t pos = 0;
    for (; inputLength - pos >= 3; pos += 3) {
        const std::uint32_t v = (std::uint32_t{input[pos]} << 16) |
                                (std::uint32_t{input[pos + 1]} << 8) | input[pos + 2];
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 0x3F];
        out[2] = kAlphabet[(v >> 6) & 0x3F];
        out[3] = kAlphabet[v & 0x3F];
        out += 4;
    }
    const std::int32_t rest = inputLength - pos;
    if (rest > 0) {
        // With one byte left, 0x4D, v is 0x4D0000, the codes are 19 and 16, and the output is
        // TQ==.
        std::uint32_t v = std::uint32_t{input[pos]} << 16;
        if (rest == 2) v |= std::uint32_t{input[pos + 1]} << 8;
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 0x3F];
        out[2] = rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=';
        out[3] = '=';
        out += 4;
    }
    *outLength = static_cast<std::int32_t>(out - output);
    return QTR_OK;
}

std::int32_t QtrB64ToBin(const char* input, std::int32_t inputLength, unsigned char* output,
                         std::int32_t* outLength, std::int32_t capacity) {
    if (input == nullptr || outLength == nullptr || (output == nullptr && capacity != 0)) {
        return QTR_ERR_NULL_POINTER;
    }
    if (inputLength < 1 || capacity < 0 || inputLength % 4 != 0) return QTR_ERR_RANGE;
    std::int32_t pads = 0;
    while (pads < 2 && input[inputLength - 1 - pads] == '=') ++pads;
    // An upper bound, since white space counts in inputLength: TQ== needs 3 - 2 = 1 byte, while
    // TWFu followed by four newlines asks for 6 and yields 3.
    const std::int32_t needed = inputLength / 4 * 3 - pads;
    if (capacity == 0 || capacity < needed) {
        *outLength = needed;
        return QTR_ERR_CAPACITY;
    }

    *outLength = 0;
    std::int32_t pos = 0;
    const auto nextCode = [&](unsigned char& code) {
        // Skips white space; false at the end of the text.
        while (pos < inputLength && input[pos] != '\0') {
            code = kDecode[static_cast<unsigned char>(input[pos++])];
            if (code != kSpace) return true;
        }
        return false;
    };
    const auto put = [&](unsigned char byte) {
        if (*outLength >= capacity) return false;
        output[(*outLength)++] = byte;
        return true;
    };

    for (;;) {
        unsigned char c[4];
        int have = 0;
        while (have < 4 && nextCode(c[have])) {
            // Padding can stand only in the third or fourth place of a group. On this error
            // *outLength keeps the count of bytes already written.
            if (c[have] == kInvalid || (c[have] == kPad && have < 2)) return QTR_ERR_BAD_INPUT;
            if (c[have] == kPad) break;
            ++have;
        }
        // A group gives one byte per complete character beyond the first.
        if (have >= 2 && !put(static_cast<unsigned char>((c[0] << 2) | (c[1] >> 4)))) {
            return QTR_ERR_CAPACITY;
        }
        // The cast drops the high bits of c[1], which the byte before has already taken.
        if (have >= 3 && !put(static_cast<unsigned char>((c[1] << 4) | (c[2] >> 2)))) {
            return QTR_ERR_CAPACITY;
        }
        if (have == 4 && !put(static_cast<unsigned char>((c[2] << 6) | c[3]))) {
            return QTR_ERR_CAPACITY;
        }
        // A short group ends the text: padding, a zero byte or the end of the input.
        if (have < 4) break;
    }
    return QTR_OK;
}

// This function and the two after it offer the same operations under the QTR spelling, with
// arguments and status passed through unchanged.
std::int32_t QTREncrypt(const unsigned char* input, std::int32_t inputLength, unsigned char* output,
                        std::int32_t* outLength, std::int32_t capacity) {
    return QtrEncrypt(input, inputLength, output, outLength, capacity);
}

std::int32_t QTRBinToB64(const unsigned char* input, std::int32_t inputLength, char* output,
                         std::int32_t* outLength, std::int32_t capacity) {
    return QtrBinToB64(input, inputLength, output, outLength, capacity);
}

std::int32_t QTRB64ToBin(const char* input, std::int32_t inputLength, unsigned char* output,
                         std::int32_t* outLength, std::int32_t capacity) {
    return QtrB64ToBin(input, inputLength, output, outLength, capacity);
}

}  // extern "C"
