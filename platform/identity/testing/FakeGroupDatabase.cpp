/*
 * Answers the database questions from two maps that a test fills in. Each lookup tests its failure
 * flag first, so a set flag wins even over an entry that exists. Names are matched against the map
 * keys, while group membership is worked out from the entries' own member lists.
 */
#include "platform/identity/testing/FakeGroupDatabase.h"

#include <algorithm>

namespace platform::identity::testing {

Lookup<UserEntry> FakeGroupDatabase::userNamed(std::string_view name) {
    if (failUsers) return {LookupStatus::Failed, {}};
    const auto found = users.find(name);
    if (found == users.end()) return {LookupStatus::Missing, {}};
    return {LookupStatus::Found, found->second};
}

Lookup<GroupEntry> FakeGroupDatabase::groupNamed(std::string_view name) {
    if (failGroups) return {LookupStatus::Failed, {}};
    const auto found = groups.find(name);
    if (found == groups.end()) return {LookupStatus::Missing, {}};
    return {LookupStatus::Found, found->second};
}

std::optional<std::vector<gid_t>> FakeGroupDatabase::groupsOfUser(const UserEntry& user) {
    if (failGroupLists) return std::nullopt;
    // The primary group leads the list whether or not a group entry exists for it; the loop skips
    // its id so that it does not appear twice.
    std::vector<gid_t> ids{user.primaryGroup};
    for (const auto& [name, group] : groups) {
        const auto& members = group.members;
        if (group.id != user.primaryGroup &&
            std::find(members.begin(), members.end(), user.name) != members.end()) {
            ids.push_back(group.id);
        }
    }
    return ids;
}

}  // namespace platform::identity::testing
