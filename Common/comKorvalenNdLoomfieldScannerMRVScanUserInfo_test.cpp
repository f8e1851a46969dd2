/*
 * Checks the user info calls with a fake name source, then once with the system's own names. The
 * fixture installs the fake for each of its tests and restores the system source afterwards, which
 * the last test relies on.
 */
#include "Common/comKorvalenNdLoomfieldScannerMRVScanUserInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using UserInfo = comKorvalenNdLoomfieldScannerMRVScanUserInfo;

class FakeNames final : public UserInfo::NameSource {
public:
    std::optional<std::string> hostName() override { return host; }
    std::string loginName() override { return login; }
    std::optional<std::string> host;
    std::string login;
};

constexpr std::size_t kField = 32;  // the scan request's 33-byte fields

class ScanUserInfoTest : public ::testing::Test {
protected:
    void SetUp() override { UserInfo::setNameSourceForTesting(&names_); }
    void TearDown() override { UserInfo::setNameSourceForTesting(nullptr); }
    FakeNames names_;
};

TEST_F(ScanUserInfoTest, HostNameAndItsFallbacks) {
    const std::string forty(40, 'h');
    const struct {
        std::optional<std::string> host;
        std::string login;
        bool ok;
        std::string expected;
    } cases[] = {
        {"office-mac", "L", true, "office-mac"},
        {forty, "L", true, std::string(32, 'h')},
        {std::nullopt, "L", true, "L's computer"},  // the call failed
        {"", "L", true, "L's computer"},            // the name was empty
        {std::nullopt, std::string(30, 'u'), true, std::string(30, 'u') + "'s"},
        {"", "", false, ""},
    };
    for (const auto& c : cases) {
        names_.host = c.host;
        names_.login = c.login;
        char buffer[kField + 1];
        // Filling the buffer with 'x' makes a missing terminator show up as trailing letters in
        // the comparison.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(UserInfo::GetHostName_withBufferSize(buffer, kField), c.ok);
        EXPECT_EQ(std::string(buffer), c.expected);
    }
}

TEST_F(ScanUserInfoTest, CodeSetAndLoginNameAreCutOnCharacters) {
    char buffer[kField + 1];
    EXPECT_TRUE(UserInfo::GetCodeSet_withBufferSize(buffer, kField));
    EXPECT_STREQ(buffer, "UTF-8");
    EXPECT_TRUE(UserInfo::GetCodeSet_withBufferSize(buffer, 3));
    EXPECT_STREQ(buffer, "UTF");

    // 31 letters and a two-byte letter make 33 bytes, one over the limit, and half a letter may
    // not stay.
    names_.login = std::string(31, 'a') + "\xC3\xA9";  // the two-byte letter does not fit
    EXPECT_TRUE(UserInfo::GetLoginName_withBufferSize(buffer, kField));
    EXPECT_EQ(std::string(buffer), std::string(31, 'a'));
    names_.login.clear();
    // An empty name returns false and still clears the text left by the call before.
    EXPECT_FALSE(UserInfo::GetLoginName_withBufferSize(buffer, kField));
    EXPECT_STREQ(buffer, "");
}

// Only non-emptiness can be checked, as the values depend on the machine and the user running the
// test.
TEST(ScanUserInfoSystemTest, SystemNamesAreNotEmpty) {
    char buffer[kField + 1];
    EXPECT_TRUE(UserInfo::GetHostName_withBufferSize(buffer, kField));
    EXPECT_GT(std::strlen(buffer), 0u);
    EXPECT_TRUE(UserInfo::GetLoginName_withBufferSize(buffer, kField));
}

}  // namespace
