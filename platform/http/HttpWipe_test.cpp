// The request body (an encrypted command block, for the device transports) leaves no copy in
// freed memory once the exchange is over.
#include <gtest/gtest.h>

#include <string>

#include "Common/testing/FreedSecretWatch.h"
#include "platform/http/HttpReadStream.h"
#include "platform/http/testing/ScriptedHttpServer.h"

namespace {

using platform::http::HttpReadStream;
using platform::http::testing::CapturedRequest;
using platform::http::testing::ScriptedHttpServer;
using platform::http::testing::ScriptedReply;

constexpr std::string_view kSecret = "command-block:7f3a9c51e2d84b06";

TEST(HttpWipeTest, RequestBodyIsWipedOnceSentAndOnFailure) {
    ScriptedHttpServer server(
        [](const CapturedRequest&, int) { return ScriptedReply::http(200, {}, "reply"); });
    ASSERT_TRUE(server.listening());
    const std::string served = "http://127.0.0.1:" + std::to_string(server.port()) + "/p";
    std::string refused;  // a port nobody listens on any more: the body is never sent
    {
        ScriptedHttpServer gone([](const CapturedRequest&, int) { return ScriptedReply(); });
        refused = "http://127.0.0.1:" + std::to_string(gone.port()) + "/p";
    }
    for (const std::string& url : {served, refused}) {
        {
            mfp::testing::FreedSecretWatch watch(kSecret);
            platform::http::Request request;
            request.method = "POST";
            request.url = url;
            request.body.assign(kSecret.begin(), kSecret.end());
            {
                HttpReadStream stream(std::move(request));
                if (stream.open()) {
                    std::uint8_t buffer[64];
                    while (stream.read(buffer, sizeof buffer) > 0) {
                    }
                }
                stream.close();
            }
            EXPECT_EQ(watch.unwipedFrees(), 0) << url;
        }
    }
}

}  // namespace
