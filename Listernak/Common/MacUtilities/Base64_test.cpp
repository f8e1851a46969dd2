/*
 * Checks the length formulas, the encoder and the decoder against fixed strings and against
 * OpenSSL's EVP_EncodeBlock, which writes the same alphabet without line breaks. The two helpers
 * size a buffer with the length functions, then shrink it to the count the coder returns, so a
 * wrong count shows up as a wrong size or content. Round trips decode the OpenSSL text, because
 * the decoder stops at the encoder's first line break.
 */
#include "Listernak/Common/MacUtilities/Base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

using namespace MacUtilities;

// The buffer has exactly the predicted size, so a prediction that is too small makes the encoder
// return 0 and the result comes back empty.
std::string Encode(const std::vector<std::uint8_t>& bytes) {
    std::string out(Base64EncodedSize(bytes.size()), '\0');
    out.resize(Base64Encode(out.data(), out.size(), bytes.data(), bytes.size()));
    return out;
}

// The length formula gives at least 1, so the buffer has storage even for empty text; the resize
// drops the spare bytes.
std::vector<std::uint8_t> Decode(const std::string& text) {
    std::vector<std::uint8_t> out(Base64DecodeLength(text.data(), text.size()));
    out.resize(Base64Decode(out.data(), text.data(), text.size()));
    return out;
}

TEST(Base64, LengthFormulas) {
    EXPECT_EQ(Base64EncodeLength(0), 1u);
    EXPECT_EQ(Base64EncodeLength(1), 5u);
    EXPECT_EQ(Base64EncodeLength(3), 5u);
    // (4 + 2) / 3 = 2 groups of four characters, plus the terminator: 9.
    EXPECT_EQ(Base64EncodeLength(4), 9u);
    EXPECT_EQ(Base64DecodeLength("", 0), 1u);
    EXPECT_EQ(Base64DecodeLength("QUJD", 4), 4u);
    EXPECT_EQ(Base64DecodeLength("QUI=", 4), 4u);    // three characters before the "="
    EXPECT_EQ(Base64DecodeLength("QU\nJD", 5), 4u);  // the run stops at the line break
}

// Every length around the 48-byte line, checked against the crypto library's own block coder.
TEST(Base64, EncoderWritesLineBreaksAndRoundTrips) {
    for (std::size_t n : {1u, 2u, 3u, 47u, 48u, 49u, 96u, 97u, 1000u}) {
        std::vector<std::uint8_t> bytes(n);
        // 37 is odd, so the pattern passes through all 256 byte values before it repeats.
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
        const std::string encoded = Encode(bytes);
        ASSERT_EQ(encoded.size(), Base64EncodedSize(n)) << n;

        // EVP_EncodeBlock also writes a terminating NUL, hence the + 1; its return value leaves
        // the NUL out, and the resize cuts it off.
        std::string reference(((n + 2) / 3) * 4 + 1, '\0');
        reference.resize(static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(reference.data()), bytes.data(),
                            static_cast<int>(n))));
        // Rebuilds the expected line layout: 49 bytes give 68 characters, so a line of 64 and a
        // line of 4, each with its break, 70 in total.
        std::string lines;
        for (std::size_t at = 0; at < reference.size(); at += 64)
            lines += reference.substr(at, 64) + "\n";
        EXPECT_EQ(encoded, lines) << n;

        EXPECT_EQ(Decode(reference), bytes) << n;
        // A text with line breaks decodes only up to its first one.
        if (n > 48) {
            // The first line's 64 characters carry 64 / 4 * 3 = 48 bytes.
            EXPECT_EQ(Decode(encoded).size(), 48u) << n;
        }
    }
}

TEST(Base64, EncoderRefusesADestinationTooShort) {
    const std::vector<std::uint8_t> bytes(100, 0x5A);
    // "#" is outside the Base64 alphabet, so a refused call that still wrote something would be
    // noticed. For 100 bytes the capacity passed below is 136, while the output needs 136 + 3 line
    // breaks = 139.
    std::string out(Base64EncodedSize(bytes.size()), '#');
    // The formula without line breaks is too short for the encoder's output.
    EXPECT_EQ(
        Base64Encode(out.data(), Base64EncodeLength(bytes.size()) - 1, bytes.data(), bytes.size()),
        0u);
    EXPECT_EQ(out, std::string(out.size(), '#'));
    EXPECT_EQ(Base64Encode(out.data(), out.size(), bytes.data(), bytes.size()), out.size());
}

TEST(Base64, DecoderTakesTheLeadingAlphabetRun) {
    EXPECT_EQ(Decode("QUJD"), (std::vector<std::uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(Decode("QUJDRA=="), (std::vector<std::uint8_t>{'A', 'B', 'C', 'D'}));
    EXPECT_EQ(Decode("QUJD=junk"), (std::vector<std::uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(Decode("QUI="), (std::vector<std::uint8_t>{'A', 'B'}));
    EXPECT_EQ(Decode("QQ=="), (std::vector<std::uint8_t>{'A'}));
    EXPECT_TRUE(Decode("=QUJD").empty());
    EXPECT_TRUE(Decode("").empty());
    // Large input crosses the 256-byte chunks of the reader.
    std::vector<std::uint8_t> big(5000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
    std::string text(((big.size() + 2) / 3) * 4 + 1, '\0');
    text.resize(static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(text.data()), big.data(), static_cast<int>(big.size()))));
    EXPECT_EQ(Decode(text), big);
}

}  // namespace
