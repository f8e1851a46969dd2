/*
 * Checks the block cipher against fixed vectors and against OpenSSL, then checks the wrapper that
 * encrypts whole command bodies. The wrapper tests cover zero padding, the choice of key from the
 * device flags, the environment settings that replace keys, and the lengths that decryption
 * accepts. OpenSSL serves as the independent reference: expected ciphertext is computed with it
 * from a key spelled out in the test. System log output goes to one shared recorder, so a test
 * that counts entries has to clear it first, and the wrapper fixture removes the key settings
 * around each test because the process environment is shared too.
 */
#include "FWKCommunication/MRVBlowfish.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <stdlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVBlowfishWrapper.h"
#include "platform/syslog/SystemLog.h"

namespace {

// Shared by the whole test program; entries pile up across tests until clear() is called.
platform::RecordingSystemLog gSystemLog;

// Installs the recorder once before the first test and takes it out after the last, so log lines
// from refused calls land in memory.
class RecordSystemLog : public ::testing::Environment {
public:
    void SetUp() override { platform::setSystemLogForTesting(&gSystemLog); }
    void TearDown() override { platform::setSystemLogForTesting(nullptr); }
};

// Runs during static initialisation, since an environment must be registered before RUN_ALL_TESTS.
// GoogleTest takes ownership of the object and deletes it, so nothing here may.
const auto* const gRecordSystemLog = ::testing::AddGlobalTestEnvironment(new RecordSystemLog);

// Reads two digits per byte: "4ef9" gives 0x4e, 0xf9. The i + 1 bound drops an odd last digit and
// also copes with an empty string without unsigned underflow; std::stoul throws when a pair does
// not start with a hex digit.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Reference result from OpenSSL, whose BF_ecb_encrypt handles one 8-byte block per call, hence the
// loop. The data must be a whole number of blocks, or the last step would read and write past the
// vectors; callers pad first.
std::vector<std::uint8_t> opensslEcb(const std::vector<std::uint8_t>& key,
                                     const std::vector<std::uint8_t>& data, int mode) {
    BF_KEY k;
    BF_set_key(&k, static_cast<int>(key.size()), key.data());
    std::vector<std::uint8_t> out(data.size());
    for (std::size_t pos = 0; pos < data.size(); pos += 8) {
        BF_ecb_encrypt(data.data() + pos, out.data() + pos, &k, mode);
    }
    return out;
}

// Each vector is run through both interfaces, in both directions, with one schedule.
TEST(BlowfishBlock, PublishedEcbVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"1111111111111111", "0123456789abcdef", "7d0cc630afda1ec7"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"7ca110454a1a6e57", "01a1d6d039776742", "59c68245eb05282b"},
    };
    for (const auto& c : cases) {
        const auto key = fromHex(c.key);
        bf_key_t schedule;
        ASSERT_TRUE(bf_set_key(&schedule, key.size(), key.data()));
        auto block = fromHex(c.plain);
        // Input and output are the same buffer on purpose: this also proves that working in place
        // is allowed.
        bf_ecb_encrypt(block.data(), block.data(), &schedule, kBfModeEncrypt);
        EXPECT_EQ(block, fromHex(c.cipher)) << c.key;
        bf_ecb_encrypt(block.data(), block.data(), &schedule, kBfModeDecrypt);
        EXPECT_EQ(block, fromHex(c.plain)) << c.key;

        // The 64-bit form: the left half is the high word.
        std::uint64_t value = 0;
        // Folds the bytes in with the first one ending up highest, so 01 a1 d6 ... becomes
        // 0x01a1d6..., the same big-endian reading that bf_ecb_encrypt uses.
        for (std::uint8_t b : fromHex(c.plain)) value = (value << 8) | b;
        ASSERT_EQ(bf_encrypt(&value, &schedule), 0);
        EXPECT_EQ(value, std::stoull(c.cipher, nullptr, 16));
        ASSERT_EQ(bf_decrypt(&value, &schedule), 0);
        EXPECT_EQ(value, std::stoull(c.plain, nullptr, 16));
    }
}

TEST(BlowfishBlock, MatchesOpenSslForKeysOf4To16Bytes) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(7301);
    for (int round = 0; round < 300; ++round) {
        // round % 13 runs from 0 to 12, giving lengths 4 to 16. In 300 rounds each length comes up
        // at least 23 times.
        std::vector<std::uint8_t> key(4 + round % 13);
        for (auto& b : key) b = static_cast<std::uint8_t>(rng());
        // One to eight whole blocks, 8 to 64 bytes, so no padding is involved.
        std::vector<std::uint8_t> data(8 * (1 + rng() % 8));
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());

        bf_key_t schedule;
        ASSERT_TRUE(bf_set_key(&schedule, key.size(), key.data()));
        std::vector<std::uint8_t> ours(data.size());
        for (std::size_t pos = 0; pos < data.size(); pos += 8) {
            bf_ecb_encrypt(data.data() + pos, ours.data() + pos, &schedule, kBfModeEncrypt);
        }
        ASSERT_EQ(ours, opensslEcb(key, data, BF_ENCRYPT)) << "key length " << key.size();
        std::vector<std::uint8_t> back(data.size());
        for (std::size_t pos = 0; pos < data.size(); pos += 8) {
            bf_ecb_encrypt(ours.data() + pos, back.data() + pos, &schedule, kBfModeDecrypt);
        }
        ASSERT_EQ(back, data);
    }
}

// A refused call must have no side effect: the schedule keeps its old content and the output
// buffer is not written.
TEST(BlowfishBlock, RejectedKeysAndModesLeaveThingsUntouched) {
    bf_key_t schedule;
    // A recognisable fill makes a partial write visible. The struct holds nothing but 32-bit
    // arrays and so has no padding, which makes the memcmp below reliable.
    std::memset(&schedule, 0xA5, sizeof schedule);
    const bf_key_t before = schedule;
    const std::uint8_t key[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    // 17 and 3 lie just outside the accepted range of 4 to 16 bytes.
    EXPECT_FALSE(bf_set_key(&schedule, 17, key));
    EXPECT_FALSE(bf_set_key(&schedule, 3, key));
    EXPECT_FALSE(bf_set_key(&schedule, 0, key));
    EXPECT_FALSE(bf_set_key(&schedule, 8, nullptr));
    EXPECT_FALSE(bf_set_key(nullptr, 8, key));
    EXPECT_EQ(std::memcmp(&schedule, &before, sizeof schedule), 0);

    ASSERT_TRUE(bf_set_key(&schedule, 16, key));
    std::uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t out[8] = {};
    // Mode 2 is neither direction; the schedule is valid here, so the mode alone causes the
    // refusal.
    bf_ecb_encrypt(in, out, &schedule, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), std::vector<std::uint8_t>(8, 0));
    std::uint64_t block = 0;
    EXPECT_EQ(bf_encrypt(nullptr, &schedule), -1);
    EXPECT_EQ(bf_decrypt(&block, nullptr), -1);
}

class BlowfishWrapperTest : public ::testing::Test {
protected:
    // Settings inherited from the shell would replace the keys that the tests expect, so they are
    // removed first.
    void SetUp() override {
        for (const char* name : {"MFP_BF_KEY", "MFP_BF_KEY_I", "MFP_BF_KEY_K", "MFP_BF_KEY_X"}) {
            unsetenv(name);
        }
    }
    // The same removal again, so that a setenv in one test does not reach the next.
    void TearDown() override { SetUp(); }

    // Value-initialised, so everything but the three key flags is zero. Mind the argument order:
    // K, I, X.
    static _MRVDeviceInfor device(bool k, bool i, bool x) {
        _MRVDeviceInfor info{};
        info.isUseBF_K = k;
        info.isUseBF_I = i;
        info.isUseBF_X = x;
        return info;
    }

    using Wrapper = comKorvalenNdLoomfieldScannerMRVBlowfishWrapper;
};

// Bodies are filled up with zero bytes to the next multiple of 8: 34 bytes get 6 more and become
// 40, while 272 is already 34 blocks and gains none.
TEST_F(BlowfishWrapperTest, PaddingToWholeBlocks) {
    const struct {
        std::size_t in;
        std::size_t out;
    } cases[] = {{1, 8}, {7, 8}, {8, 8}, {9, 16}, {16, 16}, {272, 272}, {34, 40}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> body(c.in, 0x5C);
        const auto enc = Wrapper::ecbEncrypt_with_deviceInfo(body, device(false, false, false));
        ASSERT_TRUE(enc.has_value());
        EXPECT_EQ(enc->size(), c.out) << c.in;
        // Starts out as zeros, so copying the body over the front leaves exactly the expected
        // padding. The comparison then checks the padding bytes as well as the size.
        std::vector<std::uint8_t> padded(c.out, 0);
        std::copy(body.begin(), body.end(), padded.begin());
        EXPECT_EQ(*enc, opensslEcb(fromHex("3b61e2f7a04c58"), padded, BF_ENCRYPT));
    }
    // An empty body is refused rather than encrypted to nothing.
    EXPECT_FALSE(Wrapper::ecbEncrypt_with_deviceInfo({}, device(false, false, false)));
}

TEST_F(BlowfishWrapperTest, KeyChosenByFlags) {
    const std::vector<std::uint8_t> body = fromHex("00112233445566778899aabbccddeeff");
    const auto keyDefault = fromHex("3b61e2f7a04c58");
    const auto keyK = fromHex("6f0b93c2d7e415");
    const struct {
        bool k, i, x;
        const std::vector<std::uint8_t>* key;
    } cases[] = {{false, false, false, &keyDefault}, {false, true, false, &keyDefault},
                 {true, true, false, &keyDefault},   {true, false, false, &keyK},
                 {true, false, true, &keyK},         {false, true, true, &keyDefault}};
    for (const auto& c : cases) {
        const auto enc = Wrapper::ecbEncrypt_with_deviceInfo(body, device(c.k, c.i, c.x));
        ASSERT_TRUE(enc.has_value());
        EXPECT_EQ(*enc, opensslEcb(*c.key, body, BF_ENCRYPT)) << c.k << c.i << c.x;
        // All 16 bytes are decrypted and the result is then cut to the 13 valid ones, which is how
        // padding is removed.
        const auto dec =
            Wrapper::ecbDecrypt_validDataLength_with_deviceInfo(*enc, 13, device(c.k, c.i, c.x));
        ASSERT_TRUE(dec.has_value());
        EXPECT_EQ(*dec, std::vector<std::uint8_t>(body.begin(), body.begin() + 13));
    }
}

// With X alone there is no built-in key, so both directions fail until MFP_BF_KEY_X is set.
TEST_F(BlowfishWrapperTest, XKeyHasNoDefaultAndSettingsReplaceKeys) {
    const std::vector<std::uint8_t> body(16, 0x42);
    const auto x = device(false, false, true);
    EXPECT_FALSE(Wrapper::ecbEncrypt_with_deviceInfo(body, x));
    EXPECT_FALSE(Wrapper::ecbDecrypt_validDataLength_with_deviceInfo(body, 16, x));

    ASSERT_EQ(setenv("MFP_BF_KEY_X", "0102030405", 1), 0);
    auto enc = Wrapper::ecbEncrypt_with_deviceInfo(body, x);
    ASSERT_TRUE(enc.has_value());
    EXPECT_EQ(*enc, opensslEcb(fromHex("0102030405"), body, BF_ENCRYPT));

    // Upper-case digits here and lower-case ones in the expected key show that the case of the
    // setting does not matter.
    ASSERT_EQ(setenv("MFP_BF_KEY", "00112233445566778899AABBCCDDEEFF", 1), 0);
    enc = Wrapper::ecbEncrypt_with_deviceInfo(body, device(false, false, false));
    ASSERT_TRUE(enc.has_value());
    EXPECT_EQ(*enc, opensslEcb(fromHex("00112233445566778899aabbccddeeff"), body, BF_ENCRYPT));

    // Malformed settings refuse rather than fall back to another key.
    for (const char* bad :
         {"0102", "010203040506070809101112131415161718", "01020304zz", "123", ""}) {
        ASSERT_EQ(setenv("MFP_BF_KEY_K", bad, 1), 0);
        // Cleared for each value, so that the count of one below covers this refusal alone.
        gSystemLog.clear();
        EXPECT_FALSE(Wrapper::ecbEncrypt_with_deviceInfo(body, device(true, false, false))) << bad;
        // The refusal names the setting, never its value.
        ASSERT_EQ(gSystemLog.entries().size(), 1u);
        EXPECT_NE(gSystemLog.entries()[0].text.find("MFP_BF_KEY_K"), std::string::npos);
        // The line's time stamp and source line may hold the same digits: look at the message.
        const std::string& text = gSystemLog.entries()[0].text;
        const std::size_t message = text.find("no usable command key");
        ASSERT_NE(message, std::string::npos) << text;
        // Searching for an empty string succeeds at any position, so that case has to be left out.
        if (bad[0] != '\0') {
            EXPECT_EQ(text.find(bad, message), std::string::npos) << text;
        }
    }
}

// The encrypted data must be a non-empty multiple of 8 bytes, and the valid length must lie
// between 1 and its size: with 16 bytes, 9 and 16 pass while 17 and 0 are refused.
TEST_F(BlowfishWrapperTest, DecryptLengthRules) {
    const auto info = device(false, false, false);
    const std::vector<std::uint8_t> sixteen(16, 1);
    EXPECT_EQ(Wrapper::ecbDecrypt_validDataLength_with_deviceInfo(sixteen, 9, info)->size(), 9u);
    EXPECT_EQ(Wrapper::ecbDecrypt_validDataLength_with_deviceInfo(sixteen, 16, info)->size(), 16u);
    EXPECT_FALSE(Wrapper::ecbDecrypt_validDataLength_with_deviceInfo(sixteen, 17, info));
    EXPECT_FALSE(Wrapper::ecbDecrypt_validDataLength_with_deviceInfo(sixteen, 0, info));
    const std::vector<std::uint8_t> fifteen(15, 1);
    EXPECT_FALSE(Wrapper::ecbDecrypt_validDataLength_with_deviceInfo(fifteen, 8, info));
    EXPECT_FALSE(Wrapper::ecbDecrypt_validDataLength_with_deviceInfo({}, 1, info));
}

}  // namespace
