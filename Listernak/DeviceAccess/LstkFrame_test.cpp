/*
 * Checks how the two frame templates turn exceptions into results and log lines. Table entries
 * throw inside RunInFrame, and the status, log codes and texts must match exactly; further tests
 * cover bodies that return normally and the null result of the object frame. A RecordingLogger
 * captures the lines, so each test calls InitInfrastructure and creates its logger before running
 * a frame.
 */
#include "Listernak/DeviceAccess/LstkFrame.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

#include "Listernak/DeviceAccess/testing/RecordingLogger.h"

namespace {

TEST(LstkFrame, EveryExceptionKindBecomesItsStatusAndLogLine) {
    const std::string mapped = "MapError: Map to LSTKERR_OTHER. ";
    const struct {
        // Printed on a mismatch, since all cases share the same assertions.
        const char* name;
        // std::function lets each row throw its own type, including one that is not derived from
        // std::exception.
        std::function<void()> raise;
        // Spelled as a number, so that a changed value of a status constant fails here.
        std::uint32_t status;
        // Expected lines in order: the handler's own line first, then MapError's when the code has
        // no status of its own.
        std::vector<std::pair<int, std::string>> lines;
    } cases[] = {
        {"busy",
         [] { throw MacUtilities::ErrorCodeException(1005); },
         0x2000000e,
         {{0xF0014, "catch ErrorCodeException. 1005\n"}}},
        {"password",
         [] { throw MacUtilities::ErrorCodeException(1013); },
         0x20000003,
         {{0xF0014, "catch ErrorCodeException. 1013\n"}}},
        {"book busy",
         [] { throw MacUtilities::ErrorCodeException(1015); },
         0x2000000f,
         {{0xF0014, "catch ErrorCodeException. 1015\n"}}},
        {"checksum",
         [] { throw MacUtilities::ErrorCodeException(1018); },
         0x20000011,
         {{0xF0014, "catch ErrorCodeException. 1018\n"}}},
        {"in use",
         [] { throw MacUtilities::ErrorCodeException(1019); },
         0x20000012,
         {{0xF0014, "catch ErrorCodeException. 1019\n"}}},
        {"other result",
         [] { throw MacUtilities::ErrorCodeException(1007); },
         0x20000001,
         {{0xF0014, "catch ErrorCodeException. 1007\n"},
          {0xF0064, mapped + "Error Code = 1007(0x000003ef)\n"}}},
        {"posix",
         [] { throw MacUtilities::POSIXException(ENOENT); },
         0x20000001,
         {{0xF0014, "catch ErrorCodeException. 2\n"},
          {0xF0064, mapped + "Error Code = 2(0x00000002)\n"}}},
        {"os",
         [] { throw MacUtilities::OSException("WritePipe", -536870212); },
         0x20000001,
         {{0xF0014, "catch ErrorCodeException. -536870212\n"}, {0xF0064, mapped + "WritePipe\n"}}},
        {"stream",
         [] { throw std::ios_base::failure("write"); },
         0x20000102,
         {{0xF0014, "catch std::ios_base::failure.\n"}}},
        {"memory",
         [] { throw std::bad_alloc(); },
         0x2000000b,
         {{0xF0014, "catch std::bad_alloc.\n"}}},
        {"standard",
         [] { throw std::runtime_error("x"); },
         0x20000001,
         {{0xF0014, "catch other.\n"}}},
        {"not an exception", [] { throw 5; }, 0x20000001, {{0xF0014, "catch other.\n"}}},
    };
    for (const auto& c : cases) {
        LogUtils::InitInfrastructure();
        // Local to the pass, as the exact count below allows only this case's lines.
        const lstktest::RecordingLogger logger;
        const std::uint32_t status = Lstk::RunInFrame([&]() -> std::uint32_t {
            c.raise();
            return 0;
        });
        EXPECT_EQ(status, c.status) << c.name;
        // Fatal on a mismatch, because the loop below indexes Messages by the expected count.
        ASSERT_EQ(logger.Messages().size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(logger.Messages()[i].code, c.lines[i].first) << c.name;
            EXPECT_EQ(logger.Messages()[i].text, c.lines[i].second) << c.name;
        }
    }
}

TEST(LstkFrame, BodiesThatSucceedPassThrough) {
    LogUtils::InitInfrastructure();
    const lstktest::RecordingLogger logger;
    // A failure status that a body returns is passed on unlogged; only exceptions produce lines.
    EXPECT_EQ(Lstk::RunInFrame([] { return std::uint32_t{0x20000002}; }), 0x20000002u);
    int value = 3;
    EXPECT_EQ(Lstk::RunInObjectFrame<int*>("LstkGADFile_GetFileList", [&] { return &value; }),
              &value);
    EXPECT_TRUE(logger.Messages().empty());
}

TEST(LstkFrame, ObjectResultsAreNullAfterTheErrorLine) {
    LogUtils::InitInfrastructure();
    const lstktest::RecordingLogger logger;
    const void* result = Lstk::RunInObjectFrame<const void*>(
        "LstkGADFile_GetFileDirectory", []() -> const void* { throw std::bad_alloc(); });
    EXPECT_EQ(result, nullptr);
    // The first line is the handler's bad_alloc line; the second is the object frame's own, with
    // 0x2000000b printed as eight hex digits without a prefix.
    ASSERT_EQ(logger.Messages().size(), 2u);
    EXPECT_EQ(logger.Messages()[1].code, 0x400A0);
    EXPECT_EQ(logger.Messages()[1].text, "LstkGADFile_GetFileDirectory: err 2000000b.\n");
}

}  // namespace
