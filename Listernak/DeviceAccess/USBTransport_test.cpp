/*
 * Runs USBTransport against a fake device whose bulk-in answers are scripted, and checks both the
 * outcome the caller gets and the traffic the device saw. A test queues its answers, issues a
 * command, then compares the writes, the sizes of the reads asked for and the pipe log. Open notes
 * how long the pipe log is after configuration, so that PipeLog returns just what the commands
 * added. The table test plugs a new device for each case instead of calling Open.
 */
#include "Listernak/DeviceAccess/USBTransport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Listernak/DeviceAccess/BlockCryptor.h"
#include "Listernak/DeviceAccess/Cryptor.h"
#include "Listernak/DeviceAccess/testing/HexText.h"
#include "Listernak/DeviceAccess/testing/ScriptedTransport.h"
#include "Listernak/DeviceAccess/testing/UsbBench.h"

namespace Scanner {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kLocation = 0x01200000;
constexpr std::int32_t kStall = static_cast<std::int32_t>(0xE000404F);

// A reply header: status, then the length of what follows.
Bytes Header(std::uint8_t status, std::uint32_t length) {
    // The length is big-endian: 88 gives 00 00 00 58, and 1024 gives 00 00 04 00.
    return {0x00,
            0x00,
            status,
            0x00,
            static_cast<std::uint8_t>(length >> 24),
            static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length)};
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The vendor name fills bytes 8 to 15 with no terminator and the product follows directly at 16,
// so the decoder has to cut the field by its width. The length must be at least 36 to hold the
// revision.
Bytes InquiryBody(std::size_t length) {
    Bytes body(length, 0);
    body[0] = 0x06;
    std::memcpy(body.data() + 8, "KORVALEN", 8);
    std::memcpy(body.data() + 16, "RK730", 5);
    std::memcpy(body.data() + 32, "1.00", 4);
    return body;
}

// 32 bytes, the length the check condition headers announce, with the key at 4 and the code at 5;
// key 2 with code 0x3A is expected to come back as 1027.
Bytes Sense(std::uint8_t key, std::uint8_t code) {
    Bytes sense(32, 0);
    sense[4] = key;
    sense[5] = code;
    return sense;
}

class USBTransportTest : public testing::Test {
protected:
    // A static setting outlives a single test, so it is put in a known state before each one.
    void SetUp() override { USBServiceX::SetFirstRunLoopReadForTesting(false); }

    // The scripted device at the location, and a transport configured for it.
    void Open(std::uint16_t packetSize = 512) {
        device = bench.Plug(kLocation, 0x0A5F, 0x0042, 0x0100, script, packetSize);
        transport = USBTransport::Create(kLocation, false);
        ASSERT_TRUE(transport->IsDeviceConfigured());
        // Taken after Create, so that pipe operations done while configuring do not count as the
        // command's.
        setupLog = device->pipeLog().size();
    }
    // What the device saw after the configuration.
    std::vector<std::string> PipeLog() const {
        auto log = device->pipeLog();
        return {log.begin() + static_cast<std::ptrdiff_t>(setupLog), log.end()};
    }
    std::vector<std::size_t> WriteSizes() const {
        std::vector<std::size_t> sizes;
        for (const Bytes& w : device->writes()) sizes.push_back(w.size());
        return sizes;
    }

    // Members are destroyed in reverse order: the transport goes first, while its device and the
    // bench still exist.
    lstktest::UsbBench bench;
    std::shared_ptr<lstktest::ScriptedBulkIn> script = std::make_shared<lstktest::ScriptedBulkIn>();
    std::shared_ptr<platform::usb::testing::FakeDevice> device;
    std::unique_ptr<USBTransport> transport;
    std::size_t setupLog = 0;
};

// Each phase as the device sees it: the writes, the reads asked for and the outcome.
TEST_F(USBTransportTest, FivePhases) {
    // The reads are the sizes asked for, not the sizes received, and one queued answer may be
    // spread over several reads.
    struct Case {
        const char* name;
        std::uint16_t packetSize;
        std::vector<lstktest::BulkInAnswer> answers;
        std::function<void(Transport&)> command;
        std::vector<std::size_t> writes;
        std::vector<std::uint32_t> reads;
        std::int64_t result;
        bool inquiryDecoded = false;
    };
    InquiryData inquiry;
    std::uint8_t area[16];
    // The first read covers the 8-byte header plus the expected reply or 32 bytes of sense data,
    // but no more than a packet: 8 + 88 is 96, 8 + 32 is 40. With 64-byte packets the 96 split
    // into 64 and 32. The 96-byte inquiry would total 104, yet one read of 96 is enough, as the
    // length in the header already settles the refusal.
    const Case cases[] = {
        {"Inquiry: one header write, one read of 96, 88 bytes accepted",
         512,
         {{Concat(Header(0, 88), InquiryBody(88))}},
         [&](Transport& t) { t.Inquiry(inquiry); },
         {8},
         {96},
         0,
         true},
        {"Inquiry with 64-byte packets: the rest in a data read",
         64,
         {{Concat(Header(0, 88), InquiryBody(88))}},
         [&](Transport& t) { t.Inquiry(inquiry); },
         {8},
         {64, 32},
         0,
         true},
        {"Inquiry of 96 bytes is more than the reply area",
         512,
         {{Concat(Header(0, 96), InquiryBody(96))}},
         [&](Transport& t) { t.Inquiry(inquiry); },
         {8},
         {96},
         kResultInternalError},
        {"check condition of 40 bytes: the sense data came with the header",
         512,
         {{Concat(Header(2, 32), Sense(2, 0x3A))}},
         [&](Transport& t) { t.TestUnitReady(); },
         {8},
         {40},
         1027},
        {"check condition of 8 bytes, then the sense data",
         512,
         {{Header(2, 32)}, {Sense(2, 0x3A)}},
         [&](Transport& t) { t.TestUnitReady(); },
         {8},
         {40, 32},
         1027},
        {"a reply longer than the caller's area copies nothing",
         512,
         {{Concat(Header(0, 24), Bytes(24, 0x11))}},
         [&](Transport& t) { t.Read(area, sizeof area); },
         {8, 4},
         {40},
         kResultInternalError},
        {"a reply for a command without data must be empty",
         512,
         {{Concat(Header(0, 4), Bytes(4, 0))}},
         [&](Transport& t) { t.TestUnitReady(); },
         {8},
         {40},
         kResultInternalError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lstktest::UsbBench caseBench;
        script = std::make_shared<lstktest::ScriptedBulkIn>();
        for (const auto& answer : c.answers) script->Queue(answer);
        device = caseBench.Plug(kLocation, 0x0A5F, 0x0042, 0x0100, script, c.packetSize);
        auto t = USBTransport::Create(kLocation, false);
        ASSERT_TRUE(t->IsDeviceConfigured());
        // The case lambdas share these two by reference, so traces of an earlier case must be
        // wiped before the next command.
        inquiry = InquiryData{};
        std::memset(area, 0xAA, sizeof area);
        EXPECT_EQ(lstktest::ResultOf([&] { c.command(*t); }), c.result);
        EXPECT_EQ(WriteSizes(), c.writes);
        EXPECT_EQ(device->readRequests(), c.reads);
        EXPECT_EQ(std::string(inquiry.vendorID), c.inquiryDecoded ? "KORVALEN" : "");
        if (c.inquiryDecoded) {
            EXPECT_STREQ(inquiry.productID, "RK730");
            EXPECT_STREQ(inquiry.productRevision, "1.00");
        }
        EXPECT_EQ(area[0], 0xAA);  // a refused reply is not copied
        // The transport is released before its bench goes and before the next case plugs a device
        // at the same location.
        t.reset();
    }
}

TEST_F(USBTransportTest, SetPABSendsTheEncipheredBodyAndGivesTheCallerItsPlainBodyBack) {
    Open();
    script->QueueReply(Header(0, 0));
    Bytes body(24);
    // The values run from 0 to 161 without repeating, so a moved or swapped byte shows. 24 bytes
    // are three whole Blowfish blocks.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
    Bytes buffer = body;
    EXPECT_EQ(lstktest::ResultOf([&] { transport->SetPAB(buffer.data(), 24); }), 0);
    const auto writes = device->writes();
    ASSERT_EQ(writes.size(), 2u);
    // The last four bytes are the body length, 0x18 for 24; the body itself follows as a second
    // write.
    EXPECT_EQ(lstktest::ToHex(writes[0]), "00d1000100000018");
    const Bytes key = {0x3b, 0x61, 0xe2, 0xf7, 0xa0, 0x4c, 0x58};
    BlowfishCryptor cryptor(key.data(), 7, BlockCryptor::kECB);
    Bytes expected(24);
    // The expected text is made from the untouched body, not from the buffer the transport worked
    // on.
    CrypterDataProvider provider(body.data(), 24);
    CrypterDataConsumer consumer(expected.data(), 24);
    cryptor.Encrypt(consumer, provider, true);
    EXPECT_EQ(writes[1], expected);
    EXPECT_EQ(device->readRequests(), std::vector<std::uint32_t>{40});
    EXPECT_EQ(buffer, body);
}

TEST_F(USBTransportTest, BulkInStallInTheDataPhaseClearsBulkInThenBulkOut) {
    Open();
    // The reply announces 1024 bytes, and the first read of 512 brings the header and 504 of them.
    // The other 520 are asked for in the second read, which meets the stall.
    script->QueueReply(Concat(Header(0, 1024), Bytes(504, 0x22)));
    script->Queue({{}, platform::usb::kIOUSBPipeStalled});
    Bytes buffer(1024);
    EXPECT_EQ(lstktest::ResultOf([&] { transport->Read(buffer.data(), 1024); }), kStall);
    EXPECT_EQ(device->readRequests(), (std::vector<std::uint32_t>{512, 520}));
    // The order matters: the pipe that failed is cleared first, then bulk-out.
    EXPECT_EQ(PipeLog(), (std::vector<std::string>{"reset 0x82", "clear-halt 0x82", "reset 0x01",
                                                   "clear-halt 0x01"}));
    // The halt is gone: the next command goes through.
    script->QueueReply(Header(0, 0));
    EXPECT_EQ(lstktest::ResultOf([&] { transport->TestUnitReady(); }), 0);
}

TEST_F(USBTransportTest, GetEventAbortsItsReadAtTheDeadlineAndDecodesAnEvent) {
    Open();
    lstktest::SteppingClock clock;
    transport->SetWaitClock(&clock);
    EventData event;
    const std::uint64_t start = clock.TickCount();
    EXPECT_EQ(lstktest::ResultOf([&] { transport->GetEvent(event, 5); }), kResultCommandAborted);
    // A timeout of 5 must last at least 300 ticks of the stepping clock, 60 for each unit.
    EXPECT_GE(clock.TickCount() - start, 300u);
    // Aborted (again every 50 ms until it ends), then the stall recovery.
    std::vector<std::string> log = PipeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "abort 0x83");
    // How many aborts were logged depends on timing, so they are removed before the exact
    // comparison; the check above has already shown that an abort came first.
    std::erase(log, "abort 0x83");
    EXPECT_EQ(log, (std::vector<std::string>{"reset 0x83", "clear-halt 0x83", "reset 0x01",
                                             "clear-halt 0x01"}));

    // Byte 4 is expected back as code 1 and the closing 5 as the value. Sent after the aborted
    // wait, the message also shows that the interrupt pipe works again after recovery.
    const std::uint8_t message[8] = {0x00, 0xC0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05};
    device->sendInterrupt(message);
    EXPECT_EQ(lstktest::ResultOf([&] { transport->GetEvent(event, 5); }), 0);
    EXPECT_EQ(event.code, 1u);
    EXPECT_EQ(event.value, 5u);
    EXPECT_TRUE(device->writes().empty());  // events come in on the interrupt pipe only
}

}  // namespace
}  // namespace Scanner
