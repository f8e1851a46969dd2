/*
 * Checks the block ciphers and the RSA cryptors against results computed elsewhere: fixed test
 * vectors, a Python script, libcrypto's own DES and the openssl command. The block cipher tests
 * mostly go through RunCipher, which wraps input and output vectors in a memory provider and
 * consumer, and Oracle supplies the expected hexadecimal text for the same key, vector and data.
 * The RSA test drives its providers and consumers directly, because one message there takes
 * several Encrypt calls on the same pair.
 */
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Listernak/DeviceAccess/BlockCryptor.h"
#include "Listernak/DeviceAccess/RSACryptor.h"
#include "Listernak/DeviceAccess/testing/HexText.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using lstktest::FromHex;
using lstktest::ToHex;

// The cipher run over memory into a consumer of outputSize bytes.
Bytes RunCipher(Cryptor& cryptor, const Bytes& input, std::size_t outputSize, bool encrypt) {
    // The 0xEE filler makes bytes the cipher never wrote visible in a comparison, which a zero
    // fill would hide behind zero padding.
    Bytes out(outputSize, 0xEE);
    CrypterDataProvider provider(input.data(), input.size());
    CrypterDataConsumer consumer(out.data(), out.size());
    cryptor.Encrypt(consumer, provider, encrypt);
    return out;
}

// Needs MFP_PYTHON3 and MFP_SOURCE_DIR in the environment. The script is always asked to encrypt,
// so the tests check decryption by round trip instead. The vector is passed for ECB too, though
// that mode does not use one.
std::string Oracle(const std::string& cipher, const std::string& mode, const Bytes& key,
                   const Bytes& iv, const Bytes& data) {
    return cftest::run(std::string(std::getenv("MFP_PYTHON3")) + " " +
                       std::getenv("MFP_SOURCE_DIR") +
                       "/Listernak/DeviceAccess/testing/cipher_oracle.py " + cipher + " " + mode +
                       " encrypt " + ToHex(key) + " " + ToHex(iv) + " " + ToHex(data));
}

const Bytes kCommandKey = FromHex("3b61e2f7a04c58");
const Bytes kVector = FromHex("0001020304050607");

TEST(BlowfishCryptor, PublishedECBVectorsWithVariableKeyLengths) {
    struct Case {
        const char *key, *plain, *cipher;
    } const cases[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"f0", "fedcba9876543210", "f9ad597c49db005e"},
        {"f0e1d2", "fedcba9876543210", "e9c2b70a1bc65cf3"},
        {"f0e1d2c3b4a59687", "fedcba9876543210", "e87a244e2cc85e82"},
        {"f0e1d2c3b4a596877869", "fedcba9876543210", "122ba70b3ab64ae0"},
        {"f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677", "fedcba9876543210",
         "05044b62fa52d080"},
    };
    // Each case runs both ways, with keys from 1 to 24 bytes. The second object decrypts the
    // output of the first, so a fault shared by both directions still has to get past the fixed
    // cipher text.
    for (const Case& c : cases) {
        const Bytes key = FromHex(c.key);
        BlowfishCryptor cryptor(key.data(), static_cast<int>(key.size()), BlockCryptor::kECB);
        const Bytes out = RunCipher(cryptor, FromHex(c.plain), 8, true);
        EXPECT_EQ(ToHex(out), c.cipher) << c.key;
        BlowfishCryptor inverse(key.data(), static_cast<int>(key.size()), BlockCryptor::kECB);
        EXPECT_EQ(ToHex(RunCipher(inverse, out, 8, false)), c.plain) << c.key;
    }
}

TEST(BlowfishCryptor, ShortLastBlockIsZeroPaddedAndCutToTheConsumer) {
    const Bytes plain = FromHex("48656c6c6f2c20776f726c6421");  // 13 bytes
    BlowfishCryptor cryptor(kCommandKey.data(), 7, BlockCryptor::kECB);
    // 13 bytes fill one block and 5 bytes of a second, so a 16-byte consumer receives both whole
    // blocks. The oracle is given the padding explicitly, which pins it to three zero bytes.
    const Bytes whole = RunCipher(cryptor, plain, 16, true);
    Bytes padded = plain;
    padded.resize(16, 0);
    EXPECT_EQ(ToHex(whole), Oracle("bf", "ecb", kCommandKey, kVector, padded));
    // Here the consumer keeps 8 + 5 = 13 bytes and drops the last 3. ECB carries no chaining value
    // from one run to the next, so the same object can be used again.
    const Bytes cut = RunCipher(cryptor, plain, 13, true);
    EXPECT_EQ(cut, Bytes(whole.begin(), whole.begin() + 13));
    EXPECT_EQ(RunCipher(cryptor, {}, 8, true), Bytes(8, 0xEE));  // nothing to read, nothing written
}

TEST(BlowfishCryptor, ChainedModesWithASevenByteKeyMatchTheOracle) {
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff0102030405");  // 21 bytes
    struct Case {
        BlockCryptor::Mode mode;
        const char* name;
        std::size_t outputSize;  // CBC gives whole blocks
    } const cases[] = {{BlockCryptor::kCBC, "cbc", 24},
                       {BlockCryptor::kCFB, "cfb", 21},
                       {BlockCryptor::kOFB, "ofb", 21}};
    for (const Case& c : cases) {
        Bytes input = plain;
        // The expected plain text is the input zero-padded to the output size: 21 bytes become 24
        // for CBC and stay 21 for CFB and OFB. The cipher itself is given the unpadded 21 bytes,
        // so it has to do the padding.
        input.resize(c.outputSize, 0);
        BlowfishCryptor cryptor(kCommandKey.data(), 7, c.mode, kVector.data());
        const Bytes out = RunCipher(cryptor, plain, c.outputSize, true);
        EXPECT_EQ(ToHex(out), Oracle("bf", c.name, kCommandKey, kVector, input)) << c.name;
        // Decryption must start from the original vector, so it gets a fresh object instead of one
        // whose chaining may have moved on. What comes back includes CBC's padding, hence the
        // comparison with input and not plain.
        BlowfishCryptor inverse(kCommandKey.data(), 7, c.mode, kVector.data());
        EXPECT_EQ(RunCipher(inverse, out, c.outputSize, false), input) << c.name;
    }
}

// 13 is not a multiple of the 8-byte block, so this covers a partial last block in both
// directions: CFB must return exactly 13 bytes with no padding.
TEST(BlowfishCryptor, CFBRoundTripOfThirteenBytes) {
    const Bytes plain = FromHex("0102030405060708090a0b0c0d");
    BlowfishCryptor cryptor(kCommandKey.data(), 7, BlockCryptor::kCFB, kVector.data());
    const Bytes out = RunCipher(cryptor, plain, 13, true);
    BlowfishCryptor fresh(kCommandKey.data(), 7, BlockCryptor::kCFB, kVector.data());
    EXPECT_EQ(RunCipher(fresh, out, 13, false), plain);
}

TEST(TripleDESCryptor, PassPhraseKeysInEveryModeMatchTheOracle) {
    const Bytes input = FromHex("54686520717569636b2062726f776e20666f78");  // 19 bytes
    struct Case {
        BlockCryptor::Mode mode;
        const char* name;
        std::size_t outputSize;
    } const cases[] = {{BlockCryptor::kECB, "ecb", 24},
                       {BlockCryptor::kCBC, "cbc", 24},
                       {BlockCryptor::kCFB, "cfb", 19},
                       {BlockCryptor::kOFB, "ofb", 19}};
    for (const Case& c : cases) {
        TripleDESCryptor cryptor("first", "second", "third", true, c.mode, kVector.data());
        // The three 8-byte keys made from the phrases are read back and joined into one 24-byte
        // key for the oracle. The test therefore checks the cipher and its modes, but not how a
        // phrase becomes a key.
        Bytes key(24);
        for (int i = 0; i < 3; ++i) std::copy_n(cryptor.Key(i), 8, key.begin() + 8 * i);
        Bytes padded = input;
        // 19 bytes are padded to 24 for ECB and CBC, and stay 19 for the two stream-like modes.
        padded.resize(c.outputSize, 0);
        EXPECT_EQ(ToHex(RunCipher(cryptor, input, c.outputSize, true)),
                  Oracle("des3", c.name, key, kVector, padded))
            << c.name;
    }
    // With two phrases the third key must equal the first, the usual two-key form of triple DES.
    TripleDESCryptor twoKey("first", "second", false, BlockCryptor::kECB);
    EXPECT_EQ(Bytes(twoKey.Key(2), twoKey.Key(2) + 8), Bytes(twoKey.Key(0), twoKey.Key(0) + 8));
}

// Encrypting, decrypting and encrypting again under one key equals a single encryption, so the
// result must match libcrypto's plain DES under Key(0).
TEST(TripleDESCryptor, OneRandomKeyIsSingleDES) {
    TripleDESCryptor cryptor(BlockCryptor::kECB, nullptr, 1, false);
    const Bytes plain = FromHex("0123456789abcdef");
    const Bytes out = RunCipher(cryptor, plain, 8, true);
    DES_key_schedule schedule;
    // The unchecked call takes the key as it is; a checked one could refuse a random key for its
    // parity.
    DES_set_key_unchecked(const_cast<DES_cblock*>(&cryptor.Key(0)), &schedule);
    DES_cblock single;
    DES_ecb_encrypt(reinterpret_cast<DES_cblock*>(const_cast<std::uint8_t*>(plain.data())), &single,
                    &schedule, DES_ENCRYPT);
    EXPECT_EQ(out, Bytes(single, single + 8));
}

TEST(DESCryptor, CheckedKeysRefuseWeakAndBadParity) {
    TripleDESCryptor probe(BlockCryptor::kECB, nullptr, 3, false);
    // Each byte 0x01 has one bit set, which is odd parity as DES wants, so this key can be refused
    // only for being weak.
    const DES_cblock weak = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    // 0x00, 0x03, 0x05 and 0x06 have an even number of bits set, which breaks the parity rule. The
    // same key must be accepted when checking is off.
    const DES_cblock badParity = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    EXPECT_THROW(probe.SetKey(weak, 0, true), Cryptor::weak_key);
    EXPECT_THROW(probe.SetKey(badParity, 1, true), Cryptor::bad_key);
    EXPECT_NO_THROW(probe.SetKey(badParity, 1, false));
    EXPECT_STREQ(Cryptor::weak_key().what(), "cryptor : weak key");
}

TEST(RSACryptor, TwoBlockMessageAgainstOpensslPkeyutl) {
    cftest::ScratchFolder folder;
    const std::string keyFile = folder / "key.pem";
    cftest::run("openssl genrsa -out " + keyFile + " 1024 2>/dev/null");
    FILE* file = std::fopen(keyFile.c_str(), "r");
    ASSERT_NE(file, nullptr);
    RSA* key = PEM_read_RSAPrivateKey(file, nullptr, nullptr, nullptr);
    // Closed before the key is asserted, so a failed read does not leave the file open.
    std::fclose(file);
    ASSERT_NE(key, nullptr);

    Bytes message(200);
    // As 7 is odd, i * 7 modulo 256 does not repeat within 200 bytes, so a lost, repeated or
    // swapped chunk shows up in the comparison.
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 7);
    // Our encryption, one 117-byte chunk a call, deciphered block by block by openssl.
    RSAEncryptor encryptor(key, true, RSA_PKCS1_PADDING);
    // A 1024-bit key gives 128-byte blocks, and PKCS #1 padding takes at least 11 bytes of each,
    // leaving 117. The 200 bytes split into 117 + 83, so two calls fill 256 bytes. Provider and
    // consumer keep their positions between the calls.
    Bytes cipher(256);
    CrypterDataProvider provider(message.data(), message.size());
    CrypterDataConsumer consumer(cipher.data(), cipher.size());
    encryptor.Encrypt(consumer, provider, true);
    encryptor.Encrypt(consumer, provider, true);
    Bytes recovered;
    for (int block = 0; block < 2; ++block) {
        const Bytes one(cipher.begin() + block * 128, cipher.begin() + (block + 1) * 128);
        // Building the string from iterators keeps zero bytes, which a C string would end at.
        const std::string in(one.begin(), one.end());
        const std::string out =
            cftest::run("openssl pkeyutl -decrypt -inkey " + keyFile + " -in /dev/stdin", &in);
        recovered.insert(recovered.end(), out.begin(), out.end());
    }
    EXPECT_EQ(recovered, message);

    // openssl's encryption of the two halves, deciphered by whole 128-byte blocks.
    Bytes theirs;
    // Halves of 100 bytes each fit under the 117-byte maximum, and each becomes one 128-byte
    // block.
    for (std::size_t start : {std::size_t{0}, std::size_t{100}}) {
        const std::string in(message.begin() + static_cast<std::ptrdiff_t>(start),
                             message.begin() + static_cast<std::ptrdiff_t>(start + 100));
        const std::string out =
            cftest::run("openssl pkeyutl -encrypt -inkey " + keyFile + " -in /dev/stdin", &in);
        theirs.insert(theirs.end(), out.begin(), out.end());
    }
    // Stops here if an openssl run failed or gave a block of another size, before the decryptor
    // reads wrong data.
    ASSERT_EQ(theirs.size(), 256u);
    RSADecryptor decryptor(key, false, RSA_PKCS1_PADDING);
    Bytes plain(200);
    CrypterDataProvider cipherIn(theirs.data(), theirs.size());
    CrypterDataConsumer plainOut(plain.data(), plain.size());
    // Each call consumes one block and yields 100 bytes, so block boundaries in the plain text
    // come from the padding, not from a fixed chunk size.
    decryptor.Encrypt(plainOut, cipherIn, false);
    decryptor.Encrypt(plainOut, cipherIn, false);
    EXPECT_EQ(plain, message);

    // The consumer is already full after the 200 bytes above, so the exception is the only result
    // this step can show.
    const Bytes garbage(128, 0x5A);
    CrypterDataProvider bad(garbage.data(), garbage.size());
    EXPECT_THROW(decryptor.Encrypt(plainOut, bad, false), openssl_error);
    RSA_free(key);
}

}  // namespace
