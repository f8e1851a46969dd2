// The editor's shared values and string helpers; the cipher checked against OpenSSL.
#include "Contavel/Common/ContavelStringExtension.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <array>

#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "platform/bundle/Bundle.h"

namespace {

using Globals = comKorvalenNdLoomfieldScannerMRVAddressGlobals;

// Reads the shared labels and pasteboard types, swaps the main bundle and reads some of them
// again, to show that the first values stay.
TEST(AddressGlobals, SetOnceFromTheMainBundle) {
    installEditorTestBundle();
    const std::string id = kEditorBundleIdentifier;
    EXPECT_EQ(OKButtonLabel(), "OK");
    EXPECT_EQ(CancelButtonLabel(), "Cancel");
    EXPECT_EQ(YesButtonLabel(), "Yes");
    EXPECT_EQ(NoButtonLabel(), "No");
    const std::pair<const std::string&, const char*> types[] = {
        {deviceFaxPboardType(), ".Pboard.DeviceFax"},
        {deviceEmailPboardType(), ".Pboard.DeviceEmail"},
        {deviceContactPboardType(), ".Pboard.DeviceContact"},
        {deviceServerPboardType(), ".Pboard.DeviceServer"},
        {myFaxPboardType(), ".Pboard.MyFax"},
        {listViewIndexesPboardType(), ".Pboard.ListViewIndexes"},
        {memberListIndexesPboardType(), ".Pboard.MemberListIndexes"},
    };
    for (const auto& [type, suffix] : types) EXPECT_EQ(type, id + suffix);

    // Another bundle later changes nothing.
    platform::setMainBundle({"com.example.other", "/nonexistent"});
    // A repeated call with the other bundle in place is the moment when the values could be
    // overwritten.
    Globals::initializeGlobals();
    EXPECT_EQ(OKButtonLabel(), "OK");
    EXPECT_EQ(deviceFaxPboardType(), id + ".Pboard.DeviceFax");
    // The main bundle is shared by the whole process, so the test bundle is put back for the tests
    // that follow.
    installEditorTestBundle();
}

TEST(ContavelStrings, NullTerminatedBuffers) {
    std::array<char16_t, 6> buffer;
    // The filler makes units that were not written visible.
    buffer.fill(u'#');
    // Three units and the terminator fit into size 4, so the last two units must still hold the
    // filler.
    getNullTerminatedCharacters_bufferSize("abcdef", buffer.data(), 4);
    EXPECT_EQ(std::u16string(buffer.data(), 6), (std::u16string{u'a', u'b', u'c', 0, u'#', u'#'}));
    // Size 1 has room for the terminator alone.
    getNullTerminatedCharacters_bufferSize("abc", buffer.data(), 1);
    EXPECT_EQ(buffer[0], 0);
    buffer[0] = u'#';
    getNullTerminatedCharacters_bufferSize("abc", buffer.data(), 0);
    EXPECT_EQ(buffer[0], u'#');

    // Covers a two-byte letter, a surrogate pair and a unit behind the first zero. The first read
    // must stop before "y"; the second starts at index 5, on the "y" itself.
    const char16_t units[] = {u'ä', 0xD83D, 0xDE00, u'x', 0, u'y', 0};
    EXPECT_EQ(stringWithNullTerminatedCharacters(units), "ä😀x");
    EXPECT_EQ(initWithNullTerminatedCharacters(units + 5), "y");
    EXPECT_FALSE(stringWithNullTerminatedCharacters(nullptr));
}

// Deciphers block by block with OpenSSL, a second implementation, so an error made alike in both
// of the editor's directions would still show. The data must be whole blocks; a shorter tail would
// stay zero in the result.
std::vector<std::uint8_t> opensslDecrypt(const std::vector<std::uint8_t>& data,
                                         const std::vector<std::uint8_t>& key) {
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
    std::vector<std::uint8_t> out(data.size());
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
        BF_ecb_encrypt(data.data() + i, out.data() + i, &schedule, BF_DECRYPT);
    }
    return out;
}

// Checks the encrypted size, the padding bytes and the way back for texts around the block limit.
TEST(ContavelStrings, EncryptionUnderTheCallersKey) {
    const std::vector<std::uint8_t> key = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    struct Case {
        std::string text;
        std::size_t size;
    };
    // Sizes count UTF-8 bytes, not characters: "pässwörd" has 8 characters but 10 bytes and so
    // needs two blocks. "12345678" fills one block exactly and has no padding to end it.
    for (const Case& c : {Case{"", 0}, Case{"1234567", 8}, Case{"12345678", 8},
                          Case{"123456789", 16}, Case{"pässwörd", 16}}) {
        const auto data = encryptedDataUsingKey(c.text, key);
        ASSERT_TRUE(data) << c.text;
        EXPECT_EQ(data->size(), c.size) << c.text;
        std::vector<std::uint8_t> plain = opensslDecrypt(*data, key);
        std::vector<std::uint8_t> expected(c.text.begin(), c.text.end());
        // Extends the expected bytes with zeros, so the comparison covers the padding as well as
        // the text.
        expected.resize(c.size, 0);
        EXPECT_EQ(plain, expected) << c.text;
        EXPECT_EQ(stringWithEncryptedData_key(*data, key), c.text);
        EXPECT_EQ(initWithEncryptedData_key(*data, key), c.text);
    }
    // Only whole blocks are deciphered: a cut block gives nothing rather than a read past it.
    const auto data = *encryptedDataUsingKey("123456789", key);
    // The data is 16 bytes long: 1 and 7 cut into the first block, 9 and 15 into the second, where
    // one whole block would still be readable.
    for (std::size_t cut : {1u, 7u, 9u, 15u}) {
        const std::vector<std::uint8_t> shorter(data.begin(), data.begin() + cut);
        EXPECT_FALSE(stringWithEncryptedData_key(shorter, key)) << cut;
    }
    // One byte below the shortest key taken. The data is still whole, so only the key can cause
    // the second refusal.
    const std::vector<std::uint8_t> tooShortKey = {1, 2, 3};
    EXPECT_FALSE(encryptedDataUsingKey("abc", tooShortKey));
    EXPECT_FALSE(stringWithEncryptedData_key(data, tooShortKey));
}

TEST(ContavelStrings, NumericCompare) {
    using R = MRVComparisonResult;
    struct Case {
        const char* a;
        const char* b;
        R order;
    };
    // Includes runs inside a text: in "a10b2" and "a10b10" the first runs are equal, and 2 against
    // 10 decides. "B" comes before "a" because other units compare by their code, not by the
    // alphabet.
    for (const Case& c :
         {Case{"9", "10", R::OrderedAscending}, Case{"10", "9", R::OrderedDescending},
          Case{"item9", "item10", R::OrderedAscending},
          Case{"a10b2", "a10b10", R::OrderedAscending}, Case{"abc", "abc", R::OrderedSame},
          Case{"ab", "abc", R::OrderedAscending}, Case{"B", "a", R::OrderedAscending},
          Case{"x2", "x", R::OrderedDescending}}) {
        EXPECT_EQ(numericCompare(c.a, c.b), c.order) << c.a << " vs " << c.b;
    }
}

}  // namespace
