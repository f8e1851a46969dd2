/*
 * Runs the transport's commands against a scripted device: a test queues replies, issues commands,
 * then inspects what was sent, how long the waits were and what came back. Replies are used in the
 * order queued, so the queue must be filled to match the commands. Failures arrive as
 * TransportError, which ResultOf turns into a plain number for the two result tables. The fixture
 * clears the key setting before each test, because the enciphered bodies are compared under one
 * known key.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Listernak/DeviceAccess/BlockCryptor.h"
#include "Listernak/DeviceAccess/testing/HexText.h"
#include "Listernak/DeviceAccess/testing/ScriptedTransport.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using lstktest::ScriptedReply;
using lstktest::ScriptedTransport;
using Scanner::Transport;

// The key expected to be in force while MFP_BF_KEY is unset. Tests encipher and decipher with it
// independently of the transport.
const Bytes kDevicesKey = {0x3b, 0x61, 0xe2, 0xf7, 0xa0, 0x4c, 0x58};

ScriptedReply Reply(std::uint8_t status, std::uint8_t flags = 0, Bytes data = {},
                    std::uint8_t clientID = 0) {
    ScriptedReply reply;
    // Status and flags sit at bytes 2 and 3, where ParameterBlock::SetStatus reads them.
    reply.header = {clientID, 0, status, flags, 0, 0, 0, 0};
    reply.data = std::move(data);
    return reply;
}

Bytes Sense(std::uint8_t key, std::uint8_t code, std::uint8_t qualifier) {
    Bytes sense(32, 0);
    // Bytes 4 to 6 are the ones SenseDataToError looks at; the rest stay zero.
    sense[4] = key;
    sense[5] = code;
    sense[6] = qualifier;
    return sense;
}

// The result code of one TestUnitReady answered with the reply; 0 when it succeeded.
std::int64_t ResultOf(ScriptedReply reply) {
    ScriptedTransport transport;
    transport.Queue(std::move(reply));
    try {
        transport.TestUnitReady();
    } catch (const Scanner::TransportError& error) {
        EXPECT_STREQ(error.what(), "Transport");
        return error.GetErrorCode();
    }
    return 0;
}

class TransportTest : public ::testing::Test {
protected:
    // The unusable-key test leaves the variable set, and a later test in the same process would
    // then meet a different key.
    void SetUp() override { ::unsetenv("MFP_BF_KEY"); }
};

// Covers both ends of the two status ranges and values just outside them: 0x21 gives 1009 and 0x24
// gives 1012, while 0x20 and 0x88 give the general 1000.
TEST_F(TransportTest, StatusByteTable) {
    const struct {
        std::uint8_t status;
        std::int64_t result;
    } rows[] = {{0x00, 0},    {0x08, 1005}, {0x09, 1007}, {0x18, 1008}, {0x21, 1009},
                {0x22, 1010}, {0x23, 1011}, {0x24, 1012}, {0x81, 1013}, {0x82, 1014},
                {0x83, 1015}, {0x84, 1016}, {0x85, 1017}, {0x86, 1018}, {0x87, 1019},
                {0x01, 1000}, {0x20, 1000}, {0x88, 1000}, {0x99, 1000}};
    for (const auto& row : rows) {
        EXPECT_EQ(ResultOf(Reply(row.status)), row.result) << int{row.status};
    }
    ScriptedReply aborted = Reply(0);
    aborted.ioResult = Scanner::kIOReturnAborted;
    EXPECT_EQ(ResultOf(aborted), 1002);
    // Status 0x86 alone would give 1018, but the failed exchange takes precedence and its code
    // passes through unchanged.
    ScriptedReply timedOut = Reply(0x86);
    timedOut.ioResult = static_cast<std::int32_t>(0xE0004051);
    EXPECT_EQ(ResultOf(timedOut), static_cast<std::int32_t>(0xE0004051));
}

// Each row is sent with status 2, the one status that makes Complete read the sense data. The rows
// for key 2, code 0x53, qualifier 1 differ only in the device flags: with 0x40 the result is
// success, without it 1026. Code 0x3A shows that the flag does not excuse other codes.
TEST_F(TransportTest, SenseDataTable) {
    const struct {
        std::uint8_t key, code, qualifier, flags;
        std::int64_t result;
    } rows[] = {
        {0, 0x99, 9, 0, 0},    {1, 0x80, 0, 0, 1022},    {1, 0x80, 1, 0, 1023},
        {1, 0x80, 2, 0, 1024}, {1, 0x80, 3, 0, 1020},    {1, 0x90, 0, 0, 1025},
        {1, 0x90, 1, 0, 1020}, {1, 0x04, 0, 0, 1021},    {1, 0x11, 0, 0, 1020},
        {2, 0x3A, 0, 0, 1027}, {2, 0x53, 0, 0, 1028},    {2, 0x10, 0, 0, 1026},
        {2, 0x53, 1, 0x40, 0}, {2, 0x53, 1, 0x00, 1026}, {2, 0x3A, 1, 0x40, 1026},
        {3, 0x60, 0, 0, 1030}, {3, 0x62, 0, 0, 1031},    {3, 0x10, 0, 0, 1029},
        {3, 0x60, 1, 0, 1029}, {4, 0x1A, 0, 0, 1033},    {4, 0x20, 0, 0, 1034},
        {4, 0x24, 0, 0, 1035}, {4, 0x26, 0, 0, 1036},    {4, 0x30, 0, 0, 1032},
        {4, 0x1A, 1, 0, 1032}, {5, 0, 0, 0, 1038},       {5, 0, 1, 0, 1037},
        {6, 0, 0, 0, 1040},    {6, 1, 0, 0, 1039},       {7, 5, 5, 0, 1041},
        {8, 0, 0, 0, 1000},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ResultOf(Reply(2, row.flags, Sense(row.key, row.code, row.qualifier))),
                  row.result)
            << int{row.key} << "/" << int{row.code} << "/" << int{row.qualifier};
    }
}

TEST_F(TransportTest, ClientIDFromReserveUntilRelease) {
    ScriptedTransport transport;
    transport.Queue(Reply(0x18, 0, {}, 0x33));  // a refused reservation gives no id
    transport.Queue(Reply(0, 0, {}, 0x5C));
    transport.Queue(Reply(0));
    transport.Queue(Reply(0, 0, {}, 0x77));  // Release: the id goes back to 0
    transport.Queue(Reply(0));
    // Status 0x18 becomes error 1008, and the 0x33 in that reply must not be adopted.
    EXPECT_THROW(transport.Reserve({}, nullptr, "host", "user", nullptr, nullptr),
                 Scanner::TransportError);
    EXPECT_TRUE(transport.Reserve({}, nullptr, "host", "user", nullptr, nullptr));
    EXPECT_TRUE(transport.TestUnitReady());
    EXPECT_TRUE(transport.Release());
    EXPECT_TRUE(transport.TestUnitReady());
    const auto& sent = transport.Sent();
    ASSERT_EQ(sent.size(), 5u);
    // The second Reserve still carries 0, which shows that the refused one left no id behind.
    EXPECT_EQ(sent[1].header[0], 0);
    EXPECT_EQ(sent[2].header[0], 0x5C);
    EXPECT_EQ(sent[2].header[1], Transport::kTestUnitReady);
    // Release itself is sent under the reserved id; only the command after it goes back to 0,
    // although the reply to Release named 0x77.
    EXPECT_EQ(sent[3].header[0], 0x5C);
    EXPECT_EQ(sent[4].header[0], 0);

    ScriptedTransport plov(true);
    plov.Queue(Reply(0, 0, {}, 0x5C));
    plov.Queue(Reply(0));
    plov.Reserve({}, nullptr, nullptr, nullptr, nullptr, nullptr);
    plov.TestUnitReady();
    EXPECT_EQ(plov.Sent()[0].body.size(), 4u);  // short body, not enciphered
    EXPECT_EQ(plov.Sent()[0].header[3], 0);
    // The plov transport does not take up the 0x5C from its Reserve reply.
    EXPECT_EQ(plov.Sent()[1].header[0], 0);
}

TEST_F(TransportTest, TimeoutAppliesToTheNextCommandOnly) {
    ScriptedTransport transport;
    for (int i = 0; i < 3; ++i) transport.Queue(Reply(0));
    transport.SetTimeout(5);
    transport.TestUnitReady();
    transport.TestUnitReady();
    Scanner::EventData event;
    transport.GetEvent(event, 2.5);
    // The first command uses up the 5 seconds, the second falls back to the default of 60, and
    // GetEvent brings its own 2.5.
    EXPECT_EQ(transport.Waits(), (std::vector<double>{5, 60, 2.5}));
}

TEST_F(TransportTest, WaitAbortsEvery50msPastTheDeadline) {
    ScriptedTransport transport;
    lstktest::SteppingClock clock;
    transport.SetWaitClock(&clock);
    ScriptedReply stuck = Reply(0);
    stuck.pendingUntilAborted = true;
    // The script ignores the first two aborts, so the wait has to keep polling and aborting
    // instead of giving up after one.
    stuck.abortsToFinish = 3;
    transport.Queue(stuck);
    transport.SetTimeout(1);  // 60 ticks: 20 polls of 3 ticks
    try {
        transport.TestUnitReady();
        FAIL() << "no failure";
    } catch (const Scanner::TransportError& error) {
        // A wait that runs past its deadline surfaces as the abort code 1002.
        EXPECT_EQ(error.GetErrorCode(), 1002);
    }
    EXPECT_EQ(transport.Aborts(), 3);
    // 21 sleeps of 3 ticks pass the 60-tick deadline; then one abort per poll until the third.
    EXPECT_EQ(clock.Sleeps(), 23);
}

TEST_F(TransportTest, IdleProcedureAbortsAndZeroSecondsHasNoDeadline) {
    ScriptedTransport transport;
    lstktest::SteppingClock clock;
    transport.SetWaitClock(&clock);

    // Ten polls pending with no deadline and no idle procedure: it ends by its result.
    ScriptedReply slow = Reply(0);
    slow.pendingPolls = 10;
    transport.Queue(slow);
    // Zero means no deadline, so ten pending polls must pass without an abort.
    transport.SetTimeout(0);
    EXPECT_TRUE(transport.TestUnitReady());
    EXPECT_EQ(transport.Aborts(), 0);

    struct Idle {
        ScriptedTransport* transport;
        int calls = 0;
        bool refusedWhileBusy = false;
    } idle{&transport};
    transport.SetIdleProc(
        [](void* data) {
            auto* state = static_cast<Idle*>(data);
            // Calls back into the transport while its command is pending. The nested command has
            // to be refused with false and must not disturb the one in progress.
            state->refusedWhileBusy = !state->transport->TestUnitReady();
            // The first three calls let the wait go on; the fourth asks for the abort.
            return ++state->calls >= 4;
        },
        &idle);
    ScriptedReply stuck = Reply(0);
    stuck.pendingUntilAborted = true;
    transport.Queue(stuck);
    // The earlier zero was used up by the first command, so it is set again; otherwise the default
    // deadline would apply.
    transport.SetTimeout(0);
    EXPECT_THROW(transport.TestUnitReady(), Scanner::TransportError);
    EXPECT_EQ(idle.calls, 4);
    EXPECT_TRUE(idle.refusedWhileBusy);
    EXPECT_EQ(transport.Aborts(), 1);
    // Two commands were sent, the slow one and the stuck one; the refused nested calls sent
    // nothing.
    EXPECT_EQ(transport.Sent().size(), 2u);
}

TEST_F(TransportTest, ReserveBodyTravelsEncipheredAndPycryptodomeReadsItBack) {
    ScriptedTransport transport;
    transport.Queue(Reply(0, 0, {}, 9));
    transport.Reserve(static_cast<Scanner::ReserveRequestType>(2), "UTF-8", "scanhost", "alice",
                      "staff", "pass1234");
    const auto& sent = transport.Sent().at(0);
    // Flag 1 marks the body as enciphered, and 0x0110 is its length, 272. That is 34 whole cipher
    // blocks, so no padding is added.
    EXPECT_EQ(Bytes(sent.header.begin(), sent.header.end()),
              (Bytes{0, Transport::kReserve, 0, 1, 0, 0, 0x01, 0x10}));
    ASSERT_EQ(sent.body.size(), 272u);

    Bytes plain(272, 0);
    // Request type 2 appears in the high half of byte 0. The five strings follow from byte 4 at a
    // spacing of 34 bytes: 4, 38, 72, 106 and 140.
    plain[0] = 0x20;
    std::memcpy(&plain[4], "UTF-8", 5);
    std::memcpy(&plain[38], "scanhost", 8);
    std::memcpy(&plain[72], "alice", 5);
    std::memcpy(&plain[106], "staff", 5);
    std::memcpy(&plain[140], "pass1234", 8);
    // Deciphers with a separate Python implementation, so an error shared by both directions of
    // the C++ cipher would still show. MFP_PYTHON3 and MFP_SOURCE_DIR must be set in the
    // environment.
    const std::string deciphered =
        cftest::run(std::string(std::getenv("MFP_PYTHON3")) + " " + std::getenv("MFP_SOURCE_DIR") +
                    "/Listernak/DeviceAccess/testing/cipher_oracle.py bf ecb decrypt " +
                    lstktest::ToHex(kDevicesKey) + " 00 " + lstktest::ToHex(sent.body));
    EXPECT_EQ(deciphered, lstktest::ToHex(plain));
}

TEST_F(TransportTest, ReservationFillsHostAndUserWhenNoneIsGiven) {
    ScriptedTransport transport;
    transport.Queue(Reply(0));
    // An empty host name and a null user name both count as not given.
    transport.Reserve({}, nullptr, "", nullptr, nullptr, nullptr);
    Bytes body = transport.Sent().at(0).body;
    BlowfishCryptor cryptor(kDevicesKey.data(), 7, BlockCryptor::kECB);
    CrypterDataProvider in(body.data(), body.size());
    CrypterDataConsumer out(body.data(), body.size());
    // Deciphers in place, with provider and consumer on the same buffer.
    cryptor.Encrypt(out, in, false);
    char host[256] = {};
    // One byte is kept back so that the zeroed array stays terminated even when the name fills it.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[38]), strnlen(host, 32)),
              std::string(host, strnlen(host, 32)));
    // The user name depends on who runs the test, so only its presence is checked.
    EXPECT_NE(body[72], 0);
}

TEST_F(TransportTest, GetPABReplyOf29BytesIsDecipheredInPlace) {
    Bytes plain(32);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i + 1);
    Bytes cipher(32);
    BlowfishCryptor cryptor(kDevicesKey.data(), 7, BlockCryptor::kECB);
    CrypterDataProvider in(plain.data(), plain.size());
    CrypterDataConsumer out(cipher.data(), cipher.size());
    cryptor.Encrypt(out, in, true);

    ScriptedTransport transport;
    // 29 bytes are three whole blocks and five bytes of a fourth, a length the cipher cannot fully
    // recover.
    transport.Queue(Reply(0, 0, Bytes(cipher.begin(), cipher.begin() + 29)));
    Bytes buffer(40, 0xEE);
    std::memcpy(buffer.data(), plain.data(), 24);  // a 24-byte request
    // The same buffer carries the 24-byte request out and takes the reply in, with room for 40.
    ASSERT_TRUE(transport.GetPAB(buffer.data(), 24, 40));
    EXPECT_EQ(transport.GetActCount(), 29u);
    const auto& sent = transport.Sent().at(0);
    EXPECT_EQ(sent.header[3], 1);
    // ECB enciphers blocks independently, so the request equals the first three blocks of the
    // longer ciphertext.
    EXPECT_EQ(sent.body, Bytes(cipher.begin(), cipher.begin() + 24));
    // Only the three complete blocks are compared, since the cut fourth cannot be deciphered
    // correctly.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 24), Bytes(plain.begin(), plain.begin() + 24));
    // The 11 bytes from 29 to 40 keep their filler, so deciphering wrote no further than the
    // reply's own length.
    EXPECT_EQ(Bytes(buffer.begin() + 29, buffer.end()), Bytes(11, 0xEE));

    // A reply longer than the reply area is refused.
    transport.Queue(Reply(0, 0, Bytes(48, 1)));
    EXPECT_THROW(transport.GetPAB(buffer.data(), 24, 40), Scanner::TransportError);
}

TEST_F(TransportTest, UnusableKeySettingRefusesToEncipher) {
    ::setenv("MFP_BF_KEY", "00zz", 1);
    ScriptedTransport transport;
    transport.Queue(Reply(0));
    Bytes buffer(8, 0);
    // The setting contains characters that are not hexadecimal, so there is no usable key and the
    // command has to fail.
    EXPECT_THROW(transport.SetPAB(buffer.data(), 8), Scanner::TransportError);
    ::setenv("MFP_BF_KEY", "0011223344556677", 1);
    transport.Queue(Reply(0));
    // The same transport works once the setting is valid, so the key is not fixed when the
    // transport is created.
    EXPECT_TRUE(transport.SetPAB(buffer.data(), 8));
}

TEST_F(TransportTest, RepliesAreDecodedIntoTheirRecords) {
    ScriptedTransport transport;
    Bytes inquiry(88, 0);
    inquiry[0] = 0xE6;
    // Twelve characters run past the 8-byte vendor field, which leaves it without a terminator.
    // The product name then overwrites the last four, and the decoder must stop at eight by
    // itself.
    std::memcpy(&inquiry[8], "KORVALENtail", 12);
    std::memcpy(&inquiry[16], "Tessaline RK730 ", 16);
    std::memcpy(&inquiry[32], "1.02", 4);
    transport.Queue(Reply(0, 0, inquiry));
    Scanner::InquiryData data;
    transport.Inquiry(data);
    // The low five bits of 0xE6 are 6.
    EXPECT_EQ(data.peripheralDeviceType, 6);
    EXPECT_STREQ(data.vendorID, "KORVALEN");
    EXPECT_STREQ(data.productID, "Tessaline RK730 ");
    EXPECT_STREQ(data.productRevision, "1.02");

    Scanner::WindowData window;
    window.resolution = {300, 600};
    window.transferArea = {1, 2, 2480, 3508};
    window.imageComposition = 5;
    window.bitsPerPixel = 24;
    window.reverseImageFormat = 1;
    window.backgroundRemoval = 2;
    window.paddingType = 3;
    window.edgeEmphasis = 1;
    window.transferFormat = 2;
    window.imageArea = {0, 0, 100, 200};
    transport.Queue(Reply(0));
    transport.SetWindow(window);
    const Bytes body = transport.Sent().back().body;
    ASSERT_EQ(body.size(), 48u);
    // Reverse 1 in bit 7, background removal 2 shifted to 0x40, padding 3 in the low bits.
    EXPECT_EQ(body[28], 0x80 | 0x40 | 3);
    // Returning the sent body as the reply checks that packing and unpacking agree on the layout.
    transport.Queue(Reply(0, 0, body));
    Scanner::WindowData back;
    transport.GetWindow(back);
    EXPECT_EQ(back.transferArea.length, 3508u);
    EXPECT_EQ(back.resolution.y, 600);
    EXPECT_EQ(back.backgroundRemoval, 2);
    EXPECT_EQ(back.imageArea.length, 200u);

    // Two pages and an unknown code that ends the walk.
    Bytes pages = {0x03, 6, 2, 0, 0x04, 0xB0, 0, 0};
    Bytes sub(56, 0);
    sub[0] = 0x20;
    sub[1] = 54;
    // Mode 2 in the top two bits, the ready bit, and type 1 in the low two.
    sub[2] = 0x80 | 0x20 | 1;
    // This is content byte 3, after the 2-byte page header: both sides, feeder type 3, stack size
    // 5.
    sub[5] = 0x80 | 0x30 | 5;
    // Content bytes 22 and 23, 01 2C, are the horizontal base resolution, 300.
    sub[2 + 22] = 0x01;
    sub[2 + 23] = 0x2C;
    pages.insert(pages.end(), sub.begin(), sub.end());
    transport.Queue(Reply(0, 0, pages));
    Scanner::MesurementUnitPage unit;
    Scanner::SubDevicePage device;
    Scanner::ModePageData* wanted[] = {&unit, &device};
    transport.ModeSense(wanted);
    EXPECT_EQ(Bytes(transport.Sent().back().body), (Bytes{3, 0x20, 0, 0}));
    // The reply area covers both pages with their headers: 2 + 6 and 2 + 54 bytes.
    EXPECT_EQ(transport.Sent().back().replyCapacity, 8u + 56);
    EXPECT_EQ(unit.basicMesurementUnit, 2);
    // Bytes 04 B0 are 1200, high byte first.
    EXPECT_EQ(unit.divisor, 1200);
    EXPECT_EQ(device.sMode, 2);
    EXPECT_TRUE(device.sReady);
    EXPECT_TRUE(device.bothSides);
    EXPECT_EQ(device.feederType, 3);
    EXPECT_EQ(device.paperStackSize, 5);
    EXPECT_EQ(device.baseResolution.x, 300);

    Scanner::EventScanSettingExtendedPage extended;
    Bytes page22(96, 0);
    page22[0] = 4;
    // Fills 40 bytes where the text field has 34, so the decoder has to cut it.
    std::memset(&page22[4], 'n', 40);
    transport.Queue(Reply(0, 0, page22));
    Scanner::ModePageData* one[] = {&extended};
    transport.ModeSense(one);
    EXPECT_EQ(transport.Sent().back().replyCapacity, 96u);  // no page header
    EXPECT_EQ(extended.fileNameType, 4);
    EXPECT_EQ(std::string(extended.text), std::string(34, 'n'));

    ScriptedReply packet = Reply(0);
    // This event comes in the last four bytes of the reply header, with no data behind it.
    packet.header = {0, 0, 0, 0, 7, 0, 0x12, 0x34};
    transport.Queue(packet);
    Scanner::EventData event;
    transport.GetEvent(event, 1);
    EXPECT_EQ(event.code, 7u);
    EXPECT_EQ(event.value, 0x1234u);

    transport.Queue(Reply(0, 0x40));
    transport.TestUnitReady();
    Scanner::StatusData status;
    // A second reply with other flags shows that GetStatus reports the latest one: 0xE5 has bits
    // 7, 6 and 5 set, and 5 in its low bits.
    transport.Queue(Reply(0, 0xE5));
    transport.TestUnitReady();
    EXPECT_EQ(transport.GetStatus(status), 5);
    EXPECT_TRUE(status.flag7 && status.paperOnADF && status.flag5);

    Scanner::ModePageData* tooMany[] = {&extended, &extended, &extended};
    // Three such pages hold 288 bytes, more than the 280-byte command buffer; the request is
    // refused with false, not with an exception.
    EXPECT_FALSE(transport.ModeSense(tooMany));
}

TEST_F(TransportTest, BodiesOfTheSimpleCommands) {
    ScriptedTransport transport;
    for (int i = 0; i < 4; ++i) transport.Queue(Reply(0));
    transport.Initialize(Scanner::kInitializeCancel);
    Scanner::MesurementUnitPage unit;
    unit.basicMesurementUnit = 1;
    unit.divisor = 600;
    transport.ModeSelect(unit);
    Bytes image(16);
    transport.Read(image.data(), 16);
    Scanner::SubDevicePage device;
    device.sMode = 1;
    device.bothSides = true;
    transport.ModeSelect(device);
    const auto& sent = transport.Sent();
    EXPECT_EQ(sent[0].body, (Bytes{0x80, 0, 0, 0}));
    // Page code 3, length 6, unit 1, a zero byte, then the divisor 600 as 02 58.
    EXPECT_EQ(sent[1].body, (Bytes{3, 6, 1, 0, 0x02, 0x58, 0, 0}));
    EXPECT_EQ(sent[2].body, (Bytes{0, 0, 0, 16}));
    ASSERT_EQ(sent[3].body.size(), 56u);
    // Mode 1 shifted into the top two bits.
    EXPECT_EQ(sent[3].body[2], 0x40);
    EXPECT_EQ(sent[3].body[5], 0x80);
    // None of these commands carries the encrypt flag.
    for (const auto& command : sent) EXPECT_EQ(command.header[3], 0);

    ScriptedTransport plov(true);
    plov.Queue(Reply(0));
    Scanner::WindowData window;
    window.imageComposition = 9;
    plov.SetWindow(window);
    Scanner::BlockHeaderData header;
    header.originalSize = 5;
    // No second reply is queued: the plov transport answers from the composition of the last
    // SetWindow, and the sent count stays at one.
    EXPECT_TRUE(plov.ReadBlockHeader(header));
    EXPECT_EQ(header.compression, 9);
    // The earlier 5 is overwritten, so a caller does not see an old size.
    EXPECT_EQ(header.originalSize, 0u);
    EXPECT_EQ(plov.Sent().size(), 1u);
}

}  // namespace
