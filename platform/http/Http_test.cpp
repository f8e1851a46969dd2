/*
 * Tests the HTTP client from its text handling up to whole transfers. The message tests compare
 * parsed URLs, Host fields and request bytes with tables of expected results. The transfer tests
 * start a scripted server on loopback, let it send prepared bytes, and check what reaches a
 * delegate or a stream client. fetch() with its Recorder drives a URL connection on the current
 * run loop until the delegate stops that loop; the stream test runs a private mode first and then
 * polls without a client.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/http/EmbeddedScope.h"
#include "platform/http/HttpMessage.h"
#include "platform/http/HttpReadStream.h"
#include "platform/http/UrlConnection.h"
#include "platform/http/testing/ScriptedHttpServer.h"

using namespace std::chrono_literals;
using namespace platform::http;
using platform::http::testing::CapturedRequest;
using platform::http::testing::ScriptedHttpServer;
using platform::http::testing::ScriptedReply;
using platform::runloop::RunLoop;

namespace {

// In the accepted rows the scheme may be in capitals, a missing port gives 80, a missing path
// gives "/", and the zone "%25eth0" is decoded to "%eth0". The refused rows cover an unclosed
// bracket, ports outside 1 to 65535, a user name, an empty host, another scheme and a raw space.
TEST(HttpMessageTest, ParsesDeviceURLs) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* target;
    } cases[] = {
        {"http://192.168.1.5/aio-svc/scan", true, "192.168.1.5", 80, "/aio-svc/scan"},
        {"HTTP://host:8080", true, "host", 8080, "/"},
        {"http://[2001:db8:0:0:0:0:0:1]/x", true, "2001:db8:0:0:0:0:0:1", 80, "/x"},
        {"http://[fe80::1%25eth0]:81/", true, "fe80::1%eth0", 81, "/"},
        {"http://[::1/", false, "", 0, ""},
        {"http://host:0/", false, "", 0, ""},
        {"http://host:70000/", false, "", 0, ""},
        {"http://user@host/", false, "", 0, ""},
        {"http:///x", false, "", 0, ""},
        {"https://host/", false, "", 0, ""},
        {"http://host/a b", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        auto u = parseURL(c.url);
        ASSERT_EQ(u.has_value(), c.ok) << c.url;
        // A refused URL has no parts to compare, and reading through the empty optional would be
        // undefined.
        if (!c.ok) continue;
        EXPECT_EQ(u->host, c.host) << c.url;
        EXPECT_EQ(u->port, c.port) << c.url;
        EXPECT_EQ(u->target, c.target) << c.url;
    }
}

// What the device URL builder writes for a link-local address, handed to readers that take
// the standard zone form.
TEST(HttpMessageTest, EmbeddedScopeIsUndoneOnlyForLinkLocalHosts) {
    // In the first row the second group, 3, is the zone: it leaves the address and returns as
    // "%25" followed by "3", hence "%253". A zero second group, an address that is not link-local,
    // an IPv4 host and an unclosed bracket come back unchanged.
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"ldap://[fe80:3:0:0:0:0:0:1]:389/", "ldap://[fe80::1%253]:389/"},
        {"ldaps://[fe80:0:0:0:0:0:0:1]/", "ldaps://[fe80:0:0:0:0:0:0:1]/"},  // no zone
        {"ldap://[0:0:0:0:0:0:0:1]:389/", "ldap://[0:0:0:0:0:0:0:1]:389/"},
        {"ldap://[2001:db8:0:0:0:0:0:1]/", "ldap://[2001:db8:0:0:0:0:0:1]/"},
        {"ldap://[fe80::1%25eth0]/", "ldap://[fe80::1%25eth0]/"},  // already the standard form
        {"ldap://192.0.2.1:389/", "ldap://192.0.2.1:389/"},
        {"ldap://[fe80:3::1/", "ldap://[fe80:3::1/"},
    };
    for (const auto& c : cases) EXPECT_EQ(urlWithEmbeddedScopeUndone(c.url), c.expected) << c.url;
}

TEST(HttpMessageTest, SerializesFieldsInOrderWithLength) {
    Request r;
    r.method = "POST";
    r.url = "http://[::1]:8080/p";
    // The caller's Host is sent as it stands, without the brackets and port that the URL would
    // have given.
    r.headers = {{"Host", "::1"}, {"User-Agent", "UA"}};
    r.body = {'a', 'b'};
    auto bytes = serializeRequest(r, *parseURL(r.url));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "POST /p HTTP/1.1\r\nHost: ::1\r\nUser-Agent: UA\r\nContent-Length: 2\r\n\r\nab");
    EXPECT_TRUE(fieldsAreClean(r.headers));
    // A caller's "HOST" is the Host field: none is added beside it.
    r.headers = {{"HOST", "[::1]:8080"}};
    // Method and body are kept from above, so the length is still 2; the User-Agent field went
    // with the old list.
    bytes = serializeRequest(r, *parseURL(r.url));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "POST /p HTTP/1.1\r\nHOST: [::1]:8080\r\nContent-Length: 2\r\n\r\nab");
    // Sent as it is, this value would end the Host line and start a second field.
    EXPECT_FALSE(fieldsAreClean({{"Host", "a\r\nX-Evil: 1"}}));
    // A colon ends a field name on the wire, so it cannot be part of one.
    EXPECT_FALSE(fieldsAreClean({{"Bad:Name", "v"}}));
}

// Host carries an IPv6 literal in brackets and its zone after "%25", whether the caller names
// the host or the URL gives it.
TEST(HttpMessageTest, HostFieldOfIPv6AddressesAndZones) {
    // In a bare address whatever follows "%" is the zone itself, so "%2" becomes "%252". Inside
    // brackets "%25eth0" counts as encoded already and is not encoded twice. The space in "a b"
    // becomes "%20".
    struct Case {
        const char* address;
        const char* field;
    } cases[] = {
        {"fe80::1%eth0", "[fe80::1%25eth0]"},
        {"fe80::1%2", "[fe80::1%252]"},
        {"[fe80::1%eth0]:8080", "[fe80::1%25eth0]:8080"},
        {"[fe80::1%25eth0]:8080", "[fe80::1%25eth0]:8080"},
        {"fe80::1%a b", "[fe80::1%25a%20b]"},
        {"2001:db8::1", "[2001:db8::1]"},
        {"[::1]:80", "[::1]:80"},
        {"192.0.2.1", "192.0.2.1"},
        {"192.0.2.1:8080", "192.0.2.1:8080"},
        {"printer.local", "printer.local"},
    };
    for (const auto& c : cases) EXPECT_EQ(hostFieldForAddress(c.address), c.field) << c.address;

    // The request stays a GET without a body, so no Content-Length follows the Host line. A URL
    // without a port gives a Host without one, and the zone "%lo" is accepted in the URL but
    // written as "%25lo".
    Request r;
    for (const auto& [url, line] :
         {std::pair{"http://[fe80::1%25lo]:8080/p", "Host: [fe80::1%25lo]:8080\r\n"},
          std::pair{"http://[fe80::1%lo]/p", "Host: [fe80::1%25lo]\r\n"},
          std::pair{"http://[::1]/p", "Host: [::1]\r\n"},
          std::pair{"http://printer:81/p", "Host: printer:81\r\n"}}) {
        r.url = url;
        const auto bytes = serializeRequest(r, *parseURL(r.url));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                  std::string("GET /p HTTP/1.1\r\n") + line + "\r\n")
            << url;
    }
}

// Records what a URL connection reports and stops the run loop at its end.
struct Recorder : UrlConnectionDelegate {
    // Stays empty when a transfer fails before the reply's head arrives.
    std::optional<Response> response;
    std::string data;
    bool finished = false;
    std::optional<Error> error;
    void connection_didReceiveResponse(UrlConnection&, const Response& r) override { response = r; }
    void connection_didReceiveData(UrlConnection&, std::span<const std::uint8_t> d) override {
        // A body may come in several calls, so the pieces are joined in order.
        data.append(d.begin(), d.end());
    }
    void connectionDidFinishLoading(UrlConnection&) override {
        finished = true;
        // Makes runInMode() in fetch() return; without it the loop would not end at this call.
        RunLoop::current().stop();
    }
    void connection_didFailWithError(UrlConnection&, const Error& e) override {
        error = e;
        RunLoop::current().stop();
    }
};

// Sends a one-byte POST and returns what the delegate was told. The connection keeps a pointer to
// rec, so it is declared after it and destroyed first.
Recorder fetch(const std::string& url, double timeout = 5) {
    Recorder rec;
    Request req;
    req.method = "POST";
    req.url = url;
    req.body = {'x'};
    // The constructor starts the transfer on the current run loop, which is the one run next.
    UrlConnection c(req, &rec, timeout);
    RunLoop::current().runInMode(platform::runloop::kDefaultMode, 30s);
    return rec;
}

// Encodes a body in chunks of at most `piece` bytes, which must be above 0 for the loop to
// advance. Five bytes cut by 2 give chunks of 2, 2 and 1, then the closing "0" chunk. The
// extension after each size and the trailer field at the end are there for the client to skip.
std::string chunked(const std::string& body, std::size_t piece) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); i += piece) {
        std::string p = body.substr(i, piece);
        char size[32];
        // Chunk sizes are hexadecimal: 7000 is written as "1b58".
        std::snprintf(size, sizeof size, "%zx;ext=1\r\n", p.size());
        out += size + p + "\r\n";
    }
    return out + "0\r\nTrailer: x\r\n\r\n";
}

// The same 100000 bytes have to arrive whichever way their end is marked: by a length, by the last
// chunk or by the closed connection. The last case also puts an interim 100 reply in front, which
// must not be taken for the response, as the check for 200 shows.
TEST(UrlConnectionTest, ReceivesBodiesInEachFraming) {
    const std::string body(100000, 'b');
    struct Case {
        const char* name;
        ScriptedReply reply;
    } cases[] = {
        {"length", ScriptedReply::http(200, {{"Content-Type", "t"}}, body)},
        {"chunked",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: t\r\n\r\n" +
              chunked(body, 7000),
          0ms, 0, 0ms, false}},
        {"until close", {"HTTP/1.1 200 OK\r\nContent-Type: t\r\n\r\n" + body, 0ms, 0, 0ms, false}},
        {"trickled",
         {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: t\r\n"
          "Content-Length: 100000\r\n\r\n" +
              body,
          0ms, 20011, 5ms, false}},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server([&](const CapturedRequest&, int) { return c.reply; });
        auto rec = fetch("http://127.0.0.1:" + std::to_string(server.port()) + "/p");
        ASSERT_TRUE(rec.finished) << c.name;
        ASSERT_TRUE(rec.response) << c.name;
        EXPECT_EQ(rec.response->statusCode, 200) << c.name;
        ASSERT_NE(findField(rec.response->headers, "Content-Type"), nullptr) << c.name;
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and not 100000
        // characters.
        EXPECT_TRUE(rec.data == body) << c.name << " " << rec.data.size();
    }
}

TEST(UrlConnectionTest, FailuresCarryTheirCodes) {
    // One byte over the limit, 16777217 in all. In chunks of 1 MiB that makes 16 full ones and a
    // last one of a single byte, so no chunk is too large by itself and the client has to add them
    // up.
    const std::string big(kMaxResponseBodyBytes + 1, 'z');
    // Failures that come at once get a time-out that only a hang reaches; a slow machine does
    // not turn them into time-outs.
    constexpr double kNoHang = 30;
    // The declared length fails without a body being sent, so the header alone must decide. "cut
    // short" delivers 3 of 10 promised bytes, "garbage" has no HTTP status line, and "zz" is not a
    // hexadecimal size.
    struct Case {
        const char* name;
        ScriptedReply reply;
        double timeout;
        int code;
    } cases[] = {
        {"silent", ScriptedReply::silent(), 0.3, kErrorTimedOut},
        {"declared too large",
         {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", 0ms, 0, 0ms, true},
         kNoHang,
         kErrorDataLengthExceedsMaximum},
        {"chunks too large",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(big, 1 << 20), 0ms, 0,
          0ms, false},
         kNoHang,
         kErrorDataLengthExceedsMaximum},
        {"cut short",
         {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 0ms, 0, 0ms, false},
         kNoHang,
         kErrorNetworkConnectionLost},
        {"garbage", {"SMTP ready\r\n\r\n", 0ms, 0, 0ms, false}, kNoHang, kErrorBadServerResponse},
        {"bad chunk",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 0ms, 0, 0ms, true},
         kNoHang,
         kErrorBadServerResponse},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server([&](const CapturedRequest&, int) { return c.reply; });
        auto start = RunLoop::Clock::now();
        auto rec = fetch("http://127.0.0.1:" + std::to_string(server.port()) + "/p", c.timeout);
        ASSERT_TRUE(rec.error) << c.name;
        EXPECT_FALSE(rec.finished) << c.name;
        EXPECT_EQ(rec.error->code, c.code) << c.name;
        // A generous bound: 3 seconds for the silent server with its time-out of 0.3.
        EXPECT_LT(RunLoop::Clock::now() - start, std::chrono::duration<double>(10 * c.timeout))
            << c.name;
    }
}

TEST(UrlConnectionTest, ConnectFailuresAreReportedFromTheRunLoop) {
    // Taken from a server that is gone by the end of the block, so the port was free a moment ago
    // and nobody listens on it.
    int port;
    {
        ScriptedHttpServer closed([](const CapturedRequest&, int) { return ScriptedReply(); });
        port = closed.port();
    }
    auto refused = fetch("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, kErrorCannotConnectToHost);
    // The top-level name "invalid" is reserved and does not resolve.
    auto unknown = fetch("http://no-such-host.invalid/");
    ASSERT_TRUE(unknown.error);
    EXPECT_EQ(unknown.error->code, kErrorCannotFindHost);
}

TEST(UrlConnectionTest, ReachesIPv6Loopback) {
    ScriptedHttpServer server(
        [](const CapturedRequest&, int) { return ScriptedReply::http(204, {}, ""); }, true);
    // Hosts without IPv6 skip the test instead of failing it.
    if (!server.listening()) GTEST_SKIP() << "no IPv6 loopback";
    auto rec = fetch("http://[::1]:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(rec.finished);
    EXPECT_EQ(rec.response->statusCode, 204);
}

// Reaches onEvent() through the context pointer, so it has to outlive the stream that holds that
// pointer.
struct StreamLog {
    std::vector<unsigned> events;
    std::string data;
};

// Reads once per event and leaves the rest, relying on the stream to repeat the event while bytes
// remain and are being taken.
void onEvent(HttpReadStream& s, unsigned event, void* ctx) {
    auto* log = static_cast<StreamLog*>(ctx);
    log->events.push_back(event);
    if (event == kStreamEventHasBytesAvailable) {
        std::uint8_t buf[1024];
        long n = s.read(buf, sizeof buf);
        if (n > 0) log->data.append(buf, buf + n);
    } else if (event != kStreamEventOpenCompleted) {
        // Reached at the end or on an error; the names of loop and mode must be those used for
        // scheduling.
        s.unscheduleFromRunLoop(RunLoop::current(), "private");
    }
}

TEST(HttpReadStreamTest, DeliversEventsInItsModeAndByPolling) {
    const std::string body(5000, 'q');
    ScriptedHttpServer server([&](const CapturedRequest&, int) {
        ScriptedReply r = ScriptedReply::http(404, {{"Content-Type", "t"}}, body);
        // Small, delayed pieces spread the 5000 bytes over several rounds of the run loop.
        r.pieceSize = 1500;
        r.pieceDelay = 5ms;
        return r;
    });
    Request req;
    req.method = "POST";
    req.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";

    {
        StreamLog log;
        HttpReadStream s(req);
        // 0x1B is 1 + 2 + 8 + 16, the four values of StreamEvent.
        ASSERT_TRUE(s.setClient(0x1B, onEvent, &log));
        s.scheduleWithRunLoop(RunLoop::current(), "private");
        ASSERT_TRUE(s.open());
        // Nothing runs outside the stream's mode.
        EXPECT_EQ(RunLoop::current().runInMode(platform::runloop::kDefaultMode, 0.05s),
                  platform::runloop::RunResult::Finished);
        // One run may return before the reply is complete, so it is repeated until the mode has
        // nothing left to run.
        while (RunLoop::current().runInMode("private", 5s) !=
               platform::runloop::RunResult::Finished) {
        }
        EXPECT_TRUE(log.data == body) << log.data.size();
        ASSERT_FALSE(log.events.empty());
        EXPECT_EQ(log.events.front(), kStreamEventOpenCompleted);
        EXPECT_EQ(log.events.back(), kStreamEventEndEncountered);
        EXPECT_EQ(s.status(), StreamStatus::AtEnd);
        ASSERT_TRUE(s.responseHeader());
        // A 404 is an ordinary reply to the stream: its body is read and the end is reached
        // without an error.
        EXPECT_EQ(s.responseHeader()->statusCode, 404);
    }
    {
        // Set just while the stream is built; the stream goes on refusing after the flag is
        // cleared.
        HttpReadStream::refuseClients(true);
        HttpReadStream s(req);
        HttpReadStream::refuseClients(false);
        StreamLog log;
        EXPECT_FALSE(s.setClient(0x1B, onEvent, &log));
        ASSERT_TRUE(s.open());
        std::string got;
        auto deadline = RunLoop::Clock::now() + 5s;
        while (s.status() != StreamStatus::AtEnd && RunLoop::Clock::now() < deadline) {
            // The call itself moves the exchange forward, so this loop makes progress without a
            // run loop.
            if (!s.hasBytesAvailable()) continue;
            std::uint8_t buf[1024];
            long n = s.read(buf, sizeof buf);
            ASSERT_GE(n, 0);
            got.append(buf, buf + n);
        }
        EXPECT_TRUE(got == body) << got.size();
        // At the end read() returns 0 before it would touch the buffer, so a null one will do
        // here.
        EXPECT_EQ(s.read(nullptr, 0), 0);
    }
}

}  // namespace
