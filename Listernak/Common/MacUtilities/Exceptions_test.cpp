/*
 * Checks the exact texts, codes and diagnostic lines of the library's exceptions. The texts are
 * compared character by character, and copies are also compared by address, since an exception
 * that pointed into its original would give the right text only while that original lives.
 */
#include "Listernak/Common/MacUtilities/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using namespace MacUtilities;

TEST(LibraryExceptions, TextsAndCodes) {
    // The cases cover padding to eight digits, a negative code, zero, and a code that needs more
    // than 32 bits.
    const struct {
        std::int64_t code;
        const char* text;
    } cases[] = {
        {1005, "Error Code = 1005(0x000003ed)"},
        {-108, "Error Code = -108(0xffffffffffffff94)"},
        {0, "Error Code = 0(0x00000000)"},
        {0x123456789, "Error Code = 4886718345(0x123456789)"},
    };
    for (const auto& c : cases) {
        const ErrorCodeException e(c.code);
        EXPECT_STREQ(e.what(), c.text);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        // A copy answers its own text, not one inside the original.
        const ErrorCodeException copy = e;
        EXPECT_STREQ(copy.what(), c.text);
        // Compares the pointers, not the characters: equal addresses would mean that the copy
        // still reads the original's buffer.
        EXPECT_NE(copy.what(), e.what());
    }
    const OSException os("WritePipe", -536870212);
    EXPECT_STREQ(os.what(), "WritePipe");
    EXPECT_EQ(os.GetErrorCode(), -536870212);
    const StoredWhatException& base = os;
    EXPECT_STREQ(base.what(), "WritePipe");
    errno = ENOENT;
    const POSIXException posix;
    EXPECT_EQ(posix.GetErrorCode(), ENOENT);
}

TEST(LibraryExceptions, DiagnosticLineBeforeTheThrow) {
    testing::internal::CaptureStderr();
    try {
        ThrowErrorCode("DeviceAccess/PlovAccess/ScannerAccessor", 123, 1013);
        FAIL() << "no throw";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1013);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "throw : FILE=DeviceAccess/PlovAccess/ScannerAccessor, LINE=123\n");
    errno = EACCES;
    testing::internal::CaptureStderr();
    // Only the exception type and the line are checked here, not the code.
    EXPECT_THROW(ThrowPOSIXError("Common/Utilities/PThreadUtils", 7), POSIXException);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "throw : FILE=Common/Utilities/PThreadUtils, LINE=7\n");
}

}  // namespace
