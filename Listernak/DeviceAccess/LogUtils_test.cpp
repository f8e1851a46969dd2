/*
 * Checks how log messages are stamped, which loggers receive them and when they fall back to
 * standard error. The logger registry and the clock are process-wide and outlast a test, so each
 * test first sets up the ones it depends on. A RecordingLogger joins the current registry just by
 * being constructed, which is why the registry is initialised ahead of the loggers.
 */
#include "Listernak/DeviceAccess/LogUtils.h"

#include <gtest/gtest.h>

#include <string>

#include "Listernak/DeviceAccess/testing/RecordingLogger.h"
#include "platform/cf/testing/CFTestSupport.h"
#include "platform/clock/Clock.h"

namespace {

using lstktest::RecordingLogger;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// 2024-02-29 23:59:58 UTC.
constexpr std::int64_t kLeapDay = 1709251198;

class ClockScope {
public:
    explicit ClockScope(std::int64_t seconds, std::int32_t offset = 0)
        : clock_({seconds, 0}, offset) {
        // The global pointer refers to this object's own member, so the scope must outlive every
        // time stamp taken under it. Scopes do not nest: the destructor resets the pointer to
        // null, not to an outer clock.
        platform::setClockForTesting(&clock_);
    }
    ~ClockScope() { platform::setClockForTesting(nullptr); }

private:
    platform::FixedClock clock_;
};

TEST(LogUtilsTimeStamp, MatchesDateUnderTheInjectedClock) {
    const struct {
        std::int64_t seconds;
        std::int32_t offset;
        const char* zone;  // the same offset as a POSIX TZ value
    } cases[] = {
        {kLeapDay, 0, "UTC0"},
        {kLeapDay, 5 * 3600 + 1800, "XXX-05:30"},  // crosses into March 1st
        {946684799, -8 * 3600, "XXX+08"},          // 1999-12-31, two-digit year 99
        {1000000000, 0, "UTC0"},
    };
    for (const auto& c : cases) {
        const ClockScope scope(c.seconds, c.offset);
        // POSIX TZ values count west of Greenwich as positive, so an offset of +19800 seconds is
        // written -05:30; 23:59:58 UTC then reads 05:29:58 on March 1st. tr drops the newline of
        // date, which GetTimeStamp does not produce.
        const std::string expected =
            cftest::run("TZ=" + std::string(c.zone) + " date -d @" + std::to_string(c.seconds) +
                        " +'%y/%m/%d %H:%M:%S' | tr -d '\\n'");
        EXPECT_EQ(LogUtils::GetTimeStamp(), expected) << c.seconds << " " << c.zone;
        EXPECT_EQ(LogUtils::GetTimeStamp().size(), 17u);
    }
}

TEST(LogUtilsRegistry, WithoutLoggersTheMessageGoesToStandardErrorBehindItsCode) {
    const ClockScope scope(kLeapDay);
    LogUtils::SetInfrastructure(nullptr);
    EXPECT_FALSE(LogUtils::IsLoggingEnable(0xF00C8));

    LogUtils::InitInfrastructure();
    EXPECT_TRUE(LogUtils::IsLoggingEnable(0xF00C8));  // empty: falls back to standard error
    CaptureStderr();
    LogUtils::Log(0xF00C8, "Lstk_Initialize: can't get bundle (id=%s).\n", "x");
    LogUtils::LogStream(0x40014) << "stream " << 7 << "\n";
    EXPECT_EQ(GetCapturedStderr(),
              "24/02/29 23:59:58 fac=000f00c8 Lstk_Initialize: can't get bundle (id=x).\n"
              "24/02/29 23:59:58 fac=00040014 stream 7\n");
}

// A logger that takes only one code, to tell IsLoggingEnable's "any" from "all".
class OneCodeLogger : public RecordingLogger {
public:
    explicit OneCodeLogger(int code) : code_(code) {}
    bool IsEnable(int code) const override { return code == code_; }

private:
    int code_;
};

TEST(LogUtilsRegistry, EveryRegisteredLoggerGetsEachMessageOnce) {
    LogUtils::InitInfrastructure();
    RecordingLogger first;
    // Takes 0x400A0 alone, so 0x100C8 is enabled through first and stops being so once first is
    // removed.
    OneCodeLogger second(0x400A0);
    LogUtils::AddLogger(&first);  // already there: not added twice
    EXPECT_TRUE(LogUtils::IsLoggingEnable(0x100C8));

    CaptureStderr();
    LogUtils::Log(0x400A0, "%s: err %08x.\n", "LstkGADFile_GetFileList", 0x2000000bu);
    LogUtils::LogStream(0xF0014) << "catch "
                                 << "other." << '\n';
    EXPECT_EQ(GetCapturedStderr(), "");
    // The second logger holds the 0xF0014 message too, although its IsEnable refuses that code:
    // delivery does not depend on each logger's answer.
    for (const RecordingLogger* logger :
         {static_cast<RecordingLogger*>(&first), static_cast<RecordingLogger*>(&second)}) {
        ASSERT_EQ(logger->Messages().size(), 2u);
        EXPECT_EQ(logger->Messages()[0].code, 0x400A0);
        EXPECT_EQ(logger->Messages()[0].text, "LstkGADFile_GetFileList: err 2000000b.\n");
        EXPECT_EQ(logger->Messages()[1].code, 0xF0014);
        EXPECT_EQ(logger->Messages()[1].text, "catch other.\n");
    }

    LogUtils::RemoveLogger(&first);
    EXPECT_FALSE(LogUtils::IsLoggingEnable(0x100C8));
    EXPECT_TRUE(LogUtils::IsLoggingEnable(0x400A0));

    // A fresh registry no longer reaches the loggers of the old one.
    LogUtils::InitInfrastructure();
    CaptureStderr();
    LogUtils::Log(0x400A0, "gone\n");
    // No clock is injected here, so the time stamp is left out of the comparison.
    EXPECT_NE(GetCapturedStderr().find(" fac=000400a0 gone\n"), std::string::npos);
    EXPECT_EQ(second.Messages().size(), 2u);
}

}  // namespace
