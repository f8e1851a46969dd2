/*
 * Checks the exchange against a scripted local server whose answer, delay and piece size are set
 * per test. Exchange sends a POST and times Read, Device builds the server's behaviour, and Probes
 * counts the GETs of /index.htm that reached the same server, so a test can see both the reply and
 * the side traffic. The time limits run in real time, hence the tolerances of 0.3 seconds.
 */
#include "Listernak/Common/MacUtilities/HTTPTransaction.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/http/testing/ScriptedHttpServer.h"

namespace {

using namespace MacUtilities;
using platform::http::testing::CapturedRequest;
using platform::http::testing::ScriptedHttpServer;
using platform::http::testing::ScriptedReply;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Timed {
    std::optional<HTTPReplyMessage> reply;
    double seconds;
};

// One POST to the server, read with the given limits, probes going to the same server.
Timed Exchange(ScriptedHttpServer& server, double timeout, double firstByte, double slice) {
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    platform::http::Request request;
    request.method = "POST";
    request.url = "http://" + host + "/aio-svc/scan";
    request.body = {'x'};
    platform::http::HttpReadStream stream(std::move(request));
    HTTPTransaction transaction(stream, "ScanIPTrans", host);
    // The result can be ignored: when the client is refused, Read polls instead, which one test
    // below relies on.
    transaction.ScheduleWithRunLoop();
    EXPECT_TRUE(transaction.Open());
    const auto start = Clock::now();
    auto reply = transaction.Read(timeout, firstByte, slice);
    return {std::move(reply), std::chrono::duration<double>(Clock::now() - start).count()};
}

int Probes(const ScriptedHttpServer& server) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.method == "GET" && r.target == "/index.htm";
    return n;
}

// The POST is answered by `post`; every probe at once with a small page.
ScriptedHttpServer::Responder Device(ScriptedReply post) {
    return [post](const CapturedRequest& request, int) {
        if (request.method == "GET") return ScriptedReply::http(200, {}, "<html/>");
        return post;
    };
}

TEST(HTTPTransaction, AReplyWithinTheFirstSliceMakesNoProbe) {
    ScriptedHttpServer server(Device(ScriptedReply::http(200, {{"X-A", "1"}}, "reply")));
    const Timed t = Exchange(server, 6, 2.9, 1.0);
    ASSERT_TRUE(t.reply);
    EXPECT_EQ(t.reply->header.statusCode, 200);
    EXPECT_EQ(std::string(t.reply->body.begin(), t.reply->body.end()), "reply");
    EXPECT_EQ(Probes(server), 0);
}

// A device that never answers: a probe each time a slice runs out before the first-byte
// limit, and no reply at that limit.
TEST(HTTPTransaction, SilentDeviceIsProbedUntilTheFirstByteLimit) {
    // In the first case a slice ends at 0.5 and is followed by a probe, and the next covers the
    // remaining 0.95 up to the limit: one probe. In the second the first slice already ends at the
    // limit, so none is made.
    struct Case {
        double timeout, firstByte, slice;
        int probes;
    } cases[] = {{6, 1.45, 0.5, 1}, {1.0, 1.0, 1.0, 0}};
    for (const Case& c : cases) {
        ScriptedHttpServer server(Device(ScriptedReply::silent()));
        const Timed t = Exchange(server, c.timeout, c.firstByte, c.slice);
        EXPECT_FALSE(t.reply);
        EXPECT_EQ(Probes(server), c.probes) << c.slice;
        EXPECT_NEAR(t.seconds, c.firstByte, 0.3) << c.slice;
    }
}

TEST(HTTPTransaction, ALateReplyAfterAProbeIsStillRead) {
    ScriptedReply late = ScriptedReply::http(200, {}, std::string(5000, 'z'));
    // The reply comes after the 0.5 second slice, which triggers the probe, and before the limit
    // of 2.0. Its 5000 bytes take at least five reads of 1024.
    late.delay = 700ms;
    ScriptedHttpServer server(Device(late));
    const Timed t = Exchange(server, 6, 2.0, 0.5);
    ASSERT_TRUE(t.reply);
    EXPECT_EQ(t.reply->body.size(), 5000u);
    EXPECT_EQ(Probes(server), 1);
}

TEST(HTTPTransaction, ABodyOverTheCapIsNoReply) {
    ScriptedHttpServer server(
        Device(ScriptedReply::http(200, {}, std::string(kMaxHTTPReplyBytes + 1, 'a'))));
    // Limits and slice of 20 seconds leave the size alone to decide the outcome.
    EXPECT_FALSE(Exchange(server, 20, 20, 20).reply);
    ScriptedHttpServer fits(
        Device(ScriptedReply::http(200, {}, std::string(kMaxHTTPReplyBytes, 'a'))));
    const Timed t = Exchange(fits, 20, 20, 20);
    ASSERT_TRUE(t.reply);
    EXPECT_EQ(t.reply->body.size(), kMaxHTTPReplyBytes);
}

TEST(HTTPTransaction, AStreamThatRefusesCallbacksIsPolled) {
    platform::http::HttpReadStream::refuseClients(true);
    ScriptedReply reply = ScriptedReply::http(500, {}, "fault");
    // Splits the body into "fa", "ul" and "t", so polling has to bridge the gaps between pieces.
    reply.pieceSize = 2;
    reply.pieceDelay = 5ms;
    ScriptedHttpServer server(Device(reply));
    const Timed t = Exchange(server, 6, 2.0, 1.0);
    ScriptedHttpServer silent(Device(ScriptedReply::silent()));
    const Timed none = Exchange(silent, 0.4, 0.4, 0.4);
    // The refusal is a static switch that would affect other tests too, so it is reset before the
    // ASSERT below, which leaves the test early on failure.
    platform::http::HttpReadStream::refuseClients(false);
    ASSERT_TRUE(t.reply);
    EXPECT_EQ(t.reply->header.statusCode, 500);
    EXPECT_EQ(std::string(t.reply->body.begin(), t.reply->body.end()), "fault");
    EXPECT_FALSE(none.reply);
    EXPECT_NEAR(none.seconds, 0.4, 0.3);
}

TEST(HTTPTransaction, ProbeStepCodes) {
    // Both hosts fail before a stream is created, so no server is needed.
    EXPECT_EQ(AnotherConnection::Access2site(""), -1);
    EXPECT_EQ(AnotherConnection::Access2site("user@host"), -3);
}

}  // namespace
