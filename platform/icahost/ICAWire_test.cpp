/*
 * Checks the framing over real socket pairs and the request handling with and without a socket.
 * Frames are written by hand on one end and read with the code under test on the other, so broken
 * headers and bodies can be produced at will. The request tests clear the global callback table
 * first, so no scanner module is involved.
 */
#include "platform/icahost/ICAWire.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/icahost/ICASocketHost.h"

using platform::PlistValue;
using namespace platform::icahost;

namespace {

class SocketPair : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    void TearDown() override {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    // With `closeAfter` the reader meets end of stream after these bytes. Without it, a frame that
    // is too short would leave the reader blocked.
    void sendRaw(std::vector<std::uint8_t> bytes, bool closeAfter = true) {
        ASSERT_EQ(::write(fds_[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        if (closeAfter) {
            ::close(fds_[0]);
            // Marks the end as closed so `TearDown` doesn't close the same number again.
            fds_[0] = -1;
        }
    }
    int fds_[2] = {-1, -1};
};

TEST_F(SocketPair, RoundTrip) {
    const PlistValue message = PlistValue::dictionary(
        {{"op", PlistValue::string("openUSB")}, {"location", PlistValue::integer(0x01100000)}});
    ASSERT_TRUE(writeWireMessage(fds_[0], message));
    EXPECT_EQ(readWireMessage(fds_[1]), message);
}

TEST_F(SocketPair, MalformedFramesAreRefused) {
    // A valid property list whose top level isn't a dictionary, to reach the last check in
    // `readWireMessage`.
    const auto body = PlistValue::array({}).serialize(platform::PlistFormat::Binary);
    struct Case {
        const char* what;
        // The length over the cap is 0x01000001, or 16777217, one more than the 16777216 allowed.
        // The short body promises 9 bytes and brings 3.
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"short header", {0, 0}},
        {"zero length", {0, 0, 0, 0}},
        {"over the cap", {0x01, 0x00, 0x00, 0x01}},
        {"body shorter than its length", {0, 0, 0, 9, 'b', 'p', 'l'}},
        {"not a property list", {0, 0, 0, 3, 'a', 'b', 'c'}},
    };
    for (auto& c : cases) {
        // `sendRaw` closed the sending end in the round before, so each case needs a new pair.
        TearDown();
        SetUp();
        sendRaw(c.bytes);
        EXPECT_FALSE(readWireMessage(fds_[1])) << c.what;
    }
    TearDown();
    SetUp();
    // The length is put in the last header byte alone, which holds only while the body is under
    // 256 bytes.
    std::vector<std::uint8_t> frame{0, 0, 0, static_cast<std::uint8_t>(body.size())};
    frame.insert(frame.end(), body.begin(), body.end());
    sendRaw(frame);
    EXPECT_FALSE(readWireMessage(fds_[1])) << "an array is no request";
}

TEST_F(SocketPair, ModuleSideEndsCleanlyOnGarbage) {
    static std::string program = "module", value = "fd:" + std::to_string(fds_[1]);
    static char* argv[] = {program.data(), value.data(), nullptr};
    // `run` reads the socket from these globals, not from the arguments passed to it.
    gArgc = 2;
    gArgv = argv;
    gICDScannerCallbackFunctions = {};
    SocketHostSide side;
    setHostSide(&side);
    // The sending end stays open, so it is the refused length 0xFFFFFFFF that ends the loop and
    // not the end of the stream.
    sendRaw({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, false);
    EXPECT_EQ(ICD_ScannerMain(1, argv), 0);
    // `side` is a local, so the global pointer to it is cleared before it goes out of scope.
    setHostSide(nullptr);
    gArgc = 0;
    gArgv = nullptr;
}

// Calls `handle` directly, with no socket. Each bad request must be answered with -50 and leave
// `end` alone, so one faulty message doesn't end the connection.
TEST(SocketHostRequests, BadFieldsGetParamErr) {
    gICDScannerCallbackFunctions = {};
    SocketHostSide side;
    bool end = false;
    struct Case {
        const char* what;
        PlistValue request;
    } cases[] = {
        {"no op", PlistValue::dictionary({})},
        {"unknown object", PlistValue::dictionary({{"op", PlistValue::string("close")},
                                                   {"object", PlistValue::integer(99)}})},
        {"object as text", PlistValue::dictionary({{"op", PlistValue::string("close")},
                                                   {"object", PlistValue::string("1")}})},
        {"location out of range",
         PlistValue::dictionary({{"op", PlistValue::string("openUSB")},
                                 {"location", PlistValue::integer(0x100000000LL)}})},
        {"network without params",
         PlistValue::dictionary({{"op", PlistValue::string("openNetwork")}})},
    };
    for (const auto& c : cases) {
        const auto answer = side.handle(c.request, end);
        EXPECT_EQ(answer.find("status")->asInteger(), -50) << c.what;
        EXPECT_FALSE(end);
    }
    // `end` is still false from the loop above, so this shows that the "end" request is what sets
    // it.
    side.handle(PlistValue::dictionary({{"op", PlistValue::string("end")}}), end);
    EXPECT_TRUE(end);
}

}  // namespace
