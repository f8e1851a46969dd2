// Client information of a printed job: the address text, the filtered computer name, the
// address the network store gives, and the date and time.
#include "VRT-CocoaPDE/AccountPDE/ClientInformation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/clock/Clock.h"
#include "platform/netstate/NetworkState.h"
#include "platform/testing/ShellCommand.h"

namespace account {
namespace {

using platform::PlistValue;

// What a command printed, without its line end.
std::string commandOutput(const std::string& command) {
    std::string out = shell_test::commandOutput(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// An MFP_PYTHON3 that is set but empty counts as unset, so the command line never starts with an
// empty program name.
std::string python() {
    const char* configured = std::getenv("MFP_PYTHON3");
    return configured != nullptr && *configured != '\0' ? configured : "/usr/bin/python3";
}

// The buffer starts uninitialised, so the cases that expect an empty text also require
// GetClientIPAddress to terminate it when it refuses an address.
std::string addressText(const std::string& address) {
    char out[kClientAddressSize];
    GetClientIPAddress(address, out);
    return out;
}

TEST(ClientAddress, TextOfTheGivenAndMalformedAddresses) {
    const struct {
        std::string address, expected;
    } cases[] = {
        {"192.168.1.10", "IC0A8010A"},
        {"10.0.0.1", "I0A000001"},
        {"256.1.1.1", ""},
        {"1234.1.1.1", ""},
        {"10.0.1", "I0A0001"},
        {"1.2.x.4", ""},
        {"fe80::1%en0", "6fe800000000000000000000000000001"},
        {"2001:db8::8a2e:370:7334", "620010db80000000000008a2e03707334"},
        {"2001:DB8::AbC", "620010DB8000000000000000000000AbC"},
        {"1:2:3:4:5:6:7:8:9", ""},
        {"12345::1", ""},
        {"1::2::3", ""},
        {":::", ""},
        {"1:2:3:4:5:6:7", ""},
        {"1:2:3:4:5:6:7::8", ""},
        {"::g", ""},
        {std::string(300, 'a') + "::1", ""},
        {std::string(299, ':'), ""},
        {"printer", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(addressText(c.address), c.expected) << c.address;
}

// Python's exploded form is lower case, so these addresses are written in lower case as well; the
// zone is cut off before parsing.
TEST(ClientAddress, IPv6DigitsAgreeWithPython) {
    const char* addresses[] = {"::",
                               "::1",
                               "1::",
                               "fe80::1%en0",
                               "2001:db8::1",
                               "a:b:c:d:e:f:1:2",
                               "2001:db8:0:0:1::1",
                               "ff02::fb",
                               "fd00:1:2:3::ab%wlan0"};
    for (const char* address : addresses) {
        const std::string oracle =
            commandOutput(python() +
                          " -c \"import ipaddress,sys; a=sys.argv[1].split('%')[0]; "
                          "print('6'+ipaddress.IPv6Address(a).exploded.replace(':',''))\" '" +
                          address + "'");
        // One family digit and 32 hex digits. Without this check, a failed Python run would print
        // nothing and could match the empty text of a refused address.
        ASSERT_EQ(oracle.size(), 33u) << address;
        EXPECT_EQ(addressText(address), oracle) << address;
    }
}

// The value written under the computer-name key.
std::string filteredName(const std::optional<std::string>& name) {
    platform::print::PrintSettings settings;
    const char key[] = "com.korvalen.nd.kqm.printsettings.JBAMacHostNameStringTicket";
    EXPECT_TRUE(SetCFStringToTicketWithByteFilter(&settings, name, key, false, 32, 254, 64));
    const std::string* value = settings.find(key);
    // Tells a missing entry from one written empty; the cases below expect the empty one for a
    // blank or absent name.
    return value != nullptr ? *value : "<none>";
}

// The result holds at most 32 bytes, and a name of 64 bytes gives an empty entry while one of 63
// is still cut to 32. The typographic apostrophe turns into one underscore for each of its three
// bytes, a tab into one, while the other multi-byte characters pass unchanged. With 29 letters
// before it, the three-byte character ends exactly at byte 32 and stays, and only the "d" is lost.
TEST(ClientInformation, ComputerNameFilter) {
    const std::string jp3 = "\xE6\x97\xA5";  // one three-byte character
    const struct {
        std::optional<std::string> name;
        std::string expected;
    } cases[] = {
        {"Ann\xE2\x80\x99s Mac", "Ann___s Mac"},
        {std::string(40, 'a'), std::string(32, 'a')},
        {"   ", ""},
        {std::nullopt, ""},
        {std::string(64, 'b'), ""},
        {std::string(63, 'b'), std::string(32, 'b')},
        {"Lab\tPC\x7F", "Lab_PC\x7F"},
        // 31 ASCII bytes and a three-byte character: the cut keeps the whole characters only.
        {std::string(31, 'c') + jp3, std::string(31, 'c')},
        {std::string(29, 'c') + jp3 + "d", std::string(29, 'c') + jp3},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(filteredName(c.name), c.expected) << c.expected;
}

// The same key is used twice on purpose: bytes that are not valid UTF-8 still return true, and
// they replace the earlier "host-1" with an empty value instead of leaving it. Only the null
// settings make the call return false.
TEST(ClientInformation, HostNameTextIsWrittenOnlyWhenValid) {
    platform::print::PrintSettings settings;
    EXPECT_TRUE(SetCStringToTicket(&settings, "host-1", "K", false));
    EXPECT_EQ(*settings.find("K"), "host-1");
    EXPECT_TRUE(SetCStringToTicket(&settings, "\xFF\xFE", "K", false));
    EXPECT_EQ(*settings.find("K"), "");
    EXPECT_FALSE(SetCStringToTicket(nullptr, "host-1", "K", false));
}

PlistValue dictionaryOf(std::initializer_list<std::pair<const char*, PlistValue>> entries) {
    PlistValue value = PlistValue::dictionary();
    for (const auto& [key, item] : entries) value.set(key, item);
    return value;
}

// An empty list still yields an Addresses key with an empty array, which is a different case from
// a service that has no entry at all.
PlistValue addresses(std::initializer_list<const char*> list) {
    PlistValue::Array items;
    for (const char* address : list) items.push_back(PlistValue::string(address));
    return dictionaryOf({{"Addresses", PlistValue::array(std::move(items))}});
}

// These two names lead to the other entries: the interface to its Link dictionary, the service to
// the dictionary that holds its addresses.
PlistValue primary(const char* interface, const char* service) {
    return dictionaryOf({{"PrimaryInterface", PlistValue::string(interface)},
                         {"PrimaryService", PlistValue::string(service)}});
}

PlistValue link(bool active) { return dictionaryOf({{"Active", PlistValue::boolean(active)}}); }

class NetworkStore : public ::testing::Test {
protected:
    // The installed state is a raw pointer into store_, so it is withdrawn before the fixture's
    // members are destroyed.
    void TearDown() override { platform::netstate::setNetworkState(nullptr); }
    std::optional<std::string> addressFrom(PlistValue keys) {
        // The assignment frees the store of an earlier call, so the new one has to be installed
        // before anything reads the network state again. It stays installed after the return,
        // until TearDown.
        store_ = std::make_unique<platform::netstate::FixtureNetworkState>(std::move(keys));
        platform::netstate::setNetworkState(store_.get());
        return getHostIPv4Address();
    }

private:
    std::unique_ptr<platform::netstate::FixtureNetworkState> store_;
};

TEST_F(NetworkStore, AddressSelection) {
    // Both families have a primary service and the IPv6 link is always up, so v4Active alone
    // decides which family is used.
    const auto ipv6Store = [](bool v4Active, std::initializer_list<const char*> v6) {
        return dictionaryOf(
            {{"State:/Network/Global/IPv4", primary("en0", "S1")},
             {"State:/Network/Global/IPv6", primary("en1", "S2")},
             {"State:/Network/Interface/en0/Link", link(v4Active)},
             {"State:/Network/Interface/en1/Link", link(true)},
             {"State:/Network/Service/S1/IPv4", addresses({"192.168.1.10", "10.1.1.1"})},
             {"State:/Network/Service/S2/IPv6", addresses(v6)}});
    };
    // With the IPv4 link up, the first of its two addresses is taken and IPv6 is not used.
    EXPECT_EQ(addressFrom(ipv6Store(true, {"fe80::1"})), "192.168.1.10");
    EXPECT_EQ(addressFrom(ipv6Store(false, {"fe80::1", "2001:db8::1"})), "2001:db8::1");
    // Among IPv6 addresses the last one outside fe80 wins, with the prefix compared in either
    // case: 2001:db8::3 beats the earlier 2001:db8::1 and the later fe80::4.
    EXPECT_EQ(addressFrom(ipv6Store(false, {"2001:db8::1", "FE80::2", "2001:db8::3", "fe80::4"})),
              "2001:db8::3");
    // With nothing but link-local addresses, the last of them is returned.
    EXPECT_EQ(addressFrom(ipv6Store(false, {"fe80::1", "FE80::2"})), "FE80::2");
    EXPECT_EQ(addressFrom(ipv6Store(false, {})), std::nullopt);
    EXPECT_EQ(addressFrom(PlistValue::dictionary()), std::nullopt);
    // A primary dictionary without its service, or an inactive link, gives nothing.
    EXPECT_EQ(
        addressFrom(dictionaryOf({{"State:/Network/Global/IPv4",
                                   dictionaryOf({{"PrimaryInterface", PlistValue::string("en0")}})},
                                  {"State:/Network/Interface/en0/Link", link(true)}})),
        std::nullopt);
}

// The system's local time of an instant that this test fixes.
class InstantClock final : public platform::Clock {
public:
    explicit InstantClock(platform::WallTime time) : time_(time) {}
    platform::WallTime now() const override { return time_; }
    // Only the instant is fixed; the conversion is the real one, so the TZ set by the test takes
    // effect.
    platform::LocalTime toLocal(platform::WallTime time) const override {
        return platform::SystemClock().toLocal(time);
    }

private:
    platform::WallTime time_;
};

// The time shown is rounded to the nearest second: 499 ms stays at 09:05:07, while 600 ms after
// 23:59:59 becomes 00:00:00 and moves the date to the 15th. The shown column holds that rounded
// second, because the date command is given whole seconds.
TEST(ClientInformation, DateAndTimeAgreeWithDate) {
    const char* zone = "Europe/Berlin";
    ::setenv("TZ", zone, 1);
    ::tzset();
    // 14 December 2026 9:05:07 and 23:59:59.6 in Berlin (UTC+1).
    const std::int64_t morning = platform::utcSeconds(2026, 12, 14, 8, 5, 7);
    const std::int64_t midnight = platform::utcSeconds(2026, 12, 14, 22, 59, 59);
    const struct {
        platform::WallTime time;
        std::int64_t shown;
        const char *date, *clock;
    } cases[] = {
        {{morning, 0}, morning, "12/14/2026", "09:05:07"},
        {{morning, 499}, morning, "12/14/2026", "09:05:07"},
        {{midnight, 600}, midnight + 1, "12/15/2026", "00:00:00"},
    };
    for (const auto& c : cases) {
        InstantClock clock(c.time);
        platform::setClockForTesting(&clock);
        char date[kDateTimeSize], time[kDateTimeSize];
        GetCurrentDateAndTime(date, time);
        // Withdrawn before the checks, since the clock lives only for this round of the loop.
        platform::setClockForTesting(nullptr);
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.clock);
        // The zone is passed in the command itself, so the reference uses Berlin time whatever the
        // shell's environment holds.
        const std::string reference =
            commandOutput(std::string("TZ=") + zone + " date -d @" + std::to_string(c.shown) +
                          " +%m/%d/%Y_%H:%M:%S");
        EXPECT_EQ(reference, std::string(date) + "_" + time);
    }
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(NetworkStore, EveryClientEntryIsWritten) {
    // Called for its side effect: the store stays installed, and SetInformationToTicket takes the
    // address from it.
    addressFrom(dictionaryOf({{"State:/Network/Global/IPv4", primary("en0", "S1")},
                              {"State:/Network/Interface/en0/Link", link(true)},
                              {"State:/Network/Service/S1/IPv4", addresses({"192.168.1.10"})}}));
    platform::print::PrintSettings settings;
    ASSERT_TRUE(SetInformationToTicket(&settings, false));
    const std::string prefix = "com.korvalen.nd.kqm.printsettings.";
    ASSERT_NE(settings.find(prefix + "JBAIPAddressStringTicket"), nullptr);
    EXPECT_EQ(*settings.find(prefix + "JBAIPAddressStringTicket"), "IC0A8010A");
    EXPECT_EQ(*settings.find(prefix + "JBAHostNameStringTicket"), commandOutput("hostname"));
    // The real clock is in use here, so only the lengths are checked: 10 for MM/DD/YYYY and 8 for
    // HH:MM:SS.
    EXPECT_EQ(settings.find(prefix + "JBALdraPrintDateTicketKey")->size(), 10u);
    EXPECT_EQ(settings.find(prefix + "JBALdraPrintTimeTicketKey")->size(), 8u);
    // The computer name depends on the machine and may be empty after filtering, so only the
    // presence of the entry is checked.
    EXPECT_NE(settings.find(prefix + "JBAMacHostNameStringTicket"), nullptr);
    EXPECT_FALSE(SetInformationToTicket(nullptr, false));
}

}  // namespace
}  // namespace account
