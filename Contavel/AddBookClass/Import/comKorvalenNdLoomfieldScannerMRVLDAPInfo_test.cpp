// The LDAP client against a private slapd, each answer cross-checked with ldapsearch on the
// same base, scope and filter: the import search, the size limit, an escaped keyword, the
// bind failures, the connection and search tests, IPv6, and abook's ldap-search.
#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "Common/testing/TestPaths.h"
#include "Contavel/AddBookClass/Import/testing/MRVTestDirectory.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/testing/InMemoryKeychain.h"
#include "platform/spawn/ChildProcess.h"
#include "platform/text/StringFormat.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Info = comKorvalenNdLoomfieldScannerMRVLDAPInfo;
using ImportInfo = comKorvalenNdLoomfieldScannerMRVImportInfo;
using Entry = std::multimap<std::string, std::string>;
using Candidates = std::vector<std::vector<std::string>>;

// Checks the LDAP client by asking a running directory server the same question twice, once
// through the client and once through ldapsearch, and comparing the answers. One server is started
// before the tests and reached through this pointer. The fixture gives each test its own settings
// folder, an in-memory keychain and a scripted user that collects the alerts. ldapsearch's text
// goes through entriesOf and expectedCandidates, the client's records through candidatesOf, and
// both end as rows of strings compared in order. Failures are judged by the alerts shown, with
// their number.
MRVTestDirectory* directory = nullptr;

// One slapd for the whole binary.
class DirectoryEnvironment : public ::testing::Environment {
public:
    // FAIL leaves the function at once, so after a failed start the pointer stays null, which the
    // fixture's SetUp checks before any test uses it.
    void SetUp() override {
        std::string error;
        if (!server_.start(MRVTestDirectory::peopleLdif(), &error)) {
            FAIL() << error;
        }
        directory = &server_;
    }
    // The pointer is cleared before the server stops, so it does not outlast a running server.
    void TearDown() override {
        directory = nullptr;
        server_.stop();
    }

private:
    MRVTestDirectory server_;
};

// Registration happens during static initialization, before the tests are run. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new DirectoryEnvironment);

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

// ldapsearch's entries, each attribute's values in the server's order.
std::vector<std::vector<std::pair<std::string, std::string>>> entriesOf(const std::string& ldif) {
    std::vector<std::vector<std::pair<std::string, std::string>>> entries;
    std::istringstream lines(ldif);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // A dn line opens a new entry and is not stored as an attribute; the lines after it belong
        // to that entry until the next dn line.
        if (line.rfind("dn: ", 0) == 0) {
            entries.emplace_back();
            continue;
        }
        // The name ends at the first colon followed by a space and the value starts two characters
        // later: "cn: Ann" gives "cn" and "Ann". A line without that separator fails the
        // expectation, but parsing goes on with the next line.
        const auto colon = line.find(": ");
        EXPECT_NE(line.find(": "), std::string::npos) << "a value ldapsearch encoded: " << line;
        if (colon == std::string::npos || entries.empty()) continue;
        entries.back().emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return entries;
}

// What an import must give for these entries: every name with every value of the attribute
// that fits its field (50 characters for fax numbers).
Candidates expectedCandidates(const std::string& ldif, const std::string& attribute) {
    Candidates expected;
    for (const auto& entry : entriesOf(ldif)) {
        // Names and values are gathered first because an entry may repeat either attribute. Two
        // names and three fitting values make six rows; an entry lacking one of the two makes
        // none.
        std::vector<std::string> names, values;
        for (const auto& [name, value] : entry) {
            if (name == "cn") names.push_back(value);
            if (name == attribute && value.size() <= 50) values.push_back(value);
        }
        // Names form the outer loop and values the inner one. The rows are later compared as
        // vectors, so this order is part of what the import is held to.
        for (const auto& n : names) {
            for (const auto& v : values) expected.push_back({n, v});
        }
    }
    return expected;
}

// Brings records into the row form of expectedCandidates. An absent name, address or number
// becomes an empty string, so it shows up as a differing row and is not dropped.
Candidates candidatesOf(const ImportInfo::Records& records, bool mail) {
    Candidates out;
    for (const auto& r : records) {
        out.push_back(
            {r->name().value_or(""), (mail ? r->mailAddress() : r->faxNumber()).value_or("")});
    }
    return out;
}

class LDAPDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(directory, nullptr);
        // The process id separates test binaries running at the same time, and the counter
        // separates the tests within one process.
        folder_ = fs::temp_directory_path() / ("ldap-directory-" + std::to_string(::getpid()) +
                                               "-" + std::to_string(counter_++));
        fs::create_directories(folder_);
        // The variables are changed before the bundle is installed and the defaults are
        // synchronized. Child processes inherit them too, which the abook test relies on.
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            ::setenv(variable, folder_.c_str(), 1);
        }
        installEditorTestBundle();
        defaults().synchronize();
        // The client reaches the keychain through a process-wide default, so the fixture's own one
        // has to be put there before any client reads or writes a password.
        platform::keychain::setDefaultKeychainForTesting(&keychain_);
        // Just the settings that lead to the test server are stored. storedClient has the
        // remaining ones filled in, and that step leaves keys that exist alone.
        defaults().setObject_forKey(platform::PlistValue::string("127.0.0.1"), "serverName");
        defaults().setInteger_forKey(directory->port(), "portNumber");
        defaults().setObject_forKey(platform::PlistValue::string(MRVTestDirectory::kPeople),
                                    "searchDN");
    }
    void TearDown() override {
        // The fixture's keychain is destroyed after TearDown, so the process-wide default must let
        // go of it here.
        platform::keychain::setDefaultKeychainForTesting(nullptr);
        std::error_code ec;
        // The error_code form keeps a folder that cannot be removed from throwing out of TearDown.
        fs::remove_all(folder_, ec);
        defaults().synchronize();
    }
    std::vector<std::string> alerts() const {
        std::vector<std::string> messages;
        for (const auto& alert : user_.shownAlerts()) messages.push_back(alert.message);
        return messages;
    }
    // A client with the stored settings, as the settings panel makes one.
    std::unique_ptr<Info> storedClient() {
        // The order matters: initLDAPPreference writes the missing defaults, and
        // readLDAPPreference then takes over whatever the store returns, without falling back to
        // the initial values itself.
        auto info = Info::info();
        info->initLDAPPreference();
        info->readLDAPPreference();
        return info;
    }
    ImportInfo search(std::int32_t importTo, const std::string& keyword = "") {
        ImportInfo param;
        param.setImportTo(importTo);
        param.setInSearchFilter(keyword);
        // The result is true even after a failed search, so the tests draw their conclusions from
        // the records and the alerts.
        EXPECT_TRUE(Info::searchFromLDAPServerTo(param));
        return param;
    }

    static inline int counter_ = 0;
    fs::path folder_;
    platform::keychain::InMemoryKeychain keychain_;
    platform::ui::testing::ScriptedUser user_;
};

TEST_F(LDAPDirectory, TheDefaultSearchFindsWhatLdapsearchFinds) {
    const std::string filter = "(|(cn=*)(facsimileTelephoneNumber=*)(mail=*))";
    // 0 imports fax numbers and 1 mail addresses. The filter also matches entries having just one
    // of the three attributes; those yield no candidate, as a row needs a name and a value.
    for (const std::int32_t importTo : {0, 1}) {
        SCOPED_TRACE(importTo);
        // Both passes share one scripted user, so alerts are counted relative to the start of each
        // pass.
        const std::size_t before = user_.shownAlerts().size();
        auto param = search(importTo);
        const std::string attribute = importTo == 0 ? "facsimileTelephoneNumber" : "mail";
        const Candidates expected = expectedCandidates(
            directory->ldapsearch(MRVTestDirectory::kPeople, "one", filter, {"cn", attribute}),
            attribute);
        // Without a minimum, two empty lists would compare equal and the test would pass on an
        // empty directory.
        EXPECT_GE(expected.size(), 4u);
        EXPECT_EQ(candidatesOf(param.fromArray(), importTo == 1), expected);
        // The 51-digit fax number: refused and told once, after the search.
        const auto shown = alerts();
        if (importTo == 0) {
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back(),
                      platform::text::formatString(mrvMessageText("IDLDAP_VALIDATE_ERROR"), {1}));
        } else {
            EXPECT_EQ(shown.size(), before);
        }
    }
}

TEST_F(LDAPDirectory, ASizeLimitBelowTheCountImportsWhatWasReceived) {
    // The same limit of 2 is handed to ldapsearch below as its last argument, so both sides should
    // receive the same first entries from the server.
    defaults().setInteger_forKey(2, "searchSizeLimit");
    auto param = search(1);
    const std::string filter = "(|(cn=*)(facsimileTelephoneNumber=*)(mail=*))";
    const Candidates expected = expectedCandidates(
        directory->ldapsearch(MRVTestDirectory::kPeople, "one", filter, {"cn", "mail"}, 2), "mail");
    // Guards against the comparison succeeding because both sides received nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(candidatesOf(param.fromArray(), true), expected);
    EXPECT_TRUE(alerts().empty()) << "a size limit is no failure";
}

TEST_F(LDAPDirectory, AKeywordWithFilterCharactersFindsTheEntryHoldingThemLiterally) {
    const std::string keyword = "(star*) back\\";
    auto param = search(0, keyword);
    // The oracle's filter with the standard hex escapes.
    const std::string oracle =
        "(|(cn=*\\28star\\2a\\29 back\\5c*)(facsimileTelephoneNumber=*\\28star\\2a\\29 back\\5c*))";
    // In the oracle \28, \2a, \29 and \5c stand for the literal characters, while the bare
    // asterisks at both ends stay wildcards. That is why a name going on with "slash" after the
    // backslash still matches.
    EXPECT_EQ(directory->ldapsearchDNs(MRVTestDirectory::kPeople, "one", oracle),
              std::vector<std::string>{"uid=odd,ou=people,dc=example,dc=com"});
    EXPECT_EQ(candidatesOf(param.fromArray(), false),
              (Candidates{{"Odd (star*) back\\slash", "0311-3001"}}));
}

TEST_F(LDAPDirectory, BindsAndTheirFailuresAreToldOnce) {
    // Each row changes server, port or bind and names the key of the one alert expected.
    // Successful connections are announced by an alert as well, so the count is one in every row.
    const struct {
        const char* name;
        bool needCertification;
        const char* password;
        bool closedPort;
        const char* server;
        bool ok;
        const char* key;
    } cases[] = {
        {"anonymous", false, "", false, "127.0.0.1", true, "IDLDAP_CERTIFICATION_OK"},
        {"simple bind", true, MRVTestDirectory::kAdminPassword, false, "127.0.0.1", true,
         "IDLDAP_CERTIFICATION_OK"},
        {"a wrong password (49)", true, "wrong", false, "127.0.0.1", false,
         "IDLDAP_CERTIFICATION_SASLERROR"},
        {"a closed port (-1)", false, "", true, "127.0.0.1", false,
         "IDLDAP_CERTIFICATION_SIMPLEERROR"},
        {"IPv6 loopback", false, "", false, "::1", true, "IDLDAP_CERTIFICATION_OK"},
        {"no server name", false, "", false, "", false, "IDLDAP_INITIALIZE_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh client for each row keeps the server, port and password of one case from
        // reaching the next.
        auto info = storedClient();
        info->setLDAPserverName(std::string(c.server));
        info->setLDAPneedCertification(c.needCertification);
        // The bind name is set even for the anonymous rows, so the certification flag decides
        // whether it is used.
        info->setLDAPuserName(std::string(MRVTestDirectory::kAdmin));
        info->setLDAPpassword(std::string(c.password));
        if (c.closedPort) info->setLDAPportNumber(1);  // nobody listens there
        const std::size_t before = user_.shownAlerts().size();
        EXPECT_EQ(info->connectionTestAction(), c.ok);
        // This has to be an assertion that stops the test, since the next line takes the last
        // alert and needs the list not to be empty.
        ASSERT_EQ(user_.shownAlerts().size(), before + 1);
        EXPECT_EQ(alerts().back(), mrvMessageText(c.key));
    }
    // The same binds by ldapsearch.
    EXPECT_EQ(directory->ldapsearchBindStatus(directory->url(), MRVTestDirectory::kAdmin,
                                              MRVTestDirectory::kAdminPassword),
              0);
    // 49 is the LDAP result code for invalid credentials, the same failure the wrong-password row
    // provokes in the client.
    EXPECT_EQ(directory->ldapsearchBindStatus(directory->url(), MRVTestDirectory::kAdmin, "wrong"),
              49);
    // An exit status holds eight bits, so the library's -1 for an unreachable server arrives as
    // 255.
    EXPECT_EQ(
        directory->ldapsearchBindStatus("ldap://127.0.0.1:1", MRVTestDirectory::kAdmin, "wrong"),
        255);
    // The mapping is also checked directly: -6 shares the message of a refused password, and 51,
    // which no row above provokes, gets the message of a failed initialization.
    EXPECT_STREQ(Info::ldapErrorMessageKey(49), "IDLDAP_CERTIFICATION_SASLERROR");
    EXPECT_STREQ(Info::ldapErrorMessageKey(-1), "IDLDAP_CERTIFICATION_SIMPLEERROR");
    EXPECT_STREQ(Info::ldapErrorMessageKey(-6), "IDLDAP_CERTIFICATION_SASLERROR");
    EXPECT_STREQ(Info::ldapErrorMessageKey(51), "IDLDAP_INITIALIZE_ERROR");
}

TEST_F(LDAPDirectory, AFilterTheLibraryCannotParseIsToldAsSuch) {
    auto info = storedClient();
    // A search needs the connection made here, so the test stops if there is none.
    ASSERT_TRUE(info->initLDAPServer());
    EXPECT_FALSE(info->searchLDAPServer(std::string("(cn=unclosed")));
    // Called after the failed search as well, to end the run that initLDAPServer began. Comparing
    // the whole alert list below shows that this step adds no second message.
    info->finishLDAPServer();
    EXPECT_EQ(alerts(), std::vector<std::string>{mrvMessageText("IDLDAP_SEARCHFORMAT_INVALID")});
}

TEST_F(LDAPDirectory, TheSearchTestCountsWhatLdapsearchCounts) {
    auto info = storedClient();
    EXPECT_TRUE(info->searchTestAction());
    int counts[4];
    // The order is that of the four numbers in the message; swapping two attributes would swap the
    // counts in the expected text.
    const char* attributes[4] = {"facsimileTelephoneNumber", "mail", "o", "description"};
    for (int i = 0; i < 4; ++i) {
        // Counting DNs counts entries, not values: an entry with two mail addresses adds one to
        // its count.
        counts[i] = static_cast<int>(directory
                                         ->ldapsearchDNs(MRVTestDirectory::kPeople, "one",
                                                         "(" + std::string(attributes[i]) + "=*)")
                                         .size());
    }
    EXPECT_GT(counts[0], 0);
    ASSERT_FALSE(alerts().empty());
    EXPECT_EQ(alerts().back(),
              platform::text::formatString(mrvMessageText("IDLDAP_SEARCH_COUNT"),
                                           {counts[0], counts[1], counts[2], counts[3]}));
    // The second run uses a base whose search test must return false and show the no-data message
    // in place of four counts.
    info->setLDAPsearchDN(std::string(MRVTestDirectory::kBare));
    EXPECT_FALSE(info->searchTestAction());
    EXPECT_EQ(alerts().back(), mrvMessageText("IDLDAP_SEARCH_NODATA"));
}

TEST_F(LDAPDirectory, AbookLdapSearchPrintsTheCandidatesOfTheStoredSettings) {
    // The tool is a separate process, so the settings are stored through its own defaults command
    // and not through the fixture's objects.
    const std::string tool = mfp::testing::BuildPath(MFP_ABOOK_TOOL);
    for (const auto& [key, value, type] : std::vector<std::array<std::string, 3>>{
             {"serverName", "127.0.0.1", ""},
             {"portNumber", std::to_string(directory->port()), "--int"},
             {"searchDN", MRVTestDirectory::kPeople, ""}}) {
        std::vector<std::string> args = {"defaults", "set", key, value};
        // The type argument is added for the port alone, so that it is stored as an integer; the
        // other two stay strings.
        if (!type.empty()) args.push_back(type);
        ASSERT_EQ(platform::spawn::runCapturingOutput(tool, args, 20s, 1 << 16).exitStatus, 0);
    }
    const auto printed = platform::spawn::runCapturingOutput(
        tool, {"ldap-search", "--to", "2", "--keyword", "Ann"}, 30s, 1 << 20);
    ASSERT_EQ(printed.exitStatus, 0) << printed.output;
    const std::string filter =
        "(|(cn=*Ann*)(facsimileTelephoneNumber=*Ann*)(o=*Ann*)(description=*Ann*))";
    std::string expected;
    for (const auto& entry :
         entriesOf(directory->ldapsearch(MRVTestDirectory::kPeople, "one", filter,
                                         {"cn", "facsimileTelephoneNumber", "o", "description"}))) {
        // Every name is paired with every fax number, while company and memo keep the last value
        // seen. An entry without them still prints its tabs, with nothing between.
        std::vector<std::string> names, faxes;
        std::string company, memo;
        for (const auto& [name, value] : entry) {
            if (name == "cn") names.push_back(value);
            if (name == "facsimileTelephoneNumber") faxes.push_back(value);
            if (name == "o") company = value;
            if (name == "description") memo = value;
        }
        for (const auto& n : names) {
            for (const auto& f : faxes)
                expected += n + "\t" + f + "\t" + company + "\t" + memo + "\n";
        }
    }
    // Pins the size of the expected text, so that a parsing mistake producing too few lines cannot
    // go unnoticed in the comparison below.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 6) << expected;
    EXPECT_EQ(printed.output, expected);
}

}  // namespace
