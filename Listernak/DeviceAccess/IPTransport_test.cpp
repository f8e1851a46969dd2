/*
 * Drives the transport over real local connections and checks the requests it sends, the result
 * code it ends with and how long it waits. Three kinds of peer are used: the device emulator for
 * whole exchanges, an in-process scripted server for malformed or silent replies, and a Python
 * process that parses the requests independently. Replies for the scripted peers are built in
 * layers, a reply block first and then, for the in-process server, the XOP package around it.
 * Failures surface as exceptions, which the fixture turns into numbers that tables can compare.
 * The namespace and the deadline scale are process-wide, so the fixture puts them back after a
 * test.
 */
#include "Listernak/DeviceAccess/IPTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Common/testing/FakeNamespaceTool.h"
#include "Common/testing/TestPaths.h"
#include "Listernak/DeviceAccess/testing/EmulatedDevice.h"
#include "Listernak/DeviceAccess/testing/ScriptedTransport.h"
#include "platform/http/testing/ScriptedHttpServer.h"
#include "tools/device-emulator/HostField.h"
#include "tools/testnet/testing/ServerProcess.h"

namespace {

using platform::http::testing::CapturedRequest;
using platform::http::testing::ScriptedHttpServer;
using platform::http::testing::ScriptedReply;
using Scanner::IPTransport;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The scripted replies use this text as the namespace of their Data element, so they match the
// requests only while no helper tool has answered.
constexpr const char* kFallback = "urn:uuid:7BA95E16-D50C-4b41-96AB-923C11E4ED0E";

// The high half of a byte comes first, so 0x28 becomes "28".
std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// A reply block: client id, opcode, status, flags, big-endian length, then the body.
Bytes ReplyBlock(std::uint8_t opcode, std::uint8_t status, const Bytes& body,
                 std::optional<std::uint32_t> length = std::nullopt) {
    // The stated length can differ from the real one: a body of 8 bytes with length 9 makes a
    // block that promises a byte it does not hold.
    const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(body.size()));
    Bytes block(8 + body.size(), 0);
    block[1] = opcode;
    block[2] = status;
    // The shifts run 24, 16, 8, 0, so a length of 88 is written as 0, 0, 0, 0x58 in bytes 4 to 7.
    for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), block.begin() + 8);
    return block;
}

// The vendor name fills bytes 8 to 15 with no terminator before the product name at byte 16, so
// the reader has to end the string itself. The 15 characters of the product name leave one zero in
// its 16 bytes.
Bytes InquiryBody() {
    Bytes body(88, 0);
    body[0] = 6;
    std::memcpy(body.data() + 8, "KORVALEN", 8);
    std::memcpy(body.data() + 16, "Tessaline RK730", 15);
    return body;
}

// The device's XOP reply around a reply block, Data prefixed with the method namespace.
ScriptedReply XopReply(const Bytes& block) {
    // The Include element points at "cid:id1", the Content-ID of the second part below; the two
    // must agree or the block cannot be found.
    const std::string document =
        std::string(
            "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/"
            "soap-envelope\"><e:Body><r xmlns=\"") +
        kFallback + "\"><m:Data xmlns:m=\"" + kFallback +
        "\"><xop:Include href=\"cid:id1\" xmlns:xop=\"http://www.w3.org/2004/08/xop/"
        "include\"/></m:Data></r></e:Body></e:Envelope>";
    const std::string body = "--B\r\nContent-ID: <id0>\r\n\r\n" + document +
                             "\r\n--B\r\nContent-ID: <id1>\r\nContent-Transfer-Encoding: binary"
                             "\r\n\r\n" +
                             std::string(block.begin(), block.end()) + "\r\n--B--\r\n";
    // The boundary and the start id must repeat those written into the body: start names the part
    // that holds the envelope.
    return ScriptedReply::http(200,
                               {{"Content-Type",
                                 "multipart/related; boundary=B; "
                                 "start=\"<id0>\""}},
                               body);
}

// The status is separate from the fault text, so the same fault can be sent under 500 or 200. The
// envelope has no whitespace between its elements, and one of the cases below depends on that.
ScriptedReply Fault(int status, const std::string& code, const std::string& reason) {
    return ScriptedReply::http(
        status, {{"Content-Type", "application/soap+xml"}},
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-"
        "envelope\"><soap:Body><soap:Fault><soap:Code><soap:Value>" +
            code + "</soap:Value></soap:Code><soap:Reason><soap:Text>" + reason +
            "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>");
}

// The command blocks a scripted server received, taken out of their packages.
std::vector<Bytes> Posted(const ScriptedHttpServer& server) {
    std::vector<Bytes> blocks;
    for (const CapturedRequest& r : server.requests()) {
        // Probes are GET requests and are left out, so the size of the result is the number of
        // commands sent.
        if (r.method != "POST") continue;
        const std::string* type = platform::http::findField(r.headers, "Content-Type");
        const auto block = device_emulator::extractCommandBlock(
            type == nullptr ? "" : *type,
            {reinterpret_cast<const std::uint8_t*>(r.body.data()), r.body.size()});
        // A package that cannot be taken apart still adds an empty block, which keeps the count
        // right and makes a comparison of its content fail.
        blocks.push_back(block.value_or(Bytes{}));
    }
    return blocks;
}

int Probes(const ScriptedHttpServer& server) {
    int n = 0;
    // The comparison adds 1 for a probe and 0 for any other request.
    for (const auto& r : server.requests()) n += r.method == "GET" && r.target == "/index.htm";
    return n;
}

// No namespace tool is installed: every request carries the fall-back namespace.
class IPTransportTest : public ::testing::Test {
protected:
    void SetUp() override { IPTransport::ResetMethodNamespaceForTesting(); }
    void TearDown() override {
        IPTransport::ResetMethodNamespaceForTesting();
        // Left at a tenth, the scale would shorten the deadlines of whatever test runs next in the
        // process.
        IPTransport::SetDeadlineScaleForTesting(1);
    }

    // The transport gets a pointer to the fixture's clock, so it must not outlive the fixture; the
    // tests count its waits between resends through that clock.
    std::unique_ptr<IPTransport> Make(int port, bool forAddressBook = false, bool plov = false) {
        const std::string address = "127.0.0.1:" + std::to_string(port);
        auto transport = std::make_unique<IPTransport>(address.c_str(), forAddressBook, plov);
        transport->SetWaitClock(&clock_);
        return transport;
    }

    // The result code of a command that throws, 0 when it succeeds.
    template <class F>
    static std::int64_t CodeOf(F&& command) {
        // The command's own return value is dropped, so one that returns false without throwing
        // also counts as 0. Exceptions of other types pass through.
        try {
            command();
            return 0;
        } catch (const MacUtilities::ErrorCodeException& e) {
            return e.GetErrorCode();
        }
    }

    mrvtest::FakeNamespaceTool fake_;
    // Bound to a member of fake_, so it has to be declared after it.
    const std::string& root_ = fake_.root();
    lstktest::SteppingClock clock_;
};

TEST_F(IPTransportTest, InquiryThroughTheEmulator) {
    lstktest::EmulatedDevice emulated;
    auto& device = emulated.device;
    const auto port = std::optional<std::uint16_t>(emulated.port);
    ASSERT_GT(emulated.port, 0);
    const device_emulator::EmulatorConfig config;
    // Both rounds use one emulator and differ only in the service path. The recorded commands are
    // cleared first, so exactly one is expected each time.
    for (const bool forAddressBook : {false, true}) {
        device.clearCommands();
        auto transport = Make(*port, forAddressBook);
        Scanner::InquiryData inquiry;
        ASSERT_TRUE(transport->Inquiry(inquiry));
        EXPECT_EQ(transport->GetResult(), 0);
        EXPECT_EQ(transport->GetActCount(), 88u);
        EXPECT_STREQ(inquiry.vendorID, "KORVALEN");
        // The product name is cut to 16 characters before the comparison, as the reply has room
        // for no more.
        EXPECT_EQ(std::string(inquiry.productID), config.productName.substr(0, 16));
        const auto commands = device.commands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].path, forAddressBook ? "aio-svc/abook" : "aio-svc/scan");
        EXPECT_EQ(commands[0].methodNamespace, kFallback);
    }
    // The older reply form keys the block ":Data", which the transport does not look up.
    emulated.http.setUnprefixedReplyData(true);
    Scanner::InquiryData inquiry;
    // The block is there but under a key the lookup does not ask for, so the command fails with
    // 1000 as if no reply had come.
    EXPECT_EQ(CodeOf([&] { Make(*port)->Inquiry(inquiry); }), 1000);
    // The default 96-byte Inquiry does not fit the 88 bytes asked for.
    lstktest::EmulatedDevice longer({}, true);
    EXPECT_EQ(CodeOf([&] { Make(longer.port)->Inquiry(inquiry); }), 1000);
}

TEST_F(IPTransportTest, SessionFullIsResentAtMostSixtyTimes) {
    struct Case {
        const char* rule;
        std::int64_t code;
        std::size_t commands;
    } cases[] = {
        {"any session-full times=60", 0, 61},
        {"any session-full=200 times=60", 0, 61},
        {"any session-full times=61", 1000, 61},
        {"any session-full=200 times=61", 1000, 61},
    };
    // One first request and 60 resends make 61 commands in all four cases. With 60 refusals the
    // last request is answered; with 61 the last one is refused too and the command ends with
    // 1000.
    for (const Case& c : cases) {
        device_emulator::EmulatorConfig config;
        config.faults.push_back(*device_emulator::parseFaultRule(c.rule, nullptr));
        lstktest::EmulatedDevice emulated(config);
        // The fixture lives through all the cases, so the count of waits has to start again at
        // zero.
        clock_ = {};
        Scanner::InquiryData inquiry;
        EXPECT_EQ(CodeOf([&] { Make(emulated.port)->Inquiry(inquiry); }), c.code) << c.rule;
        EXPECT_EQ(emulated.device.commands().size(), c.commands) << c.rule;
        EXPECT_EQ(clock_.Sleeps(), 60) << c.rule;  // one 1-second wait before each resend
        if (c.code == 0) {
            EXPECT_STREQ(inquiry.vendorID, "KORVALEN");
        }
    }
}

// The scripted Python device reads every request as an outside parser would.
TEST_F(IPTransportTest, RequestsAsAnOutsideReaderSeesThem) {
    // The refusal can arrive under status 500 or inside a 200, and both must lead to a resend.
    for (const char* form : {"500", "200"}) {
        const std::string report = root_ + "/report-" + form + ".jsonl";
        const Bytes reply = ReplyBlock(0x12, 0, InquiryBody());
        testnet::ServerProcess peer(
            LSTK_TEST_PYTHON3,
            {mfp::testing::SourcePath("Listernak/DeviceAccess/testing/soap_peer.py"), "--report",
             report, "--session-full", "60", "--form", form, "--reply-hex", Hex(reply)});
        // The peer prints its port as the last word of its first line. If no line comes within 10
        // seconds the text is empty, the search finds nothing, its result plus 1 wraps to 0, and
        // the port reads as 0 and stops the test.
        const std::string line = peer.readLine(std::chrono::seconds(10)).value_or("");
        const int port = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
        ASSERT_GT(port, 0) << line;
        clock_ = {};
        Scanner::InquiryData inquiry;
        ASSERT_EQ(CodeOf([&] { Make(port)->Inquiry(inquiry); }), 0) << form;
        EXPECT_STREQ(inquiry.vendorID, "KORVALEN");
        EXPECT_STREQ(inquiry.productID, "Tessaline RK730");

        std::ifstream lines(report);
        int requests = 0;
        // The report has one line per request, and the loop step counts them.
        for (std::string line; std::getline(lines, line); ++requests) {
            EXPECT_NE(line.find("\"errors\": []"), std::string::npos) << line;
            EXPECT_NE(line.find("\"path\": \"/aio-svc/scan\""), std::string::npos) << line;
            // A command without a body is an 8-byte block.
            EXPECT_NE(line.find("\"attachment\": \"0012000000000000\""), std::string::npos) << line;
        }
        // Sixty refused requests and the one that was answered.
        EXPECT_EQ(requests, 61) << form;
    }
}

TEST_F(IPTransportTest, RepliesThatFailTheCommand) {
    // Sense data is expected to be exactly 32 bytes: the rows with 31 and 33 bytes end in the
    // general 1000 instead of a code of their own.
    Bytes sense(32, 0);
    sense[4] = 1;     // not ready
    sense[5] = 0x80;  // ...
    sense[6] = 1;     // 1023
    // The sizes sit just past a limit: 89 bytes for a buffer of 88, a stated length of 9 over 8
    // bytes, a block of 7 bytes where the header alone takes 8, and 16 MiB plus one byte. A busy
    // status gives 1005 only with an empty body.
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::int64_t code;
    } cases[] = {
        {"Session Full with another code", Fault(500, "soap:Sender", "Session Full"), 1000},
        {"Session Full with another reason", Fault(500, "soap:Receiver", "Session full"), 1000},
        {"a plain 500", ScriptedReply::http(500, {}, "oops"), 1000},
        {"a fault without whitespace inside a 200", Fault(200, "soap:Receiver", "Session Full"),
         1000},
        {"status 2 with 32 bytes of sense data", XopReply(ReplyBlock(0x12, 2, sense)), 1023},
        {"status 2 with 31 bytes", XopReply(ReplyBlock(0x12, 2, Bytes(31, 0))), 1000},
        {"status 2 with 33 bytes", XopReply(ReplyBlock(0x12, 2, Bytes(33, 0))), 1000},
        {"a body longer than the buffer", XopReply(ReplyBlock(0x12, 0, Bytes(89, 0))), 1000},
        {"a length beyond the bytes", XopReply(ReplyBlock(0x12, 0, Bytes(8, 0), 9)), 1000},
        {"a reply block of 7 bytes", XopReply(Bytes(7, 0)), 1000},
        {"a busy device", XopReply(ReplyBlock(0x12, 0x08, {})), 1005},
        {"a busy device with a body", XopReply(ReplyBlock(0x12, 0x08, {1})), 1000},
        {"a reply over 16 MiB", ScriptedReply::http(200, {}, std::string((16u << 20) + 1, 'x')),
         1000},
        {"a reply that does not parse", ScriptedReply::http(200, {}, "<e:Envelope"), -108},
    };
    for (const Case& c : cases) {
        // A GET gets an empty 200 and a POST gets the case's reply, so a probe would not be
        // mistaken for a command.
        ScriptedHttpServer server([&](const CapturedRequest& r, int) {
            return r.method == "GET" ? ScriptedReply::http(200, {}, "") : c.reply;
        });
        clock_ = {};
        Scanner::InquiryData inquiry;
        EXPECT_EQ(CodeOf([&] { Make(server.port())->Inquiry(inquiry); }), c.code) << c.name;
        // One POST and no wait: none of these replies may be resent, not even the faults that
        // differ from a real "Session Full" by a code or a single letter.
        EXPECT_EQ(Posted(server).size(), 1u) << c.name;
        EXPECT_EQ(clock_.Sleeps(), 0) << c.name;
    }
}

TEST_F(IPTransportTest, ReadCopiesIntoTheCallersBufferOnlyWhatFits) {
    const Bytes data = {1, 2, 3, 4, 5};
    // The capacity is both the length asked for and the size of the buffer, while the device
    // returns 5 bytes either way.
    for (const std::uint32_t capacity : {5u, 4u}) {
        ScriptedHttpServer server(
            [&](const CapturedRequest&, int) { return XopReply(ReplyBlock(0x28, 0, data)); });
        // The filler differs from the data, so a partial copy would show.
        Bytes buffer(capacity, 0xEE);
        const auto code = CodeOf([&] { Make(server.port())->Read(buffer.data(), capacity); });
        if (capacity == 5) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(buffer, data);
        } else {
            // Five bytes do not fit into four: the command fails as a whole and the buffer keeps
            // its filler, with no shortened copy.
            EXPECT_EQ(code, 1000);
            EXPECT_EQ(buffer, Bytes(4, 0xEE));
        }
        // Read sends its length as a 4-byte body.
        EXPECT_EQ(Hex(Posted(server).at(0)),
                  "0028000000000004" + Hex({0, 0, 0, static_cast<std::uint8_t>(capacity)}));
    }
}

TEST_F(IPTransportTest, DeadlinesOfASilentDevice) {
    // At a tenth, the 29-second limit for the first reply byte becomes 2.9 seconds and the
    // 10-second wait slice becomes 1 second.
    IPTransport::SetDeadlineScaleForTesting(0.1);
    // The probe is answered at once but the command never is, so the device looks alive and the
    // wait runs to its full limit.
    ScriptedHttpServer server([](const CapturedRequest& r, int) {
        return r.method == "GET" ? ScriptedReply::http(200, {}, "<html/>")
                                 : ScriptedReply::silent();
    });
    Scanner::InquiryData inquiry;
    auto start = Clock::now();
    EXPECT_EQ(CodeOf([&] { Make(server.port())->Inquiry(inquiry); }), 1000);
    EXPECT_NEAR(std::chrono::duration<double>(Clock::now() - start).count(), 2.9, 0.4);
    // The wait spans almost three slices, yet the device is probed only once.
    EXPECT_EQ(Probes(server), 1);

    // The address-book set waits the command's own time-out in one slice: no probe.
    auto plov = Make(server.port(), true, true);
    // Scaled by a tenth, this gives the 1.5 seconds measured below.
    plov->SetTimeout(15);
    Bytes body(8, 0);
    start = Clock::now();
    EXPECT_EQ(CodeOf([&] { plov->SetPAB(body.data(), 8); }), 1000);
    EXPECT_NEAR(std::chrono::duration<double>(Clock::now() - start).count(), 1.5, 0.4);
    // Still 1, because the server's count includes the probe of the Inquiry above.
    EXPECT_EQ(Probes(server), 1);
}

TEST_F(IPTransportTest, ReadLimitsByOpcode) {
    // Opcode 0xD1 takes both values from the command's time-out, so 200 gives 200 and 200. For
    // 0x16 and 0xD0 the limit is one slice of 10 seconds. The rest get 29 seconds in slices of 10,
    // even when the command's own time-out is 5.
    struct Case {
        std::uint8_t opcode;
        double timeout, firstByte, slice;
    } cases[] = {
        {0xD1, 60, 60, 60}, {0xD1, 200, 200, 200}, {0x16, 60, 10, 10}, {0xD0, 60, 10, 10},
        {0x12, 60, 29, 10}, {0x28, 60, 29, 10},    {0xC0, 5, 29, 10},
    };
    for (const Case& c : cases) {
        const auto limits = IPTransport::SelectReadLimits(c.opcode, c.timeout);
        // The cast makes a failure print the opcode as a number; a std::uint8_t would be printed
        // as a character.
        EXPECT_EQ(limits.firstByteLimit, c.firstByte) << int(c.opcode);
        EXPECT_EQ(limits.waitSlice, c.slice) << int(c.opcode);
    }
}

TEST_F(IPTransportTest, AddressesAndFixedTexts) {
    EXPECT_EQ(IPTransport("192.0.2.7", true, false).RequestURL(), "http://192.0.2.7/aio-svc/abook");
    EXPECT_EQ(IPTransport("printer.local", false, false).RequestURL(),
              "http://printer.local/aio-svc/scan");
    EXPECT_TRUE(IPTransport("::1", false, false).IsDeviceConfigured());
    // A link-local address: the URL and the HOST field it gives write the zone as a device
    // reads it, in brackets after "%25".
    const std::string scoped = IPTransport("fe80::1%lo", false, false).RequestURL();
    // The zone name "lo" is replaced by its interface number 1, so "%251" is the escaped percent
    // sign "%25" followed by that 1.
    EXPECT_EQ(scoped, "http://[fe80::1%251]/aio-svc/scan");
    EXPECT_TRUE(device_emulator::isWellFormedHost(scoped.substr(7, scoped.find('/', 7) - 7)));
    // The constructor itself throws, so no transport exists for such an address and nothing is
    // sent.
    for (const char* bad : {"", "a b", "host/evil", "x@y"}) {
        EXPECT_EQ(CodeOf([&] { IPTransport transport(bad, false, false); }), -108) << bad;
    }
    // The length counts as well as the bytes: 'a', 'b', 0 is not "ab", though a C string
    // comparison would stop at the zero and find them equal.
    struct Case {
        Bytes bytes;
        const char* text;
        bool equal;
    } cases[] = {{{'a', 'b'}, "ab", true},
                 {{'a'}, "ab", false},
                 {{'a', 'b', 0}, "ab", false},
                 {{}, "", true},
                 {{'A', 'b'}, "ab", false}};
    for (const Case& c : cases) EXPECT_EQ(IPTransport::EqualData(c.bytes, c.text), c.equal);
}

}  // namespace
