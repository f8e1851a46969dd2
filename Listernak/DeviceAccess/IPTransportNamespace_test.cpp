/*
 * Checks which SOAP method namespace the transport uses when a scripted helper tool answers well,
 * badly, late or not at all. The fixture installs shell scripts as the tool and reads the captured
 * system log to see which path a lookup took. The namespace is kept in process-wide variables, so
 * the fixture clears them before and after a test. The last test sends real Inquiry commands to an
 * emulated device to compare what a lookup returns with what the requests carry.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Common/testing/FakeNamespaceTool.h"
#include "Listernak/DeviceAccess/IPTransport.h"
#include "Listernak/DeviceAccess/testing/EmulatedDevice.h"

namespace {

using Scanner::IPTransport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Written out again here, so a change to the fall-back in the transport makes these tests fail.
constexpr const char* kFallback = "urn:uuid:7BA95E16-D50C-4b41-96AB-923C11E4ED0E";

// A scripted namespace tool under a temporary install root, and a captured system log.
class IPTransportNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        IPTransport::ResetMethodNamespaceForTesting();
        IPTransport::SetNamespaceToolTimeoutForTesting(2s);
    }
    void TearDown() override {
        IPTransport::ResetMethodNamespaceForTesting();
        // Back to 5 seconds, the transport's own default, because the time-out outlives the
        // fixture.
        IPTransport::SetNamespaceToolTimeoutForTesting(5s);
    }
    bool logged(const std::string& text) const { return fake_.linesWith(text) > 0; }

    mrvtest::FakeNamespaceTool fake_;
};

TEST_F(IPTransportNamespaceTest, TheTextBetweenTheFirstMarkersIsKept) {
    fake_.install(
        "echo \"$0\" >> \"$0.runs\"; echo 'a <Namespace> http://x.example/2009/09/aio-svc "
        "</Namespace> <Namespace>two</Namespace>'");
    // The blanks inside the markers are kept: the text is not trimmed, and the data key below has
    // one before its colon.
    EXPECT_EQ(IPTransport::getNSString_METHOD_NS(), " http://x.example/2009/09/aio-svc ");
    EXPECT_EQ(IPTransport::getCFStringRef_METHOD_NS(), " http://x.example/2009/09/aio-svc ");
    EXPECT_EQ(IPTransport::getCFStringRef_METHOD_NS_colon_Data(),
              " http://x.example/2009/09/aio-svc :Data");
    // Three lookups but one run: the first answer is stored, and the other two are built from it.
    EXPECT_EQ(fake_.runs(), 1);
    EXPECT_TRUE(logged("namespace: use app bundle base on fixed path: " + fake_.root() +
                       "/Utilities/gantrel.app"));
    EXPECT_TRUE(logged("call getCFStringRef_METHOD_NS"));
    EXPECT_TRUE(logged("call getCFStringRef_METHOD_NS_colon_Data"));
    for (const auto& e : fake_.log().entries()) EXPECT_EQ(e.identity, "Listernak");
}

TEST_F(IPTransportNamespaceTest, UnusableAnswersFallBack) {
    // The octal 377 is the byte 0xFF, which valid UTF-8 never contains. Modes 0775 and 0757 let
    // the group or others write to the tool, and it is refused although its answer is well formed.
    struct Case {
        const char* script;
        mode_t mode;
        const char* logged;
    } cases[] = {
        {"exit 0", 0755, "namespace: use app bundle"},
        {"printf '<Namespace>\\377</Namespace>'", 0755,
         "ERROR: can not get log from namespace tool"},
        {"echo 'no markers'", 0755, "ERROR: invalid log information : no markers"},
        {"echo '<Namespace></Namespace>'", 0755, "ERROR: invalid log information"},
        {"echo '</Namespace>x<Namespace>'", 0755, "ERROR: invalid log information"},
        {"echo '<Namespace>urn:a</Namespace>'", 0775, "refused"},
        {"echo '<Namespace>urn:a</Namespace>'", 0757, "refused"},
        {"exec sleep 30", 0755, "did not finish in time"},
    };
    // No reset is needed between cases: a fall-back is not stored by this lookup, so the next call
    // asks the newly installed script.
    for (const Case& c : cases) {
        // Without this, a message left by an earlier case could satisfy the check below.
        fake_.log().clear();
        fake_.install(c.script, c.mode);
        IPTransport::SetNamespaceToolTimeoutForTesting(300ms);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(IPTransport::getNSString_METHOD_NS(), kFallback) << c.script;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.script;
        EXPECT_TRUE(logged(c.logged)) << c.script;
    }
    fs::remove_all(fs::path(fake_.root()) / "Utilities");
    EXPECT_EQ(IPTransport::getNSString_METHOD_NS(), kFallback);
    EXPECT_TRUE(logged("app not found"));
}

TEST_F(IPTransportNamespaceTest, TheFirstLookupServesTheWholeProcessEvenAFallBack) {
    lstktest::EmulatedDevice emulated;
    ASSERT_GT(emulated.port, 0);
    const std::string address = emulated.Address();

    Scanner::InquiryData inquiry;
    // This request fixes the process-wide namespace to the fall-back but leaves the tool's own
    // answer unset, which is why the direct lookup below can still ask the tool.
    IPTransport(address.c_str(), false, false).Inquiry(inquiry);  // no tool yet
    fake_.install("echo '<Namespace>urn:later</Namespace>'");
    // The tool answers now, and the lookup keeps its answer; the requests do not change.
    EXPECT_EQ(IPTransport::getNSString_METHOD_NS(), "urn:later");
    IPTransport(address.c_str(), true, false).Inquiry(inquiry);
    EXPECT_EQ(IPTransport::getCFStringRef_METHOD_NS(), kFallback);
    const auto commands = emulated.device.commands();
    ASSERT_EQ(commands.size(), 2u);
    for (const auto& command : commands) EXPECT_EQ(command.methodNamespace, kFallback);
    EXPECT_STREQ(inquiry.vendorID, "KORVALEN");
}

}  // namespace
