/*
 * These tests run the password class against an in-memory keychain that the fixture installs as
 * the process default, so no real keychain is touched. Passwords go in through the class, while
 * stored() looks in the keychain directly, which keeps a fault in Get from hiding one in Store.
 * The status codes, the exact stderr text and the buffer contents are all pinned, since callers
 * see all three.
 */
#include "Common/comKorvalenNdLoomfieldScannerMRVScan_DS_Password.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/keychain/testing/InMemoryKeychain.h"

namespace {

using Password = comKorvalenNdLoomfieldScannerMRVScan_DS_Password;
using platform::keychain::InMemoryKeychain;
using platform::keychain::SecretText;
using ::testing::HasSubstr;

constexpr const char* kService = "Printer (5)";

// GoogleTest builds a new fixture for each test, so each one starts with its own keychain and no
// test depends on items left by another.
class ScanPasswordTest : public ::testing::Test {
protected:
    void SetUp() override { platform::keychain::setDefaultKeychainForTesting(&keychain_); }
    // The default must be reset here, before keychain_ is destroyed with the fixture, or the
    // global pointer would dangle.
    void TearDown() override { platform::keychain::setDefaultKeychainForTesting(nullptr); }

    // Returns "-" when the lookup fails, which tells a missing item from a stored text; none of
    // the passwords used here is "-".
    std::string stored(const char* service = kService) {
        SecretText text;
        if (keychain_.findGenericPassword(service, kMRVScanPasswordAccount, &text) != 0) return "-";
        return std::string(text.view());
    }
    std::int32_t store(const char* password) {
        return Password::StorePassword_withServiceName_withAccountName(password, kService,
                                                                       kMRVScanPasswordAccount);
    }

    InMemoryKeychain keychain_;
};

TEST_F(ScanPasswordTest, StoreAddsReplacesAndDeletes) {
    EXPECT_EQ(store("abc"), 0);
    EXPECT_EQ(store("abc"), 0);  // the same password twice: still one item
    EXPECT_EQ(keychain_.itemCount(), 1u);
    EXPECT_EQ(stored(), "abc");
    EXPECT_EQ(store("longer secret"), 0);
    EXPECT_EQ(stored(), "longer secret");
    EXPECT_EQ(keychain_.itemCount(), 1u);
    EXPECT_EQ(store(""), 0);  // an empty password removes the device's password
    EXPECT_EQ(stored(), "-");
    EXPECT_EQ(keychain_.itemCount(), 0u);
}

TEST_F(ScanPasswordTest, DeletingAMissingItemReportsTheLookup) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store(""), platform::keychain::errSecItemNotFound);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "SecKeychainFindGenericPassword failed. -25300\n");
    // A null password asks for the same delete but says nothing when there is none.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store(nullptr), platform::keychain::errSecItemNotFound);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ScanPasswordTest, MissingNamesAreRefused) {
    // The 'x' is a marker: the check after the loop shows that refused calls leave the buffer
    // alone.
    char buffer[8] = {'x'};
    const struct {
        char* buffer;
        std::uint32_t length;
        const char* service;
        const char* account;
    } cases[] = {{nullptr, 4, kService, "A"},    {buffer, 0, kService, "A"},
                 {buffer, 4, nullptr, "A"},      {buffer, 4, "", "A"},
                 {buffer, 4, kService, nullptr}, {buffer, 4, kService, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(Password::GetPassword_withBufferLen_withServiceName_withAccountName(
                      c.buffer, c.length, c.service, c.account),
                  -36);
        // Store takes no buffer, so the first two rows, which are bad only for Get, have valid
        // names and must store with status 0. The other four have a null or empty name and must
        // give -36.
        EXPECT_EQ(
            Password::StorePassword_withServiceName_withAccountName("pw", c.service, c.account),
            c.service == nullptr || c.account == nullptr || !*c.service || !*c.account ? -36 : 0);
    }
    EXPECT_EQ(buffer[0], 'x');
}

// The lengths lie below, at and above the 6 bytes of "secret": 2 gives "se", while 6 and 20 both
// give the whole password.
TEST_F(ScanPasswordTest, GetCopiesAtMostTheBufferLength) {
    ASSERT_EQ(store("secret"), 0);
    const struct {
        std::uint32_t length;
        const char* expected;
    } cases[] = {{2, "se"}, {6, "secret"}, {20, "secret"}};
    for (const auto& c : cases) {
        // Zeroed and longer than the largest length, so the terminator that EXPECT_STREQ needs
        // comes from the buffer and not from the call.
        char buffer[32] = {};
        EXPECT_EQ(Password::GetPassword_withBufferLen_withServiceName_withAccountName(
                      buffer, c.length, kService, kMRVScanPasswordAccount),
                  0);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST_F(ScanPasswordTest, GetOfAMissingItemEmptiesTheBufferAndPrintsTheStatus) {
    // Old content shows that a failed lookup clears the buffer, so a caller that ignores the
    // status does not go on with an earlier password.
    char buffer[8] = "stale";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Password::GetPassword_withBufferLen_withServiceName_withAccountName(
                  buffer, 5, kService, kMRVScanPasswordAccount),
              platform::keychain::errSecItemNotFound);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "SecKeychainFindGenericPassword failed. -25300\n");
    EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
