/*
 * Converts bytes to base64 and back through an OpenSSL chain, a base64 filter pushed on a memory
 * sink or source. The size functions tell callers how large a buffer to bring, and the conversions
 * use them to refuse or limit their writes. Decoding takes only the leading run of alphabet
 * characters, so a "=", a space or a line break ends the text.
 */
#include "Listernak/Common/MacUtilities/Base64.h"

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace MacUtilities {

namespace {

constexpr std::size_t kLineLength = 64;
constexpr int kDecodeChunk = 256;

struct BIOFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using BIOChain = std::unique_ptr<BIO, BIOFree>;

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

std::size_t AlphabetRun(const char* text, std::size_t length) {
    std::size_t count = 0;
    while (count < length && IsAlphabet(text[count])) ++count;
    return count;
}

// The base64 filter pushed on a sink or a source; empty when either cannot be made.
BIOChain Base64Over(BIO* end) {
    if (end == nullptr) return nullptr;
    BIO* filter = BIO_new(BIO_f_base64());
    if (filter == nullptr) {
        // No chain has taken the end yet, so it is freed here.
        BIO_free(end);
        return nullptr;
    }
    return BIOChain(BIO_push(filter, end));
}

}  // namespace

// Counts the characters without line breaks, plus one: 4 bytes give 2 groups, 8 characters, so 9.
std::size_t Base64EncodeLength(std::size_t n) { return ((n + 2) / 3) * 4 + 1; }

// Adds a line break for each started line of 64: 50 bytes give 68 characters on 2 lines, so 70.
std::size_t Base64EncodedSize(std::size_t n) {
    const std::size_t characters = ((n + 2) / 3) * 4;
    return characters + (characters + kLineLength - 1) / kLineLength;
}

std::size_t Base64Encode(char* dst, std::size_t capacity, const std::uint8_t* src, std::size_t n) {
    if (n == 0) return 0;
    if (capacity < Base64EncodedSize(n) || n > static_cast<std::size_t>(INT_MAX)) return 0;
    BIOChain chain = Base64Over(BIO_new(BIO_s_mem()));
    if (!chain) return 0;
    // The flush writes out the last, incomplete group; without it the end of the text would stay
    // in the filter.
    if (BIO_write(chain.get(), src, static_cast<int>(n)) != static_cast<int>(n) ||
        BIO_flush(chain.get()) != 1) {
        return 0;
    }
    char* contents = nullptr;
    // The text still belongs to the sink, so it is copied before the chain is freed.
    const long size = BIO_get_mem_data(BIO_next(chain.get()), &contents);
    if (size < 0 || static_cast<std::size_t>(size) > capacity) return 0;
    std::memcpy(dst, contents, static_cast<std::size_t>(size));
    return static_cast<std::size_t>(size);
}

std::size_t Base64DecodeLength(const char* text, std::size_t length) {
    return ((AlphabetRun(text, length) + 3) / 4) * 3 + 1;
}

std::size_t Base64Decode(std::uint8_t* dst, const char* text, std::size_t length) {
    const std::size_t count = AlphabetRun(text, length);
    // The 3 leaves room for the padding, so the padded size still fits an int.
    if (count == 0 || count > static_cast<std::size_t>(INT_MAX) - 3) return 0;
    // The filter drops a last group without its "=", which the run has left behind: the
    // padding is put back so that padded text decodes whole.
    std::string group(text, count);
    // A run of 6 gets two "="; a run of 8 gets none, thanks to the outer remainder.
    group.append((4 - count % 4) % 4, '=');
    BIOChain chain = Base64Over(BIO_new_mem_buf(group.data(), static_cast<int>(group.size())));
    if (!chain) return 0;
    // The run has no line breaks; the filter must not wait for one.
    BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
    const std::size_t limit = Base64DecodeLength(text, length);
    std::size_t total = 0;
    std::uint8_t chunk[kDecodeChunk];
    for (;;) {
        const int got = BIO_read(chain.get(), chunk, kDecodeChunk);
        if (got <= 0) break;
        // dst must hold Base64DecodeLength bytes; the copy stops at that limit.
        const std::size_t n = std::min(static_cast<std::size_t>(got), limit - total);
        std::memcpy(dst + total, chunk, n);
        total += n;
    }
    return total;
}

}  // namespace MacUtilities
