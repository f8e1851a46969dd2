/*
 * Drives an emulated scanner with hand-laid byte blocks at three levels: direct calls to
 * DeviceEmulator::handle, a fake USB host, and HTTP over loopback sockets or a child process. The
 * helpers at the top build request blocks from literal offsets, so the expected layout is stated
 * here independently of the emulator. Host carries the client id from the reservation into later
 * commands, which fixes the order reserve, setUp, scanPage. The device keeps state between
 * commands (reservation, open block, address book, fault counters), so the order of calls within a
 * test is part of what it checks. Page bytes are compared with ImageSource::render for the same
 * geometry, and address-book blocks pass through pabCommand and pabReply.
 */
#include "tools/device-emulator/DeviceEmulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "Common/testing/TestPaths.h"
#include "FWKCommunication/Connection/ConnectionUSB/comKorvalenNdLoomfieldScannerMRVUSBConnect.h"
#include "FWKCommunication/MRVBlowfish.h"
#include "FWKCommunication/MRVDeviceInfor.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVBlowfishWrapper.h"
#include "FWKCommunication/vell/vell.h"
#include "QTRLib/library/qtrenclib.h"
#include "platform/testing/ShellCommand.h"
#include "tools/device-emulator/HttpFrontEnd.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace device_emulator {
namespace {

using ::testing::HasSubstr;

// Blocks are written out by hand here: header bytes, then the body.
Bytes command(std::uint8_t client, std::uint8_t opcode, const Bytes& body = {},
              bool encrypted = false) {
    // Sized once: growing an 8-byte vector draws false array-bounds warnings from g++ 12 -O3.
    const auto n = static_cast<std::uint32_t>(body.size());
    // The vector starts zeroed, so byte 2, which holds the operation status in replies, stays 0 in
    // a request.
    Bytes out(8 + body.size());
    out[0] = client;
    out[1] = opcode;
    // Bit 0 of byte 3 marks an encrypted body. In replies the same byte carries the device status
    // in its low four bits and paper-in-feeder in bit 0x40.
    out[3] = static_cast<std::uint8_t>(encrypted ? 1 : 0);
    // The body length is big-endian, with shifts of 24, 16, 8 and 0: a 272-byte body gives 00 00
    // 01 10. The 8 header bytes are not counted.
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), out.begin() + 8);
    return out;
}

// High byte first, so 0x04B0 is stored as 04 B0. There is no bounds check: the vector must already
// hold at + 2 bytes.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
// Writes the high half and then the low half, which makes the four bytes big-endian: 1200 becomes
// 00 00 04 B0.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v >> 16));
    put16(b, at + 2, static_cast<std::uint16_t>(v));
}

// The wrapper picks its key from the device info; a value-initialised one is used here, and it
// matches the key of an emulator with a default config. The result is dereferenced directly, so
// the input must be one the wrapper accepts.
Bytes seal(const Bytes& plain) {
    const _MRVDeviceInfor model{};
    return *comKorvalenNdLoomfieldScannerMRVBlowfishWrapper::ecbEncrypt_with_deviceInfo(plain,
                                                                                        model);
}
// The full data size is passed as the valid length, so filler from the cipher's 8-byte blocks
// stays in the result. pabReply trims it using the length prefix.
Bytes unseal(std::span<const std::uint8_t> data) {
    const _MRVDeviceInfor model{};
    return *comKorvalenNdLoomfieldScannerMRVBlowfishWrapper::
        ecbDecrypt_validDataLength_with_deviceInfo(data, data.size(), model);
}

// Builds the sealed ReserveUnit body. Its size must stay 272: the device refuses other sizes, and
// 272 is 34 whole cipher blocks. The password starts at byte 140, so it can have at most 132
// bytes; the zero fill ends both strings.
Bytes reserveBody(std::uint8_t type, const std::string& password) {
    Bytes body(272, 0);
    // The request type sits in the high four bits: type 1 would be stored as 0x10. Type 0 is what
    // the log prints as "type=0".
    body[0] = static_cast<std::uint8_t>(type << 4);
    std::memcpy(body.data() + 72, "alice", 5);
    std::memcpy(body.data() + 140, password.data(), password.size());
    return seal(body);
}

// Sizes are in 1/1200 inch, so 1200 at 100 dpi means 100 pixels. The composition byte selects
// colour and coding; in these tests 0x02 yields raw grey, 0x05 raw colour, 0x45 vell colour and
// 0x20 grey JPEG.
Bytes setWindowBody(std::uint16_t res, std::uint32_t width, std::uint32_t length,
                    std::uint8_t composition) {
    Bytes body(48, 0);
    // One resolution serves both directions, which is why the command log shows "res=100x100".
    put16(body, 2, res);
    put16(body, 4, res);
    put32(body, 16, width);
    put32(body, 20, length);
    body[25] = 0x80;
    body[26] = composition;
    body[27] = 8;
    body[29] = 0x31;
    // The same width and length are written a second time near the end of the block; change both
    // copies together.
    put32(body, 40, width);
    put32(body, 44, length);
    return body;
}

// The same bytes are kept twice: end to end in data, and split at the end of each block in blocks.
// When scanPage gives up early, the page holds what had arrived by then.
struct Page {
    Bytes data;                 // all Read bodies of the page
    std::string statuses;       // device status of every Read reply
    std::vector<Bytes> blocks;  // Read bodies per block
};

// Plays the host: reservation, set-up, scan and the reads of one page.
class Host {
public:
    // Keeps a reference, so the device must outlive the Host.
    explicit Host(DeviceEmulator& device) : device_(device) {}

    // Sends as USB, so faults that apply to the network alone do not show up through a Host.
    Bytes send(const Bytes& block) { return device_.handle(block, Transport::Usb).reply; }

    // Returns the operation status: 0 when granted, 0x21 for a wrong password, 0x18 when another
    // client holds the device. The lookups use at(), so a reply that is too short throws and fails
    // the test.
    std::uint8_t reserve(const std::string& password = "") {
        const Bytes reply = send(command(0, 0x16, reserveBody(0, password), true));
        // The granted id comes back in byte 0. After a refusal the stored id falls back to 0, so
        // later commands do not go out under an old reservation.
        client_ = reply.at(2) == 0 ? reply.at(0) : 0;
        return reply.at(2);
    }

    // Needs a successful reserve first, because the commands carry the client id. The function
    // returns void because gtest's ASSERT macros return from the function they stand in; a failed
    // step therefore ends setUp, while the calling test runs on.
    void setUp(std::uint8_t mode, bool duplex, std::uint32_t width, std::uint32_t length,
               std::uint8_t composition) {
        // Page 0x03 sets the measuring unit: 0x04B0 is 1200 units per inch, the scale that the
        // window sizes use.
        ASSERT_EQ(send(command(client_, 0x55, {0x03, 0x06, 0x01, 0x00, 0x04, 0xB0, 0, 0})).at(2),
                  0);
        // The sub-device page has the same 56-byte size and the same first two bytes as the page
        // ModeSense returns. The top two bits of byte 2 choose the paper source: mode 1 gives
        // 0x40, the feeder, and mode 0 leaves them clear for the flatbed.
        Bytes sdp(56, 0);
        sdp[0] = 0x20;
        sdp[1] = 0x26;
        sdp[2] = static_cast<std::uint8_t>(mode << 6);
        sdp[5] = duplex ? 0x80 : 0;
        ASSERT_EQ(send(command(client_, 0x55, sdp)).at(2), 0);
        ASSERT_EQ(
            send(command(client_, 0x24, setWindowBody(100, width, length, composition))).at(2), 0);
    }

    // Reads one page as nested loops: a ReadBlockHeader opens a block, then Reads of up to band
    // bytes empty it. Checks use EXPECT with an explicit return, because ASSERT cannot be used in
    // a function that returns a value. band must fit in 24 bits.
    Page scanPage(std::uint32_t band) {
        Page page;
        const Bytes scan = send(command(client_, 0x1B));
        EXPECT_EQ(scan.at(2), 0);
        if (scan.at(2) != 0) return page;
        for (;;) {
            // The answer is 8 header bytes and 12 body bytes. Its size is checked before the block
            // size is taken from bytes 16 to 19.
            const Bytes header = send(command(client_, 0xC2));
            EXPECT_EQ(header.size(), 20u);
            if (header.size() != 20) return page;
            const std::uint32_t compressed = readBe32(header.data() + 16);
            // The entry is added before the first Read, so blocks.back() refers to the block being
            // read.
            page.blocks.emplace_back();
            for (;;) {
                // The requested size is sent as three big-endian bytes after a zero byte: 2500 is
                // 0x0009C4 and goes out as 00 09 C4.
                const Bytes reply = send(command(
                    client_, 0x28,
                    {0, static_cast<std::uint8_t>(band >> 16), static_cast<std::uint8_t>(band >> 8),
                     static_cast<std::uint8_t>(band)}));
                EXPECT_EQ(reply.at(2), 0);
                if (reply.at(2) != 0) return page;
                // The low four bits say how the block goes on: 2 means more data, 5 the end of
                // this block, 3 the end of the page.
                const std::uint8_t status = reply.at(3) & 0x0F;
                page.statuses += static_cast<char>('0' + status);
                page.data.insert(page.data.end(), reply.begin() + 8, reply.end());
                page.blocks.back().insert(page.blocks.back().end(), reply.begin() + 8, reply.end());
                if (status == 3 || status == 5) break;
            }
            // A zero means that the header announced no size. In that case the status digits alone
            // mark the end of the block, and there is nothing to compare.
            if (compressed != 0) {
                EXPECT_EQ(page.blocks.back().size(), compressed);
            }
            // After a '5' the outer loop asks for the next block header; a '3' ends the page. The
            // inner loop adds at least one digit before it breaks, so back() has something to
            // return.
            if (page.statuses.back() == '3') return page;
        }
    }

    // 0 until a reservation succeeds, and 0 again after a refused one.
    std::uint8_t client() const { return client_; }

private:
    DeviceEmulator& device_;
    std::uint8_t client_ = 0;
};

// 1 inch × 0.5 inch at 100 dpi: 100 × 50 pixels.
constexpr std::uint32_t kWidthUnits = 1200, kLengthUnits = 600;

// The pixel size that kWidthUnits and kLengthUnits give at the 100 dpi set in setUp: 1200 / 1200 ×
// 100 = 100 and 600 / 1200 × 100 = 50. Change them together, or the rendered page will no longer
// match the scanned one.
PageGeometry testGeometry(std::uint32_t channels) {
    PageGeometry g;
    g.width = 100;
    g.height = 50;
    g.channels = channels;
    return g;
}

// Pins the wire format byte by byte, with requests and replies as literals.
TEST(DeviceEmulatorBlocks, HandBuiltCommandsGetTheSpecifiedReplies) {
    struct Case {
        const char* name;
        Bytes block;
        Bytes reply;  // whole reply, or its first bytes when prefixOnly
        bool prefixOnly = false;
    };
    // In a reply, byte 2 is the operation status, byte 3 has 0x40 for paper, and bytes 4 to 7 give
    // the body length. With status 0x02 the body is 32 sense bytes, whose key is at reply byte 12
    // and code at byte 13; later tests read those two offsets. In the sub-device case 0x27D8 is
    // 10200 units, or 8.5 inches.
    const Case cases[] = {
        {"WakeUp, paper in the feeder",
         {0x00, 0xC3, 0, 0, 0, 0, 0, 0},
         {0x00, 0xC3, 0x00, 0x40, 0, 0, 0, 0}},
        {"TestUnitReady", {0x00, 0xC1, 0, 0, 0, 0, 0, 0}, {0x00, 0xC1, 0x00, 0x40, 0, 0, 0, 0}},
        {"ModeSense measure unit",
         {0x00, 0x5A, 0, 0, 0, 0, 0, 4, 0x03, 0, 0, 0},
         {0x00, 0x5A, 0x00, 0x40, 0, 0, 0, 8, 0x03, 0x06, 0x01, 0x00, 0x04, 0xB0, 0, 0}},
        {"ModeSense sub-devices: feeder, duplex, 1/1200 sizes",
         {0x00, 0x5A, 0, 0, 0, 0, 0, 4, 0x20, 0, 0, 0},
         {0x00, 0x5A, 0x00, 0x40, 0, 0, 0,    56,   0x20, 0x26,
          0x01, 0,    0,    0x10, 0, 0, 0x01, 0x2C, 0x27, 0xD8},
         true},
        {"Inquiry: 96 bytes, product name at body byte 40",
         {0x00, 0x12, 0, 0, 0, 0, 0, 0},
         {0x00, 0x12, 0x00, 0x40, 0, 0, 0, 96, 0x06},
         true},
        {"unknown opcode: check condition, 32 sense bytes, key 4 code 0x20",
         {0x00, 0x99, 0, 0, 0, 0, 0, 0},
         {0x00, 0x99, 0x02, 0x40, 0, 0, 0, 32, 0x70, 0, 0, 0, 0x04, 0x20, 0x00},
         true},
        {"Read without a reservation: command sequence error",
         {0x00, 0x28, 0, 0, 0, 0, 0, 4, 0x00, 0x01, 0x00, 0x00},
         {0x00, 0x28, 0x02, 0x40, 0, 0, 0, 32, 0x70, 0, 0, 0, 0x04, 0x2C, 0x00},
         true},
        {"ReleaseUnit without a reservation",
         {0x00, 0x17, 0, 0, 0, 0, 0, 0},
         {0x00, 0x17, 0x00, 0x40, 0, 0, 0, 0}},
        {"ModeSense of an unknown page",
         {0x00, 0x5A, 0, 0, 0, 0, 0, 4, 0x3F, 0, 0, 0},
         {0x00, 0x5A, 0x02, 0x40, 0, 0, 0, 32, 0x70, 0, 0, 0, 0x04, 0x24, 0x00},
         true},
    };
    for (const auto& c : cases) {
        // A new device for each case, so no case depends on state left by the one before.
        DeviceEmulator device({});
        const Exchange e = device.handle(c.block, Transport::Network);
        // The reply is trimmed only when it is at least as long as the expected prefix. A shorter
        // reply is compared as it is, so it fails with a readable difference instead of reading
        // past its end.
        const Bytes got = c.prefixOnly && e.reply.size() >= c.reply.size()
                              ? Bytes(e.reply.begin(), e.reply.begin() + c.reply.size())
                              : e.reply;
        EXPECT_EQ(got, c.reply) << c.name;
    }
    DeviceEmulator device({});
    const Bytes inquiry = device.handle(command(0, 0x12), Transport::Network).reply;
    ASSERT_EQ(inquiry.size(), 8u + 96);
    // Index 48 is body byte 40 after the 8 header bytes. The string is built up to the first zero
    // byte, so this also checks that the name is zero-terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inquiry.data()) + 48),
              "Tessaline RK730 tq");
    // Unframed blocks get no reply at all.
    EXPECT_TRUE(device.handle(Bytes{0, 0x12, 0, 0, 0, 0, 0}, Transport::Network).reply.empty());
    // Here the header is complete but announces 4 body bytes while one follows; the block before
    // it is one byte short of a header.
    EXPECT_TRUE(
        device.handle(Bytes{0, 0x12, 0, 0, 0, 0, 0, 4, 1}, Transport::Network).reply.empty());
}

// Follows one reservation through refusal, grant, conflict and release. The steps build on each
// other: the conflict checks need the first host's reservation still in place.
TEST(DeviceEmulatorReserve, PasswordClientIdConflictAndRelease) {
    EmulatorConfig config;
    config.scanPassword = "s3cret";
    DeviceEmulator device(config);
    Host host(device);
    EXPECT_EQ(host.reserve("wrong"), 0x21);
    EXPECT_FALSE(device.reserved());
    EXPECT_EQ(host.reserve("s3cret"), 0x00);
    const std::uint8_t client = host.client();
    EXPECT_NE(client, 0);
    EXPECT_TRUE(device.reserved());
    // A second host is refused; commands with another client id too.
    Host other(device);
    // The right password does not help while the device is held: the answer is 0x18, not 0x21.
    EXPECT_EQ(other.reserve("s3cret"), 0x18);
    EXPECT_EQ(device.handle(command(0x77, 0x07, {0x00, 0, 0, 0}), Transport::Usb).reply.at(2),
              0x18);
    // A ReserveUnit body that is not encrypted or not 272 bytes: parameter list length error.
    const Bytes plain = device.handle(command(0, 0x16, Bytes(272, 0)), Transport::Usb).reply;
    // The device is still reserved here, yet the answer is the length error and not the conflict:
    // the form of the body is judged before the reservation.
    EXPECT_EQ(plain.at(2), 0x02);
    EXPECT_EQ(plain.at(12), 4);
    EXPECT_EQ(plain.at(13), 0x1A);
    EXPECT_EQ(device.handle(command(client, 0x17), Transport::Usb).reply.at(2), 0x00);
    EXPECT_FALSE(device.reserved());
    EXPECT_EQ(other.reserve("s3cret"), 0x00);
    // A new reservation gets a different id, so commands still carrying the old one do not match
    // it.
    EXPECT_NE(other.client(), client);
    // The log names the request type and user, never the password.
    const auto commands = device.commands();
    // Checked before commands[0] is used. That entry is the attempt with the wrong password, so
    // refused commands are logged too.
    ASSERT_FALSE(commands.empty());
    EXPECT_THAT(commands[0].line(), HasSubstr("type=0"));
    EXPECT_THAT(commands[0].line(), HasSubstr("user=alice"));
    for (const auto& c : commands) EXPECT_THAT(c.line(), ::testing::Not(HasSubstr("s3cret")));
}

// The device's key table, against the key bytes written out here rather than the host's choice.
TEST(DeviceEmulatorReserve, EachKeyChoiceHasItsOwnKeyBytes) {
    const Bytes keyDefault = {0x3b, 0x61, 0xe2, 0xf7, 0xa0, 0x4c, 0x58};
    const Bytes keyK = {0x6f, 0x0b, 0x93, 0xc2, 0xd7, 0xe4, 0x15};
    // The table holds pointers, so the check further down can compare addresses to tell whether a
    // body was sealed with the key the device expects.
    const struct {
        KeyChoice choice;
        const Bytes* key;
    } cases[] = {
        {KeyChoice::Default, &keyDefault}, {KeyChoice::I, &keyDefault}, {KeyChoice::K, &keyK}};
    for (const auto& c : cases) {
        const auto table = commandKey(c.choice);
        EXPECT_EQ(Bytes(table.begin(), table.end()), *c.key);

        // A ReserveUnit sealed with the hand-written key is accepted, one sealed with the other
        // key is not.
        EmulatorConfig config;
        // The password is what exposes a wrong key: a body opened with the other key does not
        // contain it, and the device answers 0x21.
        config.scanPassword = "s3cret";
        config.key = c.choice;
        DeviceEmulator device(config);
        for (const Bytes* sealWith : {&keyDefault, &keyK}) {
            Bytes body(272, 0);
            std::memcpy(body.data() + 140, "s3cret", 6);
            bf_key_t schedule;
            ASSERT_TRUE(bf_set_key(&schedule, sealWith->size(), sealWith->data()));
            // ECB handles the 8-byte blocks one by one and in place. 272 bytes make 34 rounds with
            // nothing left over, so no padding is needed.
            for (std::size_t at = 0; at < body.size(); at += 8) {
                bf_ecb_encrypt(body.data() + at, body.data() + at, &schedule, kBfModeEncrypt);
            }
            const Bytes reply = device.handle(command(0, 0x16, body, true), Transport::Usb).reply;
            EXPECT_EQ(reply.at(2), sealWith == c.key ? 0x00 : 0x21);
            // Gives the device back before the next key is tried; a reservation left in place
            // would turn the next answer into 0x18. After a refusal there is nothing to release,
            // which the device accepts.
            device.handle(command(reply.at(0), 0x17), Transport::Usb);
        }
    }
}

// Splits a colour page by rows and by read size at once, then checks that joining the pieces gives
// the rendered page without gaps or repeats.
TEST(DeviceEmulatorScan, RawPageInBlocksAndBandsIsThePattern) {
    EmulatorConfig config;
    config.blockRows = 20;
    DeviceEmulator device(config);
    Host host(device);
    ASSERT_EQ(host.reserve(), 0);
    host.setUp(0, false, kWidthUnits, kLengthUnits, 0x05);
    const Page page = host.scanPage(2500);
    // Blocks of 20, 20 and 10 rows of 300 bytes, read 2500 bytes at a time.
    ASSERT_EQ(page.blocks.size(), 3u);
    // A full block is 20 × 300 = 6000 bytes, read as 2500, 2500 and 1000, hence 2, 2, 5. The last
    // block is 3000 bytes, read as 2500 and 500, and its final digit is 3 because the page ends
    // with it.
    EXPECT_EQ(page.statuses,
              "225"
              "225"
              "23");
    EXPECT_EQ(page.data, ImageSource().render(testGeometry(3), 1));
    // The page is over: another ReadBlockHeader is out of sequence.
    EXPECT_EQ(device.handle(command(host.client(), 0xC2), Transport::Usb).reply.at(2), 0x02);
    // The last name in the list is the refused ReadBlockHeader: commands are logged even when they
    // fail.
    EXPECT_EQ(device.commandSequence(),
              "ReserveUnit ModeSelect ModeSelect SetWindow Scan ReadBlockHeader Read Read Read "
              "ReadBlockHeader Read Read Read ReadBlockHeader Read Read ReadBlockHeader");
    // Index 3 is SetWindow and index 6 the first Read, counted in the sequence above.
    const auto commands = device.commands();
    EXPECT_EQ(commands[3].fields, "res=100x100 area=0,0,1200,600 comp=0x05");
    EXPECT_EQ(commands[6].fields, "size=2500");
}

// Checks scaling, grey conversion and the refusal of malformed PNM input.
TEST(DeviceEmulatorImage, PnmIsStretchedToTheWindow) {
    // 2 × 1 colour: red, blue.
    std::string pnm = "P6\n# two pixels\n2 1\n255\n";
    // The length is given explicitly because the pixel data contains zero bytes, which would end a
    // plain C string.
    pnm.append("\xFF\x00\x00\x00\x00\xFF", 6);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(pnm.data()), pnm.size());
    std::string error;
    const auto image = ImageSource::fromPnm(bytes, &error);
    ASSERT_TRUE(image) << error;
    PageGeometry g;
    g.width = 4;
    g.height = 2;
    g.channels = 3;
    const Bytes red = {0xFF, 0, 0}, blue = {0, 0, 0xFF};
    Bytes row;
    // Going from 2 × 1 to 4 × 2 repeats each source pixel twice across and the row twice down,
    // with no blending between red and blue.
    for (const Bytes* px : {&red, &red, &blue, &blue})
        row.insert(row.end(), px->begin(), px->end());
    Bytes expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(image->render(g, 1), expected);
    g.channels = 1;
    // The usual luma weights turn red into 0.299 × 255 ≈ 76 and blue into 0.114 × 255 ≈ 29.
    EXPECT_EQ(image->render(g, 1), (Bytes{76, 76, 29, 29, 76, 76, 29, 29}));

    // In order: the text variant P3, 16-bit samples, zero width, one pixel byte where six are
    // needed, and a width that does not fit in 32 bits.
    for (const std::string& bad : {std::string("P3\n2 1\n255\n"), std::string("P6\n2 1\n65535\n"),
                                   std::string("P6\n0 1\n255\n"), std::string("P6\n2 1\n255\n\xFF"),
                                   std::string("P5\n99999999999 1\n255\n")}) {
        const auto b = std::span(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size());
        EXPECT_FALSE(ImageSource::fromPnm(b, &error)) << bad;
    }
}

// Checks the upper limit of a Read and the refusal of windows the device cannot scan.
TEST(DeviceEmulatorScan, ReadsAreCappedAndTheWindowIsChecked) {
    DeviceEmulator device({});
    Host host(device);
    ASSERT_EQ(host.reserve(), 0);
    host.setUp(0, false, kWidthUnits, kLengthUnits, 0x02);
    ASSERT_EQ(host.send(command(host.client(), 0x1B)).at(2), 0);
    ASSERT_EQ(host.send(command(host.client(), 0xC2)).at(2), 0);
    // 0x40001 bytes is more than one Read may ask.
    Bytes reply = host.send(command(host.client(), 0x28, {0x00, 0x04, 0x00, 0x01}));
    EXPECT_EQ(reply.at(2), 0x02);
    // 0x24 is also the code for an unknown ModeSense page.
    EXPECT_EQ(reply.at(13), 0x24);
    // Exactly 0x40000 bytes is allowed. The refused Read before it left the open block untouched,
    // so the whole page still arrives here.
    reply = host.send(command(host.client(), 0x28, {0x00, 0x04, 0x00, 0x00}));
    EXPECT_EQ(reply.at(2), 0x00);
    // With the default config the 50 rows form one block, so the first good Read ends the page. It
    // returns 5000 bytes although 262144 were asked for.
    EXPECT_EQ(reply.at(3) & 0x0F, 3);
    EXPECT_EQ(reply.size(), 8u + 100 * 50);
    // A window beyond the flatbed, or a form the device lacks, is an invalid field.
    const Bytes wide = setWindowBody(100, 20000, 600, 0x02);
    // 20000 units are about 16.7 inches.
    EXPECT_EQ(host.send(command(host.client(), 0x24, wide)).at(13), 0x26);
    // With formats set to 1 the device offers raw data alone, so the vell composition 0x45 is
    // refused with the same code as an oversized window.
    EmulatorConfig rawOnly;
    rawOnly.formats = 1;
    DeviceEmulator limited(rawOnly);
    Host second(limited);
    ASSERT_EQ(second.reserve(), 0);
    EXPECT_EQ(
        second.send(command(second.client(), 0x24, setWindowBody(100, 1200, 600, 0x45))).at(13),
        0x26);
}

// Decodes what the device compressed and expects the exact pixels back, because the coding used
// here loses nothing.
TEST(DeviceEmulatorScan, VellBlocksDecodeToThePage) {
    EmulatorConfig config;
    // 50 rows in blocks of 32 give blocks of 32 and 18 rows, so the last one is shorter than the
    // rest.
    config.blockRows = 32;
    config.blockSizeKnown = false;  // the host reads until the device says the block ended
    DeviceEmulator device(config);
    Host host(device);
    ASSERT_EQ(host.reserve(), 0);
    host.setUp(0, false, kWidthUnits, kLengthUnits, 0x45);
    const Page page = host.scanPage(0x40000);
    ASSERT_EQ(page.blocks.size(), 2u);
    const Bytes expected = ImageSource().render(testGeometry(3), 1);
    Bytes decoded;
    std::uint32_t rowsSeen = 0;
    for (const auto& block : page.blocks) {
        // The stream points into page.blocks, so the page must stay alive until the handle is
        // freed. Each block is a complete stream and gets its own handle.
        const vell_stream stream{block.data(), block.size()};
        vell_handle* h = vell_decode_alloc_page(&stream);
        ASSERT_NE(h, nullptr);
        vell_img_dimension dims{};
        vell_get_img_dimension(h, &dims);
        EXPECT_EQ(dims.width, 100u);
        EXPECT_EQ(dims.depth, 24u);
        // One row is 100 pixels × 3 bytes. vell_decode_line is given no buffer size, so the width
        // and depth checks above state what this size relies on.
        Bytes row(300);
        for (std::uint32_t y = 0; y < dims.height; ++y) {
            ASSERT_EQ(vell_decode_line(h, row.data()), VELL_OK);
            decoded.insert(decoded.end(), row.begin(), row.end());
        }
        // Adds 32 and 18; the total shows that no rows were lost between the blocks.
        rowsSeen += dims.height;
        vell_decode_free(h);
    }
    EXPECT_EQ(rowsSeen, 50u);
    EXPECT_EQ(decoded, expected);
}

// manager must stay the first member: the error handler receives a pointer to it and casts that
// back to the whole struct to reach jump.
struct JpegErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Scans a grey JPEG page and decodes it with libjpeg, a decoder independent of the emulator.
TEST(DeviceEmulatorScan, JpegPageDecodesWithLibjpeg) {
    DeviceEmulator device({});
    Host host(device);
    ASSERT_EQ(host.reserve(), 0);
    host.setUp(0, false, kWidthUnits, kLengthUnits, 0x20);
    const Page page = host.scanPage(4096);
    ASSERT_EQ(page.blocks.size(), 1u);
    ASSERT_GT(page.data.size(), 2u);
    // FF D8 is the start marker of a JPEG stream.
    EXPECT_EQ(page.data[0], 0xFF);
    EXPECT_EQ(page.data[1], 0xD8);

    jpeg_decompress_struct info;
    JpegErrorJump error;
    // The error manager has to be in place before jpeg_create_decompress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&error.manager);
    // libjpeg's default handler ends the process, and a replacement must not return. Jumping back
    // to setjmp turns a decoding error into a failed test.
    error.manager.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegErrorJump*>(c->err)->jump, 1);
    };
    // Holds exactly 100 × 50 grey pixels. The size check before the scanline loop keeps a picture
    // of another size from being written into it.
    Bytes pixels(100 * 50);
    // Written between setjmp and a possible longjmp.
    volatile bool decodedOk = false;
    // setjmp returns 0 on the first pass; after an error longjmp returns here with 1 and the block
    // is skipped. Create no objects with destructors inside the block, since the jump would pass
    // over them.
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, page.data.data(), page.data.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        if (info.output_width == 100 && info.output_height == 50 && info.output_components == 1) {
            while (info.output_scanline < info.output_height) {
                // output_scanline goes up by one with each row read, so it serves both as the loop
                // counter and as the row's place in the buffer.
                JSAMPROW row = pixels.data() + info.output_scanline * 100;
                jpeg_read_scanlines(&info, &row, 1);
            }
            decodedOk = true;
        }
        // If the size did not match, no rows were read, and libjpeg treats finishing early as an
        // error. That jumps back to setjmp with decodedOk still false.
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    ASSERT_TRUE(decodedOk);
    const Bytes expected = ImageSource().render(testGeometry(1), 1);
    // JPEG loses detail, so the mean difference per pixel is tested instead of equality: below 12
    // of 255, or a total under 60000 for 5000 pixels.
    double error_sum = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) error_sum += std::abs(pixels[i] - expected[i]);
    EXPECT_LT(error_sum / pixels.size(), 12.0);
}

// The device can send a JPEG whose size differs from the window. The scan must still complete,
// with the picture's own header naming the real size.
TEST(DeviceEmulatorScan, JpegPageOfAnotherSizeThanTheWindow) {
    for (const std::int32_t change : {-16, 8}) {
        EmulatorConfig config;
        // Height changes by half as much as width: -16 gives 84 × 42 pixels and 8 gives 108 × 54.
        config.jpegSizeChange[0] = change;
        config.jpegSizeChange[1] = change / 2;
        DeviceEmulator device(config);
        Host host(device);
        ASSERT_EQ(host.reserve(), 0);
        host.setUp(0, false, kWidthUnits, kLengthUnits, 0x20);
        const Page page = host.scanPage(4096);
        // The baseline frame header names the page's size: height, then width.
        std::size_t at = 2;
        // Walks the marker segments from just after the start marker until FF C0. A segment's
        // length counts its own two bytes but not the two marker bytes, so a length of 16 moves on
        // by 18. The limit of at + 9 keeps the size fields read below inside the data.
        while (at + 9 < page.data.size() && !(page.data[at] == 0xFF && page.data[at + 1] == 0xC0))
            at += 2 + (page.data[at + 2] << 8 | page.data[at + 3]);
        ASSERT_LT(at + 9, page.data.size());
        // After the marker come two length bytes and one precision byte, which puts the height at
        // offset 5 and the width at offset 7.
        EXPECT_EQ(page.data[at + 5] << 8 | page.data[at + 6], 50 + change / 2);
        EXPECT_EQ(page.data[at + 7] << 8 | page.data[at + 8], 100 + change);
    }
}

// Two sheets with two sides each make four pages; the test then checks what happens when the
// feeder is empty.
TEST(DeviceEmulatorScan, FeederDuplexScansBothSidesOfEverySheet) {
    EmulatorConfig config;
    config.sheets = 2;
    DeviceEmulator device(config);
    Host host(device);
    ASSERT_EQ(host.reserve(), 0);
    std::string paper;
    Bytes previous;
    for (int page = 0; page < 4; ++page) {
        host.setUp(1, true, kWidthUnits, kLengthUnits, 0x02);
        const Page p = host.scanPage(0x40000);
        // Compares neighbouring pages. The first is compared with an empty block, so it also shows
        // that data arrived.
        EXPECT_NE(p.data, previous) << "every side is a different page";
        previous = p.data;
        // TestUnitReady shows the paper bit after the page is finished. It stays set through the
        // third page and clears after the last side of the last sheet, which gives "1110".
        paper += (host.send(command(host.client(), 0xC1)).at(3) & 0x40) ? '1' : '0';
    }
    EXPECT_EQ(paper, "1110");
    EXPECT_EQ(device.pagesScanned(), 4u);
    // No paper left: medium not present.
    const Bytes reply = host.send(command(host.client(), 0x1B));
    EXPECT_EQ(reply.at(2), 0x02);
    EXPECT_EQ(reply.at(12), 2);
    EXPECT_EQ(reply.at(13), 0x3A);
}

// The first part runs one rule on each device and looks at four replies in a row; the second puts
// several rules on one device and watches how they combine.
TEST(DeviceEmulatorFaults, RulesActOnTheChosenCommands) {
    struct Case {
        const char* rule;
        Bytes block;           // sent four times
        const char* statuses;  // operation status of each reply, as two hex digits
    };
    // after=N lets N matching commands pass first and times=N limits how often the rule acts;
    // times=0 sets no limit. So "after=1 times=0" gives 00 and then 09 three times. In the
    // ReserveUnit case the third request is granted, and the fourth gets 18 from the real
    // reservation that the third one made.
    const Case cases[] = {
        {"TestUnitReady busy times=2", command(0, 0xC1), "08080000"},
        {"WakeUp scanning after=1 times=0", command(0, 0xC3), "00090909"},
        {"any status=0x83 after=3", command(0, 0xC3), "00000083"},
        {"Inquiry sense=3,0x60,0", command(0, 0x12), "02000000"},
        {"ReserveUnit conflict times=2", command(0, 0x16, reserveBody(0, ""), true), "18180018"},
        {"Read busy", command(0, 0xC1), "00000000"},  // another command: untouched
    };
    for (const auto& c : cases) {
        EmulatorConfig config;
        // The parsed rule is dereferenced directly, so the rule text in these tables must be
        // valid.
        config.faults.push_back(*parseFaultRule(c.rule, nullptr));
        DeviceEmulator device(config);
        std::string got;
        for (int i = 0; i < 4; ++i) {
            // Room for two hex digits and the terminating zero.
            char text[4];
            std::snprintf(text, sizeof text, "%02X",
                          device.handle(c.block, Transport::Usb).reply.at(2));
            got += text;
        }
        EXPECT_EQ(got, c.statuses) << c.rule;
    }

    // Rules for the same command can act on the same reply: the first Inquiry below is short,
    // delayed and trickled all at once.
    EmulatorConfig config;
    for (const char* rule : {"Inquiry short", "TestUnitReady wrong", "WakeUp session-full",
                             "ModeSense cut=10", "Inquiry delay=250", "Inquiry trickle=16,5",
                             "TestUnitReady no-paper after=1", "WakeUp button after=2"}) {
        config.faults.push_back(*parseFaultRule(rule, nullptr));
    }
    DeviceEmulator device(config);
    Exchange e = device.handle(command(0, 0x12), Transport::Network);
    // Half of the 96 body bytes are sent while the header goes on announcing 96, so a reader that
    // believes the header will wait for the rest.
    EXPECT_EQ(e.reply.size(), 8u + 48) << "short keeps the header length of 96";
    EXPECT_EQ(readBe32(e.reply.data() + 4), 96u);
    EXPECT_EQ(e.delayMs, 250u);
    EXPECT_EQ(e.trickleBytes, 16u);
    e = device.handle(command(0, 0xC1), Transport::Network);
    // The "wrong" rule inverts the opcode, turning 0xC1 into 0x3E, and sets the status to 1. The
    // paper bit is left as it was.
    EXPECT_EQ(e.reply.at(1), 0xC1 ^ 0xFF);
    EXPECT_EQ(e.reply.at(2), 0x01);
    EXPECT_EQ(e.reply.at(3) & 0x40, 0x40);
    // The second TestUnitReady is the first one that no-paper after=1 touches.
    EXPECT_EQ(device.handle(command(0, 0xC1), Transport::Network).reply.at(3) & 0x40, 0);
    // Session Full is a network fault; over USB the rule does not apply.
    EXPECT_TRUE(device.handle(command(0, 0xC3), Transport::Usb).pressButton == false);
    // The USB call before this did not use up the session-full rule, which acts now. Both calls
    // count toward after=2 of the button rule, so the third WakeUp presses the button.
    e = device.handle(command(0, 0xC3), Transport::Network);
    EXPECT_TRUE(e.sessionFull);
    EXPECT_TRUE(e.reply.empty());
    EXPECT_TRUE(device.handle(command(0, 0xC3), Transport::Usb).pressButton);
    e = device.handle(command(0, 0x5A, {0x03, 0, 0, 0}), Transport::Network);
    // handle passes the cut point on as a number, and the front end that sends the reply acts on
    // it.
    EXPECT_EQ(e.cutAfter, std::optional<std::size_t>(10));
    EXPECT_THAT(device.commands().back().line(), HasSubstr("[fault: ModeSense cut=10]"));

    std::string error;
    EXPECT_FALSE(parseFaultRule("Bogus busy", &error));
    EXPECT_THAT(error, HasSubstr("unknown command"));
    // sense takes three values: "3,0x60,0" is accepted in the table above, while two values are
    // refused.
    EXPECT_FALSE(parseFaultRule("Read sense=1,2", &error));
    EXPECT_FALSE(parseFaultRule("Read busy times=x", &error));
    // Comment lines and blank lines are skipped, a carriage return at the end of a line is
    // tolerated, and a command may be given as its opcode in hex.
    const auto script =
        parseFaultScript("# comment\n\nRead delay=5\r\n0x12 busy times=0\n", &error);
    ASSERT_TRUE(script);
    ASSERT_EQ(script->size(), 2u);
    EXPECT_EQ((*script)[1].opcode, 0x12);
    EXPECT_EQ((*script)[1].times, 0u);
    // One bad rule rejects the whole script. The error counts lines from 1.
    EXPECT_FALSE(parseFaultScript("Read delay=5\nRead explode\n", &error));
    EXPECT_THAT(error, HasSubstr("line 2"));
}

// Address-book blocks: 4-byte length, header 1, sections; encrypted with the model key.
Bytes header1(std::uint16_t sections, std::uint32_t password, std::uint8_t version = 1) {
    // Layout: section count at 0, version at 2, checksum flag at 3, password at 6, checksum at 10.
    // The flag and the checksum stay zero here, meaning no checksum; the bulk upload test fills
    // them in itself.
    Bytes h(14, 0);
    put16(h, 0, sections);
    h[2] = version;
    h[5] = 1;  // security check
    put32(h, 6, password);
    return h;
}
// Describes one section. In a read, type 0 asks for capacity and count and type 1 for the records;
// in a write, type 1 stores and type 2 deletes. id is the kind of entry, and 3 is fax.
Bytes header2(std::uint8_t type, std::uint8_t id, std::uint16_t start, std::uint16_t count) {
    Bytes h(6, 0);
    h[0] = type;
    h[1] = id;
    put16(h, 2, start);
    put16(h, 4, count);
    return h;
}
// A fax entry is 90 bytes: the number, the name from byte 2, and two flag bytes at 88 and 89. The
// name is copied without a length check, so it must be short.
Bytes faxRecord(std::uint16_t number, const char* name) {
    Bytes r(90, 0);
    put16(r, 0, number);
    std::memcpy(r.data() + 2, name, std::strlen(name));
    return r;
}
// Joins the pieces behind a 4-byte length and seals the result. Two headers of 14 and 6 bytes give
// a length of 20 and 24 bytes of plain text. The length lets the receiver tell the content from
// what the cipher adds to fill its last block.
Bytes pabCommand(std::uint8_t opcode, const std::vector<Bytes>& pieces) {
    Bytes plain(4, 0);
    for (const auto& p : pieces) plain.insert(plain.end(), p.begin(), p.end());
    // Filled in last, when the total is known; the 4 length bytes do not count themselves.
    put32(plain, 0, static_cast<std::uint32_t>(plain.size() - 4));
    return command(0, opcode, seal(plain), true);
}
// The decrypted reply block after its 4 length bytes.
Bytes pabReply(const Bytes& reply) {
    EXPECT_GT(reply.size(), 8u);
    // EXPECT does not stop the function, so an empty result is returned before unseal is given
    // nothing to work on.
    if (reply.size() <= 8) return {};
    const Bytes plain = unseal(std::span(reply).subspan(8));
    const std::uint32_t length = readBe32(plain.data());
    EXPECT_LE(length + 4u, plain.size());
    // The length is clipped to the bytes present, so a reply that announces too much fails its
    // check and is not read past its end.
    return Bytes(plain.begin() + 4,
                 plain.begin() + 4 + std::min<std::size_t>(length, plain.size() - 4));
}

// Runs one address book through storing, querying, deleting, refusal, saving and bulk transfer.
// Each step relies on the entries left by the one before.
TEST(DeviceEmulatorAddressBook, RecordsMoveByKindAndRange) {
    // Per process: other test runs on the machine use the same folder.
    const std::string file =
        ::testing::TempDir() + "/device_emulator_abook." + std::to_string(::getpid()) + ".bin";
    // A file left from an earlier run would be loaded when the device is built, and the counts
    // below would be off.
    std::filesystem::remove(file);
    EmulatorConfig config;
    config.abookPassword = 0x1234;
    config.abookFile = file;
    DeviceEmulator device(config);
    auto send = [&](const Bytes& block) { return device.handle(block, Transport::Usb).reply; };

    Bytes records = faxRecord(1, "one");
    const Bytes two = faxRecord(2, "two"), three = faxRecord(3, "three");
    records.insert(records.end(), two.begin(), two.end());
    records.insert(records.end(), three.begin(), three.end());
    // Three records travel in one section with a count of 3. A successful write is answered with a
    // bare 8-byte header.
    EXPECT_EQ(send(pabCommand(0xD1, {header1(1, 0x1234), header2(1, 3, 0, 3), records})),
              (Bytes{0, 0xD1, 0, 0x40, 0, 0, 0, 0}));

    // Capacity and current count of the fax kind.
    Bytes block = pabReply(send(pabCommand(0xD0, {header1(1, 0x1234), header2(0, 3, 0, 0)})));
    ASSERT_EQ(block.size(), 24u);
    // 0x00C8 is a capacity of 200 fax entries, followed by the 3 that are stored.
    EXPECT_EQ(Bytes(block.begin() + 20, block.end()), (Bytes{0x00, 0xC8, 0x00, 0x03}));
    // Records 2 and 3 of the range 2..21.
    block = pabReply(send(pabCommand(0xD0, {header1(1, 0x1234), header2(1, 3, 2, 20)})));
    // Two 90-byte records follow the 14-byte and 6-byte headers. The request asked for 20 numbers
    // from 2 on, and the section header in the reply gives the 2 found.
    ASSERT_EQ(block.size(), 20u + 180);
    EXPECT_EQ(Bytes(block.begin() + 14, block.begin() + 20), header2(1, 3, 2, 2));
    EXPECT_EQ(Bytes(block.begin() + 20, block.begin() + 110), two);

    // Delete 1 and 3, write a new 5: numbers 2 and 5 remain.
    Bytes del(4, 0);
    // A deletion section is a plain list of 2-byte entry numbers.
    put16(del, 0, 1);
    put16(del, 2, 3);
    const Bytes five = faxRecord(5, "five");
    // Two sections in one block: the deletions first, then the new record.
    EXPECT_EQ(send(pabCommand(0xD1, {header1(2, 0x1234), header2(2, 3, 0, 2), del,
                                     header2(1, 3, 0, 1), five}))
                  .at(2),
              0x00);
    // The same opcode is logged under this name when a block both deletes and writes.
    EXPECT_EQ(device.commands().back().name, "DelAndSetPAB");
    const auto fax = device.addressBook().records(3);
    ASSERT_EQ(fax.size(), 2u);
    EXPECT_EQ(fax[0], two);
    EXPECT_EQ(fax[1], five);

    // Wrong password, malformed and inconsistent blocks change nothing.
    EXPECT_EQ(send(pabCommand(0xD1, {header1(1, 0x9999), header2(1, 3, 0, 1), three})).at(2), 0x81);
    // A count of 2 with a single record attached is refused as malformed (0x84). Number 201 in the
    // next request is over the capacity of 200 and gets 0x85.
    EXPECT_EQ(send(pabCommand(0xD1, {header1(1, 0x1234), header2(1, 3, 0, 2), three})).at(2), 0x84);
    EXPECT_EQ(send(pabCommand(0xD1, {header1(1, 0x1234), header2(1, 3, 0, 1), faxRecord(201, "x")}))
                  .at(2),
              0x85);
    EXPECT_EQ(send(command(0, 0xD1, header1(0, 0x1234))).at(2), 0x84) << "bare, no section";
    // None of the refused blocks was carried out even in part.
    EXPECT_EQ(device.addressBook().records(3).size(), 2u);

    // Bulk download: header 1 with seven sections, fax section with the two records.
    block = pabReply(send(pabCommand(0xD2, {header1(0, 0x1234, 3)})));
    ASSERT_GE(block.size(), 14u);
    EXPECT_EQ(readBe16(block.data()), 7);
    EXPECT_EQ(block[2], 3);
    const Bytes image = block;

    // The file holds the same image; a new device loads it.
    DeviceEmulator reloaded(config);
    // Built from the same config, so it finds the same file. It is compared before the uploads
    // below change the book again.
    EXPECT_EQ(reloaded.addressBook().records(3), fax);

    // Bulk upload replaces the whole book; a bad checksum is refused.
    Bytes upload(image.begin() + 14, image.end());
    Bytes h1 = header1(7, 0x1234, 3);
    // Byte 3 set to 1 says that a checksum is present. A sum that is one too high is refused with
    // 0x86, and the right one is accepted.
    h1[3] = 1;
    put32(h1, 10, wordChecksum(upload) + 1);
    EXPECT_EQ(send(pabCommand(0xD3, {h1, upload})).at(2), 0x86);
    put32(h1, 10, wordChecksum(upload));
    EXPECT_EQ(send(pabCommand(0xD3, {h1, upload})).at(2), 0x00);
    EXPECT_EQ(device.addressBook().records(3), fax);
    // An upload with one empty section and no checksum is accepted. It replaces the book and does
    // not merge with it, so the fax entries are gone.
    EXPECT_EQ(send(pabCommand(0xD3, {header1(1, 0x1234, 3), header2(1, 0, 0, 0)})).at(2), 0x00);
    EXPECT_TRUE(device.addressBook().records(3).empty());
    std::filesystem::remove(file);
}

// No password is configured here, and blocks with password 0 are accepted.
TEST(DeviceEmulatorAddressBook, DeletionsAloneReplyFormsAndBareBlocks) {
    EmulatorConfig config;
    DeviceEmulator device(config);
    auto send = [&](const Bytes& block) { return device.handle(block, Transport::Usb).reply; };
    Bytes records = faxRecord(1, "one");
    const Bytes two = faxRecord(2, "two");
    records.insert(records.end(), two.begin(), two.end());
    records[88] = 7;  // the flag of entry 1
    ASSERT_EQ(send(pabCommand(0xD1, {header1(1, 0), header2(1, 3, 0, 2), records})).at(2), 0);

    // One section of deletions is carried out.
    Bytes del(2, 0);
    put16(del, 0, 1);
    EXPECT_EQ(send(pabCommand(0xD1, {header1(1, 0), header2(2, 3, 0, 1), del})).at(2), 0);
    // Deletions alone keep the plain name; DelAndSetPAB needs a write in the same block.
    EXPECT_EQ(device.commands().back().name, "SetPAB");
    EXPECT_THAT(device.commands().back().fields, HasSubstr("delete=1 type=2 id=3"));
    ASSERT_EQ(device.addressBook().records(3).size(), 1u);
    EXPECT_EQ(device.addressBook().records(3)[0], two);
    put16(del, 0, 1);
    EXPECT_EQ(send(pabCommand(0xD1, {header1(1, 0), header2(2, 3, 0, 2), del})).at(2), 0x84)
        << "fewer numbers than announced";

    // Reply checksums: none, right, wrong.
    const Bytes get = pabCommand(0xD0, {header1(1, 0), header2(1, 3, 1, 200)});
    for (const auto mode : {ReplyChecksum::None, ReplyChecksum::Right, ReplyChecksum::Wrong}) {
        EmulatorConfig c;
        c.pabChecksum = mode;
        DeviceEmulator d(c);
        // Hands over the book built above, so the replies in the three modes differ in their
        // checksum fields alone.
        d.setAddressBook(device.addressBook());
        const Bytes block = pabReply(d.handle(get, Transport::Usb).reply);
        ASSERT_EQ(block.size(), 20u + 90);
        // The sum runs over the reply from byte 14 on, just after header 1.
        const std::uint32_t sum = wordChecksum(std::span(block).subspan(14));
        // A wrong checksum is still flagged as present and is off by one, so a host that checks it
        // must notice.
        EXPECT_EQ(block[3], mode == ReplyChecksum::None ? 0 : 1);
        EXPECT_EQ(readBe32(block.data() + 10), mode == ReplyChecksum::None    ? 0
                                               : mode == ReplyChecksum::Right ? sum
                                                                              : sum + 1);
    }

    // Version 0: a 10-byte header 1, fax entries without their 2 flag bytes, 2 lock bytes.
    {
        EmulatorConfig c;
        c.pabVersion = 0;
        c.pabChecksum = ReplyChecksum::Right;
        DeviceEmulator d(c);
        d.setAddressBook(device.addressBook());
        Bytes block = pabReply(d.handle(get, Transport::Usb).reply);
        ASSERT_EQ(block.size(), 10u + 6 + 88);
        // One section, version 0, and no checksum flag even though the config asks for a right
        // checksum. The request still has the 14-byte header: the form of the reply follows the
        // device's config.
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), (Bytes{0, 1, 0, 0}));
        EXPECT_EQ(Bytes(block.begin() + 16, block.end()), Bytes(two.begin(), two.begin() + 88));
        block = pabReply(
            d.handle(pabCommand(0xD0, {header1(1, 0), header2(1, 7, 1, 1)}), Transport::Usb).reply);
        // Kind 7 is answered with the two lock bytes after the headers.
        EXPECT_EQ(block.size(), 10u + 6 + 2);
    }

    // A block sent without the cipher: no length prefix, and the reply as bare.
    Bytes bare = header1(1, 0);
    const Bytes ask = header2(1, 3, 1, 200);
    bare.insert(bare.end(), ask.begin(), ask.end());
    const Bytes reply = send(command(0, 0xD0, bare));
    // The four length bytes are absent on both sides here, so header 1 starts directly at reply
    // byte 8 and the record at byte 28.
    ASSERT_EQ(reply.size(), 8u + 20 + 90);
    EXPECT_EQ(reply[2], 0);
    EXPECT_EQ(Bytes(reply.begin() + 8 + 14, reply.begin() + 8 + 20), header2(1, 3, 1, 1));
    EXPECT_EQ(Bytes(reply.begin() + 28, reply.end()), two);
}

// With h1Encoded on, the device unscrambles the password field of header 1 before comparing it.
TEST(DeviceEmulatorAddressBook, ScrambledPasswordIsUnscrambled) {
    EmulatorConfig config;
    config.abookPassword = 0x00ABCDEF;
    config.h1Encoded = true;
    DeviceEmulator device(config);
    Bytes h1 = header1(1, 0x00ABCDEF);
    std::int32_t n = 0;
    // Scrambles just the four password bytes, in place; the rest of the header stays readable.
    QtrEncrypt(h1.data() + 6, 4, h1.data() + 6, &n, 4);
    EXPECT_EQ(
        device.handle(pabCommand(0xD0, {h1, header2(0, 0, 0, 0)}), Transport::Usb).reply.at(2),
        0x00);
    // The same password sent in the clear is refused, because unscrambling turns it into another
    // number.
    EXPECT_EQ(
        device
            .handle(pabCommand(0xD0, {header1(1, 0x00ABCDEF), header2(0, 0, 0, 0)}), Transport::Usb)
            .reply.at(2),
        0x81);
}

// Bulk transfers carry an empty passcode as 0xFFFFFFFF: it opens no locked kind, entry
// commands read the same bytes as a password.
TEST(DeviceEmulatorAddressBook, EmptyBulkPasscode) {
    // The last field says whether the command log shows "passcode=empty".
    struct Case {
        const char* what;
        std::uint8_t opcode;
        bool locked;
        std::uint32_t password;
        std::uint8_t status;
        bool logsEmpty;
    };
    // The two 0xD0 rows show the difference: 0xFFFFFFFF opens an unlocked kind and fails on a
    // locked one, as in a bulk transfer, but the log does not call it empty.
    const Case cases[] = {
        {"download, open lock", 0xD2, false, 0xFFFFFFFF, 0x00, true},
        {"download, locked", 0xD2, true, 0xFFFFFFFF, 0x81, true},
        {"download, locked, password", 0xD2, true, 0x1234, 0x00, false},
        {"upload, locked", 0xD3, true, 0xFFFFFFFF, 0x81, true},
        {"entry read, open lock", 0xD0, false, 0xFFFFFFFF, 0x00, false},
        {"entry read, locked", 0xD0, true, 0xFFFFFFFF, 0x81, false},
    };
    for (const Case& c : cases) {
        EmulatorConfig config;
        config.adminPassword = 0x1234;
        // Without this the lock stays open, and even the empty passcode is let through.
        if (c.locked) config.lockInfo = {1, 0, 0, 0};
        DeviceEmulator device(config);
        // Entry reads use a version 1 header with an information section, bulk transfers a version
        // 3 header. The section count is 1 for an upload and 0 for a download.
        const Bytes block =
            c.opcode == 0xD0
                ? pabCommand(c.opcode, {header1(1, c.password), header2(0, 3, 0, 0)})
                : pabCommand(c.opcode, {header1(c.opcode == 0xD3 ? 1 : 0, c.password, 3),
                                        header2(1, 3, 0, 0)});
        EXPECT_EQ(device.handle(block, Transport::Usb).reply.at(2), c.status) << c.what;
        EXPECT_EQ(device.commands().back().fields.find("passcode=empty") != std::string::npos,
                  c.logsEmpty)
            << c.what << ": " << device.commands().back().fields;
    }
    // The old single address-book password is not matched by the empty passcode either.
    EmulatorConfig config;
    config.abookPassword = 0x1234;
    DeviceEmulator device(config);
    EXPECT_EQ(
        device.handle(pabCommand(0xD2, {header1(0, 0xFFFFFFFF, 3)}), Transport::Usb).reply.at(2),
        0x81);
}

// With contention on, a reservation makes the address book busy and a scan makes the device
// busy; both end with the page and the release.
TEST(DeviceEmulatorAddressBook, BusyWhileReservedAndWhileScanning) {
    EmulatorConfig config;
    config.pabContention = true;
    DeviceEmulator device(config);
    Host host(device);
    // Built once and sent at each stage, with client id 0 and so from outside the reservation.
    const Bytes read = pabCommand(0xD0, {header1(1, 0), header2(0, 3, 0, 0)});
    const auto status = [&] { return device.handle(read, Transport::Usb).reply.at(2); };
    EXPECT_EQ(status(), 0x00);
    ASSERT_EQ(host.reserve(), 0);
    // 0x83 says that the address book is busy, 0x08 further down that the whole device is.
    EXPECT_EQ(status(), 0x83);
    host.setUp(0, false, kWidthUnits, kLengthUnits, 0x05);
    ASSERT_EQ(host.send(command(host.client(), 0x1B)).at(2), 0);
    EXPECT_EQ(status(), 0x08) << "blocks waiting";
    ASSERT_EQ(host.send(command(host.client(), 0xC2)).size(), 20u);
    EXPECT_EQ(status(), 0x08) << "a block open";
    // The page has not been read to its end, so the release alone clears both kinds of busy.
    host.send(command(host.client(), 0x17));
    EXPECT_EQ(status(), 0x00) << "released";
}

// Works on the raw pipes of a fake USB device: pipe 1 takes commands, pipe 2 gives replies and
// pipe 3 delivers button messages.
TEST(DeviceEmulatorUsb, ReadPatternCutAndScanButton) {
    using namespace platform::usb;
    EmulatorConfig config;
    // after=1 leaves the first Inquiry whole, so the normal read pattern is checked before the cut
    // one.
    config.faults.push_back(*parseFaultRule("Inquiry cut=20 after=1", nullptr));
    config.faults.push_back(*parseFaultRule("TestUnitReady button", nullptr));
    DeviceEmulator device(config);
    UsbFrontEnd usb(device);
    platform::usb::testing::FakeHost host;
    auto fake = usb.attach(host, 0x14200000);
    auto devices = host.devices();
    ASSERT_EQ(devices.size(), 1u);
    Device& dev = *devices[0];
    ASSERT_EQ(dev.open(), kIOReturnSuccess);
    std::vector<std::unique_ptr<Interface>> interfaces;
    ASSERT_EQ(dev.interfaces(interfaces), kIOReturnSuccess);
    ASSERT_EQ(interfaces.size(), 2u);
    // The second of the two interfaces is the scanner.
    Interface& scanner = *interfaces[1];
    ASSERT_EQ(scanner.open(), kIOReturnSuccess);

    // Header and body in two writes; a 512-byte first read, then the rest in one read.
    auto roundTrip = [&](const Bytes& block, std::uint32_t first) {
        EXPECT_EQ(scanner.writePipe(1, std::span(block).first(8), 0, 0), kIOReturnSuccess);
        if (block.size() > 8) {
            EXPECT_EQ(scanner.writePipe(1, std::span(block).subspan(8), 0, 0), kIOReturnSuccess);
        }
        Bytes reply(first);
        // size goes in as the room in the buffer and comes back as the number of bytes received,
        // so the reply is cut down to it.
        std::uint32_t size = first;
        const IOReturn rc = scanner.readPipe(2, reply.data(), size, 60000, 60000);
        reply.resize(size);
        return std::make_pair(rc, reply);
    };
    auto [rc, reply] = roundTrip(command(0, 0x12), 512);
    EXPECT_EQ(rc, kIOReturnSuccess);
    EXPECT_EQ(reply.size(), 8u + 96);
    // A second Inquiry is cut after 20 bytes: the next read fails.
    std::tie(rc, reply) = roundTrip(command(0, 0x12), 8);
    EXPECT_EQ(reply.size(), 8u);
    Bytes rest(96);
    std::uint32_t size = 96;
    EXPECT_EQ(scanner.readPipe(2, rest.data(), size, 60000, 60000), kIOReturnSuccess);
    // 20 bytes were sent and 8 are already read, which leaves 12 of the 96 announced.
    EXPECT_EQ(size, 12u);
    size = 96;
    EXPECT_NE(scanner.readPipe(2, rest.data(), size, 60000, 60000), kIOReturnSuccess);
    // Nothing to say: the read times out instead of answering empty.
    size = 512;
    EXPECT_EQ(scanner.readPipe(2, rest.data(), size, 60000, 60000), kIOUSBTransactionTimeout);

    // The button message arrives on the interrupt pipe.
    std::promise<Bytes> message;
    // The read started below fills this buffer later, so it has to stay in place until the message
    // has arrived.
    std::uint8_t buffer[8] = {};
    // The read is started before the command that triggers the button, so it is already waiting
    // when the message comes.
    ASSERT_EQ(scanner.readPipeAsync(3, buffer, 8,
                                    [&](IOReturn result, std::uint32_t count) {
                                        message.set_value(result == kIOReturnSuccess
                                                              ? Bytes(buffer, buffer + count)
                                                              : Bytes{});
                                    }),
              kIOReturnSuccess);
    std::tie(rc, reply) = roundTrip(command(0, 0xC1), 512);
    EXPECT_EQ(rc, kIOReturnSuccess);
    auto future = message.get_future();
    // The time limit turns a missing message into a failure instead of a hang.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(future.get(), (Bytes{0x00, 0xC0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(device.commands().front().transport, Transport::Usb);
    // The interface is closed before the device it belongs to.
    scanner.close();
    dev.close();
}

// --- the program and the network side, against Python's http.client -----------------------

std::string runPython(const std::string& args) {
    // The interpreter can be chosen through the environment, with a fixed path as the fallback.
    const char* python = std::getenv("MFP_PYTHON3");
    // The arguments go into a shell command unquoted. Callers pass a port, a path and hex digits,
    // none of which the shell changes.
    const std::string command =
        std::string(python != nullptr ? python : "/usr/bin/python3") + " " +
        mfp::testing::SourcePath(DEVICE_EMULATOR_SOURCE_DIR "/soap_exchange.py") + " " + args;
    // Error output is captured too, so a Python exception is visible to the matchers and in
    // failure messages.
    return shell_test::commandOutput(command, shell_test::Capture::withStandardError);
}

// Two lower-case digits for each byte, to match the form the script prints.
std::string hexOf(const Bytes& b) {
    std::string out;
    char text[3];
    for (const auto v : b) {
        std::snprintf(text, sizeof text, "%02x", v);
        out += text;
    }
    return out;
}

// The program, started with its own options; stopped with SIGTERM at the end.
class Program {
public:
    // Starts the child with its standard output on a pipe and waits for its first line, which ends
    // with the port. If pipe or fork fails, the port stays 0, and callers must check that.
    explicit Program(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            // execv needs writable strings and a closing null pointer. The pointers refer to path
            // and args, which live until the call.
            std::vector<char*> argv;
            static std::string path = mfp::testing::BuildPath(DEVICE_EMULATOR_PATH);
            argv.push_back(path.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // Read byte by byte up to the line break. This blocks until the program has printed its
        // line or closed its output, so on return the port has been announced.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        firstLine_ = line;
        // The port is whatever follows the last space. A line without a space leaves it at 0.
        const std::size_t space = line.rfind(' ');
        if (space != std::string::npos) port_ = std::atoi(line.c_str() + space + 1);
    }
    ~Program() {
        // The check matters: pid_ is -1 when no child was started, and kill with -1 signals every
        // process the user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // Waiting after the signal collects the child, so no zombie is left and it has exited
            // before the test goes on.
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    int port() const { return port_; }
    const std::string& firstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string firstLine_;
};

// Runs the built program as a user would and talks to it through Python's HTTP client, so both
// ends of the protocol do not share code.
TEST(DeviceEmulatorHttp, ProgramAnswersAnIndependentSoapClient) {
    const std::string log =
        ::testing::TempDir() + "/device_emulator_http." + std::to_string(::getpid()) + ".log";
    std::filesystem::remove(log);
    // The rule acts once: the first Inquiry gets the fault, the second on the other path a normal
    // reply.
    Program program({"--fault", "Inquiry session-full", "--log", log});
    ASSERT_GT(program.port(), 0) << program.firstLine();
    const std::string port = std::to_string(program.port());

    std::string out = runPython(port + " aio-svc/scan 0012000000000000");
    EXPECT_THAT(out, HasSubstr("STATUS 500"));
    EXPECT_THAT(out, HasSubstr("<soap:Value>soap:Receiver</soap:Value>"));
    EXPECT_THAT(out, HasSubstr("<soap:Text xml:lang=\"en\">Session Full</soap:Text>"));

    out = runPython(port + " aio-svc/abook 0012000000000000");
    // A device inside the test supplies the expected block. The program and this one both use
    // default settings for Inquiry.
    DeviceEmulator reference({});
    const Bytes expected = reference.handle(command(0, 0x12), Transport::Network).reply;
    EXPECT_THAT(out, HasSubstr("STATUS 200"));
    EXPECT_THAT(out, HasSubstr("BLOCK " + hexOf(expected)));

    EXPECT_THAT(runPython(port + " aio-svc/other 0012000000000000"), HasSubstr("STATUS 404"));
    // Seven bytes are one short of a block header, so this is a bad request and not a device
    // reply.
    EXPECT_THAT(runPython(port + " aio-svc/scan 00120000000000"), HasSubstr("STATUS 400"));

    // The program is still running at this point, so this passes only if it writes its log out as
    // commands arrive.
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_THAT(text,
                HasSubstr("net 0x12 Inquiry path=aio-svc/scan [fault: Inquiry session-full]"));
    // The line break directly after the path shows that no fault note was added.
    EXPECT_THAT(text, HasSubstr("net 0x12 Inquiry path=aio-svc/abook\n"));
    std::filesystem::remove(log);
}

// The body arriving after the head in a later read moves the received bytes; the request
// target must survive that.
TEST(DeviceEmulatorHttp, BodyInALaterReadKeepsTheTarget) {
    DeviceEmulator device({});
    HttpFrontEnd http(device);
    // Port 0 lets the system pick a free port, and start returns the one chosen.
    const auto port = http.start(0, false, nullptr);
    ASSERT_TRUE(port);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(*port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string body(8000, 'x');
    const std::string head = "POST /aio-svc/other HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(head.size()));
    // Gives the server time to read the head alone. Without the pause, head and body could arrive
    // in one read and the case would not occur.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::send(fd, body.data(), body.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(body.size()));
    std::string response;
    char buffer[4096];
    ssize_t n;
    // Stops at the end of the response head, since the status line is enough and waiting for the
    // connection to close could take longer.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        response.append(buffer, static_cast<std::size_t>(n));
        if (response.find("\r\n\r\n") != std::string::npos) break;
    }
    ::close(fd);
    // The 404 depends on the path, so it shows that the target was still intact after the body
    // arrived.
    EXPECT_THAT(response, HasSubstr(" 404 "));
    http.stop();
}

// Checks that the timing and cutting a rule asks for really happen on the socket.
TEST(DeviceEmulatorHttp, DelayAndCutOnTheWire) {
    EmulatorConfig config;
    config.faults.push_back(*parseFaultRule("WakeUp delay=400", nullptr));
    config.faults.push_back(*parseFaultRule("Inquiry cut=20", nullptr));
    config.faults.push_back(*parseFaultRule("TestUnitReady trickle=7,2", nullptr));
    DeviceEmulator device(config);
    HttpFrontEnd http(device);
    const auto port = http.start(0, false, nullptr);
    ASSERT_TRUE(port);
    const std::string p = std::to_string(*port);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT(runPython(p + " aio-svc/scan 00c3000000000000"),
                HasSubstr("BLOCK 00c3004000000000"));
    // The time includes starting Python, so only the lower limit says anything about the delay.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    const std::string cut = runPython(p + " aio-svc/scan 0012000000000000");
    EXPECT_THAT(cut, ::testing::Not(HasSubstr("BLOCK")));
    // The response promised its full length, so the client reports the missing bytes.
    EXPECT_THAT(cut, HasSubstr("IncompleteRead"));
    // Pieces of 7 bytes still add up to the complete block on the client side.
    EXPECT_THAT(runPython(p + " aio-svc/scan 00c1000000000000"),
                HasSubstr("BLOCK 00c1004000000000"));
    http.stop();
}

TEST(DeviceEmulatorHttp, CommandBlockIsFoundThroughTheInclude) {
    // The spelling varies on purpose: text before the first boundary, a space before the colon,
    // and "part2" against "PART2". The block is still found by its id.
    const std::string body =
        "preamble\r\n--b1\r\nContent-ID: <id0>\r\n\r\n<x><xop:Include href=\"cid:part2\"/></x>\r\n"
        "--b1\r\nContent-Id :  <PART2> \r\n\r\n\x01\x02\r\n--b1--\r\n";
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    const auto block = extractCommandBlock("Multipart/Related; boundary=\"b1\"", bytes);
    ASSERT_TRUE(block);
    // The line break before the closing boundary belongs to the boundary and not to the data.
    EXPECT_EQ(*block, (Bytes{0x01, 0x02}));
    // In turn: a type that is not multipart, a boundary that does not occur in the body, and a
    // start id that names no part.
    EXPECT_FALSE(extractCommandBlock("text/xml; boundary=b1", bytes));
    EXPECT_FALSE(extractCommandBlock("multipart/related; boundary=zz", bytes));
    EXPECT_FALSE(extractCommandBlock("multipart/related; boundary=b1; start=\"<nope>\"", bytes));
}

// One request as raw bytes; the whole response, read until the server closes.
std::string exchangeRaw(std::uint16_t port, const std::string& request) {
    // Failures to open, connect or send the whole request end in an empty string, which then fails
    // the caller's match on the status line.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t n;
        // There is no time limit: the loop ends when the server closes the connection or an error
        // occurs.
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            response.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return response;
}

// The interface library's request form: field "HOST", media type "Multipart/Related".
std::string upperCaseRequest(const Bytes& block, const std::string& target = "/aio-svc/scan",
                             const std::string& hostLine = "HOST: 127.0.0.1\r\n") {
    // Must be the same in the header and at each part, or the server finds no parts.
    const std::string b = "uuid:0a1b2c3d-0000-1111-2222-333344445555";
    // The block is copied in by its length, so zero bytes in it are kept.
    const std::string body =
        "--" + b +
        "\r\nContent-ID: <id0>\r\n\r\n<e:Envelope xmlns:e=\"http://www.w3.org/2003/"
        "05/soap-envelope\"><e:Body><AioCmdBin xmlns=\"urn:test:ns\"><Data><xop:Include href="
        "\"cid:id1\" xmlns:xop=\"http://www.w3.org/2004/08/xop/include\"/></Data></AioCmdBin>"
        "</e:Body></e:Envelope>\r\n--" +
        b +
        "\r\nContent-ID: <id1>\r\n"
        "Content-Transfer-Encoding: binary\r\n\r\n" +
        std::string(block.begin(), block.end()) + "\r\n--" + b + "--\r\n";
    // hostLine goes in as it stands and must bring its own line break; an empty one leaves the
    // field out.
    return "POST " + target + " HTTP/1.1\r\n" + hostLine +
           "User-Agent: ScanIPTrans\r\nContent-Type: Multipart/Related;boundary=\"" + b +
           "\";start=\"<id0>\";"
           "start-info=\"text/xml\";type=\"application/xop+xml\"\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A link-local address goes in brackets with its zone after "%25"; a strict device refuses
// the other spellings before it reads the command.
TEST(DeviceEmulatorHttp, HostFieldIsReadAsAStrictDeviceReadsIt) {
    DeviceEmulator device({});
    HttpFrontEnd http(device);
    const auto port = http.start(0, false, nullptr);
    ASSERT_TRUE(port);
    // In a zone, "%25" is the escaped percent sign, so "%252" means zone 2.
    struct Case {
        std::string target;
        std::string hostLine;
        bool accepted;
    } cases[] = {
        {"/aio-svc/scan", "Host: 127.0.0.1:8080\r\n", true},
        {"/aio-svc/scan", "Host: printer.local\r\n", true},
        {"/aio-svc/scan", "Host: [::1]\r\n", true},
        {"/aio-svc/scan", "Host: [fe80::1%25eth0]\r\n", true},
        {"/aio-svc/scan", "host: [fe80::1%252]:80\r\n", true},
        {"http://[fe80::1%25eth0]/aio-svc/scan", "Host: [fe80::1%25eth0]\r\n", true},
        {"/aio-svc/scan", "Host: fe80::1%eth0\r\n", false},
        {"/aio-svc/scan", "Host: [fe80::1%eth0]\r\n", false},
        {"/aio-svc/scan", "Host: [fe80::1%25]\r\n", false},
        {"/aio-svc/scan", "Host: 2001:db8::1\r\n", false},
        // The interface index written inside the address: no device has that address.
        {"/aio-svc/scan", "Host: [fe80:2:0:0:0:0:0:1]\r\n", false},
        {"/aio-svc/scan", "Host: [fe80::1%25eth0]:x\r\n", false},
        {"/aio-svc/scan", "Host: \r\n", false},
        {"/aio-svc/scan", "", false},
        {"http://fe80::1%eth0/aio-svc/scan", "Host: [fe80::1%25eth0]\r\n", false},
    };
    // One server takes all the requests, each on its own connection, so a refusal must not disturb
    // the ones after it.
    for (const Case& c : cases) {
        const std::string response =
            exchangeRaw(*port, upperCaseRequest(command(0, 0x12), c.target, c.hostLine));
        if (c.accepted) {
            EXPECT_THAT(response, ::testing::StartsWith("HTTP/1.1 200 ")) << c.hostLine;
        } else {
            EXPECT_THAT(response, ::testing::StartsWith("HTTP/1.1 400 ")) << c.hostLine;
            // The reason is checked as well, so a 400 for some other defect in the request does
            // not count.
            EXPECT_THAT(response, HasSubstr("bad Host")) << c.hostLine;
        }
    }
    http.stop();
}

TEST(DeviceEmulatorHttp, ReplyDataFormsAndSessionFullInsideA200) {
    EmulatorConfig config;
    // The number picks the HTTP status that carries the fault. The next line shows that 404 is not
    // a permitted choice.
    config.faults.push_back(*parseFaultRule("TestUnitReady session-full=200", nullptr));
    EXPECT_FALSE(parseFaultRule("any session-full=404", nullptr));
    DeviceEmulator device(config);
    HttpFrontEnd http(device);
    const auto port = http.start(0, false, nullptr);
    ASSERT_TRUE(port);

    const std::string prefixed = exchangeRaw(*port, upperCaseRequest(command(0, 0x12)));
    EXPECT_THAT(prefixed, ::testing::StartsWith("HTTP/1.1 200 "));
    EXPECT_THAT(prefixed, HasSubstr("<AioCmdBinResponse xmlns=\"urn:test:ns\"><ns1:Data "
                                    "xmlns:ns1=\"urn:test:ns\" xmime4:contentType="));
    EXPECT_THAT(prefixed, HasSubstr("</ns1:Data></AioCmdBinResponse>"));
    // Can be switched while the server runs and applies to the next reply, so both forms are
    // checked on one server.
    http.setUnprefixedReplyData(true);
    const std::string unprefixed = exchangeRaw(*port, upperCaseRequest(command(0, 0x12)));
    EXPECT_THAT(unprefixed, HasSubstr("<AioCmdBinResponse xmlns=\"urn:test:ns\"><Data "
                                      "xmime4:contentType="));

    const std::string full = exchangeRaw(*port, upperCaseRequest(command(0, 0xC1)));
    EXPECT_THAT(full, ::testing::StartsWith("HTTP/1.1 200 "));
    EXPECT_THAT(full, HasSubstr("<soap:Body>\n    <soap:Fault>\n"));
    EXPECT_THAT(full, HasSubstr("<soap:Value>soap:Receiver</soap:Value>"));
    EXPECT_THAT(full, HasSubstr(">Session Full</soap:Text>"));
    const auto commands = device.commands();
    // Two Inquiry commands and the TestUnitReady that met the fault; the log keeps the rule's text
    // and the namespace the request used.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].methodNamespace, "urn:test:ns");
    EXPECT_EQ(commands[2].fault, "TestUnitReady session-full=200");
    http.stop();
}

// The project's USB connection against the emulator: the 512-byte first read and the one
// read of the rest, and the scan-button wait.
TEST(DeviceEmulatorUsb, ServesTheUsbConnection) {
    // Shared, because the test and the USB layer both hold it: the connection finds its devices
    // through this host.
    auto host = std::make_shared<platform::usb::testing::FakeHost>();
    platform::usb::setHostForTesting(host);
    {
        DeviceEmulator device({});
        UsbFrontEnd usb(device);
        auto fake = usb.attach(*host, 0x14200000);
        _MRVDeviceInfor info{};
        info.type = kMRVDeviceTypeUSB;
        // Must equal the location given to attach, since this is how the connection finds the
        // device.
        info.usbLocationID = 0x14200000;
        comKorvalenNdLoomfieldScannerMRVUSBConnect connection(info);
        ASSERT_TRUE(connection.IsConnectStatusOK());
        std::vector<std::uint8_t> out;
        // Hands back a copy, because out is reused by the next call. The opcode is passed on its
        // own as well as inside the block.
        auto send = [&](const Bytes& block) {
            EXPECT_TRUE(
                connection
                    .sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                        block[1], block, &out, nullptr));
            return out;
        };
        const std::uint8_t client = send(command(0, 0x16, reserveBody(0, ""), true)).at(0);
        send(command(client, 0x55, {0x03, 0x06, 0x01, 0x00, 0x04, 0xB0, 0, 0}));
        send(command(client, 0x24, setWindowBody(100, kWidthUnits, kLengthUnits, 0x02)));
        send(command(client, 0x1B));
        send(command(client, 0xC2));
        // Remembers how many reads came before, so the comparison below covers the Read command
        // alone.
        const std::size_t readsBefore = fake->readRequests().size();
        const Bytes reply = send(command(client, 0x28, {0x00, 0x04, 0x00, 0x00}));
        EXPECT_EQ(reply.size(), 8u + 5000);
        EXPECT_EQ(Bytes(reply.begin() + 8, reply.end()), ImageSource().render(testGeometry(1), 1));
        const auto reads = fake->readRequests();
        // The reply is 5008 bytes: 512 in the first read and the remaining 4496 in one more.
        EXPECT_EQ(std::vector<std::uint32_t>(reads.begin() + readsBefore, reads.end()),
                  (std::vector<std::uint32_t>{512, 8 + 5000 - 512}));
        EXPECT_EQ(device.commandSequence(),
                  "ReserveUnit ModeSelect SetWindow Scan ReadBlockHeader Read");
    }
    {
        DeviceEmulator device({});
        UsbFrontEnd usb(device);
        usb.attach(*host, 0x14300000);
        _MRVDeviceInfor info{};
        info.type = kMRVDeviceTypeUSB;
        info.usbLocationID = 0x14300000;
        comKorvalenNdLoomfieldScannerMRVUSBConnect connection(info);
        ASSERT_TRUE(connection.IsConnectStatusOK());
        // GetInterruptEventScanToPC blocks, so the button is pressed from another thread. The 200
        // ms give the wait time to begin first.
        std::thread press([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            usb.pressScanButton();
        });
        EXPECT_TRUE(connection.GetInterruptEventScanToPC());
        // The thread uses usb by reference, so it must end before this scope does.
        press.join();
    }
    // Takes the fake host out again, so tests that run later do not see it.
    platform::usb::setHostForTesting(nullptr);
}

}  // namespace
}  // namespace device_emulator
