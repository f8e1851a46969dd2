#include "platform/syslog/SystemLog.h"

#include <gtest/gtest.h>
#include <syslog.h>

namespace {

// The double must drop what syslog(3) drops, or tests above it would pass on a wrong mask.
TEST(RecordingSystemLog, RecordsWhatTheMaskAllows) {
    platform::RecordingSystemLog log;
    platform::setSystemLogForTesting(&log);
    platform::SystemLog& s = platform::systemLog();
    s.open("ident", LOG_PID, LOG_USER);
    s.setMask(LOG_MASK(LOG_ERR));
    s.send(LOG_NOTICE, "dropped");
    s.send(LOG_ERR, "kept %s");
    s.close();
    platform::setSystemLogForTesting(nullptr);

    ASSERT_EQ(log.entries().size(), 1u);
    const auto& e = log.entries()[0];
    EXPECT_EQ(e.identity, "ident");
    EXPECT_EQ(e.options, LOG_PID);
    EXPECT_EQ(e.facility, LOG_USER);
    EXPECT_EQ(e.mask, LOG_MASK(LOG_ERR));
    EXPECT_EQ(e.priority, LOG_ERR);
    EXPECT_EQ(e.text, "kept %s");
    EXPECT_FALSE(log.isOpen());
}

}  // namespace
