/*
 * Drives the USB connection against a simulated host and checks how it opens the device, exchanges
 * commands and waits for the scan button. A test plugs a fake device into the host, scripts what
 * its pipes answer, then builds a connection, whose constructor already opens the device. The
 * expected results are read back from the device's record of open attempts, writes and read sizes.
 * Time comes from a fake clock that moves only when a pause is requested or a scripted read
 * advances it, so retries and timeouts take no real time. The scan-button tests use a second
 * thread, because that call blocks, and synchronise with it through the fake device.
 */
#include "FWKCommunication/Connection/ConnectionUSB/comKorvalenNdLoomfieldScannerMRVUSBConnect.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>

#include "platform/usb/testing/UsbDouble.h"

namespace {

using platform::usb::DeviceProperties;
using platform::usb::PipeProperties;
using platform::usb::testing::FakeDevice;
using platform::usb::testing::FakeHost;
using platform::usb::testing::FakeInterfaceSpec;
using platform::usb::testing::printerInterface;
using platform::usb::testing::scannerInterface;
using Connection = comKorvalenNdLoomfieldScannerMRVUSBConnect;
using Bytes = std::vector<std::uint8_t>;

// The location that both record() and makeDevice() are given in most tests. Since the connection
// looks devices up by location, a loop that plugs a new device here on each pass unplugs the
// previous one first.
constexpr std::uint32_t kLocation = 0x01140000;

// A clock that stands still until told to move. Pauses requested by the connection are recorded
// and added to the time at once, so eleven pauses of 1.5 s show up as 16.5 s elapsed without any
// waiting.
class FakeTiming : public MRVUSBTiming {
public:
    std::chrono::steady_clock::time_point now() override { return now_; }
    void sleepFor(std::chrono::milliseconds d) override {
        sleeps.push_back(d);
        now_ += d;
    }
    // Moves the time without recording a pause, so sleeps holds only what the connection itself
    // asked for.
    void advance(std::chrono::milliseconds d) { now_ += d; }
    std::chrono::steady_clock::duration elapsed() const { return now_ - start_; }
    std::vector<std::chrono::milliseconds> sleeps;

private:
    // Must stay declared before now_, which is initialised from it; members are initialised in
    // declaration order.
    std::chrono::steady_clock::time_point start_{std::chrono::hours(1)};
    std::chrono::steady_clock::time_point now_ = start_;
};

// Value-initialises the record, so everything except the type and the location is zero.
_MRVDeviceInfor record(std::uint32_t location) {
    _MRVDeviceInfor info{};
    info.type = kMRVDeviceTypeUSB;
    info.usbLocationID = location;
    return info;
}

// The device is returned unplugged: a connection cannot find it until the test passes it to
// host->plug(). Hooks and result overrides are therefore set before or after plugging, but before
// the connection is built if they concern opening.
std::shared_ptr<FakeDevice> makeDevice(
    std::vector<FakeInterfaceSpec> interfaces = {scannerInterface()},
    std::uint32_t location = kLocation) {
    DeviceProperties p;
    p.idVendor = 0x1A2B;
    p.idProduct = 0x0730;
    p.locationID = location;
    p.registryName = "RK730 tq";
    return std::make_shared<FakeDevice>(p, std::move(interfaces));
}

// Builds a reply from an 8-byte header, with the announced body length big-endian in bytes 4 to 7,
// and bodyBytes bytes of body. The two lengths are separate so that a header can announce more or
// less than follows: reply(1000, 504) is 512 bytes long but promises 1008.
Bytes reply(std::uint32_t bodyLength, std::size_t bodyBytes) {
    Bytes r = {0x05,
               0x28,
               0x00,
               0x00,
               static_cast<std::uint8_t>(bodyLength >> 24),
               static_cast<std::uint8_t>(bodyLength >> 16),
               static_cast<std::uint8_t>(bodyLength >> 8),
               static_cast<std::uint8_t>(bodyLength)};
    // The values repeat only every 256 bytes, because 7 is odd, so most lost or misplaced pieces
    // show up when a whole reply is compared.
    for (std::size_t i = 0; i < bodyBytes; ++i) r.push_back(static_cast<std::uint8_t>(i * 7));
    return r;
}

// Twelve bytes: an 8-byte header whose last four bytes announce a 4-byte body, then that body, 00
// 04 00 00, which is 0x40000 when read big-endian.
Bytes readCommand() { return {0x05, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0, 4, 0, 0}; }

// Installs a new fake host for each test. The host is a global setting, so TearDown has to clear
// it or the fake would remain in place for whatever runs next.
class USBConnectTest : public ::testing::Test {
protected:
    void SetUp() override { platform::usb::setHostForTesting(host); }
    void TearDown() override { platform::usb::setHostForTesting(nullptr); }

    // Each bulk-in read takes the next chunk (at most the requested size); with none left it
    // answers an empty read a second later.
    void script(const std::shared_ptr<FakeDevice>& device, std::vector<Bytes> chunks) {
        // The handler outlives this call, so it shares ownership of the queue. It also uses the
        // fixture's clock through this, and so must not run after the fixture is gone.
        auto queue = std::make_shared<std::deque<Bytes>>(chunks.begin(), chunks.end());
        device->onBulkIn = [this, queue](std::uint32_t requested, Bytes& out) {
            if (queue->empty()) {
                // An empty read has to cost time. If the clock stood still, a connection that
                // keeps retrying empty reads would never reach its time limit.
                timing.advance(std::chrono::seconds(1));
                return platform::usb::kIOReturnSuccess;
            }
            Bytes chunk = std::move(queue->front());
            queue->pop_front();
            if (chunk.size() > requested) {
                // Puts the unread tail back before the chunk is cut, as the cut would destroy it.
                // A 100008-byte chunk read with a request of 512 leaves 99496 bytes for the next
                // read.
                queue->push_front(Bytes(chunk.begin() + requested, chunk.end()));
                chunk.resize(requested);
            }
            if (chunk.empty()) timing.advance(std::chrono::seconds(1));
            out = std::move(chunk);
            return platform::usb::kIOReturnSuccess;
        };
    }

    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    FakeTiming timing;
};

// --- opening ---------------------------------------------------------------------------------

TEST_F(USBConnectTest, FindsTheDeviceByLocationIdOnly) {
    host->plug(makeDevice({scannerInterface()}, 0x02100000));
    auto device = makeDevice();
    host->plug(device);
    // Neither location has a device, while two devices are plugged in elsewhere. The attempt count
    // of zero below shows that the connection doesn't fall back to opening some other device.
    for (std::uint32_t missing : {0u, 0x03100000u}) {
        Connection c(record(missing), &timing);
        EXPECT_FALSE(c.IsConnectStatusOK()) << missing;
        EXPECT_FALSE(c.IsGrabbedByOthers());
    }
    EXPECT_EQ(device->openAttempts(), 0);
    {
        // The inner block ends the connection's life, so the check after it shows that the
        // destructor closes the device.
        Connection c(record(kLocation), &timing);
        EXPECT_TRUE(c.IsConnectStatusOK());
        EXPECT_TRUE(device->isOpen());
        EXPECT_EQ(device->currentConfiguration(), 1);  // first configuration made active
    }
    EXPECT_FALSE(device->isOpen());
}

TEST_F(USBConnectTest, SkipsPrinterInterfacesAndFindsThePipes) {
    FakeInterfaceSpec scanner;
    scanner.interfaceClass = 0xFF;
    // The expected numbers 1, 3 and 5 are not the connection's defaults for interrupt, bulk out
    // and bulk in (3, 1 and 2), so they can only come from examining the pipes. The isochronous
    // out pipe, number 4, follows the bulk one and would replace it if direction alone were
    // compared.
    scanner.pipes = {
        PipeProperties{platform::usb::kUSBIn, 1, platform::usb::kUSBInterrupt, 8, 10},
        PipeProperties{platform::usb::kUSBIn, 2, platform::usb::kUSBBulk, 512, 0},
        PipeProperties{platform::usb::kUSBOut, 3, platform::usb::kUSBBulk, 512, 0},
        PipeProperties{platform::usb::kUSBOut, 4, platform::usb::kUSBIsoc, 512, 0},
        PipeProperties{platform::usb::kUSBIn, 5, platform::usb::kUSBBulk, 512, 0},
    };
    auto device = makeDevice({printerInterface(), scanner});
    host->plug(device);
    Connection c(record(kLocation), &timing);
    ASSERT_TRUE(c.IsConnectStatusOK());
    EXPECT_FALSE(device->interfaceIsOpen(0));
    EXPECT_TRUE(device->interfaceIsOpen(1));
    EXPECT_EQ(c.interruptPipe(), 1);
    EXPECT_EQ(c.bulkOutPipe(), 3);
    EXPECT_EQ(c.bulkInPipe(), 5);  // a later pipe of the same kind wins
}

TEST_F(USBConnectTest, FailsWhenOnlyPrinterInterfacesOrTheClassIsUnreadable) {
    auto printerOnly = makeDevice({printerInterface()});
    host->plug(printerOnly);
    {
        Connection c(record(kLocation), &timing);
        EXPECT_FALSE(c.IsConnectStatusOK());
    }
    EXPECT_FALSE(printerOnly->isOpen());
    // Both devices sit at the same location, so the first has to go before the second can be the
    // one found.
    host->unplug(printerOnly);

    auto unreadable = makeDevice();
    unreadable->interfaceClassResult = platform::usb::kIOReturnNotPermitted;
    host->plug(unreadable);
    Connection c(record(kLocation), &timing);
    EXPECT_FALSE(c.IsConnectStatusOK());
    // Checked while the connection still exists, so it is the failed opening that released the
    // device, not the destructor.
    EXPECT_FALSE(unreadable->isOpen());
}

TEST_F(USBConnectTest, ExclusiveAccessIsRetriedElevenTimes) {
    struct Case {
        const char* what;
        std::chrono::milliseconds heldFor;
        platform::usb::IOReturn holderAnswer;
        bool opens;
        bool grabbed;
        int attempts;
    };
    // Attempts fall at 0, 1.5, 3 s and so on. With the device held for 20 s, the first attempt and
    // all eleven retries fail, the last at 16.5 s, which makes 12. When it is released after 10 s,
    // the seventh attempt at 9 s still fails and the eighth at 10.5 s succeeds. An error other
    // than exclusive access is not retried and does not count as grabbed.
    const Case cases[] = {
        {"held 20 s", std::chrono::seconds(20), platform::usb::kIOReturnExclusiveAccess, false,
         true, 12},
        {"released after 10 s", std::chrono::seconds(10), platform::usb::kIOReturnExclusiveAccess,
         true, false, 8},
        {"other error", std::chrono::seconds(20), platform::usb::kIOReturnNotPermitted, false,
         false, 1},
    };
    for (const Case& c : cases) {
        // A clock for each case, so the recorded pauses start empty and releaseAt counts from the
        // first open attempt.
        FakeTiming clock;
        auto device = makeDevice();
        const auto releaseAt = clock.now() + c.heldFor;
        // Answers according to the clock's time, so the connection's own pauses are what bring the
        // release nearer. The clock is captured by reference and lives for one pass of the loop,
        // as does the plugged device.
        device->openHook = [&clock, releaseAt, answer = c.holderAnswer](bool) {
            return clock.now() < releaseAt ? answer : platform::usb::kIOReturnSuccess;
        };
        host->plug(device);
        {
            Connection connection(record(kLocation), &clock);
            EXPECT_EQ(connection.IsConnectStatusOK(), c.opens) << c.what;
            EXPECT_EQ(connection.IsGrabbedByOthers(), c.grabbed) << c.what;
            EXPECT_EQ(device->openAttempts(), c.attempts) << c.what;
            for (auto pause : clock.sleeps) EXPECT_EQ(pause, std::chrono::milliseconds(1500));
            // One pause fewer than attempts: pauses lie between attempts, with none after the
            // last, whether that one succeeded or failed.
            EXPECT_EQ(clock.sleeps.size(), static_cast<std::size_t>(c.attempts - 1)) << c.what;
        }
        host->unplug(device);
    }
}

TEST_F(USBConnectTest, RealBackendWithoutTheDeviceReportsNotFound) {
    // Replaces the fake from SetUp, so the lookup goes to the machine's real USB devices and
    // relies on none having this location.
    platform::usb::setHostForTesting(nullptr);  // libusb
    Connection c(record(0x0F123456), &timing);
    EXPECT_FALSE(c.IsConnectStatusOK());
    EXPECT_FALSE(c.IsGrabbedByOthers());
    Bytes out;
    EXPECT_FALSE(c.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        0x28, readCommand(), &out, nullptr));
    // Called directly on the test's thread, so a connection that never opened must answer at once
    // instead of blocking.
    EXPECT_FALSE(c.GetInterruptEventScanToPC());
}

// --- round trip ------------------------------------------------------------------------------

TEST_F(USBConnectTest, ReadsTheReplyAsAnnounced) {
    struct Case {
        const char* what;
        std::vector<Bytes> chunks;
        bool ok;
        std::size_t outSize;
        std::vector<std::uint32_t> requests;  // empty: not checked
    };
    Bytes headerPiece = reply(2, 2);
    // The first read asks for 512 bytes, and that request is repeated until the 8-byte header is
    // complete. After that, only what is missing is requested: a body of 1000 makes 1008 bytes, so
    // 496 remain after the first 512, and 396 after a further 100. The cap is checked from the
    // header, hence no second read. For a body of 0xFFFFFFFF, adding the 8 header bytes in 32 bits
    // would wrap to 7 and look like a finished reply.
    const Case cases[] = {
        {"header only", {reply(0, 0)}, true, 8, {512}},
        {"short reply in the first read", {reply(504, 504)}, true, 512, {512}},
        {"long reply: 512, then the rest in one read",
         {reply(100000, 100000)},
         true,
         100008,
         {512, 99496}},
        {"more than announced is kept", {reply(4, 12)}, true, 20, {512}},
        {"header in two pieces",
         {Bytes(headerPiece.begin(), headerPiece.begin() + 3),
          Bytes(headerPiece.begin() + 3, headerPiece.end())},
         true,
         10,
         {512, 512}},
        {"rest in several reads",
         {reply(1000, 504), Bytes(100, 0), Bytes(396, 0)},
         true,
         1008,
         {512, 496, 396}},
        {"empty reads are tried again", {Bytes{}, Bytes{}, reply(0, 0)}, true, 8, {512, 512, 512}},
        {"body above the cap", {reply(Connection::kMaxReplyBody + 1, 504)}, false, 0, {512}},
        {"largest 32-bit body", {reply(0xFFFFFFFF, 504)}, false, 0, {512}},
    };
    for (const Case& c : cases) {
        auto device = makeDevice();
        host->plug(device);
        script(device, c.chunks);
        Connection connection(record(kLocation), &timing);
        ASSERT_TRUE(connection.IsConnectStatusOK());
        // Starts with a stray byte to show that the reply replaces the old content; if it were
        // appended, the header-only case would give 9 bytes, not 8.
        Bytes out = {0xEE};
        const bool ok =
            connection
                .sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                    0x28, readCommand(), &out, nullptr);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(out.size(), c.outSize) << c.what;
        }
        EXPECT_EQ(device->readRequests(), c.requests) << c.what;
        host->unplug(device);
    }
}

TEST_F(USBConnectTest, DeviceAnsweringEachCommandFromItsHandler) {
    auto device = makeDevice();
    host->plug(device);
    auto received = std::make_shared<Bytes>();
    // The device owns this handler, so a shared pointer captured in it would make the device keep
    // itself alive forever.
    std::weak_ptr<FakeDevice> weak = device;
    device->onBulkOut = [weak, received](std::span<const std::uint8_t> data) {
        received->insert(received->end(), data.begin(), data.end());
        // Header and body arrive as separate writes, so the handler collects them: after 8 bytes
        // it waits, and at 12 it answers.
        if (received->size() < 12) return;  // header and the 4-byte Read body
        const std::uint32_t asked = (std::uint32_t{(*received)[8]} << 24) |
                                    (std::uint32_t{(*received)[9]} << 16) |
                                    (std::uint32_t{(*received)[10]} << 8) | (*received)[11];
        // Without this, the next command's bytes would be added to the old ones and answered with
        // the old length.
        received->clear();
        weak.lock()->queueBulkIn(reply(asked, asked));
    };
    Connection connection(record(kLocation), &timing);
    for (std::uint32_t asked : {0x40000u, 4u, 100000u}) {
        Bytes command = readCommand();
        command[8] = static_cast<std::uint8_t>(asked >> 24);
        command[9] = static_cast<std::uint8_t>(asked >> 16);
        command[10] = static_cast<std::uint8_t>(asked >> 8);
        command[11] = static_cast<std::uint8_t>(asked);
        Bytes out;
        ASSERT_TRUE(
            connection
                .sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                    0x28, command, &out, nullptr));
        EXPECT_EQ(out, reply(asked, asked));
    }
    // Three commands cause five reads. Asking for 0x40000 or 100000 bytes takes a 512-byte read
    // and one for the remainder, while the 12-byte reply to the request for 4 fits in the first
    // read.
    EXPECT_EQ(device->readRequests(),
              (std::vector<std::uint32_t>{512, 0x40000 + 8 - 512, 512, 512, 100008 - 512}));
}

TEST_F(USBConnectTest, EmptyReadsEndAfterSixtySeconds) {
    for (bool inBody : {false, true}) {
        auto device = makeDevice();
        host->plug(device);
        std::vector<Bytes> chunks;
        // Delivers 18 of the 108 announced bytes, so the header is complete and the connection
        // runs dry in the body.
        if (inBody) chunks.push_back(reply(100, 10));
        script(device, chunks);
        Connection connection(record(kLocation), &timing);
        // The fixture's clock runs on through both passes, so only the difference is meaningful.
        const auto before = timing.elapsed();
        Bytes out;
        EXPECT_FALSE(
            connection
                .sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                    0x28, readCommand(), &out, nullptr));
        EXPECT_EQ(timing.elapsed() - before, std::chrono::seconds(60)) << inBody;
        // Each empty read takes one second, so 60 of them use up the limit. In the body case, the
        // read that brought the first 18 bytes took no time and is counted in addition.
        EXPECT_EQ(device->readRequests().size(), inBody ? 61u : 60u);
        host->unplug(device);
    }
}

TEST_F(USBConnectTest, WritesHeaderThenBodyWithTimeouts) {
    auto device = makeDevice();
    host->plug(device);
    script(device, {reply(0, 0), reply(0, 0)});
    Connection connection(record(kLocation), &timing);
    Bytes out;
    const Bytes command = readCommand();
    ASSERT_TRUE(
        connection.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
            0x28, command, &out, nullptr));
    // A command without a body must produce a single write, not a second one of zero length; the
    // list of writes below would show it.
    const Bytes headerOnly(command.begin(), command.begin() + 8);
    ASSERT_TRUE(
        connection.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
            0x28, headerOnly, &out, nullptr));
    EXPECT_EQ(
        device->writes(),
        (std::vector<Bytes>{headerOnly, Bytes(command.begin() + 8, command.end()), headerOnly}));
    for (auto t : device->writeTimeouts()) EXPECT_EQ(t, 60000u);
    for (auto t : device->readTimeouts()) EXPECT_EQ(t, 60000u);
}

TEST_F(USBConnectTest, RefusesBadArgumentsBeforeWriting) {
    auto device = makeDevice();
    host->plug(device);
    Connection connection(record(kLocation), &timing);
    Bytes out = {1, 2, 3};
    // One byte short of the 8-byte header. The refusal also empties the caller's buffer, so old
    // data can't be taken for a reply.
    const Bytes seven(7, 0);
    EXPECT_FALSE(
        connection.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
            0x28, seven, &out, nullptr));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(
        connection.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
            0x28, {}, &out, nullptr));
    EXPECT_FALSE(
        connection.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
            0x28, readCommand(), nullptr, nullptr));
    EXPECT_TRUE(device->writes().empty());

    device->writeResult = platform::usb::kIOUSBTransactionTimeout;
    EXPECT_FALSE(
        connection.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
            0x28, readCommand(), &out, nullptr));
    // Only the header was tried: after a failed write, neither the body is sent nor a reply read.
    // The refused calls above added nothing to this count.
    EXPECT_EQ(device->writes().size(), 1u);
    EXPECT_TRUE(device->readRequests().empty());
}

// --- scan-button wait ------------------------------------------------------------------------

class ScanButtonTest : public USBConnectTest {
protected:
    // Runs the wait on its own thread, as the device module's scan-button thread does.
    std::future<bool> waitAsync(Connection& c) {
        // The launch policy matters: a deferred task would start only on get(), and wait_for()
        // would never report it ready. The connection is captured by reference, so it must outlive
        // the future. Declaring the future after the connection ensures this, since its destructor
        // waits for the thread.
        return std::async(std::launch::async, [&c] { return c.GetInterruptEventScanToPC(); });
    }
    // Bounds the wait before get(), which has no limit of its own.
    static bool finishes(std::future<bool>& f) {
        return f.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
};

TEST_F(ScanButtonTest, ButtonMessages) {
    struct Case {
        const char* what;
        Bytes message;
        bool pressed;
    };
    // A press needs 0xC0 in byte 1 and a value other than zero in byte 4. The six-byte message has
    // both and is still refused for its length. The nine-byte one exceeds the 8-byte read, but its
    // first eight bytes are a valid press.
    const Case cases[] = {
        {"press", {0x00, 0xC0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, true},
        {"byte 4 zero", {0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
        {"byte 1 not 0xC0", {0x00, 0xC1, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, false},
        {"six bytes", {0x00, 0xC0, 0x00, 0x00, 0x01, 0x00}, false},
        {"longer than read", {0x00, 0xC0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09}, true},
    };
    for (const Case& c : cases) {
        auto device = makeDevice();
        host->plug(device);
        Connection connection(record(kLocation), &timing);
        ASSERT_TRUE(connection.IsConnectStatusOK());
        auto result = waitAsync(connection);
        // Ensures that the read is pending before the message is sent, which is the usual order;
        // EarlyStopOfTheListenerNeverHangs covers the reverse.
        ASSERT_TRUE(device->waitForInterruptRead(5000)) << c.what;
        device->sendInterrupt(c.message);
        ASSERT_TRUE(finishes(result)) << c.what;
        EXPECT_EQ(result.get(), c.pressed) << c.what;
        // The device is given up, so another client can open it; a second wait answers NO.
        EXPECT_FALSE(device->isOpen()) << c.what;
        EXPECT_FALSE(connection.GetInterruptEventScanToPC()) << c.what;
        host->unplug(device);
    }
}

TEST_F(ScanButtonTest, RemovalDuringTheWaitAnswersNoAndReleasesTheDevice) {
    auto device = makeDevice();
    host->plug(device);
    Connection connection(record(kLocation), &timing);
    auto result = waitAsync(connection);
    ASSERT_TRUE(device->waitForInterruptRead(5000));
    // The listener starts separately from the interrupt read, so a pending read doesn't mean it is
    // registered. Messages sent before then could go unheard.
    ASSERT_TRUE(device->waitForInterestListeners(1, 5000));
    device->sendMessage(platform::usb::kIOMessageServiceIsSuspended);  // no reason to stop
    host->unplug(device);
    ASSERT_TRUE(finishes(result));
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(device->isOpen());
    EXPECT_FALSE(device->interfaceIsOpen(0));
}

TEST_F(ScanButtonTest, AnotherClientOpeningEndsTheWaitSoItsOpenSucceeds) {
    auto device = makeDevice();
    host->plug(device);
    Connection connection(record(kLocation), &timing);
    auto result = waitAsync(connection);
    ASSERT_TRUE(device->waitForInterruptRead(5000));
    ASSERT_TRUE(device->waitForInterestListeners(1, 5000));
    auto other = platform::usb::testing::makeClient(device);
    // The attempt itself fails, because the connection still holds the device, but it is what
    // triggers the message that ends the wait. Once the wait has returned, the other client
    // succeeds, although the connection object still exists.
    EXPECT_EQ(other->open(), platform::usb::kIOReturnExclusiveAccess);
    ASSERT_TRUE(finishes(result));
    EXPECT_FALSE(result.get());
    EXPECT_EQ(other->openSeize(), platform::usb::kIOReturnSuccess);
}

// An abort from another thread ends a wait under way (no press, device given up), and a wait
// begun after it answers NO without reading.
TEST_F(ScanButtonTest, AbortEndsTheWaitUnderWayAndEveryLaterOne) {
    auto device = makeDevice();
    host->plug(device);
    Connection connection(record(kLocation), &timing);
    auto result = waitAsync(connection);
    ASSERT_TRUE(device->waitForInterruptRead(5000));
    connection.abortScanButtonWait();
    ASSERT_TRUE(finishes(result));
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(device->isOpen());

    // Can open the same device because the aborted wait has already given it up, even though the
    // first connection is still alive.
    Connection early(record(kLocation), &timing);
    ASSERT_TRUE(early.IsConnectStatusOK());
    early.abortScanButtonWait();
    auto late = waitAsync(early);
    ASSERT_TRUE(finishes(late));
    EXPECT_FALSE(late.get());
}

TEST_F(ScanButtonTest, ReadThatCannotBeQueuedAnswersNo) {
    FakeInterfaceSpec noInterrupt = scannerInterface();
    // The connection still opens, since a missing interrupt pipe leaves its number at the default
    // of 3. The failure appears only when the wait tries to queue its read.
    noInterrupt.pipes.pop_back();  // pipe 3 does not exist
    auto device = makeDevice({noInterrupt});
    host->plug(device);
    Connection connection(record(kLocation), &timing);
    ASSERT_TRUE(connection.IsConnectStatusOK());
    auto result = waitAsync(connection);
    ASSERT_TRUE(finishes(result));
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(device->isOpen());
}

// The message is already there, so the read completes before the listener has registered its
// run loop; the wait must still end, with the listener gone.
TEST_F(ScanButtonTest, EarlyStopOfTheListenerNeverHangs) {
    const Bytes press = {0x00, 0xC0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    const Bytes other = {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The outcome depends on how the two threads happen to interleave, so it is repeated many
    // times. Alternating the messages covers both a wait that ends with a press and one that ends
    // without.
    for (int i = 0; i < 300; ++i) {
        auto device = makeDevice();
        host->plug(device);
        // Sent before the connection exists, so the message is waiting when the first interrupt
        // read is queued.
        device->sendInterrupt(i % 2 == 0 ? press : other);
        Connection connection(record(kLocation), &timing);
        auto result = waitAsync(connection);
        ASSERT_TRUE(finishes(result)) << "iteration " << i;
        EXPECT_EQ(result.get(), i % 2 == 0) << "iteration " << i;
        EXPECT_FALSE(device->isOpen());
        host->unplug(device);
    }
}

}  // namespace
