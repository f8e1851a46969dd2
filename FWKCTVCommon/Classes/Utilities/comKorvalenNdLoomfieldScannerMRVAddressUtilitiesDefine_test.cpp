/*
 * Checks the password form against OpenSSL's own Blowfish, the file helpers on real files, and the
 * fixed-width text functions on small byte arrays. Each file test works in a fresh temporary
 * folder that is removed afterwards, so the tests do not depend on one another's files.
 */
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;

namespace {

// The default command key as the devices expect it.
const std::uint8_t kDefaultKey[] = {0x3b, 0x61, 0xe2, 0xf7, 0xa0, 0x4c, 0x58};

// Works in steps of 8 bytes, so the input must be whole blocks. Tests write the padding zeros out
// by hand, which makes the comparison cover the padding as well as the cipher.
std::vector<std::uint8_t> opensslEncrypt(std::vector<std::uint8_t> plain) {
    BF_KEY key;
    BF_set_key(&key, sizeof kDefaultKey, kDefaultKey);
    std::vector<std::uint8_t> out(plain.size());
    for (std::size_t i = 0; i < plain.size(); i += 8) {
        BF_ecb_encrypt(plain.data() + i, out.data() + i, &key, BF_ENCRYPT);
    }
    return out;
}

class ServerPassword : public ::testing::Test {
protected:
    // The built-in default key, whatever the environment says.
    void SetUp() override { ::unsetenv("MFP_BF_KEY"); }
};

TEST_F(ServerPassword, EncryptedDataIsBlowfishUnderTheDefaultKey) {
    const auto encrypted = Utilities::encryptedData(std::string("abc"));
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(*encrypted, opensslEncrypt({'a', 'b', 'c', 0, 0, 0, 0, 0}));

    // Eight bytes already fill a block, so no padding block is added and the size stays 8.
    const auto eight = Utilities::encryptedData(std::string("12345678"));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->size(), 8u);
    EXPECT_EQ(*eight, opensslEncrypt({'1', '2', '3', '4', '5', '6', '7', '8'}));

    // An empty password and a missing one must stay distinguishable: empty data against none.
    EXPECT_EQ(Utilities::encryptedData(std::string()), std::vector<std::uint8_t>());
    EXPECT_FALSE(Utilities::encryptedData(std::nullopt));
}

TEST_F(ServerPassword, DecryptionKeepsThePaddingAndRefusesPartialBlocks) {
    const auto text = Utilities::stringWithEncryptedData(Utilities::encryptedData("abc"));
    ASSERT_TRUE(text);
    // The explicit length 8 keeps the five zeros in the expected string; without it the literal
    // would end at "abc".
    EXPECT_EQ(*text, std::string("abc\0\0\0\0\0", 8));

    // Seven bytes are not a whole block, and the refusal shows as empty text, not as none.
    EXPECT_EQ(Utilities::stringWithEncryptedData(std::vector<std::uint8_t>(7, 1)), "");
    EXPECT_EQ(Utilities::stringWithEncryptedData(std::vector<std::uint8_t>()), "");
    EXPECT_FALSE(Utilities::stringWithEncryptedData(std::nullopt));
}

class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "abook_utilities_XXXXXX").string();
        // mkdtemp replaces the X characters inside the string itself, so folder_ can be set only
        // after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
    Utilities utilities_;
};

TEST_F(FileHelpers, FileExistsOnlyForNonFolders) {
    const fs::path file = folder_ / "book.pxd";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // checks.
    std::ofstream(file) << "x";
    EXPECT_TRUE(utilities_.isFileExist(file.string()));
    EXPECT_FALSE(utilities_.isFileExist(folder_.string()));
    EXPECT_FALSE(utilities_.isFileExist((folder_ / "missing").string()));
    EXPECT_FALSE(utilities_.isFileExist(std::string()));
    EXPECT_FALSE(utilities_.isFileExist(std::nullopt));
}

TEST_F(FileHelpers, CreateFolderMakesTheMissingParentOnly) {
    const fs::path nested = folder_ / "a" / "b" / "book.pxd";
    utilities_.createFolderIfNotExist(nested.string());
    EXPECT_TRUE(fs::is_directory(folder_ / "a" / "b"));
    // Only the folders are made; the last path component is left for the later write.
    EXPECT_FALSE(fs::exists(nested));

    // An existing folder at the path: its parent is there, the folder is left alone.
    utilities_.createFolderIfNotExist((folder_ / "a").string());
    EXPECT_TRUE(fs::is_directory(folder_ / "a" / "b"));

    // The working folder belongs to the whole process, so it is put back before the check below.
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    utilities_.createFolderIfNotExist(std::string("bare.pxd"));
    fs::current_path(before);
    // The one entry is "a" from the first step, so the bare name created nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(FileHelpers, WriteLeavesExactlyTheNewData) {
    const fs::path file = folder_ / "book.pxd";
    std::ofstream(file) << "a longer old address book";
    ASSERT_TRUE(utilities_.writeToFileWithData_withData(file.string(), {'n', 'e', 'w'}));
    // The old text has 25 bytes; a size of 3 shows that none of its tail is left.
    EXPECT_EQ(fs::file_size(file), 3u);
}

TEST(FixedBufferText, FieldsEndAtTheFirstZero) {
    const std::uint8_t empty[] = {0, 'a', 'b'};
    EXPECT_EQ(Utilities::stringWithUTF8Character_withLen(empty, sizeof empty), "");
    const std::uint8_t cut[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(Utilities::stringWithUTF8Character_withLen(cut, sizeof cut), "ab");
    // No zero within the three bytes, so the whole array is text, ending in one two-byte
    // character.
    const std::uint8_t full[] = {'a', 0xC3, 0xA9};
    EXPECT_EQ(Utilities::stringWithUTF8Character_withLen(full, sizeof full), "a\xC3\xA9");
    // 0xC3 opens a two-byte character that the field cuts off, so the result is none.
    const std::uint8_t broken[] = {'a', 0xC3};
    EXPECT_FALSE(Utilities::stringWithUTF8Character_withLen(broken, sizeof broken));
}

TEST(FixedBufferText, AsciiFromUnicodeStopsAtZeroOrSize) {
    const char16_t source[] = {u'A', 0x0142, u'C', u'D', 0};
    std::uint8_t out[8];
    // Filling with 0xEE proves that the zeros checked below were written by the call.
    std::fill(std::begin(out), std::end(out), 0xEE);
    Utilities::ASCIIFromUniChar_inSrc_withSize(out, source, 3);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[1], 0x42);
    EXPECT_EQ(out[2], 0);
    Utilities::ASCIIFromUniChar_inSrc_withSize(out, source, 1);
    EXPECT_EQ(out[0], 0);
    // Size 8 exceeds the text, so the zero unit in the source ends the copy; 0x0142 shows up as B.
    Utilities::ASCIIFromUniChar_inSrc_withSize(out, source, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "ABCD");
}

}  // namespace
