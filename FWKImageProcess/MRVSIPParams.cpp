/*
 * Derives pixel, row and page sizes from the page parameters; a product with width or height that
 * overflows yields no sizes instead of a wrapped number.
 */
#include "FWKImageProcess/MRVSIPParams.h"

namespace {

std::optional<std::uint64_t> product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) return std::nullopt;
    return result;
}

std::optional<std::uint64_t> rowBytes(std::uint64_t width, std::uint64_t pixelBits) {
    auto bits = product(width, pixelBits);
    if (!bits) return std::nullopt;
    // The caller has already refused partial-byte pixels, so the division is exact: 1001 pixels of
    // 24 bits are 24024 bits, or 3003 bytes.
    return *bits / 8;
}

}  // namespace

std::optional<MRVSIPDerivedSizes> MRVSIPDerivedSizes::of(const MRVLIPParams& params) {
    // Widened before multiplying; two 16-bit factors then fit without an overflow check.
    const std::uint64_t pixelBits =
        std::uint64_t{params.bitsPerChannel()} * std::uint64_t{params.channelNumber()};
    if (pixelBits % 8 != 0) return std::nullopt;
    auto in = rowBytes(params.inWidth(), pixelBits);
    auto out = rowBytes(params.outWidth(), pixelBits);
    if (!in || !out) return std::nullopt;
    auto expected = product(*out, params.outHeight());
    // The rows handed to the chain must fit in memory as a whole page too (rotation keeps one).
    auto inputPage = product(*in, params.inHeight());
    if (!expected || !inputPage) return std::nullopt;
    return MRVSIPDerivedSizes{pixelBits / 8, *in, *out, *expected};
}
