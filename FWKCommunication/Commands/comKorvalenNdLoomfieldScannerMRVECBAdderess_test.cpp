/*
 * Checks the command builder byte by byte against blocks written out by hand. Plain commands are
 * compared whole; encrypted ones are split into header and body, and the body is decrypted with
 * OpenSSL directly, so that a mistake in the builder's own cipher path cannot hide itself. The
 * fixture supplies a zeroed device record, and tests that need another key or the scrambled
 * password set its flags before they construct a Builder, which copies the record. Further tests
 * cover the body classes alone: how texts are cut, how setters combine bits and how short replies
 * are read.
 */
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVECBAdderess.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVCommandBodies.h"

namespace {

using Builder = comKorvalenNdLoomfieldScannerMRVECBAdderess;
using Bytes = std::vector<std::uint8_t>;

// The key expected with no flag set in the device record; kKeyK below is the one expected once
// isUseBF_K is set.
const Bytes kDefaultKey = {0x3b, 0x61, 0xe2, 0xf7, 0xa0, 0x4c, 0x58};
const Bytes kKeyK = {0x6f, 0x0b, 0x93, 0xc2, 0xd7, 0xe4, 0x15};

// Independent decryption of a block body with OpenSSL.
Bytes opensslDecrypt(const Bytes& key, const Bytes& data) {
    BF_KEY k;
    BF_set_key(&k, static_cast<int>(key.size()), key.data());
    Bytes out(data.size());
    // In ECB mode each 8-byte block stands alone, so nothing is carried from one round to the
    // next. Bytes after the last whole block would stay zero in the output and show up as a
    // mismatch.
    for (std::size_t pos = 0; pos + 8 <= data.size(); pos += 8) {
        BF_ecb_encrypt(data.data() + pos, out.data() + pos, &k, BF_DECRYPT);
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Both helpers need a block of at least 8 bytes, so a test should assert the block's size or
// presence before calling them.
Bytes headerOf(const Bytes& block) { return Bytes(block.begin(), block.begin() + 8); }
Bytes bodyOf(const Bytes& block) { return Bytes(block.begin() + 8, block.end()); }

class BuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests expect the built-in keys, so these variables are cleared before each test,
        // whatever the environment of the run has set.
        for (const char* name : {"MFP_BF_KEY", "MFP_BF_KEY_I", "MFP_BF_KEY_K", "MFP_BF_KEY_X"}) {
            unsetenv(name);
        }
    }
    // Zeroed for each test, as gtest builds a new fixture every time. A flag must be set here
    // before the Builder is constructed, because the Builder keeps its own copy.
    _MRVDeviceInfor info_{};
};

// Compares whole blocks, header included: client id, opcode, a flag that is 0 for plain bodies,
// and the body length in the last four header bytes.
TEST_F(BuilderTest, PlainCommandsAreByteExact) {
    const Builder b(info_);
    _MRVCommandSelectMUPParam mup{1, 1200};
    _MRVCommandSetWindowParam win{};
    win.resolutionX = 300;
    win.resolutionY = 600;
    // Each byte of these values is different, so a swapped field or a wrong byte order cannot go
    // unnoticed.
    win.imageAreaOriginX = 0x01020304;
    win.imageAreaOriginY = 0x05060708;
    win.imageAreaWidth = 10200;
    win.imageArealength = 14040;
    win.transferAreaOriginX = 0x11121314;
    win.transferAreaOriginY = 0x15161718;
    win.transferAreaWidth = 0x191A1B1C;
    win.transferArealength = 0x1D1E1F20;
    win.threshold = 7;  // the builder always sends 128
    win.imageComposition = 0x45;
    win.bitsPerPixel = 24;  // the builder always sends 8

    Bytes setWindowBody(48, 0);
    // The expected order differs from that of the parameters: resolution first, then the transfer
    // area from body byte 8, the fixed and composition bytes from 24, and the image area last,
    // from byte 32.
    const Bytes windowFields = {0x01, 0x2C, 0x02, 0x58, 0,    0,    0x11, 0x12, 0x13, 0x14,
                                0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
                                0x1F, 0x20, 0,    0x80, 0x45, 0x08, 0,    0x31, 0,    0,
                                0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00,
                                0x27, 0xD8, 0x00, 0x00, 0x36, 0xD8};
    // The 46 values fill bytes 2 to 47 of the 48-byte body; the first two stay zero.
    std::copy(windowFields.begin(), windowFields.end(), setWindowBody.begin() + 2);

    std::array<std::uint8_t, 768> lut{};
    // The product is cut to a byte, so the pattern wraps: entry 37 is 259, stored as 3.
    // Neighbouring entries differ, which would reveal a shifted copy.
    for (std::size_t i = 0; i < lut.size(); ++i) lut[i] = static_cast<std::uint8_t>(i * 7);

    // The read cases lie below, at and far above the limit: 0x1234 passes unchanged, while
    // 0x40000, 0x50000 and 0xFFFFFFFF all produce 00 04 00 00.
    const struct {
        const char* name;
        Bytes block;
        Bytes expected;
    } cases[] = {
        {"WakeUp", b.makeCommand_WakeUp(4), {4, 0xC3, 0, 0, 0, 0, 0, 0}},
        {"Inquiry", b.makeCommand_Inquiry(4), {4, 0x12, 0, 0, 0, 0, 0, 0}},
        {"Scan", b.makeCommand_Scan(4), {4, 0x1B, 0, 0, 0, 0, 0, 0}},
        {"ReadBlockHeader", b.makeCommand_ReadBlockHeader(4), {4, 0xC2, 0, 0, 0, 0, 0, 0}},
        {"ReleaseUnit", b.makeCommand_ReleaseUnit(4), {4, 0x17, 0, 0, 0, 0, 0, 0}},
        {"TestUnitReady", b.makeCommand_TestUnitReady(4), {4, 0xC1, 0, 0, 0, 0, 0, 0}},
        {"ModeSenseSetting",
         b.makeCommand_ModeSenseSettingPage(4),
         {4, 0x5A, 0, 0, 0, 0, 0, 4, 0x21, 0, 0, 0}},
        {"ModeSenseExtended",
         b.makeCommand_ModeSenseSettingExtendedPage(4),
         {4, 0x5A, 0, 0, 0, 0, 0, 4, 0x22, 0, 0, 0}},
        {"ModeSenseMUP", b.makeCommand_ModeSenseMUP(4), {4, 0x5A, 0, 0, 0, 0, 0, 4, 0x03, 0, 0, 0}},
        {"ModeSenseSDP", b.makeCommand_ModeSenseSDP(4), {4, 0x5A, 0, 0, 0, 0, 0, 4, 0x20, 0, 0, 0}},
        {"InitializeNormal",
         b.makeCommand_InitializeNormal(4),
         {4, 0x07, 0, 0, 0, 0, 0, 4, 0x00, 0, 0, 0}},
        {"InitializeCancel",
         b.makeCommand_InitializeCancel(4),
         {4, 0x07, 0, 0, 0, 0, 0, 4, 0x80, 0, 0, 0}},
        {"ReadClamped",
         b.makeCommand_Read_withRequestSize(4, 0x50000),
         {4, 0x28, 0, 0, 0, 0, 0, 4, 0x00, 0x04, 0x00, 0x00}},
        {"ReadAtLimit",
         b.makeCommand_Read_withRequestSize(4, 0x40000),
         {4, 0x28, 0, 0, 0, 0, 0, 4, 0x00, 0x04, 0x00, 0x00}},
        {"ReadHugeClamped",
         b.makeCommand_Read_withRequestSize(4, 0xFFFFFFFF),
         {4, 0x28, 0, 0, 0, 0, 0, 4, 0x00, 0x04, 0x00, 0x00}},
        {"ReadSmall",
         b.makeCommand_Read_withRequestSize(4, 0x1234),
         {4, 0x28, 0, 0, 0, 0, 0, 4, 0x00, 0x00, 0x12, 0x34}},
        {"ModeSelectMUP",
         b.makeCommand_ModeSelectMUP_withParam(4, mup),
         {4, 0x55, 0, 0, 0, 0, 0, 8, 0x03, 6, 1, 0, 0x04, 0xB0, 0, 0}},
        {"SetWindow", b.makeCommand_SetWindow_withParam(2, win),
         concat({{2, 0x24, 0, 0, 0, 0, 0, 48}, setWindowBody})},
        {"Send", b.makeCommand_Send_withLUT(1, lut),
         concat({{1, 0x2A, 0, 0, 0, 0, 0x03, 0x00}, Bytes(lut.begin(), lut.end())})},
    };
    // EXPECT rather than ASSERT, so one wrong command does not keep the others from being
    // compared; the name tells which one failed.
    for (const auto& c : cases) EXPECT_EQ(c.block, c.expected) << c.name;
}

// Scan mode and duplex are varied separately to show that they land in different bytes: scan mode
// 1 gives 0x40 in byte 2, duplex 1 gives 0x80 in byte 5.
TEST_F(BuilderTest, ModeSelectSubDevicesPage) {
    const Builder b(info_);
    const struct {
        _MRVCommandSelectSDPParam param;
        std::uint8_t byte2;
        std::uint8_t byte5;
    } cases[] = {{{1, 1, 1}, 0x40, 0x80},
                 {{0, 0, 0}, 0x00, 0x00},
                 {{1, 0, 0}, 0x40, 0x00},
                 {{0, 1, 1}, 0x00, 0x80}};
    for (const auto& c : cases) {
        const Bytes block = b.makeCommand_ModeSelectSDP_withParam(0, c.param);
        // Must be an ASSERT, because headerOf and bodyOf step 8 bytes into the block.
        ASSERT_EQ(block.size(), 8u + 56u);
        EXPECT_EQ(headerOf(block), (Bytes{0, 0x55, 0, 0, 0, 0, 0, 56}));
        Bytes expected(56, 0);
        expected[0] = 0x20;
        expected[1] = 0x26;
        expected[2] = c.byte2;
        expected[5] = c.byte5;
        EXPECT_EQ(bodyOf(block), expected);
    }
}

TEST_F(BuilderTest, ReserveUnitBodyDecryptsToItsFields) {
    _MRVCommandReserveParam p{};
    std::strcpy(p.codeSet, "UTF-8");
    std::strcpy(p.hostName, "scanhost");
    // Fills the array to its last byte, which checks that the builder does not read on into the
    // next member when the terminator is lacking.
    std::memset(p.userName, 'u', sizeof p.userName);  // no terminator: cut at 32
    std::strcpy(p.groupName, "grp");
    std::memset(p.password, 'p', sizeof p.password);  // no terminator: cut at 127
    // Request type 0x19 does not fit the four bits the body has for it; only the 9 survives, as
    // 0x90 in byte 0.
    const auto block = Builder(info_).makeCommand_ReserveUnit_withRequestType_withParam(0, 0x19, p);
    ASSERT_TRUE(block.has_value());
    // The body is 34 cipher blocks of 8 bytes, so it needs no padding; its length appears in the
    // header as 01 10.
    ASSERT_EQ(block->size(), 8u + 272u);
    EXPECT_EQ(headerOf(*block), (Bytes{0, 0x16, 0, 1, 0, 0, 0x01, 0x10}));

    const Bytes plain = opensslDecrypt(kDefaultKey, bodyOf(*block));
    // Starts from zeros, so the comparison also proves that the unused tail of each text field is
    // zero and holds no leftover bytes.
    Bytes expected(272, 0);
    expected[0] = 0x90;
    std::memcpy(&expected[4], "UTF-8", 5);
    std::memcpy(&expected[38], "scanhost", 8);
    std::memset(&expected[72], 'u', 32);
    std::memcpy(&expected[106], "grp", 3);
    // The password begins at byte 140 and is cut to 127 characters, so it ends at byte 266 and at
    // least one zero follows it.
    std::memset(&expected[140], 'p', 127);
    EXPECT_EQ(plain, expected);
}

TEST_F(BuilderTest, ReserveUnitFailsWithoutUsableKey) {
    info_.isUseBF_X = 1;  // no built-in key for this choice
    _MRVCommandReserveParam p{};
    // Without a key the result is empty; the builder does not fall back to sending the body in
    // plain form.
    EXPECT_FALSE(Builder(info_).makeCommand_ReserveUnit_withRequestType_withParam(0, 0, p));
}

// Tests the body class without the builder, passing texts longer than the parameter arrays could
// hold.
TEST(ReserveUnitBody, TextFieldsAreCut) {
    comKorvalenNdLoomfieldScannerMRVReserveUnit body;
    const std::string code(40, 'c');
    const std::string pw(200, 'w');
    body.codeSet(code.c_str());
    body.password(pw.c_str());
    // An empty text and a null pointer have the same effect: the field stays zero.
    body.hostName("");
    body.userName(nullptr);
    body.requestType(9);
    EXPECT_EQ(body.body[0], 0x90);
    // Of the 40 characters 32 are kept, in bytes 4 to 35, and the two bytes after them stay zero.
    for (int i = 4; i < 36; ++i) EXPECT_EQ(body.body[i], 'c') << i;
    EXPECT_EQ(body.body[36], 0);
    EXPECT_EQ(body.body[37], 0);
    for (int i = 140; i < 267; ++i) EXPECT_EQ(body.body[i], 'w') << i;
    for (int i = 267; i < 272; ++i) EXPECT_EQ(body.body[i], 0) << i;
    // This range spans the host, user and group fields, so it also shows that the long code set
    // did not run over into them.
    for (int i = 38; i < 140; ++i) EXPECT_EQ(body.body[i], 0) << i;
}

// Setters add bits and never clear any, so calling one twice merges the values instead of
// replacing the first.
TEST(CommandBodies, SettersOrIntoTheirBytes) {
    comKorvalenNdLoomfieldScannerMRVModeSelectSubDevicesPage page;
    page.sMode(1);
    page.sMode(2);
    // Mode 1 sets 0x40 and mode 2 sets 0x80; together they leave 0xC0.
    EXPECT_EQ(page.body[2], 0xC0);
    page.firstScanSide(3);
    // Only one bit of the side value is kept, so 3 gives 0x40 and leaves the duplex bit 0x80
    // alone.
    EXPECT_EQ(page.body[5], 0x40);

    comKorvalenNdLoomfieldScannerMRVSetWindow window;
    // These two bytes are preset when the window is constructed, before any setter runs.
    EXPECT_EQ(window.body[27], 8);
    EXPECT_EQ(window.body[29], 0x31);
    window.lightColor(4);
    window.transferFormat(2);
    // The preset 0x31 stays in place and the two setters add 0x40 and 0x02, which makes 0x73.
    EXPECT_EQ(window.body[29], 0x73);
}

TEST(ReadBlockHeaderBody, FieldsAndShortBody) {
    // The three 9s and the final 0xFF belong to no field that is read, so they must not affect the
    // results. The second size has its top bit set to show that it is read as unsigned.
    const Bytes full = {0x45, 9, 9, 9, 0x00, 0x01, 0x02, 0x03, 0x80, 0x00, 0x00, 0x01, 0xFF};
    const comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody h(full);
    EXPECT_EQ(h.getImageCompositionType(), 0x45);
    EXPECT_EQ(h.getOriginalImageSize(), 0x10203u);
    EXPECT_EQ(h.getCompressedImageSize(), 0x80000001u);

    const Bytes six = {0x02, 0, 0, 0, 0x12, 0x34};
    const comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody s(six);
    // Bytes beyond the end of a short reply count as zero: 12 34 followed by two absent bytes
    // reads as 0x12340000, and the second size, wholly absent, as 0.
    EXPECT_EQ(s.getOriginalImageSize(), 0x12340000u);
    EXPECT_EQ(s.getCompressedImageSize(), 0u);
}

// Address-book commands: header, then the decrypted plain body.
struct PabCase {
    const char* name;
    // A function rather than a finished block, so that the same case can be run against a builder
    // with scrambling and one without.
    std::function<std::optional<Bytes>(const Builder&)> build;
    std::uint8_t opcode;
    std::uint8_t clientID;
    Bytes plain;  // before padding
};

// The length is passed in instead of being taken from `rest`, so each case states the expected L
// outright.
Bytes withLength(std::uint32_t length, const Bytes& rest) {
    return concat(
        {{static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)},
         rest});
}

TEST_F(BuilderTest, AddressBookBlocks) {
    // Each piece has its own fill byte, so records placed in the wrong section would be visible in
    // the decrypted body.
    const Bytes records10(10, 0xA0), del3(3, 0xD0), set5(5, 0x50), upload100(100, 0x77);
    const Bytes h1GetPab = {0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0, 0, 0xAB, 0xCD, 0, 0, 0, 0};
    const PabCase cases[] = {
        {"GetPAB",
         [](const Builder& b) {
             // In order: security check, password, info type, info id, start number and count. The
             // password 0xABCD lands in bytes 8 and 9 of header 1.
             return b.makeCommand_GetPAB_withParam(5, {1, 0xABCD, 1, 3, 1, 20});
         },
         0xD0, 5, withLength(20, concat({h1GetPab, {0x01, 0x03, 0x00, 0x01, 0x00, 0x14}}))},
        {"SetPAB",
         [&](const Builder& b) {
             return b.makeCommand_SetPAB_withParam(5, {2, 0x0102, 1, 4, 2, records10});
         },
         0xD1, 5,
         withLength(30, concat({{0, 1, 1, 0, 0, 2, 0, 0, 1, 2, 0, 0, 0, 0},
                                {1, 4, 0, 0, 0, 2},
                                records10}))},
        {"DelAndSetPAB",
         [&](const Builder& b) {
             // The type 2 and count 1 belong to the deletion, the type 1 and count 2 to the new
             // records. L is 14 + 6 + 3 + 6 + 5 = 34.
             return b.makeCommand_DelAndSetPAB_withParam(6, {1, 7, 2, 1, 0, 1, 2, del3, set5});
         },
         0xD1, 6,
         withLength(34, concat({{0, 2, 1, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0},
                                {2, 0, 0, 0, 0, 1},
                                del3,
                                {1, 0, 0, 0, 0, 2},
                                set5}))},
        {"PabDownload",
         [](const Builder& b) {
             // Client id 9 is passed but 0 is expected in the header, and version 0x103 is
             // expected as 3.
             return b.makeCommand_PabDownload_withParam(9, {1, 0x01020304, 0x103, 0, {}});
         },
         0xD2, 0, withLength(14, {0, 0, 3, 0, 0, 1, 1, 2, 3, 4, 0, 0, 0, 0})},
        {"PabUpload",
         [&](const Builder& b) {
             return b.makeCommand_PabUpload_withParam(9, {1, 0xFFFFFFFF, 3, 7, upload100});
         },
         0xD3, 0,
         withLength(114, concat({{0, 7, 3, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
                                 upload100}))},
    };
    for (const bool scramble : {false, true}) {
        info_.isUseH1Encd = scramble;
        // Constructed inside the loop, after the flag is set, because a builder made earlier would
        // keep the old record.
        const Builder builder(info_);
        for (const PabCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scramble ? " scrambled" : " plain"));
            const auto block = c.build(builder);
            ASSERT_TRUE(block.has_value());
            // Rounds up to whole cipher blocks: 34 becomes 40, 118 becomes 120, and 24 stays 24.
            const std::size_t padded = (c.plain.size() + 7) / 8 * 8;
            ASSERT_EQ(block->size(), 8 + padded);
            EXPECT_EQ(headerOf(*block), (Bytes{c.clientID, c.opcode, 0, 1, 0, 0,
                                               static_cast<std::uint8_t>(padded >> 8),
                                               static_cast<std::uint8_t>(padded)}));
            Bytes expected = c.plain;
            if (scramble) {
                // Only the password of header 1 (plain body bytes 10 to 13) changes.
                const char key[4] = {'k', 'q', 'z', 'j'};
                // Byte 10 is 4 bytes of L plus the 6 header bytes in front of the password. XOR
                // works on the expected bytes here just as on the password in the header.
                for (int i = 0; i < 4; ++i) expected[10 + i] ^= key[i];
            }
            // The added zeros are the padding, which remains visible after decryption.
            expected.resize(padded, 0);
            EXPECT_EQ(opensslDecrypt(kDefaultKey, bodyOf(*block)), expected);
            // The builder's own decryption gives the same plain body.
            const auto own =
                builder.arrayEcbDecrypt_withLen(block->data() + 8, static_cast<int>(padded));
            ASSERT_TRUE(own.has_value());
            EXPECT_EQ(*own, expected);
        }
    }
}

TEST_F(BuilderTest, AddressBookUsesTheModelKeyAndFailsWithoutOne) {
    info_.isUseBF_K = 1;
    // Even with all parameters zero both headers are sent, so L is still 20; decrypting to that
    // value shows that the other key was used.
    const auto block = Builder(info_).makeCommand_GetPAB_withParam(0, {0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(block.has_value());
    const Bytes plain = opensslDecrypt(kKeyK, bodyOf(*block));
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 4), (Bytes{0, 0, 0, 20}));

    // Clears the flag set above, so that the second half tests the missing key with no other
    // choice set.
    info_ = {};
    info_.isUseBF_X = 1;
    const Builder noKey(info_);
    EXPECT_FALSE(noKey.makeCommand_GetPAB_withParam(0, {0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(noKey.makeCommand_PabDownload_withParam(0, {0, 0, 3, 0, {}}));
    // The temporary vector lives until the end of the full expression, so its pointer is valid
    // throughout the call.
    EXPECT_FALSE(noKey.arrayEcbEncrypt_withLen(Bytes(8, 1).data(), 8));
}

TEST_F(BuilderTest, CipherOperations) {
    const Builder b(info_);
    const Bytes body(9, 0x33);
    const auto enc = b.arrayEcbEncrypt_withLen(body.data(), 9);
    ASSERT_TRUE(enc.has_value());
    // Nine bytes need two cipher blocks, hence 16.
    EXPECT_EQ(enc->size(), 16u);
    EXPECT_FALSE(b.arrayEcbEncrypt_withLen(body.data(), 0));
    EXPECT_FALSE(b.arrayEcbEncrypt_withLen(nullptr, 9));
    // 15 bytes is not a whole number of cipher blocks. The length -8 below is a multiple of 8, so
    // there it is the test for a positive length that has to reject it.
    EXPECT_FALSE(b.arrayEcbDecrypt_withLen(enc->data(), 15));
    EXPECT_FALSE(b.arrayEcbDecrypt_withLen(enc->data(), -8));
    EXPECT_EQ(Builder::pab_MakePabHeader2Data_infoType_numberOfRecord(3, 1, 0x0102),
              (Bytes{1, 3, 0, 0, 1, 2}));
}

}  // namespace
