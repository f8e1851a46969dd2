// The LDAP client without a server: entries' values turned into checked candidates, the
// keyword filter, the SASL interaction answers, and the settings in the user defaults and the
// keychain, with the older clear-text password moved into the keychain.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sasl/sasl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPInfo.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "VRT-CocoaPDE/AccountPDE/testing/UnreachableKeychain.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/testing/InMemoryKeychain.h"

namespace {

namespace fs = std::filesystem;
using Info = comKorvalenNdLoomfieldScannerMRVLDAPInfo;
using Entry = std::vector<std::pair<std::string, std::string>>;  // attribute, value

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

// A field name that is not listed falls through to the memo, so a typing error in a test would
// compare the memo. An absent value reads as empty text.
std::string text(const MRVAddressRecordPointer& record, const char* field) {
    const std::string f = field;
    const auto value = f == "name"      ? record->name()
                       : f == "fax"     ? record->faxNumber()
                       : f == "mail"    ? record->mailAddress()
                       : f == "company" ? record->company()
                                        : record->memo();
    return value.value_or("");
}

// The candidates of one entry for a destination.
Info::Records convert(Info& info, const Entry& entry) {
    Info::Records records;
    // Feeds the values in the order given, as the walk over a server's result does. Nothing clears
    // the collected values first, so each entry needs a fresh Info.
    for (const auto& [attribute, value] : entry) info.setServerRecord_name(value, attribute);
    info.setAddressRecord(records);
    return records;
}

// Each case gives the attribute values of one entry, the records expected in order, and how many
// pairs must be counted as refused. Values that are skipped or never paired must leave that count
// at 0.
TEST(LDAPConversion, EntriesBecomeCheckedCandidatesOfTheDestination) {
    // One character over the limit of 50, so the case fails if the limit is raised or if the
    // number is cut to fit.
    const std::string fax51(51, '1');
    const struct Case {
        const char* name;
        std::int32_t importTo;
        Entry entry;
        std::vector<std::vector<std::string>> expected;  // name, value (, company, memo)
        std::int32_t refused;
    } cases[] = {
        {"names outer, numbers inner",
         0,
         {{"cn", "Ann"},
          {"facsimileTelephoneNumber", "1"},
          {"cn", "Annie"},
          {"facsimileTelephoneNumber", "2"},
          {"facsimileTelephoneNumber", "3"}},
         {{"Ann", "1"}, {"Ann", "2"}, {"Ann", "3"}, {"Annie", "1"}, {"Annie", "2"}, {"Annie", "3"}},
         0},
        {"a 51-character fax number is refused, not cut",
         0,
         {{"cn", "Carl"},
          {"facsimileTelephoneNumber", fax51},
          {"facsimileTelephoneNumber", "0311"}},
         {{"Carl", "0311"}},
         1},
        {"a 33-byte name is refused",
         0,
         {{"cn", std::string(33, 'n')}, {"facsimileTelephoneNumber", "1"}},
         {},
         1},
        {"the PC-fax memo and company are the last values",
         2,
         {{"cn", "Bob"},
          {"description", "first"},
          {"o", "Old"},
          {"description", "second"},
          {"o", "New"},
          {"facsimileTelephoneNumber", "5"}},
         {{"Bob", "5", "New", "second"}},
         0},
        {"e-mail addresses from the mail attribute",
         1,
         {{"cn", "Dora"}, {"mail", "dora@example.com"}, {"facsimileTelephoneNumber", "9"}},
         {{"Dora", "dora@example.com"}},
         0},
        {"another case of the attribute name matches nothing",
         1,
         {{"cn", "Dora"}, {"Mail", "dora@example.com"}},
         {},
         0},
        {"no name, no candidate and nothing counted",
         0,
         {{"facsimileTelephoneNumber", "1"}},
         {},
         0},
        {"empty values are skipped", 0, {{"cn", "Ann"}, {"facsimileTelephoneNumber", ""}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Info per case keeps the collected values and the refusal count of one case out of
        // the next.
        Info info;
        info.setImportTo(c.importTo);
        const auto records = convert(info, c.entry);
        // An assertion that ends the test, because the loop below indexes the expected list by the
        // record's position.
        ASSERT_EQ(records.size(), c.expected.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(text(records[i], "name"), c.expected[i][0]);
            EXPECT_EQ(text(records[i], c.importTo == 1 ? "mail" : "fax"), c.expected[i][1]);
            // Only the PC fax case lists four texts. The other destinations get no company or memo
            // from the conversion, so there is nothing to compare.
            if (c.expected[i].size() == 4) {
                EXPECT_EQ(text(records[i], "company"), c.expected[i][2]);
                EXPECT_EQ(text(records[i], "memo"), c.expected[i][3]);
            }
        }
        EXPECT_EQ(info.validateCount(), c.refused);
    }
}

// Checks the exact filter text per destination, which also fixes the order of the attributes in
// it.
TEST(LDAPConversion, TheKeywordCannotChangeTheFilterStructure) {
    Info info;
    EXPECT_EQ(info.mixUserFilterAndAttribute(std::nullopt), std::nullopt);
    EXPECT_EQ(info.mixUserFilterAndAttribute(std::string()), std::nullopt);
    info.setImportTo(0);
    // The keyword has seven characters: a(b)*c and one backslash. Four of them need escaping, so
    // eleven stand between the two wildcard stars, and the backslash before the closing star is
    // itself escaped and does not turn that star into plain text.
    EXPECT_EQ(info.mixUserFilterAndAttribute(std::string("a(b)*c\\")),
              "(|(cn=*a\\(b\\)\\*c\\\\*)(facsimileTelephoneNumber=*a\\(b\\)\\*c\\\\*))");
    info.setImportTo(1);
    EXPECT_EQ(info.mixUserFilterAndAttribute(std::string("Ann")), "(|(cn=*Ann*)(mail=*Ann*))");
    info.setImportTo(2);
    // The two bytes of "ë" pass through unchanged, since escaping touches just the four special
    // ASCII characters.
    EXPECT_EQ(info.mixUserFilterAndAttribute(std::string("Zoë")),
              "(|(cn=*Zoë*)(facsimileTelephoneNumber=*Zoë*)(o=*Zoë*)(description=*Zoë*))");
    // No destination has the number 3, so even a usable keyword gives no filter.
    info.setImportTo(3);
    EXPECT_EQ(info.mixUserFilterAndAttribute(std::string("Ann")), std::nullopt);
    EXPECT_EQ(Info::getFilterByAttribute("mail"), "(mail=*)");
}

// Covers the three outcomes of serverURL: none without a host, a scheme chosen by the SSL setting,
// and a bracketed IPv6 address with its zone.
TEST(LDAPConversion, TheServerURLKeepsThePortAndALinkLocalZone) {
    Info info;
    EXPECT_EQ(info.serverURL(), std::nullopt) << "no server name";
    info.setLDAPserverName(std::string("ldap.example.com"));
    info.setLDAPuseSSL(true);
    // Port 389 is the default of a fresh Info. Choosing SSL changes the scheme to ldaps and
    // nothing else, so a port such as 636 has to be set by the user.
    EXPECT_EQ(info.serverURL(), "ldaps://ldap.example.com:389/") << "SSL does not change the port";
    // The loopback interface's zone, in the form the directory library reads.
    info.setLDAPuseSSL(false);
    info.setLDAPserverName(std::string("fe80::1%lo"));
    // The zone is written as the interface's index, after "%25", the URL form of a percent sign.
    // If "lo" has index 1, the host reads [fe80::1%251]. The index is looked up at run time
    // because it belongs to the machine.
    const std::string zone = "%25" + std::to_string(::if_nametoindex("lo"));
    EXPECT_EQ(info.serverURL(), "ldap://[fe80::1" + zone + "]:389/");
}

// Calls the callback directly with a hand-made request list, as the SASL library would during a
// GSSAPI bind.
TEST(LDAPConversion, SaslInteractionAnswersEachRequest) {
    // Must keep the member order of SaslDefaults in the implementation, user first and then
    // password, because the callback receives it as an untyped pointer and casts it.
    struct Defaults {
        const char* user;
        const char* password;
    } given{"alice", nullptr};
    // One request of each kind the callback tells apart, plus an unknown id with a default answer.
    // The LIST_END entry stops the callback's loop and must stay last.
    sasl_interact_t requests[] = {
        {SASL_CB_USER, nullptr, nullptr, nullptr, nullptr, 0},
        {SASL_CB_AUTHNAME, nullptr, nullptr, nullptr, nullptr, 0},
        {SASL_CB_PASS, nullptr, nullptr, nullptr, nullptr, 0},
        {SASL_CB_GETREALM, nullptr, nullptr, nullptr, nullptr, 0},
        {0x4010, nullptr, nullptr, "fallback", nullptr, 0},
        {SASL_CB_LIST_END, nullptr, nullptr, nullptr, nullptr, 0},
    };
    int dummy = 0;
    auto* connection = reinterpret_cast<ldap*>(&dummy);  // only tested for presence
    // -9 is LDAP_PARAM_ERROR. The callback returns it before it touches the requests, so the same
    // list can be used for the next call.
    EXPECT_EQ(Info::my_sasl_interact(nullptr, 0, &given, requests), -9);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Info::my_sasl_interact(connection, 0, &given, requests), 0);
    // 16400 is 0x4010 in decimal. This being the whole output also shows that the four known ids
    // print nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "my_sasl_interact asked for unknown 16400\n");
    // The password is null in the given defaults and still comes back as empty text, so the
    // library gets a pointer it can read for every request. The unknown id falls back to its own
    // default.
    const char* expected[] = {"alice", "alice", "", "", "fallback"};
    // Five answers for six entries: the closing LIST_END gets none.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(requests[i].result, nullptr);
        EXPECT_STREQ(static_cast<const char*>(requests[i].result), expected[i]);
        EXPECT_EQ(requests[i].len, std::strlen(expected[i]));
    }
}

// Gives each test its own folder and its own in-memory keychain, so that stored settings and
// passwords do not pass from one test to the next or touch those of the user running them.
class LDAPSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time in separate folders.
        folder_ = fs::temp_directory_path() / ("ldap-settings-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        ::setenv("HOME", folder_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        // Comes after the environment points to the scratch folder, so that whatever looks up
        // those variables from here on finds that folder.
        installEditorTestBundle();
        defaults().synchronize();
        platform::keychain::setDefaultKeychainForTesting(&keychain_);
    }
    void TearDown() override {
        // Taken out before the fixture goes away: keychain_ is a member, and the registered
        // pointer would otherwise outlive it.
        platform::keychain::setDefaultKeychainForTesting(nullptr);
        // With an error code a failed removal does not throw, so cleaning up cannot fail a test
        // that passed.
        std::error_code ec;
        fs::remove_all(folder_, ec);
        // Synchronized once more after the folder is gone, so the next test does not start from
        // this one's values.
        defaults().synchronize();
    }
    fs::path folder_;
    platform::keychain::InMemoryKeychain keychain_;
};

// initLDAPPreference writes a default for each missing key. The password is the exception and must
// not appear in the defaults, not even as an empty entry.
TEST_F(LDAPSettings, EmptyDefaultsGetEveryDefaultButThePassword) {
    Info info;
    info.initLDAPPreference();
    EXPECT_EQ(defaults().stringForKey("LDAPItemNameString"), "cn");
    EXPECT_EQ(defaults().stringForKey("LDAPItemPPhoneNumberString"), "facsimileTelephoneNumber");
    EXPECT_EQ(defaults().stringForKey("LDAPItemCompanyNameString"), "o");
    EXPECT_EQ(defaults().stringForKey("LDAPItemNoteString"), "description");
    EXPECT_EQ(defaults().stringForKey("LDAPItemMailString"), "mail");
    EXPECT_EQ(defaults().stringForKey("serverName"), "");
    EXPECT_EQ(defaults().integerForKey("portNumber"), 389);
    EXPECT_EQ(defaults().integerForKey("searchSizeLimit"), 100);
    EXPECT_EQ(defaults().integerForKey("searchTimeoutMatrix"), 1);
    EXPECT_EQ(defaults().integerForKey("searchSecond"), 30);
    for (const char* flag : {"useSSL", "needCertification", "kerberos", "useReference"}) {
        // Presence is asserted first, since reading false alone would not show that the flag was
        // really stored.
        ASSERT_TRUE(defaults().objectForKey(flag)) << flag;
        EXPECT_FALSE(defaults().boolForKey(flag)) << flag;
    }
    EXPECT_FALSE(defaults().objectForKey("password"));
    // A stored value is never overwritten.
    defaults().setInteger_forKey(5000, "portNumber");
    // The second run meets 5000 in place of the default 389 and must leave it, which the read that
    // follows confirms.
    info.initLDAPPreference();
    info.readLDAPPreference();
    EXPECT_EQ(info.LDAPportNumber(), 5000);
    // With no password set, neither filling in the defaults nor reading them creates a keychain
    // item.
    EXPECT_EQ(keychain_.itemCount(), 0u);
}

// Starts with a password in clear text in the user defaults. A single read must return it, store
// it in the keychain and remove it from the defaults, without a write being asked for.
TEST_F(LDAPSettings, TheLegacyPasswordMovesToTheKeychainAtOnce) {
    defaults().setObject_forKey(platform::PlistValue::string("ldap.example.com"), "serverName");
    defaults().setObject_forKey(platform::PlistValue::string("cn=reader"), "userName");
    defaults().setObject_forKey(platform::PlistValue::string("old secret"), "password");
    {
        // The block ends the life of the first Info, so the second one below cannot take the
        // password from memory.
        Info info;
        info.readLDAPPreference();
        EXPECT_EQ(info.LDAPpassword(), "old secret");
    }
    EXPECT_FALSE(defaults().objectForKey("password")) << "gone once the keychain holds it";
    Info info;
    platform::keychain::SecretText stored;
    // The key in the defaults is gone by now, so a password that shows up after this read has come
    // from the keychain. The direct lookup below checks the same item by service and account.
    info.readLDAPPreference();
    ASSERT_EQ(
        keychain_.findGenericPassword(info.keychainService(), info.keychainAccount(), &stored),
        platform::keychain::errSecSuccess);
    EXPECT_EQ(stored.view(), "old secret");
    EXPECT_EQ(info.LDAPpassword(), "old secret");
}

// The move must not lose the password: as long as the keychain cannot take it, both a read and a
// write leave the entry in the defaults.
TEST_F(LDAPSettings, WithoutAKeychainTheLegacyPasswordStays) {
    // The desktop has no Secret Service.
    account::testing::UnreachableKeychain unreachable;
    platform::keychain::setDefaultKeychainForTesting(&unreachable);
    defaults().setObject_forKey(platform::PlistValue::string("old secret"), "password");
    Info info;
    info.readLDAPPreference();
    EXPECT_EQ(info.LDAPpassword(), "old secret");
    info.writeLDAPPreference();
    EXPECT_EQ(defaults().stringForKey("password"), "old secret");
}

// Most values here differ from the defaults, such as 636 against 389 and 0 against 1 for the
// timeout choice, so a setting that was not written shows up as a default after reading back.
TEST_F(LDAPSettings, WritingStoresEverySettingAndThePasswordOnlyInTheKeychain) {
    Info info;
    info.setLDAPserverName(std::string("ldap.example.com"));
    info.setLDAPuserName(std::string("cn=reader"));
    info.setLDAPpassword(std::string("s3cret"));
    info.setLDAPportNumber(636);
    info.setLDAPuseSSL(true);
    info.setLDAPsearchTimeoutMatrix(0);
    info.setLDAPsearchDN(std::string("ou=people"));
    info.setLDAPItemMail(std::string("rfc822MailBox"));
    info.writeLDAPPreference();
    EXPECT_FALSE(defaults().objectForKey("password"));
    // A second Info holds none of the values set above, so what it returns has come from the
    // defaults and the keychain.
    Info back;
    back.readLDAPPreference();
    EXPECT_EQ(back.LDAPserverName(), "ldap.example.com");
    EXPECT_EQ(back.LDAPpassword(), "s3cret");
    EXPECT_EQ(back.LDAPportNumber(), 636);
    EXPECT_TRUE(back.LDAPuseSSL());
    EXPECT_EQ(back.LDAPsearchTimeoutMatrix(), 0);
    EXPECT_EQ(back.LDAPsearchDN(), "ou=people");
    EXPECT_EQ(back.LDAPItemMail(), "rfc822MailBox");
    // Another bind name: the old item does not linger.
    back.setLDAPuserName(std::string("cn=writer"));
    back.writeLDAPPreference();
    // Writing under the new name must replace the item of "cn=reader". Two items here would mean
    // that the password under the earlier name was left behind.
    EXPECT_EQ(keychain_.itemCount(), 1u);
}

}  // namespace
