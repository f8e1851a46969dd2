// CBlowFish and its wrapper against OpenSSL's Blowfish, which uses the big-endian block layout:
// the class must match it on byte-reversed halves (and only there); MakeBFKey's padding.
#include "FWKCTVCommon/Common/CBlowFish.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FWKCTVCommon/Common/MRVBackupKeys.h"
#include "FWKCTVCommon/Common/MakeBFKey.h"
#include "FWKCTVCommon/Common/comKorvalenNdLoomfieldScannerMRVBlowfishZUWrapper.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Wrapper = comKorvalenNdLoomfieldScannerMRVBlowfishZUWrapper;

// Two digits make one byte, and an odd last digit is dropped.
Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The reference result: BF_ecb_encrypt handles a single 8-byte block per call, so the loop covers
// whole blocks, and the bytes of a partial last block would stay zero.
Bytes opensslEcb(const Bytes& key, const Bytes& in, int mode) {
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
    Bytes out(in.size());
    for (std::size_t i = 0; i + 8 <= in.size(); i += 8)
        BF_ecb_encrypt(in.data() + i, out.data() + i, &schedule, mode);
    return out;
}

// Each 4-byte half reversed.
Bytes reversedHalves(Bytes data) {
    // 01 02 03 04 05 06 07 08 becomes 04 03 02 01 08 07 06 05. Applied twice it gives the input
    // back, so the same function serves before and after the OpenSSL call.
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4)
        std::reverse(data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i) + 4);
    return data;
}

// The keys are 8, 8, 7 and 1 bytes long, which covers short and odd lengths. The third text is two
// blocks long, so it also shows that the blocks are enciphered independently, as in the reference.
TEST(CBlowFishTest, MatchesPublishedCipherOnReversedHalvesOnly) {
    const struct {
        const char* key;
        const char* plain;
    } cases[] = {{"0000000000000000", "0000000000000000"},
                 {"FEDCBA9876543210", "0123456789ABCDEF"},
                 {"6f0b93c2d7e415", "00112233445566778899aabbccddeeff"},
                 {"01", "ffffffffffffffff"}};
    for (const auto& c : cases) {
        const Bytes key = fromHex(c.key);
        const Bytes plain = fromHex(c.plain);
        CBlowFish cipher;
        cipher.Initialize(key.data(), static_cast<std::uint32_t>(key.size()));
        Bytes encoded(plain.size());
        EXPECT_EQ(
            cipher.Encode(plain.data(), encoded.data(), static_cast<std::uint32_t>(plain.size())),
            plain.size());
        // Reversing the input lets OpenSSL's big-endian load see the same words that the class
        // loads little-endian; reversing the result mirrors what store does.
        const Bytes expected = reversedHalves(opensslEcb(key, reversedHalves(plain), BF_ENCRYPT));
        EXPECT_EQ(encoded, expected) << c.key;
        // The plain OpenSSL result must differ, or the class would have changed its byte order and
        // could no longer read existing files.
        EXPECT_NE(encoded, opensslEcb(key, plain, BF_ENCRYPT)) << c.key;

        Bytes decoded(encoded.size());
        cipher.Decode(encoded.data(), decoded.data(), static_cast<std::uint32_t>(encoded.size()));
        EXPECT_EQ(decoded, plain);
    }
}

TEST(CBlowFishTest, InPlaceAndCopyPadTheLastBlockWithZeros) {
    const Bytes key = fromHex("0123456789abcdef");
    CBlowFish cipher;
    cipher.Initialize(key.data(), 8);
    // The 0xEE fill makes padding visible: if Encode left bytes 11 to 15 as they were, the result
    // would differ from the zero-padded reference below.
    Bytes copyOut(16, 0xEE);
    const Bytes plain(11, 0x41);
    EXPECT_EQ(cipher.Encode(plain.data(), copyOut.data(), 11), 16u);
    Bytes inPlace(16, 0xEE);
    // Only 11 bytes are replaced, so the block's tail still holds 0xEE when Encode gets the buffer
    // as both input and output.
    std::copy(plain.begin(), plain.end(), inPlace.begin());
    EXPECT_EQ(cipher.Encode(inPlace.data(), inPlace.data(), 11), 16u);
    EXPECT_EQ(inPlace, copyOut);
    Bytes padded = plain;
    padded.resize(16, 0);
    EXPECT_EQ(copyOut, reversedHalves(opensslEcb(key, reversedHalves(padded), BF_ENCRYPT)));
    EXPECT_EQ(CBlowFish::GetOutputLength(0), 0u);
    EXPECT_EQ(CBlowFish::GetOutputLength(9), 16u);
}

// Each refused call lacks one thing, a key, a key length or a size, while its other arguments are
// usable. The loop then takes sizes below, above and at a whole number of blocks through a round
// trip.
TEST(BlowfishZUWrapperTest, SizesAndRefusals) {
    const auto wrapper = Wrapper::createWrapper();
    const Bytes key = fromHex("6f0b93c2d7e415");
    const auto keyLength = static_cast<std::uint32_t>(key.size());
    Bytes in(16, 0x33);
    Bytes out(16, 0);
    EXPECT_EQ(
        wrapper->encode_inKeyLen_outByte_inByte_inSize(key.data(), 0, out.data(), in.data(), 16),
        0u);
    EXPECT_EQ(wrapper->encode_inKeyLen_outByte_inByte_inSize(nullptr, keyLength, out.data(),
                                                             in.data(), 16),
              0u);
    EXPECT_EQ(wrapper->encode_inKeyLen_outByte_inByte_inSize(key.data(), keyLength, out.data(),
                                                             in.data(), 0),
              0u);
    EXPECT_FALSE(wrapper->decode_inKeyLen_outByte_inByte_inSize(key.data(), keyLength, out.data(),
                                                                in.data(), 0));
    EXPECT_FALSE(
        wrapper->decode_inKeyLen_outByte_inByte_inSize(key.data(), 0, out.data(), in.data(), 8));

    for (const std::uint32_t size : {1u, 13u, 16u}) {
        const Bytes plain(size, 0x5A);
        // Holds 16 bytes even for size 1, because decoding reads the whole last block of the
        // input.
        Bytes encoded(16, 0);
        const std::uint32_t written = wrapper->encode_inKeyLen_outByte_inByte_inSize(
            key.data(), keyLength, encoded.data(), plain.data(), size);
        EXPECT_EQ(written, CBlowFish::GetOutputLength(size));
        // Exactly the plain size, since decoding writes no padding bytes: for size 13 it stores 8
        // bytes and then 5.
        Bytes decoded(size, 0);
        ASSERT_TRUE(wrapper->decode_inKeyLen_outByte_inByte_inSize(
            key.data(), keyLength, decoded.data(), encoded.data(), size));
        EXPECT_EQ(decoded, plain) << size;
    }
}

TEST(MakeBFKeyTest, PasswordThenLeadingPadBytes) {
    // Equal to the built-in pad, so this test needs MFP_BACK_UP_PASS_KEY to be unset. A password
    // of 3 units takes 13 pad bytes, an empty one takes 16, and one of 19 is cut to 16 and takes
    // none.
    const Bytes pad = fromHex("c4175e902b6af308d17c39e5a24f861b6f0b93c2d7e415");
    const struct {
        const char* password;
        Bytes expected;
    } cases[] = {
        {"", Bytes(pad.begin(), pad.begin() + 16)},
        {"abc",
         [&] {
             Bytes k{'a', 'b', 'c'};
             k.insert(k.end(), pad.begin(), pad.begin() + 13);
             return k;
         }()},
        {"0123456789abcdefXYZ",
         Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'}},
        // U+0391 keeps its low byte; U+1F600 is two units, both low bytes.
        {"\xCE\x91\xF0\x9F\x98\x80",
         [&] {
             // U+1F600 is the pair 0xD83D 0xDE00, which leaves 0x3D and 0x00; with 0x91 that makes
             // three units and 13 pad bytes.
             Bytes k{0x91, 0x3D, 0x00};
             k.insert(k.end(), pad.begin(), pad.begin() + 13);
             return k;
         }()},
    };
    for (const auto& c : cases) {
        std::uint8_t key[16];
        ASSERT_TRUE(MakeBFKey(key, c.password));
        EXPECT_EQ(Bytes(key, key + 16), c.expected) << c.password;
    }
}

// Works because the settings are read on each call, so a setenv between two calls is enough to
// change the key. The first check needs MFP_BACKUP_KEY to be unset.
TEST(BackupKeysTest, SettingsReplaceTheBuiltInValuesAndBadOnesRefuse) {
    mfp::BackupKeyBytes key;
    ASSERT_TRUE(mfp::backupKey(key));
    EXPECT_EQ(Bytes(key.bytes.begin(), key.bytes.begin() + static_cast<long>(key.length)),
              fromHex("6f0b93c2d7e415"));
    ASSERT_EQ(setenv("MFP_BACKUP_KEY", "0102030405", 1), 0);
    mfp::BackupKeyBytes other;
    ASSERT_TRUE(mfp::backupKey(other));
    EXPECT_EQ(other.length, 5u);
    ASSERT_EQ(setenv("MFP_BACKUP_KEY", "01zz", 1), 0);
    mfp::BackupKeyBytes bad;
    EXPECT_FALSE(mfp::backupKey(bad));
    // Two bytes are fewer than the 16 that the pad needs, so MakeBFKey refuses even though the
    // password is fine.
    ASSERT_EQ(setenv("MFP_BACK_UP_PASS_KEY", "0011", 1), 0);
    std::uint8_t bfKey[16];
    EXPECT_FALSE(MakeBFKey(bfKey, "x"));
    // The environment belongs to the whole process, so a setting left behind would reach tests
    // that run later in it.
    unsetenv("MFP_BACKUP_KEY");
    unsetenv("MFP_BACK_UP_PASS_KEY");
}

}  // namespace
