/*
 * Exercises the namespace getters against a shell script installed in place of the helper tool,
 * and reads the captured log to see which path a call took. The getters keep their values in
 * process-wide state, so the fixture clears it and sets the time-out both before and after a test.
 * The cases cover a kept answer, unusable output, a missing tool, loose permissions and a tool
 * that hangs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Common/testing/FakeNamespaceTool.h"
#include "FWKCommunication/Connection/ConnectionNET/MRVMethodNamespace.h"
#include "platform/syslog/SystemLog.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A scripted namespace tool under a temporary install root, and a captured system log.
class MethodNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetMethodNamespaceForTesting();
        setMethodNamespaceToolTimeoutForTesting(2s);
    }
    void TearDown() override {
        resetMethodNamespaceForTesting();
        setMethodNamespaceToolTimeoutForTesting(5s);
    }

    fs::path tool() const { return fake_.tool(); }
    void install(const std::string& script, mode_t mode = 0755) { fake_.install(script, mode); }
    int linesWith(const std::string& s) const { return fake_.linesWith(s); }

    mrvtest::FakeNamespaceTool fake_;
    platform::RecordingSystemLog& log_ = fake_.log();
};

TEST_F(MethodNamespaceTest, GoodAnswerIsKeptForTheProcess) {
    // Text before the first tag pair and the whole second pair must be ignored. Each run also
    // appends a line to a file beside the tool, and counting those lines below gives the number of
    // runs.
    install(
        "echo 'noise <Namespace>http://a.example/2009/09/aio-svc</Namespace> <Namespace>x"
        "</Namespace>'; echo \"$0\" >> \"$0.runs\"");
    EXPECT_EQ(getNSString_METHOD_NS(), "http://a.example/2009/09/aio-svc");
    fs::remove(tool());  // the kept value needs no tool any more
    EXPECT_EQ(getNSString_METHOD_NS(), "http://a.example/2009/09/aio-svc");
    std::ifstream runs(tool().string() + ".runs");
    int count = 0;
    for (std::string l; std::getline(runs, l);) ++count;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(getCFStringRef_METHOD_NS_colon_Data(), "http://a.example/2009/09/aio-svc:Data");
}

TEST_F(MethodNamespaceTest, UnusableAnswersGiveTheFixedNamespaceAndTryAgain) {
    struct Case {
        const char* script;
        const char* logged;
    } cases[] = {
        {"echo '<Namespace></Namespace>'", "ERROR: invalid log information : "},
        {"echo '</Namespace><Namespace>'", "ERROR: invalid log information : "},
        {"echo 'no tags'", "ERROR: invalid log information : "},
        {"printf '<Namespace>\\377</Namespace>'", "ERROR: can not get log from namespace tool"},
        {"exit 0", "namespace: use app bundle"},
    };
    // A failed answer is not kept, so each case reaches its own script without a reset in between.
    for (const auto& c : cases) {
        install(c.script);
        log_.clear();
        EXPECT_EQ(getNSString_METHOD_NS(), kMRVFixedMethodNamespace) << c.script;
        EXPECT_EQ(linesWith(c.logged), 1) << c.script;
    }
    install("echo '<Namespace> sp aced </Namespace>'");
    EXPECT_EQ(getNSString_METHOD_NS(), " sp aced ");  // not trimmed
}

TEST_F(MethodNamespaceTest, MissingToolIsNotCachedAndLaterInstallWins) {
    EXPECT_EQ(getCFStringRef_METHOD_NS(), kMRVFixedMethodNamespace);
    EXPECT_EQ(getNSString_METHOD_NS(), kMRVFixedMethodNamespace);
    // One line for each getter: the fallback obtained by the first call was not kept by
    // getNSString_METHOD_NS(), so the second call looks for the tool again.
    EXPECT_EQ(linesWith("app not found"), 2);
    install("echo '<Namespace>urn:later</Namespace>'");
    EXPECT_EQ(getNSString_METHOD_NS(), "urn:later");
    // The first answer of this form stays.
    EXPECT_EQ(getCFStringRef_METHOD_NS(), kMRVFixedMethodNamespace);
}

TEST_F(MethodNamespaceTest, RefusesToolsOthersMayWrite) {
    install("echo '<Namespace>urn:evil</Namespace>'", 0777);
    EXPECT_EQ(getNSString_METHOD_NS(), kMRVFixedMethodNamespace);
    EXPECT_EQ(linesWith("writable by others"), 1);
    ::chmod(tool().c_str(), 0775);
    // Write permission for the group alone is enough for a refusal. The refusal is not kept
    // either, so the same tool is accepted below once its mode is 0755.
    EXPECT_EQ(getNSString_METHOD_NS(), kMRVFixedMethodNamespace);
    ::chmod(tool().c_str(), 0755);
    EXPECT_EQ(getNSString_METHOD_NS(), "urn:evil");
}

TEST_F(MethodNamespaceTest, HangingToolIsEndedByTheTimeout) {
    setMethodNamespaceToolTimeoutForTesting(300ms);
    install("echo '<Namespace>urn:slow</Namespace>'; sleep 30");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(getNSString_METHOD_NS(), kMRVFixedMethodNamespace);
    // The script sleeps for 30 s, so a return within 5 s shows that the tool was ended rather than
    // waited for. The namespace it printed before hanging is not used.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(linesWith("did not finish in time"), 1);
}

}  // namespace
