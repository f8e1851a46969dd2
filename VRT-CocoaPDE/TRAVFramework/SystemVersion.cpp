/*
 * Packs the system release text into one version number and answers questions about it, and checks
 * whether a user belongs to a group. SystemVersionFromRelease does the packing, SystemVersion
 * holds the result for the process, and Gestalt_ALT cuts it back into fields. The two membership
 * checks share the platform's group database and turn exceptions into false; IsUserAdmin only
 * finds the account name and passes it on to checkIfAdminUser.
 */
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/identity/GroupDatabase.h"
#include "platform/identity/SystemRelease.h"

namespace trav {
namespace {

using platform::identity::LookupStatus;

// The leading decimal number of a release part; none unless it is positive.
std::optional<std::int64_t> positivePart(std::string_view part) {
    // Parsing stops at the first character that is not a digit, so "4-rc" gives 4. Empty text, a
    // leading letter and a number too large for 64 bits are errors and give none.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || value <= 0) return std::nullopt;
    (void)end;
    return value;
}

}  // namespace

std::int32_t SystemVersionFromRelease(std::string_view release) {
    const std::size_t dot = release.find('.');
    const std::string_view major = release.substr(0, dot);
    // Without a dot, dot + 1 would wrap round to 0 and the whole text would be read again, so "11"
    // would gain a minor of 11; the test leaves the minor empty instead.
    const std::string_view rest =
        dot == std::string_view::npos ? std::string_view() : release.substr(dot + 1);
    const std::string_view minor = rest.substr(0, rest.find('.'));
    std::uint32_t version = 0x1000;
    if (const auto value = positivePart(major)) {
        version += static_cast<std::uint32_t>(16 * (*value - 4)) & 0xFFF;
    }
    // Only the low four bits are added, so a large minor cannot carry into the digit above: "6.17"
    // gives 0x1020 + 1 = 0x1021.
    if (const auto value = positivePart(minor)) version += static_cast<std::uint32_t>(*value) & 0xF;
    return static_cast<std::int32_t>(version);
}

std::int32_t SystemVersion() {
    static const std::int32_t version =
        SystemVersionFromRelease(platform::identity::systemRelease());
    return version;
}

int Gestalt_ALT(std::uint32_t selector, std::int32_t* response) {
    if (response == nullptr) return -50;
    const std::int32_t version = SystemVersion();
    switch (selector) {
        case gestaltSystemVersion:
            *response = version;
            return 0;
        // The fields are the hexadecimal digits of the packed number: 0x1074, from release 11.4,
        // answers 1 * 10 + 0 = 10 here, then 7 as the minor and 4 as the bug fix.
        case gestaltSystemVersionMajor:
            *response = ((version >> 12) & 0xF) * 10 + ((version >> 8) & 0xF);
            return 0;
        case gestaltSystemVersionMinor:
            *response = (version >> 4) & 0xF;
            return 0;
        case gestaltSystemVersionBugFix:
            *response = version & 0xF;
            return 0;
        default:
            std::fprintf(stderr, "Gestalt_ALT : selector '%x' not supported.\n", selector);
            return -1;
    }
}

bool CheckUserGroups(const std::string& user, const std::string& group) {
    auto& database = platform::identity::groupDatabase();
    try {
        database.rewind();
        const auto found = database.userNamed(user);
        if (found.status != LookupStatus::Found) {
            std::fputs("groups: no such user.\n", stderr);
            return false;
        }
        const auto named = database.groupNamed(group);
        if (named.status != LookupStatus::Found) return false;
        const auto& members = named.entry.members;
        // A primary group is normally recorded with the user and not in the group's member list,
        // so both places are checked.
        return named.entry.id == found.entry.primaryGroup ||
               std::find(members.begin(), members.end(), user) != members.end();
    } catch (...) {
        return false;
    }
}

bool checkIfAdminUser(const char* user) {
    if (user == nullptr) return false;
    auto& database = platform::identity::groupDatabase();
    try {
        const auto admins = database.groupNamed(platform::identity::adminGroupName());
        if (admins.status == LookupStatus::Failed) {
            std::fputs("UtilityService - CSIdentityQueryExecute failed.\n", stderr);
            return false;
        }
        if (admins.status == LookupStatus::Missing) return false;
        const auto member = database.userNamed(user);
        if (member.status == LookupStatus::Missing || member.entry.name.empty()) return false;
        std::optional<std::vector<gid_t>> groups;
        if (member.status == LookupStatus::Found) groups = database.groupsOfUser(member.entry);
        if (!groups) {
            std::fputs("UtilityService - CSIdentityCreateGroupMembershipQuery failed.\n", stderr);
            return false;
        }
        return std::find(groups->begin(), groups->end(), admins.entry.id) != groups->end();
    } catch (...) {
        std::fputs("UtilityService - CSIdentityQueryCopyResults failed.\n", stderr);
        return false;
    }
}

bool IsUserAdmin() {
    // The strings in the record point into this buffer, so it has to live until checkIfAdminUser
    // returns. An entry that does not fit makes getpwuid_r fail, and the answer is then false.
    std::vector<char> buffer(16384);
    passwd record{}, *found = nullptr;
    if (getpwuid_r(geteuid(), &record, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return false;
    }
    return checkIfAdminUser(record.pw_name);
}

}  // namespace trav
