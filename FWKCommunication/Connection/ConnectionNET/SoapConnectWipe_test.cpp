// The command block leaves no copy in freed memory after an exchange, with either engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Common/testing/FreedSecretWatch.h"
#include "FWKCommunication/Commands/MRVCommandOpcodes.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapConnect.h"
#include "platform/http/testing/ScriptedHttpServer.h"

namespace {

using Connect = comKorvalenNdLoomfieldScannerMRVSoapConnect;
using platform::http::testing::CapturedRequest;
using platform::http::testing::ScriptedHttpServer;
using platform::http::testing::ScriptedReply;

// Text to look for in freed memory; it travels as the tail of the command block.
constexpr std::string_view kSecret = "encrypted-block:5be01f9a7c3d2e84";

class SoapConnectWipe : public ::testing::TestWithParam<int> {
protected:
    // The version is process-wide, so it is put back for the tests that follow.
    void TearDown() override { Connect::setPlatformVersionForTesting(1404); }
};

TEST_P(SoapConnectWipe, CommandBlockIsWipedAfterTheExchange) {
    Connect::setPlatformVersionForTesting(GetParam());
    // A 404 ends the exchange after a single request, and the command has been put into a request
    // by then.
    ScriptedHttpServer server(
        [](const CapturedRequest&, int) { return ScriptedReply::http(404, {}, "none"); });
    ASSERT_TRUE(server.listening());
    _MRVDeviceInfor record{};
    record.type = kMRVDeviceTypeNetwork;
    std::snprintf(record.ip, sizeof record.ip, "127.0.0.1:%u", server.port());
    std::vector<std::uint8_t> command = {0x05, 0x28, 0, 0, 0, 0, 0, 0};
    command.insert(command.end(), kSecret.begin(), kSecret.end());
    {
        // The order of scopes matters. The command vector is filled before the watch starts and
        // outlives it, so the test's own copy is not counted. The connection is destroyed in the
        // inner block, before the count is read, so buffers it releases only in its destructor are
        // counted too.
        mfp::testing::FreedSecretWatch watch(kSecret);
        {
            Connect conn(record);
            std::vector<std::uint8_t> out;
            conn.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                kMRVOpRead, command, &out, nullptr);
        }
        EXPECT_EQ(watch.unwipedFrees(), 0);
    }
}

// The platform version picks the engine: the URL connection, or the read stream.
INSTANTIATE_TEST_SUITE_P(BothEngines, SoapConnectWipe, ::testing::Values(1188, 1187),
                         [](const auto& info) {
                             // The parameter values are mapped to engine names, which become part
                             // of the test names.
                             return std::string(info.param == 1188 ? "UrlConnection" : "Stream");
                         });

}  // namespace
