/*
 * Runs the SOAP connection against a scripted HTTP server on the loopback interface and checks
 * request bytes, returned blocks, retries, time-outs, cancels and the choice of engine. The
 * SoapConnectTest cases run once for each of three engine set-ups, which the fixture selects
 * through process-wide switches and puts back afterwards. okReply and fault build the replies; the
 * fixture counts the pauses between retries instead of waiting, and records the system log. The
 * plain TEST cases near the end set up what they need themselves, and the last one drives the two
 * HTTP engines directly, without the connection above them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "Common/testing/TestPaths.h"
#include "FWKCommunication/Commands/MRVCommandOpcodes.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVHttpUrlConnection.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapConnect.h"
#include "FWKCommunication/ScanExecute/ScannerUI.h"
#include "platform/http/HttpReadStream.h"
#include "platform/http/testing/ScriptedHttpServer.h"
#include "platform/runloop/RunLoop.h"
#include "platform/syslog/SystemLog.h"

using namespace std::chrono_literals;
using platform::http::testing::CapturedRequest;
using platform::http::testing::ScriptedHttpServer;
using platform::http::testing::ScriptedReply;
using Connect = comKorvalenNdLoomfieldScannerMRVSoapConnect;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The explicit length is needed because the block holds zero bytes; without it the string would
// end after the first two bytes. The block ends in a line break of its own, so a reader that
// strips more than the one line break before the closing boundary returns too little.
const std::string kBlock(
    "\x05\x28\x00\x00\x00\x00\x00\x04"
    "\x01\x02\r\n",
    12);
const Bytes kCommand = {0x05, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00};

// A multipart reply whose XML root part points to the second part by its content ID, blk. The
// block goes in verbatim between the blank line and the closing boundary, so an empty argument
// gives a part without any bytes.
ScriptedReply okReply(const std::string& block = kBlock) {
    const std::string b = "MIMEBoundary_7f3a";
    const std::string body =
        "--" + b +
        "\r\nContent-Type: application/xop+xml; type=\"application/soap+xml\"\r\n"
        "Content-ID: <root>\r\n\r\n<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"urn:s\">"
        "<s:Body><R><Data><xop:Include xmlns:xop=\"urn:xop\" href=\"cid:blk\"/></Data></R>"
        "</s:Body></s:Envelope>\r\n--" +
        b +
        "\r\nContent-Type: application/octet-stream\r\n"
        "Content-ID: <blk>\r\n\r\n" +
        block + "\r\n--" + b + "--\r\n";
    return ScriptedReply::http(
        200,
        {{"Content-Type", "multipart/related; type=\"application/xop+xml\"; boundary=\"" + b +
                              "\"; start=\"<root>\""}},
        body);
}

// The code and the reason go into the XML unescaped, so callers must pass text without markup
// characters. The status is 500 whatever the code.
ScriptedReply fault(const std::string& code, const std::string& reason) {
    return ScriptedReply::http(
        500, {{"Content-Type", "application/soap+xml"}},
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"urn:s\"><soap:Body><soap:Fault>"
        "<soap:Code><soap:Value>" +
            code +
            "</soap:Value></soap:Code><soap:Reason>"
            "<soap:Text xml:lang=\"en\">" +
            reason +
            "</soap:Text></soap:Reason></soap:Fault>"
            "</soap:Body></soap:Envelope>");
}

// Of the delegate the connection asks only whether the user cancelled.
struct CancelUI : ScannerUI {
    bool answer = false;
    // Makes the cancel query throw instead of answering; the call is counted first, so asked still
    // rises.
    bool fails = false;
    int asked = 0;
    bool CheckUserRequestCancel() override {
        ++asked;
        if (fails) throw std::runtime_error("delegate failed");
        return answer;
    }
    // A connection has no business with the warm-up messages or the image data, so a call to one
    // of these fails the test.
    void showWarmUpMsg() override { ADD_FAILURE(); }
    void doneWarmUpMsg() override { ADD_FAILURE(); }
    std::uint32_t GetScanReadBandSize() override { return 0; }
    bool IsdeviceScanOutputIsJpeg() override { return false; }
    void ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t>, _MRVScanParams, bool, bool, bool*) override {
        ADD_FAILURE();
    }
    // Never called by a connection; the engine type is not needed here.
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> GetScanExecuteObject() override {
        std::abort();
    }
    _MRVScanParams GetCurrentScanParams() override { return {}; }
};

std::string boundaryOf(const CapturedRequest& r) {
    const std::string* ctype = platform::http::findField(r.headers, "Content-Type");
    if (ctype == nullptr) return {};
    const auto at = ctype->find("boundary=\"");
    if (at == std::string::npos) return {};
    // The search text is 10 characters long. In a Content-Type that starts with
    // "Multipart/Related;" it is found at 18, so the value begins at 28; with a 41-character
    // boundary the closing quote is at 69, and 69 - 18 - 10 = 41 characters are taken.
    return ctype->substr(at + 10, ctype->find('"', at + 10) - at - 10);
}

std::string withoutBoundary(std::string raw, const std::string& boundary) {
    // An empty search text is found at every position, so the loop below would keep inserting and
    // never end.
    if (boundary.empty()) return raw;
    for (auto at = raw.find(boundary); at != std::string::npos; at = raw.find(boundary, at))
        raw.replace(at, boundary.size(), "B");
    return raw;
}

// StreamPolling is the stream engine with HttpReadStream told to refuse clients. The other two
// differ in the platform version that the fixture sets.
enum class Engine { UrlConnection, Stream, StreamPolling };

std::string engineName(Engine e) {
    switch (e) {
        case Engine::UrlConnection:
            return "UrlConnection";
        case Engine::Stream:
            return "Stream";
        default:
            return "StreamPolling";
    }
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Engine.
// Failures then show the engine's name instead of a bare value.
void PrintTo(Engine e, std::ostream* os) { *os << engineName(e); }

// One network connection per test against a scripted device on 127.0.0.1, run with each engine.
class SoapConnectTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        platform::setSystemLogForTesting(&log_);
        // Replaces the pause between retries, so sixty retries take no waiting time and can be
        // counted.
        Connect::setSessionFullPauseForTesting([this] { ++pauses_; });
        // Without an override, a test that needs short limits has to set its own.
        Connect::setTimeoutsForTesting(std::nullopt);
        // The platform version decides only while the record does not ask for the stream.
        Connect::setPlatformVersionForTesting(GetParam() == Engine::UrlConnection ? 1188 : 1187);
        platform::http::HttpReadStream::refuseClients(GetParam() == Engine::StreamPolling);
    }
    void TearDown() override {
        // The pause hook captures this fixture and the log pointer refers to one of its members,
        // so both must be detached before the fixture is destroyed.
        Connect::setSessionFullPauseForTesting(nullptr);
        Connect::setTimeoutsForTesting(std::nullopt);
        Connect::setPlatformVersionForTesting(1404);
        platform::setSystemLogForTesting(nullptr);
        platform::http::HttpReadStream::refuseClients(false);
    }

    _MRVDeviceInfor record(bool addressBook = false) const {
        _MRVDeviceInfor r{};
        r.type = kMRVDeviceTypeNetwork;
        std::strcpy(r.ip, "127.0.0.1");
        r.isForAddressBook = addressBook ? 1 : 0;
        return r;
    }

    // The scripted device listens on a port of its own; the address text carries it (text that
    // is not a numeric address goes into the URL unchanged).
    _MRVDeviceInfor recordFor(const ScriptedHttpServer& server, bool addressBook = false) const {
        _MRVDeviceInfor r = record(addressBook);
        // The text is nine characters of address, a colon and at most five digits, so the field
        // needs 16 bytes with the terminating zero. In a smaller field snprintf would cut the port
        // short, and the test would reach the wrong one.
        std::snprintf(r.ip, sizeof r.ip, "127.0.0.1:%u", server.port());
        return r;
    }

    int pauses_ = 0;
    platform::RecordingSystemLog log_;
};

TEST_P(SoapConnectTest, SendsTheRequestBytesAndReturnsTheReplyBlock) {
    ScriptedHttpServer server([](const CapturedRequest&, int) { return okReply(); });
    for (bool addressBook : {false, true}) {
        Connect conn(recordFor(server, addressBook));
        // Starts with a byte in it, to show that the reply replaces the buffer's content and is
        // not appended to it.
        Bytes out = {0xAA};
        ASSERT_TRUE(
            conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                kMRVOpRead, kCommand, &out, nullptr));
        EXPECT_EQ(std::string(out.begin(), out.end()), kBlock);
    }
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].target, "/aio-svc/scan");
    EXPECT_EQ(reqs[1].target, "/aio-svc/abook");
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_TRUE(reqs[0].raw.starts_with("POST /aio-svc/scan HTTP/1.1\r\n"));
    const auto field = [&](const char* name) {
        const std::string* v = platform::http::findField(reqs[0].headers, name);
        return v == nullptr ? std::string("<none>") : *v;
    };
    EXPECT_EQ(field("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(field("User-Agent"), "ScanIPTrans");
    EXPECT_EQ(field("Accept-Language"), "en-us");
    EXPECT_EQ(field("Accept-Encoding"), "identity");
    EXPECT_EQ(reqs[0].headers.size(), 6u);  // the five set and Content-Length

    // An independent MIME parser reads the request as the device would.
    // Per process: the engine variants run in parallel under ctest.
    const std::string dir = ::testing::TempDir() + "/soap_" + std::to_string(::getpid());
    const std::string rawPath = dir + "_request.bin", blockPath = dir + "_block.bin";
    // Both streams are temporaries, closed at the end of their statements, so the files are
    // complete on disk before the checker opens them.
    std::ofstream(rawPath, std::ios::binary) << reqs[0].raw;
    std::ofstream(blockPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(kCommand.data()),
               static_cast<std::streamsize>(kCommand.size()));
    // The environment may name the interpreter; otherwise the one fixed at build time is used.
    const char* python = std::getenv("MFP_PYTHON3");
    if (python == nullptr) python = MRV_TEST_PYTHON3;
    const std::string cmd = std::string(python) + " " +
                            mfp::testing::SourcePath(
                                "FWKCommunication/Connection/ConnectionNET/check_soap_request.py") +
                            " " + rawPath + " " + blockPath;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST_P(SoapConnectTest, SessionFullIsRetriedSixtyTimes) {
    // With 60 refusals, the request after the 60th pause succeeds, which makes 61 requests and 60
    // pauses. With 61 refusals, the last request fails as well; the pause hook still runs a 61st
    // time, and the exchange then gives up without a 62nd request.
    for (int fulls : {60, 61}) {
        ScriptedHttpServer server([fulls](const CapturedRequest&, int i) {
            return i < fulls ? fault("soap:Receiver", "Session Full") : okReply();
        });
        pauses_ = 0;
        Connect conn(recordFor(server));
        Bytes out;
        const bool ok =
            conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                kMRVOpRead, kCommand, &out, nullptr);
        EXPECT_EQ(ok, fulls == 60) << fulls;
        EXPECT_EQ(server.requestCount(), 61) << fulls;
        EXPECT_EQ(pauses_, fulls == 60 ? 60 : 61) << fulls;
        int maxLines = 0;
        for (const auto& e : log_.entries())
            maxLines +=
                e.text.find("retry max -> need cancel job (retryCount == 61)") != std::string::npos;
        EXPECT_EQ(maxLines, fulls == 60 ? 0 : 1) << fulls;
        // The recorder lives for the whole test, so lines left from the first pass would be
        // counted again in the second.
        log_.clear();
        // Tries differ only in their boundary.
        auto reqs = server.requests();
        const std::string b0 = boundaryOf(reqs[0]), b1 = boundaryOf(reqs[1]);
        EXPECT_NE(b0, b1);
        // Both boundaries are 41 characters long, so the Content-Length agrees too, and replacing
        // each with the same letter must leave identical requests.
        EXPECT_EQ(withoutBoundary(reqs[0].raw, b0), withoutBoundary(reqs[1].raw, b1));
    }
}

TEST_P(SoapConnectTest, OtherFailuresEndTheExchangeAtOnce) {
    // The first two cases differ from the retried fault in one point each: the code, or a space
    // after the reason. The last one announces 16777217 bytes, one more than 16 MiB (16 * 1024 *
    // 1024 = 16777216), while its script holds the header only.
    struct Case {
        const char* name;
        ScriptedReply reply;
    } cases[] = {
        {"other fault code", fault("soap:Sender", "Session Full")},
        {"reason with trailing space", fault("soap:Receiver", "Session Full ")},
        {"fault not XML", ScriptedReply::http(500, {}, "Session Full")},
        {"not found", ScriptedReply::http(404, {{"Content-Type", "text/html"}}, "<html/>")},
        {"ok without a block", ScriptedReply::http(200, {{"Content-Type", "text/xml"}}, "<x/>")},
        {"ok with empty block", okReply("")},
        {"reply larger than allowed",
         {"HTTP/1.1 200 OK\r\nContent-Type: multipart/related; boundary=b\r\n"
          "Content-Length: 16777217\r\n\r\n",
          0ms, 0, 0ms, true}},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server([&](const CapturedRequest&, int) { return c.reply; });
        pauses_ = 0;
        Connect conn(recordFor(server));
        Bytes out;
        EXPECT_FALSE(
            conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                kMRVOpRead, kCommand, &out, nullptr))
            << c.name;
        EXPECT_EQ(server.requestCount(), 1) << c.name;
        // The pause belongs to the retry path, so a count of zero shows that the failure never
        // entered it.
        EXPECT_EQ(pauses_, 0) << c.name;
    }
}

TEST_P(SoapConnectTest, DelegateCancelStopsSessionFullRetries) {
    ScriptedHttpServer server(
        [](const CapturedRequest&, int) { return fault("soap:Receiver", "Session Full"); });
    CancelUI ui;
    ui.answer = true;
    Connect conn(recordFor(server));
    Bytes out;
    EXPECT_FALSE(conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        kMRVOpRead, kCommand, &out, &ui));
    // The delegate is asked once, after the first refusal, and its yes prevents a second request.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(ui.asked, 1);
}

TEST_P(SoapConnectTest, FailingDelegateEndsTheExchangeWithoutAnException) {
    ScriptedHttpServer server(
        [](const CapturedRequest&, int) { return fault("soap:Receiver", "Session Full"); });
    CancelUI ui;
    ui.fails = true;
    Connect conn(recordFor(server));
    Bytes out;
    // Starts as true, so the check below passes only if the call really returned false. Had it
    // thrown, the assignment would not have taken place.
    bool ok = true;
    EXPECT_NO_THROW(
        ok = conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
            kMRVOpRead, kCommand, &out, &ui));
    EXPECT_FALSE(ok);
    EXPECT_EQ(server.requestCount(), 1);
    int lines = 0;
    for (const auto& e : log_.entries())
        lines += e.text.find("exception : delegate failed") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// Real time runs here: only what shows a hang is bounded (ten times the time-out), never how
// fast the machine is.
TEST_P(SoapConnectTest, TimeoutsBoundSilentAndTricklingDevices) {
    Connect::setTimeoutsForTesting(MRVSoapTimeouts{0.5, 0.25, 3});
    {
        ScriptedHttpServer server(
            [](const CapturedRequest&, int) { return ScriptedReply::silent(); });
        Connect conn(recordFor(server));
        Bytes out;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(
            conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                kMRVOpRead, kCommand, &out, nullptr));
        const auto took = std::chrono::steady_clock::now() - start;
        // The lower bound shows that the call waited for a limit instead of failing at once. It
        // lies 100 ms below the 0.5 s limit, so a slightly early timer does not fail the test.
        EXPECT_GE(took, 400ms);
        EXPECT_LT(took, 5s);
    }
    {
        // Pieces keep coming past the initial time-out and the time to first data; the overall
        // time-out only catches a hang.
        Connect::setTimeoutsForTesting(MRVSoapTimeouts{0.5, 0.25, 30});
        ScriptedHttpServer server([](const CapturedRequest&, int) {
            ScriptedReply r = okReply();
            // Yields at most eight pieces: 800 bytes give a size of 101, so seven full pieces and
            // one of 93. Seven gaps of 120 ms add up to 840 ms, more than 0.5 s, while each gap
            // alone is shorter than 0.25 s.
            r.pieceSize = r.bytes.size() / 8 + 1;
            r.pieceDelay = 120ms;
            return r;
        });
        Connect conn(recordFor(server));
        Bytes out;
        EXPECT_TRUE(
            conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                kMRVOpRead, kCommand, &out, nullptr));
        EXPECT_EQ(std::string(out.begin(), out.end()), kBlock);
    }
}

TEST_P(SoapConnectTest, CancelNotificationEndsTheSession) {
    Connect::setTimeoutsForTesting(MRVSoapTimeouts{2, 0.25, 30});
    // The cancel is posted as the request arrives, before any of the reply is sent, so its
    // order against the reply does not hang on the scheduler.
    ScriptedHttpServer server([](const CapturedRequest&, int) {
        platform::notification::NotificationCenter::defaultCenter().post(
            std::string(kConnectDialogRequestCancel));
        ScriptedReply r = okReply();
        // At most four pieces, 150 ms apart, keep the reply unfinished for a good while after the
        // cancel has been posted. The overall limit of 30 s is far off, so it is not what ends the
        // exchange.
        r.pieceSize = r.bytes.size() / 4 + 1;
        r.pieceDelay = 150ms;
        return r;
    });
    Connect conn(recordFor(server));
    Bytes out;
    EXPECT_FALSE(conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        kMRVOpRead, kCommand, &out, nullptr));
    // A cancelled try must not be taken for one worth repeating.
    EXPECT_EQ(server.requestCount(), 1);
    // Later commands of the session are refused without a request, the buffer still emptied.
    out = {1, 2, 3};
    EXPECT_FALSE(conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        kMRVOpRead, kCommand, &out, nullptr));
    // The three bytes put in above must be gone, so a caller cannot mistake old content for a
    // reply.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(server.requestCount(), 1);
}

// A device that takes the request and never answers: a cancel from another thread (the peer's,
// once the request is in) ends the waiting try at once rather than at its time-out.
TEST_P(SoapConnectTest, CancelFromAnotherThreadWakesAWaitingRequest) {
    // With every limit at 20 s, a return within 5 s cannot come from a time-out, so it has to be
    // the cancel that ended the wait.
    Connect::setTimeoutsForTesting(MRVSoapTimeouts{20, 20, 20});
    ScriptedHttpServer server([](const CapturedRequest&, int) {
        std::this_thread::sleep_for(100ms);  // the client is waiting by now
        platform::notification::NotificationCenter::defaultCenter().post(
            std::string(kConnectDialogRequestCancel));
        return ScriptedReply::silent();
    });
    Connect conn(recordFor(server));
    Bytes out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        kMRVOpRead, kCommand, &out, nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(server.requestCount(), 1);
}

// GoogleTest builds the test names from these texts, so they must be distinct and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, SoapConnectTest,
                         ::testing::Values(Engine::UrlConnection, Engine::Stream,
                                           Engine::StreamPolling),
                         [](const auto& info) { return engineName(info.param); });

TEST(SoapConnectSetupTest, ChoosesEngineAndTimeouts) {
    _MRVDeviceInfor r{};
    std::strcpy(r.ip, "127.0.0.1");
    // From here the two sides of the version limit are tried. At 1188 the record's flag decides
    // between the engines; at 1187 the stream is used even though the flag is cleared.
    Connect::setPlatformVersionForTesting(1188);
    EXPECT_FALSE(Connect(r).usesStreamEngine());
    r.isUseConnMthdZU = 1;
    EXPECT_TRUE(Connect(r).usesStreamEngine());
    r.isUseConnMthdZU = 0;
    Connect::setPlatformVersionForTesting(1187);
    EXPECT_TRUE(Connect(r).usesStreamEngine());
    // No fixture puts the version back for a plain TEST, so it is done here before the time-outs
    // are checked.
    Connect::setPlatformVersionForTesting(1404);

    // The table falls into three groups. Reading and scanning may take 29 s until data is
    // available, with an initial limit of 10 s. Setting and uploading the PAB get 60 s for both,
    // and the remaining commands 10 s for both. The overall limit is 60 s throughout.
    struct Case {
        std::uint8_t op;
        double data, initial, overall;
    } cases[] = {
        {kMRVOpReserveUnit, 10, 10, 60}, {kMRVOpInquiry, 10, 10, 60}, {kMRVOpGetPAB, 10, 10, 60},
        {kMRVOpPabDownload, 10, 10, 60}, {kMRVOpSetPAB, 60, 60, 60},  {kMRVOpPabUpload, 60, 60, 60},
        {kMRVOpRead, 29, 10, 60},        {kMRVOpScan, 29, 10, 60},
    };
    for (const auto& c : cases) {
        const auto t = Connect::timeoutsForCommand(c.op);
        // Exact comparison of doubles works here because whole seconds are represented without
        // rounding.
        EXPECT_EQ(t.timeToDataAvailable, c.data) << int(c.op);
        EXPECT_EQ(t.initialTimeout, c.initial) << int(c.op);
        EXPECT_EQ(t.overallTimeout, c.overall) << int(c.op);
    }
}

TEST(SoapConnectSetupTest, RefusesMissingArgumentsAndUnusableAddresses) {
    _MRVDeviceInfor r{};
    std::strcpy(r.ip, "127.0.0.1:1");
    Connect conn(r);
    // Both queries are made before anything is sent, so they show the state of a newly built
    // connection.
    EXPECT_TRUE(conn.IsConnectStatusOK());
    EXPECT_FALSE(conn.GetInterruptEventScanToPC());
    Bytes out;
    // An empty command, and below it a null output buffer, must each give false.
    EXPECT_FALSE(conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        kMRVOpRead, {}, &out, nullptr));
    EXPECT_FALSE(conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        kMRVOpRead, kCommand, nullptr, nullptr));
    // Connection refused: a transport failure, not a crash or a success.
    EXPECT_FALSE(conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        kMRVOpRead, kCommand, &out, nullptr));
    // An address that is not UTF-8 gives no address at all; one without terminator is cut.
    std::memset(r.ip, 0, sizeof r.ip);
    // The byte 0xFF cannot occur in UTF-8 text. Building the connection from such a record still
    // has to work; the failure shows only when a command is sent.
    r.ip[0] = '\xff';
    Connect bad(r);
    EXPECT_FALSE(bad.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        kMRVOpRead, kCommand, &out, nullptr));
    // This leaves no zero byte in the field, so only the field's size bounds the text.
    std::memset(r.ip, 'a', sizeof r.ip);
    Connect unterminated(r);
    EXPECT_FALSE(
        unterminated.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
            kMRVOpRead, kCommand, &out, nullptr));
}

}  // namespace

namespace {

TEST(SoapConnectSetupTest, StreamEngineRunsNothingElseOnTheThread) {
    ScriptedHttpServer server([](const CapturedRequest&, int) {
        ScriptedReply r = okReply();
        // The wait must last long enough for a timer that is already due to fire, if the engine
        // let the loop serve it.
        r.delay = 50ms;
        return r;
    });
    _MRVDeviceInfor r{};
    std::snprintf(r.ip, sizeof r.ip, "127.0.0.1:%u", server.port());
    // The flag selects the stream engine whatever platform version is set.
    r.isUseConnMthdZU = 1;
    auto& loop = platform::runloop::RunLoop::current();
    bool fired = false;
    // The timer is due at once, but only in the default mode. It would fire if the engine ran this
    // thread's loop in that mode while waiting for the reply.
    auto timer = loop.addTimer(platform::runloop::RunLoop::Clock::now(),
                               platform::runloop::kDefaultMode, [&] { fired = true; });
    Connect conn(r);
    Bytes out;
    EXPECT_TRUE(conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        kMRVOpRead, kCommand, &out, nullptr));
    EXPECT_FALSE(fired);
    // The callback refers to the local variable fired, so the timer must be gone before this
    // function returns, or a later run of the loop would write to a dead variable.
    loop.remove(timer);
}

}  // namespace

namespace {

TEST(HttpEnginesTest, ReportFailuresAsStatusesWithTheirBodies) {
    int closedPort;
    {
        // The server is destroyed at the end of this block. What remains is a port number on which
        // nothing listens any more, so connecting to it is refused.
        ScriptedHttpServer gone([](const CapturedRequest&, int) { return ScriptedReply(); });
        closedPort = gone.port();
    }
    comKorvalenNdLoomfieldScannerMRVHttpUrlConnection url;
    platform::http::Request req;
    req.method = "POST";
    req.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/aio-svc/scan";
    // The engine reports a transport failure through its return value, in the place where an HTTP
    // status would stand, and does not throw.
    EXPECT_EQ(url.sendRequest_with_timeoutToDataAvailable_with_timeout(req, 5, 5),
              platform::http::kErrorCannotConnectToHost);
    EXPECT_EQ(url.mCurrenStatus(), comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::kStateFailed);
    EXPECT_FALSE(url.responseData().empty());  // the failure's description

    ScriptedHttpServer server([](const CapturedRequest&, int) {
        return ScriptedReply::http(404, {{"Content-Type", "text/plain"}}, "missing");
    });
    _MRVDeviceInfor r{};
    comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS stream;
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    // This engine takes the address and the bare command and forms the request itself, whereas the
    // URL connection above was given a finished one. At this level a 404 is a completed exchange:
    // the status is returned, and the body and header stay readable. Only the connection above
    // turns it into a failure.
    EXPECT_EQ(
        stream
            .sendRequestAndResponseData_withIPAddress_withCommandData_with_timeout_with_timeoutToDataAvailable_with_initialTimeout_with_deviceInfo(
                kMRVOpRead, address, kCommand, 5, 5, 5, r),
        404);
    EXPECT_EQ(std::string(stream.responseData().begin(), stream.responseData().end()), "missing");
    ASSERT_NE(platform::http::findField(stream.responseHeader(), "Content-Type"), nullptr);

    // A new object, so nothing of the 404 exchange can show through. An empty address gives 0,
    // which is not a valid HTTP status and so cannot be confused with an answer from a device.
    comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS noAddress;
    EXPECT_EQ(
        noAddress
            .sendRequestAndResponseData_withIPAddress_withCommandData_with_timeout_with_timeoutToDataAvailable_with_initialTimeout_with_deviceInfo(
                kMRVOpRead, "", kCommand, 5, 5, 5, r),
        0);
}

}  // namespace
