// An in-memory user and group database; each lookup can be made to fail.
#pragma once

#include <map>
#include <string>

#include "platform/identity/GroupDatabase.h"

namespace platform::identity::testing {

class FakeGroupDatabase final : public GroupDatabase {
public:
    std::map<std::string, UserEntry, std::less<>> users;
    std::map<std::string, GroupEntry, std::less<>> groups;
    bool failUsers = false, failGroups = false, failGroupLists = false;
    int rewinds = 0;

    void rewind() override { ++rewinds; }
    Lookup<UserEntry> userNamed(std::string_view name) override;
    Lookup<GroupEntry> groupNamed(std::string_view name) override;
    std::optional<std::vector<gid_t>> groupsOfUser(const UserEntry& user) override;
};

// Installs a database for the life of the scope.
class ScopedGroupDatabase {
public:
    explicit ScopedGroupDatabase(GroupDatabase& database) { setGroupDatabaseForTesting(&database); }
    ~ScopedGroupDatabase() { setGroupDatabaseForTesting(nullptr); }
    ScopedGroupDatabase(const ScopedGroupDatabase&) = delete;
    ScopedGroupDatabase& operator=(const ScopedGroupDatabase&) = delete;
};

}  // namespace platform::identity::testing
