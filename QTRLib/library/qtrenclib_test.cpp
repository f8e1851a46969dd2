/*
 * Exercises the password scrambler and the Base64 codec with fixed vectors, error cases and, for
 * 500 pseudo-random inputs, a comparison with OpenSSL. The helpers encode and decode wrap the C
 * calls in strings, while the error tests call the functions directly to control pointers, lengths
 * and capacities. The scrambling key comes from the process environment, so tests that expect the
 * built-in key need MFP_QTR_KEY to be unset when they start.
 */
#include "QTRLib/library/qtrenclib.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/syslog/SystemLog.h"

namespace {

std::string encode(const std::string& in) {
    // Twice the input plus 8 covers the 4 characters per started group of 3 bytes: one byte needs
    // 4 and gets 10.
    std::vector<char> out(in.size() * 2 + 8);
    std::int32_t len = -1;
    EXPECT_EQ(QtrBinToB64(reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<std::int32_t>(in.size()), out.data(), &len,
                          static_cast<std::int32_t>(out.size())),
              QTR_OK);
    return std::string(out.data(), len < 0 ? 0 : len);
}

// Returns the decoder's own code and fills out only on success; any error leaves out empty, so no
// partial result can be mistaken for text.
std::int32_t decode(const std::string& in, std::string& out, std::int32_t capacity = 255) {
    // The buffer has at least one byte so that data() is a real pointer even for a capacity of 0;
    // the decoder still receives the capacity unchanged.
    std::vector<unsigned char> buf(capacity > 0 ? capacity : 1);
    std::int32_t len = -1;
    const std::int32_t rc =
        QtrB64ToBin(in.data(), static_cast<std::int32_t>(in.size()), buf.data(), &len, capacity);
    out.assign(reinterpret_cast<const char*>(buf.data()), rc == QTR_OK ? len : 0);
    return rc;
}

TEST(QtrScramble, KeyAndZeroBytesAndInvolution) {
    unsigned char key[4] = {'k', 'q', 'z', 'j'};
    unsigned char out[8];
    std::int32_t len = 0;
    // XOR of the key with itself gives zeros, which proves the key bytes and their order.
    ASSERT_EQ(QtrEncrypt(key, 4, out, &len, 8), QTR_OK);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), std::vector<unsigned char>(4, 0));

    unsigned char zeros[4] = {};
    ASSERT_EQ(QTREncrypt(zeros, 4, zeros, &len, 4), QTR_OK);  // in place, capital spelling
    EXPECT_EQ(std::string(reinterpret_cast<char*>(zeros), 4), "kqzj");

    // Eleven bytes are not a multiple of the key length, so the last group has only three bytes
    // and the partial group is covered too.
    const std::string pw = "s3cret-pass";
    std::vector<unsigned char> a(pw.begin(), pw.end()), b(a.size()), c(a.size());
    ASSERT_EQ(QtrEncrypt(a.data(), 11, b.data(), &len, 11), QTR_OK);
    EXPECT_NE(a, b);
    ASSERT_EQ(QtrEncrypt(b.data(), 11, c.data(), &len, 11), QTR_OK);
    EXPECT_EQ(len, 11);
    EXPECT_EQ(a, c);
}

TEST(QtrScramble, Errors) {
    unsigned char in[5] = {1, 2, 3, 4, 5};
    unsigned char out[5] = {};
    std::int32_t len = -1;
    // The first group of four fits; the fifth byte would start a group beyond the capacity, so
    // out[4] keeps its zero.
    EXPECT_EQ(QtrEncrypt(in, 5, out, &len, 4), QTR_ERR_CAPACITY);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(out[0], 1 ^ 'k');
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(QtrEncrypt(nullptr, 5, out, &len, 5), QTR_ERR_NULL_POINTER);
    EXPECT_EQ(QtrEncrypt(in, 5, nullptr, &len, 5), QTR_ERR_NULL_POINTER);
    EXPECT_EQ(QtrEncrypt(in, 5, out, nullptr, 5), QTR_ERR_NULL_POINTER);
    EXPECT_EQ(QtrEncrypt(in, 0, out, &len, 5), QTR_ERR_RANGE);
    // A capacity of 0 is a range error here, whereas the Base64 functions treat it as a question
    // for the needed size.
    EXPECT_EQ(QtrEncrypt(in, 5, out, &len, 0), QTR_ERR_RANGE);
}

TEST(QtrScramble, KeyComesFromSetting) {
    unsigned char zeros[4] = {};
    unsigned char out[4];
    std::int32_t len = 0;
    unsetenv("MFP_QTR_KEY");
    ASSERT_EQ(QtrEncrypt(zeros, 4, out, &len, 4), QTR_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "kqzj");
    // The setting takes effect on the next call within the same process, so the key must not be
    // cached.
    ASSERT_EQ(setenv("MFP_QTR_KEY", "ABCD", 1), 0);
    ASSERT_EQ(QtrEncrypt(zeros, 4, out, &len, 4), QTR_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "ABCD");

    // A malformed setting refuses rather than fall back to the built-in key; the log line
    // names the setting, never its value.
    platform::RecordingSystemLog log;
    platform::setSystemLogForTesting(&log);
    for (const char* bad : {"toolong", "abc", ""}) {
        ASSERT_EQ(setenv("MFP_QTR_KEY", bad, 1), 0);
        log.clear();
        // 0x5A is 'Z', so finding "ZZZZ" afterwards shows that a refused call leaves the output
        // untouched.
        std::memset(out, 0x5A, sizeof out);
        EXPECT_EQ(QtrEncrypt(zeros, 4, out, &len, 4), QTR_ERR_KEY_SETTING) << bad;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "ZZZZ");
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_NE(log.entries()[0].text.find("MFP_QTR_KEY"), std::string::npos);
        // Searching for an empty string succeeds in any text, so the check that the value is not
        // logged makes sense only for a non-empty one.
        if (bad[0] != '\0') {
            EXPECT_EQ(log.entries()[0].text.find(bad), std::string::npos);
        }
    }
    // The recording log is local to this test, so the system log must stop pointing at it before
    // it is destroyed.
    platform::setSystemLogForTesting(nullptr);
    unsetenv("MFP_QTR_KEY");
}

TEST(QtrBase64, Rfc4648Vectors) {
    // The lengths 1 to 6 run twice through the padding cases: two "=", one "=" and none.
    const struct {
        const char* plain;
        const char* coded;
    } cases[] = {{"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.plain), c.coded) << c.plain;
        std::string back;
        EXPECT_EQ(decode(c.coded, back), QTR_OK) << c.coded;
        EXPECT_EQ(back, c.plain);
    }
}

TEST(QtrBase64, SizeQueriesAndErrors) {
    const unsigned char in[4] = {1, 2, 3, 4};
    char out[16];
    std::int32_t len = -1;
    // A size query may pass a null output; 4 bytes make two started groups, hence 8 characters.
    EXPECT_EQ(QtrBinToB64(in, 4, nullptr, &len, 0), QTR_ERR_CAPACITY);
    EXPECT_EQ(len, 8);
    EXPECT_EQ(QtrBinToB64(in, 4, out, &len, 7), QTR_ERR_CAPACITY);
    EXPECT_EQ(len, 8);
    EXPECT_EQ(QtrBinToB64(in, 0, out, &len, 16), QTR_ERR_RANGE);
    EXPECT_EQ(QtrBinToB64(in, 4, out, &len, -1), QTR_ERR_RANGE);
    EXPECT_EQ(QtrBinToB64(in, 4, nullptr, &len, 16), QTR_ERR_NULL_POINTER);
    EXPECT_EQ(QtrBinToB64(nullptr, 4, out, &len, 16), QTR_ERR_NULL_POINTER);

    unsigned char bin[8];
    // Two groups would give 6 bytes; the two "=" take off 2, leaving 4.
    EXPECT_EQ(QtrB64ToBin("Zm9vYg==", 8, nullptr, &len, 0), QTR_ERR_CAPACITY);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(QtrB64ToBin("Zm9vYg==", 8, bin, &len, 3), QTR_ERR_CAPACITY);
    EXPECT_EQ(QtrB64ToBin("Zm9vYg", 6, bin, &len, 8), QTR_ERR_RANGE);
    EXPECT_EQ(QtrB64ToBin("", 0, bin, &len, 8), QTR_ERR_RANGE);
    EXPECT_EQ(QtrB64ToBin(nullptr, 8, bin, &len, 8), QTR_ERR_NULL_POINTER);
}

TEST(QtrBase64, DecodeWhiteSpaceZeroByteAndBadCharacters) {
    std::string out;
    // The length of 8 includes the line break; the seven remaining characters carry 42 bits,
    // enough for 5 bytes.
    EXPECT_EQ(decode("Zm\n9vYmE", out), QTR_OK);  // line break inside a group
    EXPECT_EQ(out, "fooba");
    EXPECT_EQ(decode("  Zm9vYm", out), QTR_OK);
    EXPECT_EQ(out, "foob");
    EXPECT_EQ(decode("  Zm9v", out), QTR_ERR_RANGE);  // length 6 is no multiple of 4
    EXPECT_EQ(decode("Zm9vYm\r\n", out), QTR_OK);     // group cut short by the end
    EXPECT_EQ(out, "foob");
    // The explicit length keeps the embedded zero byte. All 8 bytes count for the multiple-of-4
    // check, but decoding stops at the zero.
    EXPECT_EQ(decode(std::string("Zm9v\0AAA", 8), out), QTR_OK);
    EXPECT_EQ(out, "foo");

    // Outside the alphabet: bytes above 0x7F (negative as char), controls, '=' too early.
    for (const std::string bad : {"Zm9\x80", "Zm9\xff",
                                  "Z\x01"
                                  "9v",
                                  "=m9v", "Z=9v", "Zm-v"}) {
        // Each text is four bytes long, so it passes the length check and fails on its characters.
        EXPECT_EQ(decode(bad, out), QTR_ERR_BAD_INPUT) << bad;
    }
}

TEST(QtrBase64, MatchesOpenSsl) {
    // The fixed seed repeats the same inputs on every run, so a failure can be reproduced.
    std::mt19937 rng(20260416);
    for (int round = 0; round < 500; ++round) {
        // At most 189 bytes give 4 * 63 = 252 characters, which fit the capacity of 255.
        const int n = 1 + static_cast<int>(rng() % 189);
        std::vector<unsigned char> in(n);
        for (auto& b : in) b = static_cast<unsigned char>(rng());
        // EVP_EncodeBlock also writes a terminating zero, hence the extra byte.
        std::vector<unsigned char> ref(4 * ((n + 2) / 3) + 1);
        const int refLen = EVP_EncodeBlock(ref.data(), in.data(), n);
        std::vector<char> ours(255);
        std::int32_t len = 0;
        ASSERT_EQ(QtrBinToB64(in.data(), n, ours.data(), &len, 255), QTR_OK);
        ASSERT_EQ(std::string(ours.data(), len),
                  std::string(reinterpret_cast<char*>(ref.data()), refLen));

        std::vector<unsigned char> refBin(refLen);
        // EVP_DecodeBlock counts padding as decoded zero bytes, so one input byte yields 3 here,
        // while QtrB64ToBin reports 1.
        ASSERT_EQ(EVP_DecodeBlock(refBin.data(), ref.data(), refLen), refLen / 4 * 3);
        std::vector<unsigned char> back(255);
        ASSERT_EQ(QtrB64ToBin(ours.data(), len, back.data(), &len, 255), QTR_OK);
        ASSERT_EQ(len, n);
        ASSERT_TRUE(std::equal(in.begin(), in.end(), back.begin()));
        ASSERT_TRUE(std::equal(in.begin(), in.end(), refBin.begin()));
    }
}

}  // namespace
